/*
 * Edits the remote video monitoring settings in two tabs: the server (frame rate, home directory,
 * port, browser refresh way, authorization, IP filter) and automatic start (hour grid and
 * per-camera boxes). The controls are filled from the given CRemoteMonitorData, while the IP
 * filter values live in m_ipEnabled, m_ipMode and m_ipList and change only when the IP filter
 * dialog is accepted. UpdateEnabling keeps dependent controls enabled only while the boxes they
 * depend on are checked. On OK, Form gathers every control into an SMonitorSettingsForm and
 * AcceptMonitorSettings checks it against a copy of the settings; a refusal text is shown and
 * keeps the dialog open.
 */
#include "ui/MonitorSettingsDialog.h"
#include "ui/FieldLabel.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "ui/HourGrid.h"
#include "ui/IpFilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QCheckBox* Box(const QString& text, bool on, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(on);
    // The accessible name drops the '&' mnemonic markers and outer spaces: "&Enable Remote Video
    // Monitoring" becomes "Enable Remote Video Monitoring", and "Only for the checked cameras "
    // loses its trailing space.
    box->setAccessibleName(QString(text).remove('&').trimmed());
    return box;
}

} // namespace

CMonitorSettingsDialog::CMonitorSettingsDialog(const CRemoteMonitorData& settings,
                                               const std::vector<std::string>& cameraNames,
                                               CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_notifier(notifier),
      m_ipEnabled(settings.m_ipFilterEnabled), m_ipMode(settings.m_ipFilterMode),
      m_ipList(settings.m_ipList) {
    setWindowTitle("Remote Video Monitoring Setting");
    setObjectName("monitor-settings");
    // The directory chooser behind Browse; a cancelled QFileDialog returns an empty string, which
    // the Browse handler ignores.
    m_pick = [this](const std::string& current) {
        return QFileDialog::getExistingDirectory(
                   this, "Select the home directory of the web server.",
                   QString::fromStdString(current), QFileDialog::DontUseNativeDialog)
            .toStdString();
    };
    auto* layout = new QVBoxLayout(this);
    // The stored flags are integers; only the value 1 checks a box.
    m_enable = Box("&Enable Remote Video Monitoring", settings.m_monitoringEnabled == 1, this);
    layout->addWidget(m_enable);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs, 1);

    // The server: where, how often, who and from where.
    auto* server = new QWidget(tabs);
    auto* serverLayout = new QVBoxLayout(server);
    auto* form = new QFormLayout;
    m_fps = new QComboBox(server);
    for (int fps = 1; fps <= 5; ++fps) {
        m_fps->addItem(QString::number(fps));
    }
    // Item i holds i+1 frames per second, so a stored value is clamped to 1..5 and shifted by one:
    // 0 shows 1, 9 shows 5. Form adds the 1 back.
    m_fps->setCurrentIndex(std::clamp(settings.m_fps, 1, 5) - 1);
    form->addRow(FieldLabel("&Frames per second:", m_fps), m_fps);
    auto* home = new QHBoxLayout;
    m_home = new QLineEdit(QString::fromStdString(settings.m_homeDir), server);
    m_browse = new QPushButton("&Browse...", server);
    m_browse->setAccessibleName("Browse for the home directory");
    m_browse->setAutoDefault(false);
    home->addWidget(m_home, 1);
    home->addWidget(m_browse);
    form->addRow(FieldLabel("&Home Directory:", m_home), home);
    m_port = new QLineEdit(QString::number(settings.m_port), server);
    // The validator restricts typing to 1..65535, but Form passes the raw text on as portText.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setMaximumWidth(90);
    form->addRow(FieldLabel("&Port:", m_port), m_port);
    m_way = new QComboBox(server);
    for (int way = 1; way <= 6; ++way) {
        m_way->addItem(QString::fromStdString(BrowserWayText(way)));
    }
    // The refresh ways use the same scheme as the frame rate, clamped to 1..6.
    m_way->setCurrentIndex(std::clamp(settings.m_browserWay, 1, 6) - 1);
    form->addRow(FieldLabel("Browser &refresh way:", m_way), m_way);
    serverLayout->addLayout(form);

    auto* login = new QGroupBox("Authorization", server);
    auto* loginForm = new QFormLayout(login);
    m_auth = Box("Enable &authorization", settings.m_authEnabled == 1, login);
    loginForm->addRow(m_auth);
    m_user = new QLineEdit(QString::fromStdString(settings.m_userName), login);
    m_password = new QLineEdit(QString::fromStdString(settings.m_password), login);
    m_password->setEchoMode(QLineEdit::Password);
    loginForm->addRow(FieldLabel("&User Name:", m_user), m_user);
    loginForm->addRow(FieldLabel("Pass&word:", m_password), m_password);
    serverLayout->addWidget(login);

    auto* filter = new QGroupBox("IP Filter", server);
    auto* filterLayout = new QHBoxLayout(filter);
    m_ipState = new QLabel(filter);
    m_ipState->setObjectName("ipFilterState");
    m_ipState->setWordWrap(true);
    m_ipFilter = new QPushButton("&IP Filter...", filter);
    m_ipFilter->setAccessibleName("IP Filter");
    m_ipFilter->setAutoDefault(false);
    filterLayout->addWidget(m_ipState, 1);
    filterLayout->addWidget(m_ipFilter);
    serverLayout->addWidget(filter);
    serverLayout->addStretch(1);
    tabs->addTab(server, "&Server");

    // Automatic start and stop by the week's hours.
    auto* schedule = new QWidget(tabs);
    auto* scheduleLayout = new QVBoxLayout(schedule);
    m_autoStart = Box("Enable to automatically start when the checked hours begin and stop when "
                      "the hours finish",
                      settings.m_autoStart == 1, schedule);
    scheduleLayout->addWidget(m_autoStart);
    m_hours = new CHourGrid(schedule);
    m_hours->setAccessibleName("Monitoring hours");
    m_hours->SetHours(settings.m_hourTable);
    scheduleLayout->addWidget(m_hours);
    m_checkedOnly =
        Box("Only for the checked cameras ", settings.m_checkedCamerasOnly == 1, schedule);
    scheduleLayout->addWidget(m_checkedOnly);
    auto* boxes = new QGridLayout;
    // The camera boxes fill a four-column grid: box 6 sits at row 1, column 2.
    for (int box = 0; box < kSlotCount; ++box) {
        // The table's camera at that position, else the name stored for it.
        m_names[box] = box < static_cast<int>(cameraNames.size()) ? cameraNames[box]
                                                                  : settings.m_autoCameraNames[box];
        const QString shown =
            m_names[box].empty() ? QString("(none)") : QString::fromStdString(m_names[box]);
        m_cameras[box] = new QCheckBox(QString("%1: %2").arg(box + 1).arg(shown), schedule);
        m_cameras[box]->setAccessibleName(QString("Camera %1: %2").arg(box + 1).arg(shown));
        // A box is ticked only when a name was stored for that position, whichever name the box
        // displays.
        m_cameras[box]->setChecked(!settings.m_autoCameraNames[box].empty());
        boxes->addWidget(m_cameras[box], box / 4, box % 4);
    }
    scheduleLayout->addLayout(boxes);
    scheduleLayout->addStretch(1);
    tabs->addTab(schedule, "&Automatic Start");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMonitorSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Each of these four boxes decides whether other controls are usable, so any toggle reapplies
    // UpdateEnabling.
    for (QCheckBox* box : {m_enable, m_autoStart, m_checkedOnly, m_auth}) {
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    }
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const std::string chosen = m_pick ? m_pick(m_home->text().toStdString()) : "";
        if (!chosen.empty()) {
            m_home->setText(QString::fromStdString(chosen));
        }
    });
    connect(m_ipFilter, &QPushButton::clicked, this, [this] {
        CIpFilterDialog* dialog = MakeIpFilterDialog();
        // The dialog deletes itself when closed, and open() returns at once, so its result arrives
        // only through the accepted connection made in MakeIpFilterDialog.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // Both updates run once so the initial state matches the loaded settings.
    UpdateIpState();
    UpdateEnabling();
}

void CMonitorSettingsDialog::UpdateEnabling() {
    // The chain is enable, then automatic start, then hours and the checked-cameras box, then the
    // camera boxes. The user name and password follow only the authorization box, not the main
    // enable box.
    const bool on = m_enable->isChecked();
    m_autoStart->setEnabled(on);
    const bool automatic = on && m_autoStart->isChecked();
    m_hours->setEnabled(automatic);
    m_checkedOnly->setEnabled(automatic);
    for (QCheckBox* box : m_cameras) {
        box->setEnabled(automatic && m_checkedOnly->isChecked());
    }
    m_user->setEnabled(m_auth->isChecked());
    m_password->setEnabled(m_auth->isChecked());
}

void CMonitorSettingsDialog::UpdateIpState() {
    // A record holding only the IP fields lets IpFilterStateText describe the pending filter; its
    // other fields keep their defaults.
    CRemoteMonitorData shown;
    shown.m_ipFilterEnabled = m_ipEnabled;
    shown.m_ipFilterMode = m_ipMode;
    shown.m_ipList = m_ipList;
    m_ipState->setText(QString::fromStdString(IpFilterStateText(shown)));
    m_ipState->setAccessibleName(m_ipState->text());
}

CIpFilterDialog* CMonitorSettingsDialog::MakeIpFilterDialog() {
    auto* dialog = new CIpFilterDialog({m_ipEnabled, m_ipMode, m_ipList}, m_notifier, this);
    // Only acceptance copies the edited filter into the members; cancelling leaves the pending
    // values as they were.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const SIpFilterSettings edited = dialog->Settings();
        m_ipEnabled = edited.enabled;
        m_ipMode = edited.mode;
        m_ipList = edited.list;
        UpdateIpState();
    });
    return dialog;
}

SMonitorSettingsForm CMonitorSettingsDialog::Form() const {
    SMonitorSettingsForm form;
    form.fps = m_fps->currentIndex() + 1;
    // The home directory is trimmed; the user name and password are passed exactly as typed.
    form.homeDir = m_home->text().trimmed().toStdString();
    form.portText = m_port->text().toStdString();
    form.monitoringEnabled = m_enable->isChecked() ? 1 : 0;
    form.autoStart = m_autoStart->isChecked() ? 1 : 0;
    form.hourTable = m_hours->Hours();
    form.checkedCamerasOnly = m_checkedOnly->isChecked() ? 1 : 0;
    for (int box = 0; box < kSlotCount; ++box) {
        form.cameraTicked[box] = m_cameras[box]->isChecked();
        // Each name is passed whether or not its box is ticked; the ticks travel separately in
        // cameraTicked.
        form.cameraNames[box] = m_names[box];
    }
    form.authEnabled = m_auth->isChecked() ? 1 : 0;
    form.userName = m_user->text().toStdString();
    form.password = m_password->text().toStdString();
    form.browserWay = m_way->currentIndex() + 1;
    form.ipFilterEnabled = m_ipEnabled;
    form.ipFilterMode = m_ipMode;
    form.ipList = m_ipList;
    return form;
}

void CMonitorSettingsDialog::accept() {
    // Checking works on a copy, so m_settings stays as it was loaded; the copy is dropped when
    // this returns.
    CRemoteMonitorData checked = m_settings;
    const std::string refusal = AcceptMonitorSettings(Form(), checked);
    // A non-empty text is the refusal: it is shown and the dialog stays open for correction.
    if (!refusal.empty()) {
        m_notifier.Show(kMessageBoxTitle, refusal, CUserNotifier::EIcon::Information);
        return;
    }
    QDialog::accept();
}
