#pragma once

#include "config/BackupSetData.h"

#include <QDialog>

class CUserNotifier;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Backup Setting": when and what the scheduled backup copies or moves, and
// where to. "OK" refuses an empty destination folder, enabled or not.
class CBUDlg : public QDialog {
public:
    // Folder picker: returns the chosen folder, "" when cancelled.
    using PickFolderFn = std::function<std::string(const std::string& current)>;

    CBUDlg(const CBackupSetData& settings, CUserNotifier& notifier, QWidget* parent);

    // The settings as the dialog holds them ("OK" took them from the controls).
    const CBackupSetData& Settings() const { return m_settings; }
    void SetFolderPicker(PickFolderFn pick) { m_pick = std::move(pick); }

    void accept() override;

    QCheckBox* EnableBox() const { return m_enable; }
    QLineEdit* FolderBox() const { return m_folder; }
    QPushButton* BrowseButton() const { return m_browse; }
    QPushButton* ClearButton() const { return m_clear; }
    QRadioButton* KindButton(int kind) const { return m_kinds[kind]; }
    QComboBox* HourlyMinute() const { return m_hourlyMinute; }
    QComboBox* DailyHour() const { return m_dailyHour; }
    QComboBox* WeeklyDay() const { return m_weeklyDay; }
    QCheckBox* SnapshotsBox() const { return m_snapshots; }
    QRadioButton* MoveSnapshots() const { return m_snapshotMove; }

private:
    void UpdateEnabling();

    CBackupSetData m_settings;
    CUserNotifier& m_notifier;
    PickFolderFn m_pick;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_clear = nullptr;
    QRadioButton* m_kinds[3] = {};
    QComboBox* m_hourlyMinute = nullptr;
    QComboBox* m_dailyHour = nullptr;
    QComboBox* m_dailyMinute = nullptr;
    QComboBox* m_weeklyDay = nullptr;
    QComboBox* m_weeklyHour = nullptr;
    QComboBox* m_weeklyMinute = nullptr;
    QCheckBox* m_onExit = nullptr;
    QCheckBox* m_snapshots = nullptr;
    QRadioButton* m_snapshotCopy = nullptr;
    QRadioButton* m_snapshotMove = nullptr;
    QCheckBox* m_videos = nullptr;
    QRadioButton* m_videoCopy = nullptr;
    QRadioButton* m_videoMove = nullptr;
    QCheckBox* m_logs = nullptr;
    QRadioButton* m_logCopy = nullptr;
    QCheckBox* m_sysData = nullptr;
    QRadioButton* m_sysDataCopy = nullptr;
};
