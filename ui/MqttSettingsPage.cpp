/*
 * Builds the MQTT settings page: a publish switch above a broker group holding host, port, TLS,
 * login and topic prefix fields. Load copies a stored record into the controls and keeps the whole
 * record. Save starts from that kept record and writes the controls over it, so members without a
 * control keep their values. The broker group is enabled only while the publish box is ticked.
 */
#include "ui/MqttSettingsPage.h"
#include "ui/FieldLabel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The usual plain and encrypted broker ports, which the TLS handler swaps between.
constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

// Makes a line edit with its accessible name set, parented so that Qt deletes it with its parent.
QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setAccessibleName(name);
    return box;
}

} // namespace

CMqttSettingsPage::CMqttSettingsPage(QWidget* parent) : QWidget(parent) {
    setAccessibleName("MQTT");
    auto* layout = new QVBoxLayout(this);

    m_enabled = new QCheckBox("&Publish the cameras to an MQTT broker (home automation)", this);
    m_enabled->setAccessibleName("Publish the cameras to an MQTT broker (home automation)");
    layout->addWidget(m_enabled);

    m_broker = new QGroupBox("Broker", this);
    auto* form = new QFormLayout(m_broker);
    m_host = Field("Host", m_broker);
    m_host->setPlaceholderText("broker.example.lan");
    AddFieldRow(form, "&Host:", m_host);
    m_port = new QSpinBox(m_broker);
    m_port->setRange(1, 65535);
    m_port->setAccessibleName("Port");
    AddFieldRow(form, "P&ort:", m_port);
    m_tls = new QCheckBox("Encrypt the connection (&TLS)", m_broker);
    m_tls->setAccessibleName("Encrypt the connection (TLS)");
    form->addRow(m_tls);
    m_user = Field("User name", m_broker);
    m_user->setToolTip("Leave empty for a broker without login");
    AddFieldRow(form, "&User name:", m_user);
    m_password = Field("Password", m_broker);
    m_password->setEchoMode(QLineEdit::Password);
    AddFieldRow(form, "Pass&word:", m_password);
    m_prefix = Field("Topic prefix", m_broker);
    m_prefix->setToolTip("Every topic begins with it; each Vigilo on a broker needs its own");
    AddFieldRow(form, "Topic &prefix:", m_prefix);
    layout->addWidget(m_broker);

    auto* note = new QLabel(
        "Each camera appears in Home Assistant by itself, with its motion sensor, recording and "
        "alert-services switches and its latest motion snapshot.",
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    connect(m_enabled, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    // The usual port follows the encryption while the other usual one is set.
    connect(m_tls, &QCheckBox::toggled, this, [this](bool on) {
        // Only the other mode's usual port is swapped: ticking TLS turns 1883 into 8883, unticking
        // turns 8883 back into 1883, and a custom port such as 1884 stays as it is.
        if (m_port->value() == (on ? kPlainPort : kTlsPort)) {
            m_port->setValue(on ? kTlsPort : kPlainPort);
        }
    });
    // Loading the defaults fills m_loaded and runs UpdateEnabling, so the page is consistent and
    // Save works before any caller's Load.
    Load(DefaultMqttSettings());
}

void CMqttSettingsPage::Load(const SMqttSettings& settings) {
    m_loaded = settings;
    m_enabled->setChecked(settings.enabled == 1);
    m_host->setText(QString::fromStdString(settings.host));
    {
        // Loading shows the stored port as it is.
        const QSignalBlocker block(m_tls);
        m_tls->setChecked(settings.tls == 1);
    }
    // The port is set after the TLS box, so the record's port is what shows.
    m_port->setValue(settings.port);
    m_user->setText(QString::fromStdString(settings.user));
    m_password->setText(QString::fromStdString(settings.password));
    m_prefix->setText(QString::fromStdString(settings.topicPrefix));
    UpdateEnabling();
}

void CMqttSettingsPage::Save(SMqttSettings& settings) const {
    settings = m_loaded;
    settings.enabled = m_enabled->isChecked() ? 1 : 0;
    // Host and prefix lose surrounding spaces, while user name and password are stored exactly as
    // typed.
    settings.host = m_host->text().trimmed().toStdString();
    settings.port = m_port->value();
    settings.tls = m_tls->isChecked() ? 1 : 0;
    settings.user = m_user->text().toStdString();
    settings.password = m_password->text().toStdString();
    settings.topicPrefix = m_prefix->text().trimmed().toStdString();
}

void CMqttSettingsPage::UpdateEnabling() {
    // Disabling the group box disables every field inside it at once.
    m_broker->setEnabled(m_enabled->isChecked());
}
