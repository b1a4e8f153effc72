/*
 * Turns the alert services of camera slots on and off and runs their once-a-second lock
 * count-down. Start and Stop send the start and stop messages through the event loop. Those
 * messages reach StartForSlot and StopForSlot through the routes, which keep the per-slot flags in
 * m_on and start or stop the camera-tick and alert-second timers. The alert-second message reaches
 * OnAlertSecond.
 */
#include "app/AlertServices.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/RecordingState.h"
#include "app/SlotCameras.h"
#include "app/WindowTimers.h"
#include "config/SysData.h"

CAlertServices::CAlertServices(const CSlotCameras& slots, const CSysData& sysData,
                               CRecordingState& recording, CEventLoop& loop, LogFn log)
    : m_slots(slots), m_sysData(sysData), m_recording(recording), m_loop(loop),
      m_log(std::move(log)) {}

const CCameraData* CAlertServices::SlotCamera(int slot) const {
    return m_sysData.FindCamera(m_slots.CameraAt(slot));
}

// A camera qualifies when it is watched and has at least one motion or period alert flag, a client
// flag, or a scheduler entry.
bool CAlertServices::CameraQualifies(const CCameraData& camera) {
    if (!camera.IsWatched()) {
        return false;
    }
    // A flag is on only when it is 1; a foreign file may hold anything.
    for (EAlertKind kind : kAlertFireOrder) {
        if (camera.MotionFlag(kind) == 1 || camera.PeriodFlag(kind) == 1) {
            return true;
        }
    }
    if (camera.m_motionClient == 1 || camera.m_periodClient == 1) {
        return true;
    }
    return !camera.m_schedulerList.empty();
}

bool CAlertServices::AnyOn() const {
    for (int on : m_on) {
        if (on) {
            return true;
        }
    }
    return false;
}

void CAlertServices::LockAlert(int slot, EAlertKind kind) {
    m_locks.Lock(slot, kind);
}

void CAlertServices::RegisterRoutes(CMessageRouter& router) {
    // 2188: start the alert services of slot lParam.
    router.Add(kMsgStartAlertServices,
               [this](intptr_t, intptr_t slot) { return StartForSlot(static_cast<int>(slot)); });
    // 2189: stop the alert services of slot lParam; -1 when they were not on.
    router.Add(kMsgStopAlertServices,
               [this](intptr_t, intptr_t slot) { return StopForSlot(static_cast<int>(slot)); });
    // 2215, every second: count the alert locks down and refresh the reference
    // frames of the slots that had a lock set.
    router.Add(kMsgAlertSecond, [this](intptr_t, intptr_t) { return OnAlertSecond(); });
}

void CAlertServices::Start() {
    // Only an alertOnStartup of exactly 1 starts anything. Slots without a camera, or whose camera
    // fires by neither motion, period nor scheduler, are skipped.
    if (m_sysData.m_general.m_alertOnStartup != 1) {
        return;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* camera = SlotCamera(slot);
        if (camera && (camera->m_fireByMotion == 1 || camera->m_fireByPeriod == 1 ||
                       camera->m_fireByScheduler == 1)) {
            m_loop.Send(kMsgStartAlertServices, 0, slot);
        }
    }
}

void CAlertServices::Stop() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_on[slot]) {
            m_loop.Send(kMsgStopAlertServices, 0, slot);
        }
    }
}

long CAlertServices::StartForSlot(int slot) {
    const CCameraData* camera = SlotCamera(slot);
    // An invalid slot is not marked, but the loop and the log line below still run. A valid slot
    // whose camera is missing is marked on and logged as failed.
    if (IsValidSlot(slot)) {
        m_on[slot] = 1;
    }
    for (int s = 0; s < kSlotCount; ++s) {
        if (!m_on[s]) {
            continue;
        }
        const CCameraData* running = SlotCamera(s);
        // The timers start as soon as any slot that is on holds a qualifying camera, not only the
        // slot just started.
        if (running && CameraQualifies(*running)) {
            // Each starts only when it is not running already.
            StartWindowTimer(m_loop, kTimerCameraTick);
            StartWindowTimer(m_loop, kTimerAlertSecond);
        }
    }
    std::string name = camera ? camera->m_name : std::string();
    bool ok = camera != nullptr;
    m_log("Start the alert services for the camera - " + name +
          (ok ? " successfully." : " failed."));
    return 0;
}

long CAlertServices::StopForSlot(int slot) {
    if (!IsOn(slot)) {
        return -1;
    }
    m_on[slot] = 0;
    // Each video kind still recording for this slot is stopped before the timers are checked.
    for (EVideoKind kind : {EVideoKind::Motion, EVideoKind::Period, EVideoKind::Scheduler}) {
        if (m_recording.IsRunning(kind, slot)) {
            m_recording.StopRecording(kind, slot);
        }
    }
    // The shared timers stop only when the last slot is turned off.
    if (!AnyOn()) {
        m_loop.StopTimer(kTimerCameraTick);
        m_loop.StopTimer(kTimerAlertSecond);
    }
    const CCameraData* camera = SlotCamera(slot);
    m_log("Stop alert services for the camera - " + (camera ? camera->m_name : std::string()) +
          " successfully.");
    return 0;
}

long CAlertServices::OnAlertSecond() {
    // An installed m_alertSecond replaces the whole count-down below, including the reference
    // refresh.
    if (m_alertSecond) {
        return m_alertSecond();
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* camera = SlotCamera(slot);
        if (!camera) {
            continue;
        }
        bool anyLocked = m_locks.CountDown(slot, AlertDelaysOf(*camera));
        if (anyLocked && m_refreshReference) {
            m_refreshReference(slot);
        }
    }
    return 0;
}

void StartAlertServicesOnEverySlot(const CAlertServices& alerts, const CSlotCameras& slots,
                                   CEventLoop& loop) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Slots already on are skipped, so their timers and log lines are not touched again.
        if (slots.IsOccupied(slot) && !alerts.IsOn(slot)) {
            loop.Send(kMsgStartAlertServices, 0, slot);
        }
    }
}
