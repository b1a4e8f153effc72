#pragma once

#include "forms/WeekdayWindowModel.h"

#include <QWidget>

#include <string>
#include <vector>

class CUserNotifier;
class CWeekdayWindowDialog;
class QPushButton;
class QTreeWidget;

// A schedule table of the remote report or remote control settings: rows of
// day of week, start and stop time, with their add, edit, delete and copy to
// the clipboard.
class CWeekdayWindowTable : public QWidget {
public:
    CWeekdayWindowTable(CUserNotifier& notifier, const QString& accessibleName, QWidget* parent);

    void SetEntries(const std::vector<std::string>& entries);
    const std::vector<std::string>& Entries() const { return m_entries; }

    QTreeWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* CopyButton() const { return m_copy; }
    // The add and edit dialogs, made but not shown; the table follows each
    // row they take.
    CWeekdayWindowDialog* MakeAddDialog();
    CWeekdayWindowDialog* MakeEditDialog(int row);
    void DeleteSelected();
    void CopyToClipboard();

private:
    void Refill(int select);
    void FollowSelection();
    void RunDialog(CWeekdayWindowDialog* dialog);

    CUserNotifier& m_notifier;
    std::vector<std::string> m_entries;
    CWeekdayWindowModel m_model{m_entries};
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_copy = nullptr;
};
