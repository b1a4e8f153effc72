/*
 * Edits the remote monitor's client settings: authorisation, which tools may connect, which
 * cameras are offered, and the security key. The camera list shows the camera table's names
 * followed by stored names no longer in the table, each with a check box. The key is held in
 * m_key, and CreateKey replaces it through the m_makeKey callback, then refreshes the enabling and
 * the key line. Form gathers the controls, and accept checks them with AcceptRemoteSettings
 * against a copy of the loaded record, closing only when no refusal text comes back.
 */
#include "ui/RemoteClientDialog.h"
#include "ui/FieldLabel.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Ticked as the bool says; the accessible name drops the '&' mnemonic marker.
QCheckBox* Box(const QString& text, bool on, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(on);
    box->setAccessibleName(QString(text).remove('&'));
    return box;
}

} // namespace

CRemoteClientDialog::CRemoteClientDialog(const CRemoteMonitorData& settings,
                                         const std::vector<std::string>& cameraNames,
                                         std::string keyFilePath, CUserNotifier& notifier,
                                         QWidget* parent)
    : QDialog(parent), m_settings(settings), m_keyFilePath(std::move(keyFilePath)),
      m_notifier(notifier), m_key(settings.m_key) {
    setWindowTitle("Remote Client Setting");
    setObjectName("remote-client-settings");
    // A key counts as made when any byte of it is set.
    m_haveKey = std::any_of(m_key.begin(), m_key.end(), [](std::uint8_t b) { return b != 0; });
    auto* layout = new QVBoxLayout(this);

    auto* login = new QGroupBox("Authorization", this);
    auto* form = new QFormLayout(login);
    // Stored flags tick their boxes only when they equal 1.
    m_auth = Box("Enable &authorization for remote monitor", settings.m_authEnabled == 1, login);
    form->addRow(m_auth);
    m_user = new QLineEdit(QString::fromStdString(settings.m_userName), login);
    m_password = new QLineEdit(QString::fromStdString(settings.m_password), login);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(FieldLabel("&User Name:", m_user), m_user);
    form->addRow(FieldLabel("Pass&word:", m_password), m_password);
    // Side by side, so that the dialog fits a 600-pixel-high screen.
    auto* top = new QHBoxLayout;
    top->addWidget(login, 1);

    auto* tools = new QGroupBox("Tools", this);
    auto* toolsLayout = new QVBoxLayout(tools);
    m_browser = Box("&Web Browser", settings.m_allowWebBrowser == 1, tools);
    m_client = Box("&Remote Client", settings.m_allowRemoteClient == 1, tools);
    toolsLayout->addWidget(m_browser);
    toolsLayout->addWidget(m_client);
    toolsLayout->addStretch(1);
    top->addWidget(tools);
    layout->addLayout(top);

    auto* cameras = new QGroupBox("Cameras", this);
    auto* camerasLayout = new QVBoxLayout(cameras);
    auto* choice = new QHBoxLayout;
    m_all = new QRadioButton("A&ll", cameras);
    m_only = new QRadioButton("&Only cameras in the list", cameras);
    m_all->setAccessibleName("All");
    m_only->setAccessibleName("Only cameras in the list");
    auto* group = new QButtonGroup(this);
    group->addButton(m_all);
    group->addButton(m_only);
    (settings.m_cameraList.empty() ? m_all : m_only)->setChecked(true);
    choice->addWidget(m_all);
    choice->addWidget(m_only);
    choice->addStretch(1);
    camerasLayout->addLayout(choice);
    m_list = new QListWidget(cameras);
    m_list->setAccessibleName("Cameras in the list");
    // The table's cameras, then names kept from cameras since removed.
    std::vector<std::string> names = cameraNames;
    // A stored name already in the table is not added twice. Example: table {Door, Yard} and
    // stored {Yard, Garage} give rows Door, Yard, Garage, with Yard and Garage checked.
    for (const std::string& name : settings.m_cameraList) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool listed = std::find(settings.m_cameraList.begin(), settings.m_cameraList.end(),
                                      name) != settings.m_cameraList.end();
        item->setCheckState(listed ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setMinimumHeight(80);
    camerasLayout->addWidget(m_list, 1);
    layout->addWidget(cameras, 1);

    auto* key = new QGroupBox("Security Key", this);
    auto* keyLayout = new QVBoxLayout(key);
    auto* keyRow = new QHBoxLayout;
    m_keyBox = Box("Use the &security key", settings.m_keyEnabled == 1, key);
    m_createKey = new QPushButton("&Create Key File...", key);
    m_createKey->setAccessibleName("Create Key File");
    // Not auto-default, so pressing Enter does not run key creation.
    m_createKey->setAutoDefault(false);
    keyRow->addWidget(m_keyBox);
    keyRow->addStretch(1);
    keyRow->addWidget(m_createKey);
    keyLayout->addLayout(keyRow);
    m_keyLine = new QLabel(key);
    m_keyLine->setObjectName("keyFileLine");
    m_keyLine->setWordWrap(true);
    keyLayout->addWidget(m_keyLine);
    layout->addWidget(key);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRemoteClientDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_auth, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_only, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(m_createKey, &QPushButton::clicked, this, [this] { CreateKey(); });
    // UpdateEnabling clears the key box when no key exists, even when the record had the key
    // enabled.
    UpdateKeyLine();
    UpdateEnabling();
    resize(560, 480);
}

void CRemoteClientDialog::UpdateEnabling() {
    m_user->setEnabled(m_auth->isChecked());
    m_password->setEnabled(m_auth->isChecked());
    // The list can be edited only with Only chosen, yet its check states are kept and Form still
    // reads them.
    m_list->setEnabled(m_only->isChecked());
    // Without a key there is nothing to use.
    m_keyBox->setEnabled(m_haveKey);
    if (!m_haveKey) {
        // A stale ticked box is cleared here, so Form then reports keyEnabled 0.
        m_keyBox->setChecked(false);
    }
}

void CRemoteClientDialog::UpdateKeyLine() {
    m_keyLine->setText(
        m_haveKey ? QString("Key file: %1").arg(QString::fromStdString(m_keyFilePath))
                  : QString("No security key yet: create the key file, then copy it to the remote "
                            "client computer."));
    // The accessible name follows the text, so a screen reader reads the current state.
    m_keyLine->setAccessibleName(m_keyLine->text());
}

void CRemoteClientDialog::CreateKey() {
    // Without a callback set, the button does nothing and shows no notice.
    if (!m_makeKey) {
        return;
    }
    const SKeyMade made = m_makeKey();
    // On failure the old key, the box and the line stay as they were; the message is shown either
    // way.
    if (made.ok) {
        m_key = made.key;
        m_haveKey = true;
        // The box is enabled before it is ticked, and a newly made key is turned on for use.
        UpdateEnabling();
        m_keyBox->setChecked(true);
        UpdateKeyLine();
    }
    m_notifier.Show(kMessageBoxTitle, made.message, CUserNotifier::EIcon::Information);
}

SRemoteSettingsForm CRemoteClientDialog::Form() const {
    SRemoteSettingsForm form;
    form.authEnabled = m_auth->isChecked() ? 1 : 0;
    form.userName = m_user->text().toStdString();
    form.password = m_password->text().toStdString();
    form.allowWebBrowser = m_browser->isChecked() ? 1 : 0;
    form.allowRemoteClient = m_client->isChecked() ? 1 : 0;
    // The checked names are collected in row order, whichever radio button is chosen.
    form.allCameras = m_all->isChecked();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked) {
            form.cameraList.push_back(m_list->item(row)->text().toStdString());
        }
    }
    form.keyEnabled = m_keyBox->isChecked() ? 1 : 0;
    // This is the newly made key when CreateKey succeeded, otherwise the loaded one.
    form.key = m_key;
    return form;
}

void CRemoteClientDialog::accept() {
    // Checking works on a local copy, so m_settings stays as loaded whether or not the form is
    // refused.
    CRemoteMonitorData checked = m_settings;
    const std::string refusal = AcceptRemoteSettings(Form(), checked);
    if (!refusal.empty()) {
        // The refusal is shown and the dialog stays open for correction.
        m_notifier.Show(kMessageBoxTitle, refusal, CUserNotifier::EIcon::Information);
        return;
    }
    QDialog::accept();
}
