/*
 * One dialog class serves both the remote report service and the remote control service. The kind
 * picks one table of texts and the fields of the shared record that the controls load from and
 * that Apply writes to. The controls are an enable box, an authorisation group, three access
 * boxes, and a choice between any time and the periods of a weekday table. UpdateEnabling greys
 * out whatever the current choices make irrelevant and runs again on each toggle. accept refuses
 * an authorisation with an empty user name or password and keeps the dialog open.
 */
#include "ui/RemoteAccessDialog.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "ui/WeekdayWindowTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The texts and fields that tell the two services apart.
struct SAccessTexts {
    // The window title.
    const char* title;
    const char* enable;
    const char* auth;
    // Labels of the three access boxes, in the order of the record fields they map to: log,
    // statistics and files for report; monitor, report and camera settings for control.
    const char* access[3];
    const char* anyTime;
    const char* scheduled;
    // The title given to the period table.
    const char* table;
    // The notice shown when accept refuses an empty login.
    const char* authRefusal;
};

// An '&' marks a keyboard mnemonic; accessible names use these texts with it removed.
constexpr SAccessTexts kReport = {
    "Remote Report Setting",
    "&Enable Remote Report",
    "Enable &authorization for remote report",
    {"Enable remote access of the local &log", "Enable remote access of the local &statistics",
     "Enable remote access of the local snapshot and &video file"},
    "Enable remote report at any &time",
    "Enable remote report only in the following &periods",
    "Remote report periods",
    "If you enable authorization for remote report,you must fill user name and password.",
};

constexpr SAccessTexts kControl = {
    "Remote Control Setting",
    "&Enable Remote Control",
    "Enable &authorization for remote control",
    {"Enable control of the remote &monitor setting",
     "Enable control of the remote &report setting", "Enable control of the &camera setting"},
    "Enable remote control at any &time",
    "Enable remote control only in the following &periods",
    "Remote control periods",
    "If you enable authorization for remote control,you must fill user name and password.",
};

// A stored flag ticks the box only when it is exactly 1; 0 or any other value leaves it clear.
QCheckBox* Box(const char* text, int32_t on, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(on == 1);
    box->setAccessibleName(QString(text).remove('&'));
    return box;
}

} // namespace

CRemoteAccessDialog::CRemoteAccessDialog(EKind kind, const CRemoteAccessData& settings,
                                         CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_notifier(notifier) {
    const bool report = kind == EKind::Report;
    // Every later choice of text and record field goes through `report`, so both kinds share one
    // layout.
    const SAccessTexts& texts = report ? kReport : kControl;
    setWindowTitle(texts.title);
    setObjectName(report ? "remote-report-settings" : "remote-control-settings");
    auto* layout = new QVBoxLayout(this);

    // The record holds the fields of both services; only the fields of this kind are read.
    m_enable =
        Box(texts.enable, report ? settings.m_reportEnabled : settings.m_controlEnabled, this);
    layout->addWidget(m_enable);

    auto* login = new QGroupBox("Authorization", this);
    auto* form = new QFormLayout(login);
    m_auth = Box(texts.auth, report ? settings.m_reportAuth : settings.m_controlAuth, login);
    form->addRow(m_auth);
    m_user = new QLineEdit(
        QString::fromStdString(report ? settings.m_reportUser : settings.m_controlUser), login);
    m_user->setAccessibleName("User Name");
    m_password = new QLineEdit(
        QString::fromStdString(report ? settings.m_reportPassword : settings.m_controlPassword),
        login);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName("Password");
    auto* userLabel = new QLabel("&User Name:", login);
    // The buddies let each label's mnemonic move focus to its field.
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel("Pass&word:", login);
    passwordLabel->setBuddy(m_password);
    form->addRow(userLabel, m_user);
    form->addRow(passwordLabel, m_password);
    // Side by side, so that the dialog fits a 600-pixel-high screen.
    auto* top = new QHBoxLayout;
    top->addWidget(login, 1);

    auto* reach =
        new QGroupBox(report ? "Remote client may read" : "Remote client may change", this);
    auto* reachLayout = new QVBoxLayout(reach);
    // Index i here, texts.access[i] and m_access[i] in Apply name the same field, so all three
    // must keep one order.
    const int32_t accessValues[3] = {
        report ? settings.m_reportLogAccess : settings.m_controlMonitorSettings,
        report ? settings.m_reportStatsAccess : settings.m_controlReportSettings,
        report ? settings.m_reportFileAccess : settings.m_controlCameraSettings};
    for (int i = 0; i < 3; ++i) {
        m_access[i] = Box(texts.access[i], accessValues[i], reach);
        reachLayout->addWidget(m_access[i]);
    }
    top->addWidget(reach, 1);
    layout->addLayout(top);

    auto* when = new QGroupBox("When", this);
    auto* whenLayout = new QVBoxLayout(when);
    m_anyTime = new QRadioButton(texts.anyTime, when);
    m_scheduled = new QRadioButton(texts.scheduled, when);
    m_anyTime->setAccessibleName(QString(texts.anyTime).remove('&'));
    m_scheduled->setAccessibleName(QString(texts.scheduled).remove('&'));
    // The group keeps exactly one of the two radio buttons checked.
    auto* group = new QButtonGroup(this);
    group->addButton(m_anyTime);
    group->addButton(m_scheduled);
    const int32_t scheduled =
        report ? settings.m_reportScheduledOnly : settings.m_controlScheduledOnly;
    (scheduled == 1 ? m_scheduled : m_anyTime)->setChecked(true);
    whenLayout->addWidget(m_anyTime);
    whenLayout->addWidget(m_scheduled);
    m_table = new CWeekdayWindowTable(notifier, texts.table, when);
    // Loads this kind's own period list; the other kind's list is not touched.
    m_table->SetEntries(report ? settings.m_reportSchedulers : settings.m_controlSchedulers);
    whenLayout->addWidget(m_table, 1);
    layout->addWidget(when, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRemoteAccessDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Each toggle of these boxes re-derives the enabled state from scratch.
    for (QCheckBox* box : {m_enable, m_auth}) {
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    }
    // Only m_scheduled is connected; choosing any time unchecks m_scheduled in the group, so that
    // change also fires its toggled signal.
    connect(m_scheduled, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    // Runs once so that the first display matches the loaded flags.
    UpdateEnabling();
    resize(740, 470);
}

void CRemoteAccessDialog::UpdateEnabling() {
    const bool on = m_enable->isChecked();
    m_auth->setEnabled(on);
    // User name and password need both the service and its authorisation ticked. Disabled fields
    // keep their text.
    m_user->setEnabled(on && m_auth->isChecked());
    m_password->setEnabled(on && m_auth->isChecked());
    for (QCheckBox* box : m_access) {
        box->setEnabled(on);
    }
    m_anyTime->setEnabled(on);
    m_scheduled->setEnabled(on);
    // The table can be edited only while the service is on and the periods button is chosen.
    m_table->setEnabled(on && m_scheduled->isChecked());
}

// Values are written whether or not their control is enabled, so for example a switched-off
// service keeps its user name and periods.
void CRemoteAccessDialog::Apply(CRemoteAccessData& settings) const {
    const auto flag = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
    const std::string user = m_user->text().toStdString();
    const std::string password = m_password->text().toStdString();
    const int32_t scheduled = m_scheduled->isChecked() ? 1 : 0;
    if (m_kind == EKind::Report) {
        settings.m_reportEnabled = flag(m_enable);
        settings.m_reportAuth = flag(m_auth);
        settings.m_reportUser = user;
        settings.m_reportPassword = password;
        settings.m_reportLogAccess = flag(m_access[0]);
        settings.m_reportStatsAccess = flag(m_access[1]);
        settings.m_reportFileAccess = flag(m_access[2]);
        settings.m_reportScheduledOnly = scheduled;
        // Takes the table's entries as they stand at the time of the call.
        settings.m_reportSchedulers = m_table->Entries();
    } else {
        settings.m_controlEnabled = flag(m_enable);
        settings.m_controlAuth = flag(m_auth);
        settings.m_controlUser = user;
        settings.m_controlPassword = password;
        settings.m_controlMonitorSettings = flag(m_access[0]);
        settings.m_controlReportSettings = flag(m_access[1]);
        settings.m_controlCameraSettings = flag(m_access[2]);
        settings.m_controlScheduledOnly = scheduled;
        settings.m_controlSchedulers = m_table->Entries();
    }
}

void CRemoteAccessDialog::accept() {
    // A login nobody can pass would lock the remote client out.
    if (m_enable->isChecked() && m_auth->isChecked() &&
        (m_user->text().isEmpty() || m_password->text().isEmpty())) {
        // Reached only when the service and its authorisation are both ticked and a field is
        // empty; with either box clear, an empty login is accepted.
        const SAccessTexts& texts = m_kind == EKind::Report ? kReport : kControl;
        m_notifier.Show(kMessageBoxTitle, texts.authRefusal, CUserNotifier::EIcon::Information);
        // Returning without QDialog::accept keeps the dialog open with all its edits.
        return;
    }
    QDialog::accept();
}
