/*
 * A dialog that edits a copy of backup settings: whether backup runs, a destination folder, a
 * schedule of one of three kinds with its time fields, and which file categories are copied or
 * moved. The constructor builds every widget from the given settings and connects the enable box,
 * the kind buttons and each category box to UpdateEnabling, which greys out fields that do not
 * apply. accept reads the widgets over the stored settings, so lists with nothing selected keep
 * their stored numbers. It then refuses to close while the destination is empty, and replaces
 * m_settings only when it closes.
 */
#include "ui/BUDlg.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Shown by accept whenever the folder box is empty, even when backup itself is switched off.
constexpr const char* kEmptyFolderText =
    "Sorry,the edit box of destination folder must be "
    "filled.Please click the browse button to choose a folder.";
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Items are "0" to count-1, so an item's index equals its number; for example, count 60 gives "0"
// to "59".
QComboBox* NumberList(int count, int value, const QString& name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    for (int i = 0; i < count; ++i) {
        list->addItem(QString::number(i));
    }
    // A stored number outside the list leaves nothing selected, and "OK" then
    // keeps the number.
    list->setCurrentIndex(value >= 0 && value < count ? value : -1);
    list->setAccessibleName(name);
    return list;
}

// The list's selected number, or `keep` when nothing is selected.
int32_t Selected(const QComboBox* list, int32_t keep) {
    // Reading the text rather than the index gives the same number for NumberList lists: index 7
    // holds "7".
    return list->currentIndex() < 0 ? keep : list->currentText().toInt();
}

// The buddy lets the label's & mnemonic move focus to the field it names.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CBUDlg::CBUDlg(const CBackupSetData& settings, CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_notifier(notifier) {
    setWindowTitle("Backup Setting");
    setObjectName("backup-settings");
    // The default picker returns an empty string on cancel, which the Browse handler treats as
    // "keep the current folder".
    m_pick = [this](const std::string& current) {
        return QFileDialog::getExistingDirectory(
                   this, "Select a folder as the destination folder of backup.",
                   QString::fromStdString(current), QFileDialog::DontUseNativeDialog)
            .toStdString();
    };
    auto* layout = new QVBoxLayout(this);

    m_enable = new QCheckBox("&Enable Backup", this);
    // Only a stored 1 checks the box; any other value leaves it unchecked, and accept then writes
    // 0.
    m_enable->setChecked(settings.m_backupEnabled == 1);
    layout->addWidget(m_enable);

    auto* where = new QHBoxLayout;
    m_folder = new QLineEdit(QString::fromStdString(settings.m_destination), this);
    // Read-only, so only Browse and Clear change the folder.
    m_folder->setReadOnly(true);
    m_folder->setAccessibleName("Destination Folder");
    m_folder->setMinimumWidth(280);
    m_browse = new QPushButton("&Browse", this);
    m_clear = new QPushButton("C&lear", this);
    m_browse->setAccessibleName("Browse for the destination folder");
    m_clear->setAccessibleName("Clear the destination folder");
    where->addWidget(Label("Destination &Folder", m_folder, this));
    where->addWidget(m_folder, 1);
    where->addWidget(m_browse);
    where->addWidget(m_clear);
    layout->addLayout(where);

    auto* when = new QGroupBox("When", this);
    auto* grid = new QGridLayout(when);
    const char* kindTexts[] = {"Backup every &hour", "Backup each &day", "Backup each &week"};
    auto* kinds = new QButtonGroup(this);
    // The button ids 0 to 2 are the values stored in m_kind.
    for (int kind = 0; kind < 3; ++kind) {
        m_kinds[kind] = new QRadioButton(kindTexts[kind], when);
        kinds->addButton(m_kinds[kind], kind);
        grid->addWidget(m_kinds[kind], kind, 0);
    }
    // Stored kinds 0 and 1 select their own button; any other value, such as 5 or -1, selects
    // weekly, and accept then stores 2.
    m_kinds[settings.m_kind == 0 ? 0 : settings.m_kind == 1 ? 1 : 2]->setChecked(true);
    m_hourlyMinute = NumberList(60, settings.m_hourlyMinute, "Minute of every hour", when);
    m_dailyHour = NumberList(24, settings.m_dailyHour, "Hour of each day", when);
    m_dailyMinute = NumberList(60, settings.m_dailyMinute, "Minute of each day", when);
    m_weeklyDay = new QComboBox(when);
    for (const char* day : kDays) {
        m_weeklyDay->addItem(day);
    }
    // The index is the day number, with Sunday at 0; an out-of-range day selects nothing and is
    // kept by accept.
    m_weeklyDay->setCurrentIndex(
        settings.m_weeklyDay >= 0 && settings.m_weeklyDay < 7 ? settings.m_weeklyDay : -1);
    m_weeklyDay->setAccessibleName("Day of each week");
    m_weeklyHour = NumberList(24, settings.m_weeklyHour, "Hour of each week", when);
    m_weeklyMinute = NumberList(60, settings.m_weeklyMinute, "Minute of each week", when);
    // Columns line up by unit: hours sit in columns 3–4 and minutes in 5–6 for every kind, and the
    // weekly day sits in 1–2.
    grid->addWidget(Label("Minute", m_hourlyMinute, when), 0, 5);
    grid->addWidget(m_hourlyMinute, 0, 6);
    grid->addWidget(Label("Hour", m_dailyHour, when), 1, 3);
    grid->addWidget(m_dailyHour, 1, 4);
    grid->addWidget(Label("Minute", m_dailyMinute, when), 1, 5);
    grid->addWidget(m_dailyMinute, 1, 6);
    grid->addWidget(Label("Day", m_weeklyDay, when), 2, 1);
    grid->addWidget(m_weeklyDay, 2, 2);
    grid->addWidget(Label("Hour", m_weeklyHour, when), 2, 3);
    grid->addWidget(m_weeklyHour, 2, 4);
    grid->addWidget(Label("Minute", m_weeklyMinute, when), 2, 5);
    grid->addWidget(m_weeklyMinute, 2, 6);
    grid->setColumnStretch(7, 1);
    m_onExit = new QCheckBox("Backup when e&xiting the software every time", when);
    m_onExit->setChecked(settings.m_onExit == 1);
    grid->addWidget(m_onExit, 3, 0, 1, 7);
    layout->addWidget(when);

    auto* what = new QGroupBox("What", this);
    auto* whatGrid = new QGridLayout(what);
    // Each category gets its own button group, so copy and move exclude each other only within one
    // row. Without a move pointer, only "copy" exists and it is always checked. The returned
    // checkbox is what accept reads.
    auto category = [&](int row, const char* text, int32_t on, QRadioButton** copy,
                        QRadioButton** move, int32_t moving) {
        auto* box = new QCheckBox(text, what);
        box->setChecked(on == 1);
        auto* group = new QButtonGroup(this);
        *copy = new QRadioButton("copy", what);
        (*copy)->setAccessibleName(QString(text).remove('&') + ": copy");
        group->addButton(*copy);
        whatGrid->addWidget(box, row, 0);
        whatGrid->addWidget(*copy, row, 1);
        if (move != nullptr) {
            *move = new QRadioButton("move and delete the source file", what);
            (*move)->setAccessibleName(QString(text).remove('&') +
                                       ": move and delete the source file");
            group->addButton(*move);
            whatGrid->addWidget(*move, row, 2);
            (moving == 1 ? *move : *copy)->setChecked(true);
        } else {
            (*copy)->setChecked(true);
        }
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
        return box;
    };
    m_snapshots = category(0, "&Snap shot image files", settings.m_backupSnapshots, &m_snapshotCopy,
                           &m_snapshotMove, settings.m_moveSnapshots);
    m_videos = category(1, "&video files", settings.m_backupVideos, &m_videoCopy, &m_videoMove,
                        settings.m_moveVideos);
    // Logs and the system data file have no move option, and accept stores no move flag for them.
    m_logs = category(2, "l&og files", settings.m_backupLogs, &m_logCopy, nullptr, 0);
    // Shown: a copy of the settings beside the recordings is worth having.
    m_sysData =
        category(3, "System &data file", settings.m_backupSysData, &m_sysDataCopy, nullptr, 0);
    whatGrid->setColumnStretch(3, 1);
    layout->addWidget(what);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBUDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_enable, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(kinds, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        // A null picker acts like a cancelled one, so the folder is left as it is.
        const std::string chosen = m_pick ? m_pick(m_folder->text().toStdString()) : "";
        if (!chosen.empty()) {
            m_folder->setText(QString::fromStdString(chosen));
        }
    });
    // A cleared folder makes accept refuse to close until a new one is chosen.
    connect(m_clear, &QPushButton::clicked, m_folder, &QLineEdit::clear);
    // This runs last because UpdateEnabling touches every widget built above.
    UpdateEnabling();
}

// The enable box gates every control. Time fields also need their kind to be checked, and
// copy/move buttons also need their category box to be checked.
void CBUDlg::UpdateEnabling() {
    const bool on = m_enable->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_folder, m_browse, m_clear, m_kinds[0], m_kinds[1], m_kinds[2], m_onExit, m_snapshots,
             m_videos, m_logs, m_sysData}) {
        widget->setEnabled(on);
    }
    // Only the time fields of the checked kind stay usable; the others keep their values but are
    // greyed out.
    m_hourlyMinute->setEnabled(on && m_kinds[0]->isChecked());
    for (QWidget* widget : {m_dailyHour, m_dailyMinute}) {
        widget->setEnabled(on && m_kinds[1]->isChecked());
    }
    for (QWidget* widget : {m_weeklyDay, m_weeklyHour, m_weeklyMinute}) {
        widget->setEnabled(on && m_kinds[2]->isChecked());
    }
    m_snapshotCopy->setEnabled(on && m_snapshots->isChecked());
    m_snapshotMove->setEnabled(on && m_snapshots->isChecked());
    m_videoCopy->setEnabled(on && m_videos->isChecked());
    m_videoMove->setEnabled(on && m_videos->isChecked());
    m_logCopy->setEnabled(on && m_logs->isChecked());
    m_sysDataCopy->setEnabled(on && m_sysData->isChecked());
}

void CBUDlg::accept() {
    // Starting from the stored settings lets unselected lists, and fields this dialog does not
    // show, keep their values.
    CBackupSetData read = m_settings;
    // The text is cut to its first 511 characters before conversion.
    read.m_destination = m_folder->text().left(511).toStdString();
    read.m_backupSnapshots = m_snapshots->isChecked() ? 1 : 0;
    read.m_backupVideos = m_videos->isChecked() ? 1 : 0;
    read.m_backupLogs = m_logs->isChecked() ? 1 : 0;
    read.m_backupSysData = m_sysData->isChecked() ? 1 : 0;
    read.m_onExit = m_onExit->isChecked() ? 1 : 0;
    read.m_backupEnabled = m_enable->isChecked() ? 1 : 0;
    // Weekly is chosen whenever neither of the first two buttons is checked.
    read.m_kind = m_kinds[0]->isChecked() ? 0 : m_kinds[1]->isChecked() ? 1 : 2;
    read.m_hourlyMinute = Selected(m_hourlyMinute, read.m_hourlyMinute);
    read.m_dailyHour = Selected(m_dailyHour, read.m_dailyHour);
    read.m_dailyMinute = Selected(m_dailyMinute, read.m_dailyMinute);
    // With nothing selected, the stored day is kept.
    if (m_weeklyDay->currentIndex() >= 0) {
        read.m_weeklyDay = m_weeklyDay->currentIndex();
    }
    read.m_weeklyHour = Selected(m_weeklyHour, read.m_weeklyHour);
    read.m_weeklyMinute = Selected(m_weeklyMinute, read.m_weeklyMinute);
    // Disabled buttons still hold their check, so a category's copy/move choice is saved even
    // while the category is off.
    read.m_moveSnapshots = m_snapshotCopy->isChecked() ? 0 : 1;
    read.m_moveVideos = m_videoCopy->isChecked() ? 0 : 1;
    // The check comes after reading but before storing, so a refusal leaves the dialog open and
    // m_settings unchanged.
    if (read.m_destination.empty()) {
        m_notifier.Show(kMessageBoxTitle, kEmptyFolderText, CUserNotifier::EIcon::Information);
        return;
    }
    // This is the only place the dialog's settings are replaced.
    m_settings = read;
    QDialog::accept();
}
