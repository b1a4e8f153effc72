#pragma once

#include "app/ProgramStart.h"
#include "ui/QtNotifier.h"

#include <memory>
#include <string>

class QApplication;
class CMainWindow;

// The Qt window of a run: message boxes, the main window, and Qt's loop
// pumping the controller's.
class CQtProgramWindow : public CProgramWindow {
public:
    // `screenshotsDir`: when set, the run saves its screenshots and exits.
    CQtProgramWindow(QApplication& app, std::string screenshotsDir);
    ~CQtProgramWindow() override;

    void SayAtStart(const std::string& text, bool warning) override;
    CUserNotifier& Notifier() override { return m_notifier; }
    void Open(CMainDlg& dlg, const std::string& programFolder) override;
    void Run(CMainDlg& dlg) override;

private:
    QApplication& m_app;
    std::string m_screenshotsDir;
    CQtNotifier m_notifier;
    std::unique_ptr<CMainWindow> m_window;
};
