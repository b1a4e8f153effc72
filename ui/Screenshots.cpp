#include "ui/Screenshots.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/ViewModes.h"
#include "config/ViewType.h"
#include "ui/CameraArea.h"
#include "ui/CameraView.h"
#include "ui/MainWindow.h"
#include "ui/WindowControls.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {
// Long enough for the display clock to bring several frames.
constexpr int kSettleMs = 1500;
constexpr int kShortMs = 300;
} // namespace

CScreenshots::CScreenshots(CMainDlg& dlg, CMainWindow& window, std::string folder)
    : m_dlg(dlg), m_window(window), m_folder(std::move(folder)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Next(); });
}

void CScreenshots::Start() {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    m_dlg.Loop().Post(kMsgAddAttachedCameras);
    MakeScript();
    m_timer.start(kSettleMs);
}

void CScreenshots::Next() {
    if (m_next >= m_script.size()) {
        return;
    }
    const int wait = m_script[m_next++]();
    if (m_next < m_script.size()) {
        m_timer.start(wait);
    }
}

bool CScreenshots::Save(const QPixmap& picture, const std::string& name) {
    const std::string path = (std::filesystem::path(m_folder) / name).string();
    const bool saved = picture.save(QString::fromStdString(path), "PNG");
    std::fprintf(stderr, "Vigilo: %s %s\n", saved ? "saved" : "could not save", path.c_str());
    return saved;
}

void CScreenshots::SaveWindow(const std::string& name, bool refresh) {
    if (refresh) {
        m_window.RefreshViews(true);
    }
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
    Save(shaped, name);
}

void CScreenshots::SaveScreen(const std::string& name) {
    // The whole screen, as the user sees it: popup menus are windows of
    // their own, and full screen is the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        Save(screen->grabWindow(0), name);
    }
}

void CScreenshots::MakeScript() {
    CEventLoop& loop = m_dlg.Loop();
    // Some state to show in the marks: alert services armed on the second
    // camera, the third recording, and monitoring of the second, whose
    // address and open-access warning the status line shows.
    m_script.push_back([this, &loop] {
        // The welcome of a first start would cover the pictures.
        if (m_window.WelcomeDialog() != nullptr) {
            m_window.WelcomeDialog()->close();
        }
        loop.Post(kMsgStartAlertServices, 0, 1);
        loop.Post(kMsgStartManualRecording, 0, 2);
        loop.Post(kMsgStartMonitoring, 0, 1);
        return kShortMs;
    });
    const auto& table = ViewModeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const SViewMode& mode = table[i];
        char name[64];
        std::snprintf(name, sizeof name, "%02zu-%s", i + 1, mode.name);
        const std::string base = name;
        m_script.push_back([&loop, &mode] {
            // And motion just seen on the fourth.
            loop.Post(kMsgStatusIconFirst, 0, 3);
            loop.Send(kMsgSwitchViewMode, 0, mode.code);
            return kSettleMs;
        });
        m_script.push_back([this, base] {
            SaveWindow(base + ".png");
            // The menu opens as a click on its button opens it.
            QMetaObject::invokeMethod(m_window.Controls()->MenuButton(), "showMenu",
                                      Qt::QueuedConnection);
            return kShortMs;
        });
        m_script.push_back([this, base] {
            SaveScreen(base + "-menu.png");
            if (QMenu* menu = m_window.Controls()->MenuButton()->menu()) {
                menu->close();
            }
            return kShortMs;
        });
    }
    // Full screen from the 4-camera grid: the controls float, then go once
    // the pointer rested.
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 0, 6);
        return kSettleMs;
    });
    m_script.push_back([this] {
        m_window.ToggleFullScreen();
        return kSettleMs;
    });
    m_script.push_back([this] {
        SaveScreen("full-screen.png");
        return CMainWindow::kControlsIdleMs + 500;
    });
    m_script.push_back([this] {
        SaveScreen("full-screen-idle.png");
        m_window.ToggleFullScreen();
        return kSettleMs;
    });
    // Back from full screen, the menu still opens at its button.
    m_script.push_back([this] {
        QMetaObject::invokeMethod(m_window.Controls()->MenuButton(), "showMenu",
                                  Qt::QueuedConnection);
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("after-full-screen-menu.png");
        if (QMenu* menu = m_window.Controls()->MenuButton()->menu()) {
            menu->close();
        }
        return kShortMs;
    });
    // A snapshot: the view flashes and the status line names the file.
    m_script.push_back([this] {
        m_window.TakeSnapshot(1);
        return 60;
    });
    m_script.push_back([this] {
        SaveWindow("snapshot.png");
        return kShortMs;
    });
    // A state mark's tool tip, in the application's look.
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 1) {
            QWidget* mark = views[1]->MarkWidgets()[1];
            QToolTip::showText(mark->mapToGlobal(QPoint(mark->width() / 2, mark->height())),
                               mark->toolTip(), mark);
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("tool-tip.png");
        QToolTip::hideText();
        return kShortMs;
    });
    // The view-type buttons, as the pointer over a view brings them; then
    // the live motion views on the second Demo Camera (slot 2, after the
    // network camera and the first), whose dark shape shows them best:
    // indoor, then outdoor, each taken while the shape crosses (the motion
    // mark lights then, with the camera's alert services armed).
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 0, 6);
        loop.Post(kMsgStartAlertServices, 0, 2);
        return kSettleMs;
    });
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            views[2]->SetViewType(kViewIndoor);
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(views[2], &enter);
        }
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveWindow("view-type-buttons.png");
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(views[2], &leave);
        }
        return kShortMs;
    });
    AddMotionShot(2, "live-indoor-view.png");
    m_script.push_back([this] {
        const auto& views = m_window.Area()->Views();
        if (views.size() > 2) {
            views[2]->SetViewType(kViewOutdoor);
        }
        return kShortMs;
    });
    AddMotionShot(2, "live-outdoor-view.png");
    m_script.push_back([&loop] {
        loop.Send(kMsgSwitchViewMode, 1, 1);
        loop.Post(kMsgWelcomeDialog);
        return kSettleMs;
    });
    m_script.push_back([this, &loop] {
        if (m_window.WelcomeDialog() != nullptr) {
            SaveScreen("welcome.png");
            m_window.WelcomeDialog()->close();
        }
        loop.Post(kMsgViewSelection);
        return kSettleMs;
    });
    m_script.push_back([this] {
        if (m_window.ViewSelectionDialog() != nullptr) {
            Save(m_window.ViewSelectionDialog()->grab(), "view-selection.png");
            m_window.ViewSelectionDialog()->close();
        }
        // A message box as the controller's questions open: centred on the
        // window, in the application's look.
        auto* box = new QMessageBox(QMessageBox::Question, CMainDlg::kAppName,
                                    "Do you want to exit Vigilo?",
                                    QMessageBox::Ok | QMessageBox::Cancel, &m_window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName("screenshotBox");
        box->open();
        return kShortMs;
    });
    m_script.push_back([this] {
        SaveScreen("message-box.png");
        if (auto* box = m_window.findChild<QMessageBox*>("screenshotBox")) {
            box->close();
        }
        // Done: an exit that does not ask.
        m_dlg.Loop().Post(kMsgExit, 1, 0);
        return 0;
    });
}

void CScreenshots::AddMotionShot(int slot, const std::string& name) {
    // Waits for the slot's motion mark to go out (a crossing seen before),
    // then to light, and for a refresh that painted the motion in (the
    // indoor view paints every second one).
    struct SWait {
        bool seenOut = false;
        int polls = 0;
    };
    auto wait = std::make_shared<SWait>();
    m_script.push_back([this, slot, wait, name] {
        m_window.RefreshViews(true);
        const bool lit = m_dlg.View().StatusIconSeconds(slot, CViewState::kStatusIconMotion) > 0;
        wait->seenOut = wait->seenOut || !lit;
        const auto& views = m_window.Area()->Views();
        const bool painted = slot < static_cast<int>(views.size()) && views[slot]->IsHighlighted();
        // At most two demo cycles.
        if (!(wait->seenOut && lit && painted) && ++wait->polls < 800) {
            --m_next;
            return 50;
        }
        // As drawn now: another refresh could be an unpainted one.
        SaveWindow(name, false);
        return kShortMs;
    });
}
