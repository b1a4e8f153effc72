/*
 * Routes the window's messages to the optional window host and, at start, arms the one-tick timers
 * that show or minimise the window and open the welcome dialog. Each handler checks for a host
 * first, so a headless run only stops timers and still sends the refresh after the device preview.
 * The switches are read and written straight in the shared general settings.
 */
#include "app/WindowShell.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/WindowHost.h"
#include "app/WindowTimers.h"
#include "config/SysData.h"

CWindowShell::CWindowShell(CSysData& sysData, CEventLoop& loop)
    : m_sysData(sysData), m_loop(loop) {}

bool CWindowShell::ShowWelcomeAtStart() const {
    // Only a stored 1 counts as on; any other value reads as off.
    return m_sysData.m_general.m_showWelcome == 1;
}

void CWindowShell::SetShowWelcomeAtStart(bool show) {
    m_sysData.m_general.m_showWelcome = show ? 1 : 0;
}

bool CWindowShell::MinimizeToTray() const {
    return m_sysData.m_general.m_minimizeToTray == 1;
}

void CWindowShell::RegisterRoutes(CMessageRouter& router) {
    // 2151: the tray icon was clicked; the window comes back.
    router.Add(kMsgTrayIcon, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->RestoreWindow();
        }
        return 0L;
    });
    router.Add(kMsgMinimize, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->MinimizeWindow(MinimizeToTray());
        }
        return 0L;
    });
    // 2236 (timer 1029, one tick) and 2241 (the menu): the welcome dialog.
    router.Add(kMsgShowWelcome, [this](intptr_t, intptr_t) {
        // Stopping the timer first makes the one-tick timer open the dialog once; the menu's route
        // below leaves timers alone.
        m_loop.StopTimer(kTimerWelcome);
        if (m_host != nullptr) {
            m_host->ShowWelcome();
        }
        return 0L;
    });
    router.Add(kMsgWelcomeDialog, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowWelcome();
        }
        return 0L;
    });
    router.Add(kMsgViewSelection, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowViewSelection();
        }
        return 0L;
    });
    // 2243: the device preview; afterwards every view is drawn again.
    router.Add(kMsgDevicePreview, [this](intptr_t, intptr_t) {
        if (m_host != nullptr) {
            m_host->ShowDevicePreview();
        }
        // Sent with or without a host, once the host's call has returned.
        m_loop.Send(kMsgRefreshAllViews);
        return 0L;
    });
}

void CWindowShell::Start() {
    const unsigned windowTimer =
        m_sysData.m_general.m_minimizeOnStartup == 1 ? kTimerStartupMinimize : kTimerStartupShow;
    // The timer stops itself on its first tick, so the captured id decides the single show or
    // minimise.
    m_loop.StartTaskTimer(windowTimer, 1, [this, windowTimer] {
        m_loop.StopTimer(windowTimer);
        if (m_host == nullptr) {
            return;
        }
        if (windowTimer == kTimerStartupMinimize) {
            m_host->MinimizeWindow(MinimizeToTray());
        } else {
            m_host->RestoreWindow();
        }
    });
    // A first start without any camera always welcomes the user.
    if (ShowWelcomeAtStart() || m_sysData.GetCameraCount() == 0) {
        // Does nothing while the welcome timer already runs.
        StartWindowTimer(m_loop, kTimerWelcome);
    }
}
