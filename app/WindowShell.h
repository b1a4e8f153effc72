#pragma once

#include "app/Component.h"

class CEventLoop;
class CSysData;
class CWindowHost;

// The window's share of the controller: the tray icon (2151), minimising
// (2171), the start-up show or minimise (timers 1009, 1022), the welcome
// dialog (timer 1029, 2236, 2241), the view selection (2239) and the device
// preview (2243). Without a window host (headless) the messages change
// nothing and the one-tick timers only stop themselves.
class CWindowShell : public CComponent {
public:
    CWindowShell(CSysData& sysData, CEventLoop& loop);

    void SetWindowHost(CWindowHost* host) { m_host = host; }

    // The welcome dialog's "Show this dialog at startup"; stored at exit
    // with the rest of the configuration.
    bool ShowWelcomeAtStart() const;
    void SetShowWelcomeAtStart(bool show);
    // Hiding to the notification area is wanted ("Minimize to the system tray").
    bool MinimizeToTray() const;

    void RegisterRoutes(CMessageRouter& router) override;
    // The one-tick timer that shows or minimises the window, and the welcome
    // dialog's when it is wanted or no camera is set up yet.
    void Start() override;

private:
    CSysData& m_sysData;
    CEventLoop& m_loop;
    CWindowHost* m_host = nullptr;
};
