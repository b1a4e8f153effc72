#pragma once

#include "config/RemoteMonitorData.h"
#include "forms/MonitorSettingsForm.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CUserNotifier;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Remote Client Setting": authorisation for remote monitoring, the web
// browser and remote client tools, the cameras offered ("All" or "Only
// cameras in the list") and the security key with its key file. "OK"
// refuses authorisation without a user name and password.
class CRemoteClientDialog : public QDialog {
public:
    // Writes a new key file; on success `key` holds the new key. The result's
    // message is shown either way.
    struct SKeyMade {
        bool ok = false;
        std::string message;
        std::array<std::uint8_t, CRemoteMonitorData::keySize> key{};
    };
    using MakeKeyFn = std::function<SKeyMade()>;

    // `cameraNames`: the camera table's names, offered in the list.
    CRemoteClientDialog(const CRemoteMonitorData& settings,
                        const std::vector<std::string>& cameraNames, std::string keyFilePath,
                        CUserNotifier& notifier, QWidget* parent);

    void SetKeyMaker(MakeKeyFn make) { m_makeKey = std::move(make); }
    SRemoteSettingsForm Form() const;

    void accept() override;

    QCheckBox* AuthBox() const { return m_auth; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QCheckBox* BrowserBox() const { return m_browser; }
    QCheckBox* ClientBox() const { return m_client; }
    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* ListButton() const { return m_only; }
    QListWidget* CameraList() const { return m_list; }
    QCheckBox* KeyBox() const { return m_keyBox; }
    QPushButton* CreateKeyButton() const { return m_createKey; }
    QLabel* KeyLine() const { return m_keyLine; }
    // "Create Key File", as the button does it.
    void CreateKey();

private:
    void UpdateEnabling();
    void UpdateKeyLine();

    CRemoteMonitorData m_settings;
    std::string m_keyFilePath;
    CUserNotifier& m_notifier;
    MakeKeyFn m_makeKey;
    std::array<std::uint8_t, CRemoteMonitorData::keySize> m_key{};
    bool m_haveKey = false;
    QCheckBox* m_auth = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_browser = nullptr;
    QCheckBox* m_client = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_only = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_keyBox = nullptr;
    QPushButton* m_createKey = nullptr;
    QLabel* m_keyLine = nullptr;
};
