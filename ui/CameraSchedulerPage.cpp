/*
 * Edits the camera's scheduler, which is an on/off switch and a list of event strings. m_entries
 * holds the record's list, and m_model, built over it, makes the adds, edits, removals, row texts
 * and clipboard text. Refill redraws the tree from the model after each change. The add and edit
 * dialogs open without blocking, delete themselves when closed, and their callbacks change the
 * model and refill the list.
 */
#include "ui/CameraSchedulerPage.h"
#include "ui/RowList.h"

#include "app/MainDlg.h"
#include "config/CameraData.h"
#include "detect/SchedulerRules.h"
#include "ui/EventDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

CCameraSchedulerPage::CCameraSchedulerPage(CMainDlg& dlg, QWidget* parent)
    : QWidget(parent), m_dlg(dlg) {
    setObjectName("schedulerPage");
    auto* layout = new QVBoxLayout(this);
    m_enable = new QRadioButton("&Enable camera scheduler", this);
    m_enable->setObjectName("enableScheduler");
    m_disable = new QRadioButton("D&isable camera scheduler", this);
    m_disable->setObjectName("disableScheduler");
    // The group makes the two buttons exclusive, so exactly one is checked after Load.
    auto* group = new QButtonGroup(this);
    group->addButton(m_enable);
    group->addButton(m_disable);
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_enable);
    switches->addWidget(m_disable);
    switches->addStretch(1);
    layout->addLayout(switches);

    m_list = MakeRowList(this, "Scheduled events", {"No.", "Start Date-Time", "Event"}, {50, 150});
    m_list->setObjectName("eventList");
    layout->addWidget(m_list, 1);

    auto* add = new QPushButton("&Add...", this);
    add->setObjectName("addEvent");
    m_edit = new QPushButton("Edi&t...", this);
    m_edit->setObjectName("editEvent");
    m_delete = new QPushButton("&Delete", this);
    m_delete->setObjectName("deleteEvent");
    m_copy = new QPushButton("&Copy to Clipboard", this);
    m_copy->setObjectName("copyEvents");
    layout->addLayout(ListButtonRow({add, m_edit, m_delete, m_copy}));

    connect(add, &QPushButton::clicked, this, [this] { RunDialog(MakeAddDialog()); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        // The row is -1 when no item is current; MakeEditDialog then returns null and nothing
        // opens.
        const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (CEventDialog* dialog = MakeEditDialog(row)) {
            RunDialog(dialog);
        }
    });
    // Activating a row acts like the Edit button.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { m_edit->click(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { FollowSelection(); });
    // Sets the buttons for the empty list before the first Load.
    FollowSelection();
}

void CCameraSchedulerPage::Load(const CCameraData& camera) {
    const bool enabled = camera.m_schedulerEnabled == 1;
    m_enable->setChecked(enabled);
    m_disable->setChecked(!enabled);
    // Refill reads the model right after this assignment, so the list shows the record's events.
    m_entries = camera.m_schedulerList;
    Refill(0);
}

void CCameraSchedulerPage::Save(CCameraData& camera) const {
    camera.m_schedulerEnabled = m_enable->isChecked() ? 1 : 0;
    camera.m_schedulerList = m_entries;
}

void CCameraSchedulerPage::Refill(int select) {
    std::vector<std::vector<std::string>> rows;
    // Each model row becomes number, date-time and event text, which match the three columns.
    for (const SEventRow& row : m_model.Rows()) {
        rows.push_back({std::to_string(row.number), row.dateTime, row.event});
    }
    FillRowList(m_list, rows, select);
    FollowSelection();
}

void CCameraSchedulerPage::FollowSelection() {
    // Buttons follow both the selection and whether any events exist.
    EnableRowButtons(m_list, m_edit, m_delete, m_copy, !m_entries.empty());
}

CEventDialog* CCameraSchedulerPage::MakeAddDialog() {
    return new CEventDialog(
        m_dlg.Notifier(), "Add Event",
        [this](const SEventWhen& when, const std::string& event) {
            const EEventEdit result = m_model.Add(when, event);
            if (result == EEventEdit::Done) {
                // On success the last row, where the new event is listed, is selected. Either way
                // the result goes back to the dialog.
                Refill(static_cast<int>(m_entries.size()) - 1);
            }
            return result;
        },
        this);
}

CEventDialog* CCameraSchedulerPage::MakeEditDialog(int row) {
    // An out-of-range row, including -1 for no selection, gives no dialog.
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    auto* dialog = new CEventDialog(
        m_dlg.Notifier(), "Edit Event",
        [this, row](const SEventWhen& when, const std::string& event) {
            const EEventEdit result = m_model.Edit(row, when, event);
            if (result == EEventEdit::Done) {
                Refill(row);
            }
            return result;
        },
        this);
    const SSchedulerEntry entry = SSchedulerEntry::Split(m_entries[row]);
    SEventWhen when;
    // If the date is not three dash-separated numbers or the time is not two colon-separated
    // numbers, all fields are reset. The dialog then never gets a half-parsed time.
    if (std::sscanf(entry.date.c_str(), "%d-%d-%d", &when.year, &when.month, &when.day) != 3 ||
        std::sscanf(entry.time.c_str(), "%d:%d", &when.hour, &when.minute) != 2) {
        when = {};
    }
    dialog->SetEvent(when, entry.event);
    return dialog;
}

void CCameraSchedulerPage::RunDialog(CEventDialog* dialog) {
    // The dialog is freed when it closes, and open() returns at once, so its callbacks do the
    // work.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CCameraSchedulerPage::DeleteSelected() {
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // Nothing is refilled unless the model reports the removal; the row above the removed one is
    // then selected.
    if (m_model.Remove(row) == EEventEdit::Done) {
        Refill(row - 1);
    }
}

void CCameraSchedulerPage::CopyToClipboard() {
    QApplication::clipboard()->setText(QString::fromStdString(m_model.ClipboardText()));
    m_dlg.Notifier().Show(kMessageBoxTitle, kEventListCopiedMessage,
                          CUserNotifier::EIcon::Information);
}
