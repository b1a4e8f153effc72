/*
 * Helpers for flat QTreeWidget tables in dialogs. MakeRowList creates the list. FillRowList
 * replaces its rows and sets the current row. ListButtonRow lays out the buttons beneath it.
 * EnableRowButtons reads the current item that FillRowList sets, so it shows the new state only
 * when called after a fill.
 */
#include "ui/RowList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

void FillRowList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows, int select) {
    list->clear();
    for (const std::vector<std::string>& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        // Each string goes to the column of its index; a short row leaves its later columns blank.
        for (std::size_t column = 0; column < row.size(); ++column) {
            item->setText(static_cast<int>(column), QString::fromStdString(row[column]));
        }
    }
    // std::clamp needs a high bound of at least 0, hence the empty-list guard. With 3 rows, select
    // 7 picks row 2 and -1 picks row 0.
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(
            list->topLevelItem(std::clamp(select, 0, list->topLevelItemCount() - 1)));
    }
}

QTreeWidget* MakeRowList(QWidget* parent, const QString& accessibleName, const QStringList& titles,
                         const std::vector<int>& widths) {
    auto* list = new QTreeWidget(parent);
    list->setAccessibleName(accessibleName);
    // No root decoration removes the expand indent, and all-columns focus highlights the whole row
    // rather than only the first cell.
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(titles);
    // Only the first widths.size() columns are sized; any others keep the header's default width.
    for (std::size_t column = 0; column < widths.size(); ++column) {
        list->header()->resizeSection(static_cast<int>(column), widths[column]);
    }
    return list;
}

QHBoxLayout* ListButtonRow(const std::vector<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        QString name = button->text();
        name.remove('&');
        // "&Add..." becomes the accessible name "Add".
        name.remove("...");
        button->setAccessibleName(name);
        row->addWidget(button);
    }
    row->addStretch(1);
    return row;
}

void EnableRowButtons(const QTreeWidget* list, QPushButton* edit, QPushButton* remove,
                      QPushButton* copy, bool hasEntries) {
    // Edit and remove depend on the list's current item, while copy depends on the caller's
    // hasEntries flag rather than on the list's row count.
    const bool selected = list->currentItem() != nullptr;
    edit->setEnabled(selected);
    remove->setEnabled(selected);
    copy->setEnabled(hasEntries);
}
