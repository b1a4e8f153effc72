#include "app/AlertServices.h"

#include "app/AlertLocks.h"
#include "app/EventLoop.h"
#include "app/Messages.h"
#include "app/WindowTimers.h"
#include "config/SysData.h"

CAlertServices::CAlertServices(CSlotTable& slots, CSysData& sysData, CEventLoop& loop, LogFn log)
    : m_slots(slots), m_sysData(sysData), m_loop(loop), m_log(std::move(log)) {}

const CCameraData* CAlertServices::SlotCamera(int slot) const {
    if (!IsValidSlot(slot)) {
        return nullptr;
    }
    int camera = m_slots.m_slotCamera[slot];
    if (camera < 0 || camera >= m_sysData.GetCameraCount()) {
        return nullptr;
    }
    return &m_sysData.GetCamera(camera);
}

bool CAlertServices::CameraQualifies(const CCameraData& camera) {
    if (!camera.IsAvailable() || camera.m_enabled != 1) {
        return false;
    }
    const int flags[] = {
        camera.m_motionSound,  camera.m_motionVideo, camera.m_motionSnapshot, camera.m_motionEmail,
        camera.m_motionRunExe, camera.m_motionUrl,   camera.m_motionClient,   camera.m_motionFtp,
        camera.m_periodSound,  camera.m_periodVideo, camera.m_periodSnapshot, camera.m_periodEmail,
        camera.m_periodRunExe, camera.m_periodUrl,   camera.m_periodClient,   camera.m_periodFtp,
    };
    for (int flag : flags) {
        if (flag) {
            return true;
        }
    }
    return !camera.m_schedulerList.empty();
}

long CAlertServices::Start(int slot) {
    const CCameraData* camera = SlotCamera(slot);
    if (IsValidSlot(slot)) {
        m_slots.m_slotAlertOn[slot] = 1;
    }
    for (int s = 0; s < kSlotCount; ++s) {
        if (!m_slots.m_slotAlertOn[s]) {
            continue;
        }
        const CCameraData* running = SlotCamera(s);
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

long CAlertServices::Stop(int slot) {
    if (!IsValidSlot(slot) || !m_slots.m_slotAlertOn[slot]) {
        return -1;
    }
    m_slots.m_slotAlertOn[slot] = 0;
    for (ERecordKind kind : {kRecMotion, kRecPeriod, kRecScheduler}) {
        if (m_slots.m_recRunning[kind][slot]) {
            if (m_stopRecording) {
                m_stopRecording(slot, kind);
            }
            m_slots.m_recRunning[kind][slot] = 0;
        }
    }
    if (!m_slots.AnyAlertServices()) {
        m_loop.StopTimer(kTimerCameraTick);
        m_loop.StopTimer(kTimerAlertSecond);
    }
    const CCameraData* camera = SlotCamera(slot);
    m_log("Stop alert services for the camera - " + (camera ? camera->m_name : std::string()) +
          " successfully.");
    return 0;
}

long CAlertServices::OnAlertSecond() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* camera = SlotCamera(slot);
        if (!camera) {
            continue;
        }
        bool anyLocked = CountDownAlertLocks(
            m_slots.m_alertLock[slot], m_slots.m_alertLockAge[slot], CameraAlertDelays(*camera));
        if (anyLocked && m_refreshReference) {
            m_refreshReference(slot);
        }
    }
    return 0;
}
