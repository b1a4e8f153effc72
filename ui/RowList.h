#pragma once

#include <string>
#include <vector>

class QTreeWidget;

// Refills a list with rows of column texts and selects row `select`, kept
// within the list (nothing is selected in an empty list).
void FillRowList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows, int select);
