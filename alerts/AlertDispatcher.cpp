#include "alerts/AlertDispatcher.h"

#include "base/StringUtil.h"
#include "config/SysData.h"
#include "detect/DeviceFrames.h"
#include "detect/HourGrid.h"
#include "detect/MotionDetector.h"
#include "detect/RuleTime.h"
#include "detect/TimeRules.h"

namespace {

constexpr int kTicksPerSecond = 10;
constexpr const char* kMotionCause = "motion";

bool IsOn(int flag) {
    return flag == 1;
}

// The camera's motion check box of an alert kind.
bool MotionChecked(const CCameraData& camera, EAlertKind kind) {
    switch (kind) {
    case EAlertKind::Video:
        return IsOn(camera.m_motionVideo);
    case EAlertKind::Snapshot:
        return IsOn(camera.m_motionSnapshot);
    case EAlertKind::Sound:
        return IsOn(camera.m_motionSound);
    case EAlertKind::RunExe:
        return IsOn(camera.m_motionRunExe);
    case EAlertKind::Email:
        return IsOn(camera.m_motionEmail);
    case EAlertKind::Ftp:
        return IsOn(camera.m_motionFtp);
    case EAlertKind::Url:
        return IsOn(camera.m_motionUrl);
    }
    return false;
}

bool AvailableAndEnabled(const CCameraData& camera) {
    return EqualsNoCase(camera.m_status, CCameraData::kStatusAvailable) && camera.m_enabled == 1;
}

} // namespace

CAlertDispatcher::CAlertDispatcher(SDispatcherParts parts) : m_p(std::move(parts)) {}

const CCameraData* CAlertDispatcher::CameraOf(int slot) const {
    const int camera = m_p.slots.CameraAt(slot);
    if (camera < 0 || camera >= m_p.sysData.GetCameraCount()) {
        return nullptr;
    }
    return &m_p.sysData.GetCamera(camera);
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
    if (!AvailableAndEnabled(*camera) || camera->m_fireByMotion != 1) {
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
    if (!IsMotion(MotionRatio(*frames), camera->m_sensitivity + 1)) {
        return;
    }
    StartMotionAlerts(slot, *camera);
    frames->CopyCurrentToReference();
}

void CAlertDispatcher::StartMotionAlerts(int slot, const CCameraData& camera) {
    for (EAlertKind kind : kAlertFireOrder) {
        if (m_p.locks.IsLocked(slot, kind) || !MotionChecked(camera, kind)) {
            continue;
        }
        m_p.locks.Lock(slot, kind);
        // The line comes first, whatever the action's outcome.
        Log("[Motion Detection] " + camera.m_name + AlertStartText(kind));
        RunAlert(kind, slot, camera, kMotionCause);
    }
}

void CAlertDispatcher::RunAlert(EAlertKind kind, int slot, const CCameraData& camera,
                                const std::string& cause) {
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
    if (camera < 0 || camera >= m_p.sysData.GetCameraCount()) {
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

void CAlertDispatcher::FireAlert(EAlertKind kind, int slot, ERuleCause cause) {
    if (const CCameraData* camera = CameraOf(slot)) {
        RunAlert(kind, slot, *camera, CauseText(cause));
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

void CAlertDispatcher::SetRemoteReport(bool on) {
    if (m_hooks.setRemoteReport) {
        m_hooks.setRemoteReport(on);
    }
}

void CAlertDispatcher::SetRemoteControl(bool on) {
    if (m_hooks.setRemoteControl) {
        m_hooks.setRemoteControl(on);
    }
}
