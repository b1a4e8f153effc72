#pragma once

#include "base/Limits.h"
#include "detect/DeviceFrames.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

class CMainDlg;

// The headless run's console view: once a second, each shown camera's motion
// ratio against its picture of a second before. It keeps its own frames, so it
// never disturbs the reference frames of the alert services.
class CMotionReport {
public:
    explicit CMotionReport(const CMainDlg& dlg, std::FILE* out = stdout);
    // Prints one line per shown camera.
    void Report();

private:
    const CMainDlg& m_dlg;
    std::FILE* m_out;
    // Made on first use: most devices are never shown.
    std::array<std::unique_ptr<CDeviceFrames>, kSlotCount> m_frames;
};
