#pragma once

#include "base/Limits.h"
#include "config/RemoteMonitorData.h"
#include "forms/MonitorSettingsForm.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CHourGrid;
class CIpFilterDialog;
class CUserNotifier;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Remote Video Monitoring Setting": pictures per second, the home
// directory, the port, the service switch, automatic start by the weekly
// hour table (for every camera or the checked ones), authorisation, the
// browser refresh way and the IP filter. "OK" refuses what
// AcceptMonitorSettings refuses and keeps the dialog open.
class CMonitorSettingsDialog : public QDialog {
public:
    // Folder picker: returns the chosen folder, "" when cancelled.
    using PickFolderFn = std::function<std::string(const std::string& current)>;

    // `cameraNames`: the camera table's names, shown beside camera boxes 1..16.
    CMonitorSettingsDialog(const CRemoteMonitorData& settings,
                           const std::vector<std::string>& cameraNames, CUserNotifier& notifier,
                           QWidget* parent);

    // What the controls hold, as "OK" takes it.
    SMonitorSettingsForm Form() const;
    void SetFolderPicker(PickFolderFn pick) { m_pick = std::move(pick); }

    void accept() override;

    QComboBox* FpsBox() const { return m_fps; }
    QLineEdit* HomeBox() const { return m_home; }
    QPushButton* BrowseButton() const { return m_browse; }
    QLineEdit* PortBox() const { return m_port; }
    QCheckBox* EnableBox() const { return m_enable; }
    QCheckBox* AutoStartBox() const { return m_autoStart; }
    CHourGrid* HourGrid() const { return m_hours; }
    QCheckBox* CheckedCamerasBox() const { return m_checkedOnly; }
    QCheckBox* CameraBox(int box) const { return m_cameras[box]; }
    QCheckBox* AuthBox() const { return m_auth; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QComboBox* WayBox() const { return m_way; }
    QLabel* IpFilterLine() const { return m_ipState; }
    QPushButton* IpFilterButton() const { return m_ipFilter; }
    // The IP filter dialog over this one, made but not shown; "Close" keeps
    // its edits here and updates the state line.
    CIpFilterDialog* MakeIpFilterDialog();

private:
    void UpdateEnabling();
    void UpdateIpState();

    CRemoteMonitorData m_settings;
    CUserNotifier& m_notifier;
    PickFolderFn m_pick;
    std::array<std::string, kSlotCount> m_names;
    int m_ipEnabled = 0;
    int m_ipMode = 1;
    std::vector<std::string> m_ipList;
    QComboBox* m_fps = nullptr;
    QLineEdit* m_home = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_enable = nullptr;
    QCheckBox* m_autoStart = nullptr;
    CHourGrid* m_hours = nullptr;
    QCheckBox* m_checkedOnly = nullptr;
    std::array<QCheckBox*, kSlotCount> m_cameras{};
    QCheckBox* m_auth = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_way = nullptr;
    QLabel* m_ipState = nullptr;
    QPushButton* m_ipFilter = nullptr;
};
