/*
 * Shows a schedule held as strings in m_entries, which m_model is built over. The list rows come
 * from the model, while row checks and an edit's starting values come from m_entries. Add and Edit
 * open dialogs that are deleted on close. Their callbacks hand the period to the model and, on
 * Done, refill the list with the touched row selected. Delete and copy act on the model directly.
 * After every refill and selection change, FollowSelection sets which row buttons are enabled.
 */
#include "ui/WeekdayWindowTable.h"
#include "ui/RowList.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "ui/WeekdayWindowDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

CWeekdayWindowTable::CWeekdayWindowTable(CUserNotifier& notifier, const QString& accessibleName,
                                         QWidget* parent)
    : QWidget(parent), m_notifier(notifier) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list =
        MakeRowList(this, accessibleName, {"Day of Week", "Start Time", "Stop Time"}, {130, 100});
    m_list->setObjectName("windowList");
    m_list->setMinimumHeight(110);
    layout->addWidget(m_list, 1);

    m_add = new QPushButton("&Add...", this);
    m_edit = new QPushButton("Edi&t...", this);
    m_delete = new QPushButton("De&lete", this);
    m_copy = new QPushButton("Cop&y to Clipboard", this);
    layout->addLayout(ListButtonRow({m_add, m_edit, m_delete, m_copy}));

    // Each click makes a new dialog, and RunDialog has it deleted once it closes.
    connect(m_add, &QPushButton::clicked, this, [this] { RunDialog(MakeAddDialog()); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (CWeekdayWindowDialog* dialog =
                MakeEditDialog(m_list->indexOfTopLevelItem(m_list->currentItem()))) {
            RunDialog(dialog);
        }
    });
    // Activating a row takes the same path as pressing Edit.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { m_edit->click(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { FollowSelection(); });
    FollowSelection();
}

void CWeekdayWindowTable::SetEntries(const std::vector<std::string>& entries) {
    m_entries = entries;
    // After new entries, the first row is selected.
    Refill(0);
}

void CWeekdayWindowTable::Refill(int select) {
    std::vector<std::vector<std::string>> rows;
    for (const SWindowRow& row : m_model.Rows()) {
        // Each model row supplies day, start and stop text in column order.
        rows.push_back({row.day, row.start, row.stop});
    }
    FillRowList(m_list, rows, select);
    FollowSelection();
}

void CWeekdayWindowTable::FollowSelection() {
    // The last argument is whether any entry exists, checked against m_entries.
    EnableRowButtons(m_list, m_edit, m_delete, m_copy, !m_entries.empty());
}

CWeekdayWindowDialog* CWeekdayWindowTable::MakeAddDialog() {
    return new CWeekdayWindowDialog(
        m_notifier, "Add Period",
        [this](const SWeekdayWindow& window) {
            const EWindowEdit result = m_model.Add(window);
            if (result == EWindowEdit::Done) {
                // Selects the last entry: with four entries, row 3.
                Refill(static_cast<int>(m_entries.size()) - 1);
            }
            return result;
        },
        this);
}

CWeekdayWindowDialog* CWeekdayWindowTable::MakeEditDialog(int row) {
    // Rejects -1 (no current item) and rows past the end; the caller then opens nothing.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    auto* dialog = new CWeekdayWindowDialog(
        m_notifier, "Edit Period",
        [this, row](const SWeekdayWindow& window) {
            const EWindowEdit result = m_model.Edit(row, window);
            if (result == EWindowEdit::Done) {
                Refill(row);
            }
            return result;
        },
        this);
    // An entry that does not parse leaves the dialog at its defaults: the first day, 00:00 to
    // 23:59.
    if (const auto window = SWeekdayWindow::Parse(m_entries[row])) {
        dialog->SetWindow(*window);
    }
    return dialog;
}

void CWeekdayWindowTable::RunDialog(CWeekdayWindowDialog* dialog) {
    // The dialog frees itself once closed. open() shows it window-modal and returns at once, so
    // the table never waits on it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CWeekdayWindowTable::DeleteSelected() {
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // The row is -1 when nothing is selected. Only a Done from the model refills the list, keeping
    // the selection at the same position.
    if (m_model.Remove(row) == EWindowEdit::Done) {
        Refill(row);
    }
}

void CWeekdayWindowTable::CopyToClipboard() {
    QApplication::clipboard()->setText(QString::fromStdString(m_model.ClipboardText()));
    // The confirmation follows every copy, once the clipboard text is set.
    m_notifier.Show(kMessageBoxTitle, kWindowsCopiedMessage, CUserNotifier::EIcon::Information);
}
