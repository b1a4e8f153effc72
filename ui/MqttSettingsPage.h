#pragma once

#include "config/MqttSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

// The general settings' "MQTT" page: whether Vigilo publishes its cameras to
// an MQTT broker for home automation, and how it reaches the broker. The
// broker's fields matter only while publishing is ticked and are shown
// disabled until then. The general settings dialog stores the page's
// settings through CMainDlg::ApplyMqttSettings.
class CMqttSettingsPage : public QWidget {
public:
    explicit CMqttSettingsPage(QWidget* parent = nullptr);

    QString PageTitle() const { return "MQTT"; }
    void Load(const SMqttSettings& settings);
    // The loaded settings with the controls' values; members the page does
    // not show (the protocol, a private CA) are kept.
    void Save(SMqttSettings& settings) const;

    QCheckBox* EnabledBox() const { return m_enabled; }
    QLineEdit* HostBox() const { return m_host; }
    QSpinBox* PortBox() const { return m_port; }
    QCheckBox* TlsBox() const { return m_tls; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QLineEdit* PrefixBox() const { return m_prefix; }
    QGroupBox* BrokerGroup() const { return m_broker; }

private:
    void UpdateEnabling();

    SMqttSettings m_loaded;
    QCheckBox* m_enabled = nullptr;
    QGroupBox* m_broker = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QCheckBox* m_tls = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_prefix = nullptr;
};
