#pragma once

#include "alerts/AlertTestButtons.h"
#include "config/AlertType.h"
#include "ui/CameraPage.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class CMainDlg;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// The camera's "Alert" page: the settings of each alert action, one
// sub-page per action chosen from a list beside them, each with its "Test"
// button where the action has one. A test shows its outcome in the
// controller's message box and beside its button.
class CAlertTypePage : public QWidget, public ICameraPage {
public:
    // The sub-pages, in the list's order.
    enum ESubPage {
        kSound,
        kSnapshot,
        kEmail,
        kUrl,
        kRunExe,
        kFtp,
        kVideo,
        kClient,
        kSubPageCount
    };

    // Picks a file or folder for a box: (caption, current text, filter);
    // "" for a folder, or when the user cancelled. Tests answer it.
    using Picker = std::function<QString(const QString& caption, const QString& current,
                                         const QString& filter)>;

    CAlertTypePage(CMainDlg& dlg, QWidget* parent);

    QString PageTitle() const override { return "Alert"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;

    void ShowSubPage(ESubPage page);
    static QString SubPageTitle(ESubPage page);

    // The "Test" button of a sub-page (null for the video clip page), and
    // the label beside it that shows the last outcome.
    QPushButton* TestButton(ESubPage page) const { return m_test[page]; }
    QLabel* ResultLabel(ESubPage page) const { return m_result[page]; }
    void SetFilePicker(Picker picker) { m_pickFile = std::move(picker); }
    void SetFolderPicker(Picker picker) { m_pickFolder = std::move(picker); }

private:
    QWidget* MakeSoundPage();
    QWidget* MakeSnapshotPage();
    QWidget* MakeEmailPage();
    QWidget* MakeUrlPage();
    QWidget* MakeRunExePage();
    QWidget* MakeFtpPage();
    QWidget* MakeVideoPage();
    QWidget* MakeClientPage();
    // The row of a sub-page's "Test" button and its outcome label.
    void AddTestRow(ESubPage page, QWidget* owner, const std::function<void()>& run);

    void TestSound();
    void TestSnapshot();
    void TestEmail();
    void TestUrl();
    void TestRunExe();
    void TestFtp();
    // The outcome in its box and beside the button.
    void ShowOutcome(ESubPage page, const SAlertTestResult& result);
    // A test that finishes later: its text now, the button back afterwards.
    void ShowPending(ESubPage page, const QString& text);
    void UpdateEnabling();
    // The fields the page shows, over the loaded record.
    CAlertType Edited() const;

    CMainDlg& m_dlg;
    CAlertType m_loaded;
    Picker m_pickFile;
    Picker m_pickFolder;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<QPushButton*, kSubPageCount> m_test{};
    std::array<QLabel*, kSubPageCount> m_result{};

    QButtonGroup* m_soundSource = nullptr;
    QLineEdit* m_wavFile = nullptr;
    QPushButton* m_wavBrowse = nullptr;
    QLineEdit* m_dataDirectory = nullptr;
    QLineEdit* m_mailServer = nullptr;
    QSpinBox* m_mailPort = nullptr;
    QLineEdit* m_mailSender = nullptr;
    QLineEdit* m_mailPassword = nullptr;
    QComboBox* m_mailAuthType = nullptr;
    QLineEdit* m_mailRecipient = nullptr;
    QComboBox* m_mailAttachment = nullptr;
    QComboBox* m_mailVideoDuration = nullptr;
    QPlainTextEdit* m_mailMessage = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_exePath = nullptr;
    QLineEdit* m_exeParams = nullptr;
    QLineEdit* m_ftpServer = nullptr;
    QSpinBox* m_ftpPort = nullptr;
    QLineEdit* m_ftpUser = nullptr;
    QLineEdit* m_ftpPassword = nullptr;
    QLineEdit* m_ftpDir = nullptr;
    QComboBox* m_ftpFileType = nullptr;
    QComboBox* m_ftpVideoDuration = nullptr;
    QCheckBox* m_ftpUsePrefix = nullptr;
    QLineEdit* m_ftpPrefix = nullptr;
    QComboBox* m_videoDuration = nullptr;
};
