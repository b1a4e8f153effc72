/*
 * Records every host call for later checks: applied and fallback mode names in call order, a count
 * per shown screen, each minimize's tray flag, and the size of the last applied outline.
 * ScreenSize returns m_screen, which a test may change before the controller asks.
 */
#pragma once

// A main window that only notes what the controller asked of it, on a
// screen of the test's size.
#include "app/OutlineFile.h"
#include "app/ViewModes.h"
#include "app/WindowHost.h"

#include <string>
#include <vector>

class CFakeWindowHost : public CWindowHost {
public:
    SScreenSize ScreenSize() const override { return m_screen; }
    void ShowFallback(const SViewMode& mode) override { m_fallbacks.push_back(mode.name); }
    void ApplyViewMode(const SViewMode& mode, const COutline& outline) override {
        m_applied.push_back(mode.name);
        // Each apply overwrites it, so only the latest outline's size remains.
        m_outlineSize = {outline.Width(), outline.Height()};
    }
    void ShowViewSelection() override { ++m_viewSelections; }
    void ShowWelcome() override { ++m_welcomes; }
    void ShowDevicePreview() override { ++m_previews; }
    void RestoreWindow() override { ++m_restores; }
    void MinimizeWindow(bool toTray) override { m_minimized.push_back(toTray); }

    SScreenSize m_screen{1280, 1024};
    std::vector<std::string> m_fallbacks;
    std::vector<std::string> m_applied;
    SScreenSize m_outlineSize;
    int m_viewSelections = 0;
    int m_welcomes = 0;
    int m_previews = 0;
    int m_restores = 0;
    std::vector<bool> m_minimized;
};
