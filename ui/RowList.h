#pragma once

#include <QStringList>

#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QTreeWidget;
class QWidget;

// A flat list of rows with the given column titles and widths (the last
// column stretches), named for screen readers.
QTreeWidget* MakeRowList(QWidget* parent, const QString& accessibleName, const QStringList& titles,
                         const std::vector<int>& widths);

// The buttons under a list, left aligned: none takes Enter from the dialog,
// and each is named by its text without its mnemonic and "...".
QHBoxLayout* ListButtonRow(const std::vector<QPushButton*>& buttons);

// Refills a list with rows of column texts and selects row `select`, kept
// within the list (nothing is selected in an empty list).
void FillRowList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows, int select);

// The edit and delete buttons act on the selected row, the copy button on
// the whole list: each is enabled only when it has something to act on.
void EnableRowButtons(const QTreeWidget* list, QPushButton* edit, QPushButton* remove,
                      QPushButton* copy, bool hasEntries);
