/*
 * Opens the main window over the controller and makes it the parent of notices. Run pumps the
 * controller's loop from Qt's until the controller closes, then tears down in order.
 */
#include "ui/QtProgramWindow.h"

#include "app/MainDlg.h"
#include "base/AppName.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/Screenshots.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <utility>

CQtProgramWindow::CQtProgramWindow(QApplication& app, std::string screenshotsDir)
    : m_app(app), m_screenshotsDir(std::move(screenshotsDir)) {}

CQtProgramWindow::~CQtProgramWindow() = default;

void CQtProgramWindow::SayAtStart(const std::string& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, kMessageBoxTitle,
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void CQtProgramWindow::Open(CMainDlg& dlg, const std::string& programFolder) {
    m_window = std::make_unique<CMainWindow>(
        dlg, (std::filesystem::path(programFolder) / "window.ini").string());
    m_notifier.SetParent(m_window.get());
    dlg.SetWindowHost(m_window.get());
}

void CQtProgramWindow::Run(CMainDlg& dlg) {
    // After each pump, a closed controller is told to the window, and Qt's loop is asked to end.
    CQtLoopAdapter adapter(dlg.Loop(), [&] {
        if (dlg.IsClosed()) {
            m_window->ControllerClosed();
            m_app.quit();
        }
    });
    std::unique_ptr<CScreenshots> screenshots;
    if (!m_screenshotsDir.empty()) {
        screenshots = std::make_unique<CScreenshots>(dlg, *m_window, m_screenshotsDir);
        screenshots->Start();
    }
    // When the controller has already closed, Qt's loop is not entered at all.
    if (!dlg.IsClosed()) {
        m_app.exec();
    }
    if (!dlg.IsClosed()) {
        // When Qt's loop ends while the controller is still open, the controller is told to exit.
        dlg.Exit(false);
    }
    // The controller's host pointer is cleared before the window is destroyed, so it never points
    // at a freed window.
    dlg.SetWindowHost(nullptr);
    // The window reads the controller as it goes, so it goes first.
    m_window.reset();
}
