#pragma once

#include "config/GeneralData.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class CUserNotifier;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// "General Setting": the application-wide options, one tab per group
// (start-up, video files, snapshot files, log, view cycling). "OK" and
// "Apply" hand the edited copy to the controller, which refuses what it
// cannot use; its lines are shown and the dialog stays open.
class CGeneralSettingsDialog : public QDialog {
public:
    // Applies the edited record: "" or the lines that refused it.
    using ApplyFn = std::function<std::string(const CGeneralData&)>;
    // Folder picker: the chosen folder, "" when cancelled.
    using PickFolderFn =
        std::function<std::string(const std::string& title, const std::string& current)>;
    // Shows a folder in the desktop's file manager; false when none could.
    using OpenFolderFn = std::function<bool(const std::string& folder)>;

    CGeneralSettingsDialog(const CGeneralData& settings, ApplyFn apply, CUserNotifier& notifier,
                           QWidget* parent);

    // Further pages join the tabs here (each a plain QWidget), after the
    // dialog's own; "OK" and "Apply" are theirs too through `apply`.
    void AddPage(QWidget* page, const QString& title, std::function<void()> apply = {});

    // The record as the controls hold it now.
    CGeneralData Edited() const;
    const CGeneralData& Settings() const { return m_settings; }
    void SetFolderPicker(PickFolderFn pick) { m_pick = std::move(pick); }
    void SetFolderOpener(OpenFolderFn open) { m_openFolder = std::move(open); }

    void accept() override;
    // "Apply": true when the controller took the settings.
    bool Apply();

    QTabWidget* Tabs() const { return m_tabs; }
    QCheckBox* StartWithSystemBox() const { return m_startWithSystem; }
    QCheckBox* NotificationBox() const { return m_notification; }
    QLineEdit* VideoFolder() const { return m_videoDir; }
    QLineEdit* SnapshotFolder() const { return m_snapshotDir; }
    QLineEdit* LogFolder() const { return m_logDir; }
    QPushButton* VideoFolderButton() const { return m_videoPick; }
    QPushButton* SnapshotFolderButton() const { return m_snapshotPick; }
    QPushButton* LogBrowseButton() const { return m_logBrowse; }
    QCheckBox* VideoFreeSpaceBox() const { return m_videoFreeSpace.box; }
    QComboBox* VideoFreeSpaceList() const { return m_videoFreeSpace.list; }
    QComboBox* CycleList(int index) const { return m_cycles[index]; }
    QRadioButton* VideoFormat(int index) const { return m_videoFormats[index]; }
    QPushButton* ApplyButton() const { return m_apply; }

private:
    // A check box with its list of offered values, enabled only while ticked.
    struct SOption {
        QCheckBox* box = nullptr;
        QComboBox* list = nullptr;
    };
    SOption Option(const QString& text, const QString& unit, int32_t on,
                   const std::vector<int>& offered, int32_t value, QWidget* page,
                   QFormLayout* form);
    QLineEdit* FolderRow(const QString& label, const std::string& value, const char* pickTitle,
                         QPushButton** pick, QWidget* page, QFormLayout* form);
    void UpdateEnabling();

    CGeneralData m_settings;
    ApplyFn m_applyFn;
    CUserNotifier& m_notifier;
    PickFolderFn m_pick;
    OpenFolderFn m_openFolder;
    std::vector<std::function<void()>> m_pageApplies;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;

    QCheckBox* m_startWithSystem = nullptr;
    QCheckBox* m_minimizeOnStartup = nullptr;
    QCheckBox* m_minimizeToTray = nullptr;
    QCheckBox* m_notification = nullptr;
    QCheckBox* m_alertOnStartup = nullptr;
    QCheckBox* m_searchNewCameras = nullptr;
    QCheckBox* m_showWelcome = nullptr;

    QLineEdit* m_videoDir = nullptr;
    QPushButton* m_videoPick = nullptr;
    QRadioButton* m_videoFormats[3] = {};
    SOption m_videoFreeSpace;
    SOption m_videoDeleteOld;
    SOption m_videoDeleteOldest;

    QLineEdit* m_snapshotDir = nullptr;
    QPushButton* m_snapshotPick = nullptr;
    QRadioButton* m_snapshotFormats[3] = {};
    SOption m_snapshotFreeSpace;
    SOption m_snapshotDeleteOld;
    SOption m_snapshotDeleteOldest;

    QLineEdit* m_logDir = nullptr;
    QPushButton* m_logPick = nullptr;
    QPushButton* m_logBrowse = nullptr;
    SOption m_logDeleteOld;
    QCheckBox* m_noLogSaveOnExit = nullptr;

    std::vector<QComboBox*> m_cycles;
};
