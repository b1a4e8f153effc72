#pragma once

#include <QTimer>

#include <string>

class CMainDlg;
class CMainWindow;

// `vigilo --screenshots DIR`: adds the attached cameras, arms the alert
// services of the first and records the second, then switches through the
// fifteen view modes and saves a PNG of the window in each,
// then of the welcome and view-selection dialogs, and exits. Each picture is
// taken once the views had time to show live frames.
class CScreenshots {
public:
    CScreenshots(CMainDlg& dlg, CMainWindow& window, std::string folder);
    void Start();

private:
    void Step();
    bool Save(const QPixmap& picture, const std::string& name);

    CMainDlg& m_dlg;
    CMainWindow& m_window;
    std::string m_folder;
    QTimer m_timer;
    int m_step = 0;
};
