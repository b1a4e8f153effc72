#include "alerts/AlertDispatcher.h"

#include "config/SysData.h"
#include "detect/DeviceFrames.h"
#include "detect/HourGrid.h"
#include "detect/MotionDetector.h"
#include "detect/RuleTime.h"
#include "detect/TimeRules.h"

#include <cstdio>

namespace {

constexpr int kTicksPerSecond = 10;
// At most one lighting-change line a minute for each camera slot.
constexpr std::chrono::seconds kLightSwitchLogInterval{60};

} // namespace

CAlertDispatcher::CAlertDispatcher(SDispatcherParts parts) : m_p(std::move(parts)) {}

const CCameraData* CAlertDispatcher::CameraOf(int slot) const {
    return m_p.sysData.FindCamera(m_p.slots.CameraAt(slot));
}

long CAlertDispatcher::OnCameraTick() {
    m_tickCount = (m_tickCount + 1) % kTicksPerSecond;
    // Every slot of one tick sees the same hour.
    const SRuleTime now = SRuleTime::Read(m_p.clock);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        MotionStep(slot, now);
    }
    if (m_tickCount == 0) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            SecondStep(slot, now);
        }
    }
    return 0;
}

bool CAlertDispatcher::TrackLostCamera(int slot, CDeviceFrames& frames) {
    const bool lost = m_p.frames.IsCameraLost(slot);
    if (!lost && m_wasLost[slot]) {
        // The picture from before the loss says nothing about the scene now:
        // the first frame back becomes the reference instead of an alarm.
        frames.ForgetReference();
    }
    m_wasLost[slot] = lost;
    return lost;
}

void CAlertDispatcher::MotionStep(int slot, const SRuleTime& now) {
    const CCameraData* camera = CameraOf(slot);
    CDeviceFrames* frames = camera ? m_p.frames.DetectorFrames(slot) : nullptr;
    if (!frames) {
        m_wasLost[slot] = false;
        return;
    }
    // Followed whatever the slot's switches say, so a camera that comes back
    // while its services are off is not compared with its old picture later.
    const bool lost = TrackLostCamera(slot, *frames);
    if (!m_p.slots.IsAlertOn(slot) || m_p.locks.AllLocked(slot)) {
        return;
    }
    if (camera->m_checkedHoursOnly == 1 && !HourAllowed(*camera, now.local)) {
        return;
    }
    if (!camera->IsWatched() || camera->m_fireByMotion != 1) {
        return;
    }
    // The frozen last picture of a lost camera is never examined.
    if (lost || !m_p.frames.TakeCurrentFrame(slot)) {
        return;
    }
    if (frames->ReferenceSizeChanged()) {
        // Filled with the current frame, so the next tick sees no false motion.
        frames->RecreateReference();
        return;
    }
    const double ratio = MotionRatio(*frames);
    if (IsLightSwitch(ratio, frames->m_lightSwitchPercent)) {
        // A lamp or the sun changed the whole picture at once: no alert, and
        // the new lighting becomes what motion is measured against.
        frames->CopyCurrentToReference();
        LogLightSwitch(slot, *camera, ratio);
        return;
    }
    if (!IsMotion(ratio, camera->m_sensitivity + 1)) {
        return;
    }
    StartMotionAlerts(slot, *camera);
    frames->CopyCurrentToReference();
}

void CAlertDispatcher::LogLightSwitch(int slot, const CCameraData& camera, double ratio) {
    // A flickering lamp would otherwise write a line every tick.
    const auto now = m_p.clock.Monotonic();
    auto& last = m_lightLogged[slot];
    if (last && now - *last < kLightSwitchLogInterval) {
        return;
    }
    last = now;
    char share[32];
    std::snprintf(share, sizeof share, "%.1f%%", ratio);
    Log("[Motion Detection] " + camera.m_name + "-a lighting change (" + share +
        " of the picture changed) is not taken for motion; the reference picture is renewed.");
}

void CAlertDispatcher::StartMotionAlerts(int slot, const CCameraData& camera) {
    bool started = false;
    for (EAlertKind kind : kAlertFireOrder) {
        if (m_p.locks.IsLocked(slot, kind) || camera.MotionFlag(kind) != 1) {
            continue;
        }
        m_p.locks.Lock(slot, kind);
        // The line comes first, whatever the action's outcome.
        Log("[Motion Detection] " + camera.m_name + AlertStartText(kind));
        if (!started && m_hooks.motionStarted) {
            m_hooks.motionStarted(slot);
        }
        started = true;
        RunAlert(kind, slot, camera, EVideoKind::Motion);
    }
}

void CAlertDispatcher::RunAlert(EAlertKind kind, int slot, const CCameraData& camera,
                                EVideoKind cause) {
    switch (kind) {
    case EAlertKind::Snapshot:
        m_p.local.Snapshot(slot);
        break;
    case EAlertKind::Ftp:
        m_network->FtpAlert(slot, cause);
        break;
    case EAlertKind::Url:
        m_p.local.OpenUrl(slot);
        break;
    case EAlertKind::Sound:
        m_p.local.PlaySound(slot);
        break;
    case EAlertKind::RunExe:
        m_p.local.RunProgram(slot);
        break;
    case EAlertKind::Email:
        m_network->MailAlert(slot, cause);
        break;
    case EAlertKind::Video:
        m_recorder->StartAlertRecording(slot, cause, camera.m_alertType.m_videoDuration);
        break;
    }
}

void CAlertDispatcher::SecondStep(int slot, const SRuleTime& now) {
    const int camera = m_p.slots.CameraAt(slot);
    if (m_p.sysData.FindCamera(camera) == nullptr) {
        return;
    }
    m_recorder->FinishDueRecordings(slot);
    if (m_p.slots.IsAlertOn(slot)) {
        // The hour grid, the camera's state and the rules' order are the rules' own.
        RunTimeRules(m_p.sysData, camera, slot, m_period[slot], now, *this);
    }
}

long CAlertDispatcher::OnAlertSecond() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* camera = CameraOf(slot);
        if (camera && m_p.locks.CountDown(slot, AlertDelaysOf(*camera))) {
            RefreshReference(slot);
        }
    }
    return 0;
}

void CAlertDispatcher::RefreshReference(int slot) {
    CDeviceFrames* frames = m_p.frames.DetectorFrames(slot);
    if (!frames || m_p.frames.IsCameraLost(slot) || !m_p.frames.TakeCurrentFrame(slot)) {
        return;
    }
    frames->CopyCurrentToReference();
}

void CAlertDispatcher::Log(const std::string& text) {
    if (m_p.log) {
        m_p.log(text);
    }
}

void CAlertDispatcher::FireAlert(EAlertKind kind, int slot, EVideoKind cause) {
    if (const CCameraData* camera = CameraOf(slot)) {
        RunAlert(kind, slot, *camera, cause);
    }
}

long CAlertDispatcher::StartMonitoring(int slot) {
    return m_hooks.startMonitoring ? m_hooks.startMonitoring(slot) : -1;
}

long CAlertDispatcher::StopMonitoring(int slot) {
    return m_hooks.stopMonitoring ? m_hooks.stopMonitoring(slot) : -1;
}

void CAlertDispatcher::RefreshViews() {
    if (m_hooks.refreshViews) {
        m_hooks.refreshViews();
    }
}

// The remote report and remote control services have no switch of their
// own here: the scheduler's entries for them are logged and end.
void CAlertDispatcher::SetRemoteReport(bool) {}

void CAlertDispatcher::SetRemoteControl(bool) {}
