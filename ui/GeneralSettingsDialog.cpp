/*
 * Builds the general-settings dialog from a CGeneralData record, creating each tab's controls from
 * the record's values. Edited() reads the controls back into a copy of the last accepted record,
 * so fields with no control keep their stored value. "Apply" and "OK" both go through Apply(). It
 * passes the copy to the apply callback, shows any returned lines through the notifier, and only
 * on an empty answer stores the copy and runs the extra pages' apply callbacks. Each check-box
 * option pairs a box with a value list whose enabling follows the box, and folder picking and
 * opening go through replaceable callbacks that the constructor sets to Qt defaults.
 */
#include "ui/GeneralSettingsDialog.h"

#include "app/GeneralSettingsCheck.h"
#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The values the lists offer.
const std::vector<int> kSpaceMB = {50, 100, 200, 300, 500};
const std::vector<int> kFileDays = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 30};
const std::vector<int> kLogDays = {1, 5, 10, 15, 20, 30, 60, 90};
const std::vector<int> kCycleSeconds = {3, 5, 10, 20, 30, 40, 50, 60, 90};

// Order matters: FormatIndex and CheckedFormat map radio-button position i to kFormats[i], and
// both rows of buttons are built in this order, so reordering changes which stored pattern each
// button means.
const char* const kFormats[3] = {"YYMMDD-HHMMSS", "Vigilo-YYMMDD-HHMMSS", "MMDD-HHMMSS"};

// Pairs a cycling row's label with a pointer to the CGeneralData member it edits, so one loop
// builds the rows and another reads them back.
struct SCycleField {
    const char* label;
    int32_t CGeneralData::*field;
};
// The constructor appends one list to m_cycles per entry in this order, and Edited() writes
// m_cycles[i] back into kCycleFields[i].field, so the two must stay in step.
const SCycleField kCycleFields[] = {
    {"1 camera [Standard] cycle period:", &CGeneralData::m_cycleStandard},
    {"3 Camera [Horizontal] cycle period:", &CGeneralData::m_cycle3H},
    {"3 Camera [Vertical] cycle period:", &CGeneralData::m_cycle3V},
    {"4 Camera [Horizontal] cycle period:", &CGeneralData::m_cycle4H},
    {"4 Camera [Vertical] cycle period:", &CGeneralData::m_cycle4V},
    {"1 camera [800*600] cycle period:", &CGeneralData::m_cycle800},
    {"1 camera [1024*768] cycle period:", &CGeneralData::m_cycle1024},
    {"4 Camera [800*600] cycle period:", &CGeneralData::m_cycle4x800},
    {"4 Camera [1024*768] cycle period:", &CGeneralData::m_cycle4x1024},
    {"9 Camera [800*600] cycle period:", &CGeneralData::m_cycle9x800},
    {"9 Camera [1024*768] cycle period:", &CGeneralData::m_cycle9x1024},
};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Turns a caption into an accessible name by dropping mnemonic marks and outer spaces, e.g. "Auto
// &delete record files older than " becomes "Auto delete record files older than".
QString Plain(const QString& text) {
    return QString(text).remove('&').trimmed();
}

// A list of the offered values with `value` selected; a stored value that is
// not offered joins the list, so "OK" keeps it.
QComboBox* ValueList(const std::vector<int>& offered, int32_t value, QWidget* parent) {
    auto* list = new QComboBox(parent);
    std::vector<int> values = offered;
    bool found = false;
    for (int v : values) {
        found = found || v == value;
    }
    // Example: offered {50, 100, 200, 300, 500} with stored 150 gives 50, 100, 150, 200, 300, 500
    // with 150 selected; a stored value already offered adds nothing.
    if (!found) {
        values.push_back(value);
        std::sort(values.begin(), values.end());
    }
    for (int v : values) {
        list->addItem(QString::number(v));
        // Selection follows the value rather than its position, so the sort above cannot shift the
        // selected row.
        if (v == value) {
            list->setCurrentIndex(list->count() - 1);
        }
    }
    return list;
}

// The list's number, or `keep` when its text is none.
int32_t Selected(const QComboBox* list, int32_t keep) {
    // toInt fails on empty text, as with a list that has no items, and then the caller's existing
    // value is returned unchanged.
    bool ok = false;
    const int value = list->currentText().toInt(&ok);
    return ok ? value : keep;
}

QCheckBox* Box(const QString& text, int32_t on, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // Only a stored 1 ticks the box; any other value shows unticked, and Edited() writes back 0 or
    // 1, so a stored 2 is saved as 0.
    box->setChecked(on == 1);
    box->setAccessibleName(Plain(text));
    return box;
}

int FormatIndex(const std::string& format) {
    for (int i = 0; i < 3; ++i) {
        if (format == kFormats[i]) {
            return i;
        }
    }
    // Empty or unknown: the names are made as "YYMMDD-HHMMSS".
    return 0;
}

// Reads the name pattern from a three-button row; the buttons share an exclusive group, so
// normally one is checked, and kFormats[0] answers if none is.
std::string CheckedFormat(QRadioButton* const (&buttons)[3]) {
    for (int i = 0; i < 3; ++i) {
        if (buttons[i]->isChecked()) {
            return kFormats[i];
        }
    }
    return kFormats[0];
}

} // namespace

CGeneralSettingsDialog::CGeneralSettingsDialog(const CGeneralData& settings, ApplyFn apply,
                                               CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_applyFn(std::move(apply)), m_notifier(notifier) {
    setWindowTitle("General Setting");
    setObjectName("general-settings");
    // Default picker: a non-native Qt folder dialog opened at the field's current text;
    // QFileDialog returns an empty string on cancel, which FolderRow treats as no change.
    // SetFolderPicker() replaces it.
    m_pick = [this](const std::string& title, const std::string& current) {
        return QFileDialog::getExistingDirectory(this, Text(title), Text(current),
                                                 QFileDialog::DontUseNativeDialog)
            .toStdString();
    };
    // Default opener hands the folder to the desktop as a local file URL; its false result
    // triggers the notice in the Browse handler below.
    m_openFolder = [](const std::string& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(Text(folder)));
    };
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    // Start-up and window.
    auto* startPage = new QWidget(m_tabs);
    auto* startLayout = new QVBoxLayout(startPage);
    m_startWithSystem = Box("&Start on windows startup", settings.m_startWithWindows, startPage);
    m_minimizeOnStartup = Box("&Minimize on startup", settings.m_minimizeOnStartup, startPage);
    m_minimizeToTray = Box("Minimize to the system &tray", settings.m_minimizeToTray, startPage);
    m_notification = Box("Show &notification dialog(Lower-Right corner)",
                         settings.m_showNotification, startPage);
    m_alertOnStartup =
        Box("Enable &alert automatically on startup", settings.m_alertOnStartup, startPage);
    m_searchNewCameras =
        Box("Search new &camera and add the new to the camera manager when startup",
            settings.m_searchNewCameras, startPage);
    m_showWelcome = Box("Show the &welcome dialog at startup", settings.m_showWelcome, startPage);
    for (QCheckBox* box : {m_startWithSystem, m_minimizeOnStartup, m_minimizeToTray, m_notification,
                           m_alertOnStartup, m_searchNewCameras, m_showWelcome}) {
        startLayout->addWidget(box);
    }
    startLayout->addStretch(1);
    m_tabs->addTab(startPage, "&General");

    // Video files.
    auto* videoPage = new QWidget(m_tabs);
    auto* videoForm = new QFormLayout(videoPage);
    m_videoDir = FolderRow("&Video folder:", settings.m_videoDir, kPickVideoFolderTitle,
                           &m_videoPick, videoPage, videoForm);
    // The group makes the three buttons exclusive, and the ids 0 to 2 match the kFormats indexes.
    auto* videoFormats = new QButtonGroup(this);
    auto* videoNames = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_videoFormats[i] = new QRadioButton(kFormats[i], videoPage);
        m_videoFormats[i]->setAccessibleName(QString("Video file name: ") + kFormats[i]);
        videoFormats->addButton(m_videoFormats[i], i);
        videoNames->addWidget(m_videoFormats[i]);
    }
    videoNames->addStretch(1);
    // An empty or unknown stored pattern checks the first button, so Edited() will then save
    // "YYMMDD-HHMMSS".
    m_videoFormats[FormatIndex(settings.m_videoNameFormat)]->setChecked(true);
    videoForm->addRow("File name:", videoNames);
    m_videoFreeSpace = Option("Only record videos if the driver &free space is larger than", "MB",
                              settings.m_videoFreeSpaceCheck, kSpaceMB, settings.m_videoFreeSpaceMB,
                              videoPage, videoForm);
    m_videoDeleteOld = Option("Auto &delete record files older than ", "Day(s) on startup",
                              settings.m_videoDeleteOld, kFileDays, settings.m_videoDeleteDays,
                              videoPage, videoForm);
    m_videoDeleteOldest = Option(
        "Auto delete the &oldest record files, When only", "MB left on the hard disk on startup",
        settings.m_videoDeleteOldest, kSpaceMB, settings.m_videoDeleteMB, videoPage, videoForm);
    m_tabs->addTab(videoPage, "&Video");

    // Snapshot files.
    auto* snapshotPage = new QWidget(m_tabs);
    auto* snapshotForm = new QFormLayout(snapshotPage);
    m_snapshotDir = FolderRow("S&napshot folder:", settings.m_snapshotDir, kPickSnapshotFolderTitle,
                              &m_snapshotPick, snapshotPage, snapshotForm);
    auto* snapshotFormats = new QButtonGroup(this);
    auto* snapshotNames = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_snapshotFormats[i] = new QRadioButton(kFormats[i], snapshotPage);
        m_snapshotFormats[i]->setAccessibleName(QString("Snapshot file name: ") + kFormats[i]);
        snapshotFormats->addButton(m_snapshotFormats[i], i);
        snapshotNames->addWidget(m_snapshotFormats[i]);
    }
    snapshotNames->addStretch(1);
    m_snapshotFormats[FormatIndex(settings.m_snapshotNameFormat)]->setChecked(true);
    snapshotForm->addRow("File name:", snapshotNames);
    m_snapshotFreeSpace = Option("Only snap images if minimum driver &free space is", "MB",
                                 settings.m_snapshotFreeSpaceCheck, kSpaceMB,
                                 settings.m_snapshotFreeSpaceMB, snapshotPage, snapshotForm);
    m_snapshotDeleteOld = Option("Auto &delete image files older than ", "day(s) on startup",
                                 settings.m_snapshotDeleteOld, kFileDays,
                                 settings.m_snapshotDeleteDays, snapshotPage, snapshotForm);
    m_snapshotDeleteOldest =
        Option("Auto delete the &oldest image files, When only", "MB left on the hard disk",
               settings.m_snapshotDeleteOldest, kSpaceMB, settings.m_snapshotDeleteMB, snapshotPage,
               snapshotForm);
    m_tabs->addTab(snapshotPage, "&Snapshot");

    // Log.
    auto* logPage = new QWidget(m_tabs);
    auto* logForm = new QFormLayout(logPage);
    m_logDir = FolderRow("&Log folder:", settings.m_logDir, kPickLogFolderTitle, &m_logPick,
                         logPage, logForm);
    m_logBrowse = new QPushButton("&Browse", logPage);
    m_logBrowse->setAccessibleName("Browse the log folder");
    m_logBrowse->setToolTip("Opens the log folder in the file manager");
    auto* browseRow = new QHBoxLayout;
    browseRow->addWidget(m_logBrowse);
    browseRow->addStretch(1);
    logForm->addRow(browseRow);
    m_logDeleteOld = Option("Auto delete log files &older than", "days", settings.m_logDeleteOld,
                            kLogDays, settings.m_logDeleteDays, logPage, logForm);
    m_noLogSaveOnExit = Box("Donot &save the log to the log file when exiting",
                            settings.m_noLogSaveOnExit, logPage);
    logForm->addRow(m_noLogSaveOnExit);
    m_tabs->addTab(logPage, "L&og");

    // View cycling.
    auto* cyclePage = new QWidget(m_tabs);
    auto* cycleForm = new QFormLayout(cyclePage);
    for (const SCycleField& entry : kCycleFields) {
        // settings.*entry.field reads the member this entry points at; a stored period missing
        // from kCycleSeconds is added to that row's list by ValueList.
        QComboBox* list = ValueList(kCycleSeconds, settings.*entry.field, cyclePage);
        list->setAccessibleName(Plain(entry.label));
        auto* row = new QHBoxLayout;
        row->addWidget(list);
        row->addWidget(new QLabel("seconds", cyclePage));
        row->addStretch(1);
        auto* label = new QLabel(entry.label, cyclePage);
        label->setBuddy(list);
        cycleForm->addRow(label, row);
        m_cycles.push_back(list);
    }
    m_tabs->addTab(cyclePage, "&Cycling");

    // Pages of other settings join here through AddPage().

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    // Kept for ApplyButton(); its click runs Apply() without closing the dialog.
    m_apply = buttons->button(QDialogButtonBox::Apply);
    // accepted goes to the overridden accept(), so "OK" applies first and closes only when the
    // controller takes the settings; "Cancel" closes without applying, leaving Settings() at the
    // last applied record.
    connect(buttons, &QDialogButtonBox::accepted, this, &CGeneralSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    layout->addWidget(buttons);

    connect(m_logBrowse, &QPushButton::clicked, this, [this] {
        // Opens the folder the field shows now, even when that text has not been applied yet.
        const std::string folder = m_logDir->text().toStdString();
        // A missing opener is reported in the same way as one that failed.
        if (!m_openFolder || !m_openFolder(folder)) {
            m_notifier.Show(kMessageBoxTitle, "The log folder could not be opened: " + folder,
                            CUserNotifier::EIcon::Information);
        }
    });
    // Runs once every option exists, so each list starts enabled only when its box is ticked;
    // UpdateEnabling() dereferences every SOption and needs all of them built.
    UpdateEnabling();
}

QLineEdit* CGeneralSettingsDialog::FolderRow(const QString& label, const std::string& value,
                                             const char* pickTitle, QPushButton** pick,
                                             QWidget* page, QFormLayout* form) {
    auto* edit = new QLineEdit(Text(value), page);
    // For example, "&Video folder:" gives the accessible name "Video folder".
    edit->setAccessibleName(Plain(label).remove(':'));
    edit->setMinimumWidth(320);
    *pick = new QPushButton("...", page);
    (*pick)->setAccessibleName(pickTitle);
    (*pick)->setToolTip(pickTitle);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(*pick);
    auto* caption = new QLabel(label, page);
    caption->setBuddy(edit);
    form->addRow(caption, row);
    // Copied into a std::string so the lambda owns the title text instead of holding the char
    // pointer.
    const std::string title = pickTitle;
    connect(*pick, &QPushButton::clicked, this, [this, edit, title] {
        // Without a picker the answer is empty, so the field keeps its text.
        const std::string chosen = m_pick ? m_pick(title, edit->text().toStdString()) : "";
        // An empty answer leaves the folder as it was.
        if (!chosen.empty()) {
            edit->setText(Text(chosen));
        }
    });
    return edit;
}

CGeneralSettingsDialog::SOption CGeneralSettingsDialog::Option(const QString& text,
                                                               const QString& unit, int32_t on,
                                                               const std::vector<int>& offered,
                                                               int32_t value, QWidget* page,
                                                               QFormLayout* form) {
    SOption option;
    option.box = Box(text, on, page);
    option.list = ValueList(offered, value, page);
    // For example, "Only record videos if the driver free space is larger than (MB)".
    option.list->setAccessibleName(Plain(text) + " (" + unit + ")");
    auto* row = new QHBoxLayout;
    row->addWidget(option.box);
    row->addWidget(option.list);
    row->addWidget(new QLabel(unit, page));
    row->addStretch(1);
    form->addRow(row);
    // Connected after Box() has set the initial tick, so no enabling update runs while later
    // options are still unbuilt; the constructor's final UpdateEnabling() sets the starting state.
    connect(option.box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    return option;
}

void CGeneralSettingsDialog::UpdateEnabling() {
    for (const SOption* option :
         {&m_videoFreeSpace, &m_videoDeleteOld, &m_videoDeleteOldest, &m_snapshotFreeSpace,
          &m_snapshotDeleteOld, &m_snapshotDeleteOldest, &m_logDeleteOld}) {
        // A disabled list keeps its value and Edited() still reads it, so unticking a box
        // preserves the number it held.
        option->list->setEnabled(option->box->isChecked());
    }
}

void CGeneralSettingsDialog::AddPage(QWidget* page, const QString& title,
                                     std::function<void()> apply) {
    // Extra pages are appended after the built-in tabs, in call order.
    m_tabs->addTab(page, title);
    // A page without an apply callback is shown but takes no part in Apply().
    if (apply) {
        m_pageApplies.push_back(std::move(apply));
    }
}

CGeneralData CGeneralSettingsDialog::Edited() const {
    // Starting from the stored copy keeps every field that has no control here, and supplies
    // Selected() with its fallback values.
    CGeneralData read = m_settings;
    const auto flag = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
    read.m_startWithWindows = flag(m_startWithSystem);
    read.m_minimizeOnStartup = flag(m_minimizeOnStartup);
    read.m_minimizeToTray = flag(m_minimizeToTray);
    read.m_showNotification = flag(m_notification);
    read.m_alertOnStartup = flag(m_alertOnStartup);
    read.m_searchNewCameras = flag(m_searchNewCameras);
    read.m_showWelcome = flag(m_showWelcome);

    // Surrounding spaces are trimmed; a blank field is passed on as an empty folder.
    read.m_videoDir = m_videoDir->text().trimmed().toStdString();
    read.m_snapshotDir = m_snapshotDir->text().trimmed().toStdString();
    read.m_logDir = m_logDir->text().trimmed().toStdString();
    read.m_videoNameFormat = CheckedFormat(m_videoFormats);
    read.m_snapshotNameFormat = CheckedFormat(m_snapshotFormats);

    read.m_videoFreeSpaceCheck = flag(m_videoFreeSpace.box);
    read.m_videoFreeSpaceMB = Selected(m_videoFreeSpace.list, read.m_videoFreeSpaceMB);
    read.m_videoDeleteOld = flag(m_videoDeleteOld.box);
    read.m_videoDeleteDays = Selected(m_videoDeleteOld.list, read.m_videoDeleteDays);
    read.m_videoDeleteOldest = flag(m_videoDeleteOldest.box);
    read.m_videoDeleteMB = Selected(m_videoDeleteOldest.list, read.m_videoDeleteMB);
    read.m_snapshotFreeSpaceCheck = flag(m_snapshotFreeSpace.box);
    read.m_snapshotFreeSpaceMB = Selected(m_snapshotFreeSpace.list, read.m_snapshotFreeSpaceMB);
    read.m_snapshotDeleteOld = flag(m_snapshotDeleteOld.box);
    read.m_snapshotDeleteDays = Selected(m_snapshotDeleteOld.list, read.m_snapshotDeleteDays);
    read.m_snapshotDeleteOldest = flag(m_snapshotDeleteOldest.box);
    read.m_snapshotDeleteMB = Selected(m_snapshotDeleteOldest.list, read.m_snapshotDeleteMB);
    read.m_logDeleteOld = flag(m_logDeleteOld.box);
    read.m_logDeleteDays = Selected(m_logDeleteOld.list, read.m_logDeleteDays);
    read.m_noLogSaveOnExit = flag(m_noLogSaveOnExit);

    // Relies on m_cycles holding one list per kCycleFields entry, in the same order.
    for (std::size_t i = 0; i < m_cycles.size(); ++i) {
        read.*kCycleFields[i].field = Selected(m_cycles[i], read.*kCycleFields[i].field);
    }
    return read;
}

bool CGeneralSettingsDialog::Apply() {
    const CGeneralData edited = Edited();
    // With no apply callback the answer is empty, and the edit is always taken.
    const std::string problems = m_applyFn ? m_applyFn(edited) : std::string();
    // On refusal the controller's lines are shown while m_settings and the extra pages stay
    // unapplied, so the controls keep the user's edits.
    if (!problems.empty()) {
        m_notifier.Show(kMessageBoxTitle, problems, CUserNotifier::EIcon::Information);
        return false;
    }
    // Stored only after acceptance, so Settings() and the base of later Edited() calls follow the
    // last accepted record; extra pages then apply in the order they were added.
    m_settings = edited;
    for (const std::function<void()>& apply : m_pageApplies) {
        apply();
    }
    return true;
}

void CGeneralSettingsDialog::accept() {
    // A refused Apply() keeps the dialog open with the user's values.
    if (Apply()) {
        QDialog::accept();
    }
}
