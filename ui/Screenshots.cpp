#include "ui/Screenshots.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/ViewModes.h"
#include "ui/MainWindow.h"

#include <QDialog>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <filesystem>

namespace {
// Long enough for the display clock to bring several frames.
constexpr int kSettleMs = 1500;
} // namespace

CScreenshots::CScreenshots(CMainDlg& dlg, CMainWindow& window, std::string folder)
    : m_dlg(dlg), m_window(window), m_folder(std::move(folder)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
}

void CScreenshots::Start() {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    m_dlg.Loop().Post(kMsgAddAttachedCameras);
    m_timer.start(kSettleMs);
}

bool CScreenshots::Save(const QPixmap& picture, const std::string& name) {
    const std::string path = (std::filesystem::path(m_folder) / name).string();
    const bool saved = picture.save(QString::fromStdString(path), "PNG");
    std::fprintf(stderr, "Vigilo: %s %s\n", saved ? "saved" : "could not save", path.c_str());
    return saved;
}

void CScreenshots::Step() {
    const auto& table = ViewModeTable();
    const int modes = static_cast<int>(table.size());
    // Even steps switch, odd steps take the picture of the mode switched to.
    if (m_step < 2 * modes) {
        const SViewMode& mode = table[m_step / 2];
        if (m_step % 2 == 0) {
            if (m_step == 0) {
                // Some state to show in the marks: alert services armed on
                // the first camera, the second recording.
                m_dlg.Loop().Post(kMsgStartAlertServices, 0, 0);
                m_dlg.Loop().Post(kMsgStartManualRecording, 0, 1);
            }
            // And motion just seen on the third.
            m_dlg.Loop().Post(kMsgStatusIconFirst, 0, 2);
            m_dlg.Loop().Send(kMsgSwitchViewMode, 0, mode.code);
        } else {
            m_window.RefreshViews(true);
            // Cut to the window's outline, as it appears on the desktop.
            const QPixmap grabbed = m_window.grab();
            QPixmap shaped(grabbed.size());
            shaped.setDevicePixelRatio(grabbed.devicePixelRatio());
            shaped.fill(Qt::transparent);
            QPainter painter(&shaped);
            if (!m_window.mask().isEmpty()) {
                painter.setClipRegion(m_window.mask());
            }
            painter.drawPixmap(0, 0, grabbed);
            painter.end();
            char name[64];
            std::snprintf(name, sizeof name, "%02d-%s.png", m_step / 2 + 1, mode.name);
            Save(shaped, name);
        }
    } else if (m_step == 2 * modes) {
        m_dlg.Loop().Send(kMsgSwitchViewMode, 1, 1);
        m_dlg.Loop().Post(kMsgWelcomeDialog);
    } else if (m_step == 2 * modes + 1) {
        if (m_window.WelcomeDialog() != nullptr) {
            Save(m_window.WelcomeDialog()->grab(), "welcome.png");
            m_window.WelcomeDialog()->close();
        }
        m_dlg.Loop().Post(kMsgViewSelection);
    } else if (m_step == 2 * modes + 2) {
        if (m_window.ViewSelectionDialog() != nullptr) {
            Save(m_window.ViewSelectionDialog()->grab(), "view-selection.png");
            m_window.ViewSelectionDialog()->close();
        }
        // Done: an exit that does not ask.
        m_dlg.Loop().Post(kMsgExit, 1, 0);
        return;
    }
    ++m_step;
    m_timer.start(m_step % 2 == 1 ? kSettleMs : 200);
}
