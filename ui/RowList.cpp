#include "ui/RowList.h"

#include <QTreeWidget>

#include <algorithm>

void FillRowList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows, int select) {
    list->clear();
    for (const std::vector<std::string>& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        for (std::size_t column = 0; column < row.size(); ++column) {
            item->setText(static_cast<int>(column), QString::fromStdString(row[column]));
        }
    }
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(
            list->topLevelItem(std::clamp(select, 0, list->topLevelItemCount() - 1)));
    }
}
