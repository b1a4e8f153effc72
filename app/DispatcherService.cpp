#include "app/DispatcherService.h"

#include "app/AlertServices.h"
#include "app/CameraSetup.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/MotionMasks.h"
#include "config/SysData.h"

CDispatcherService::CDispatcherService(CSysData& sysData, const CClock& clock,
                                       CCameraSetup& cameras, CAlertServices& alerts,
                                       CLocalAlerts& localAlerts, CEventLoop& loop, LogFn log)
    : m_sysData(sysData), m_cameras(cameras), m_alerts(alerts), m_loop(loop), m_local(localAlerts),
      m_dispatcher(SDispatcherParts{sysData, clock, *this, *this, alerts.LockTable(), m_local,
                                    std::move(log)}) {
    m_alerts.SetAlertSecond([this] { return m_dispatcher.OnAlertSecond(); });
    // Monitoring is started and stopped by its own messages; until a
    // component owns them, a start or stop cannot succeed.
    SRuleHooks& hooks = m_dispatcher.RuleHooks();
    hooks.startMonitoring = [this](int slot) { return SendOwned(kMsgStartMonitoring, slot); };
    hooks.stopMonitoring = [this](int slot) { return SendOwned(kMsgStopMonitoring, slot); };
    // A monitoring mark changed: the views are drawn again.
    hooks.refreshViews = [this] { m_loop.Post(kMsgRefreshAllViews); };
}

CDispatcherService::~CDispatcherService() {
    m_alerts.SetAlertSecond(nullptr);
}

long CDispatcherService::SendOwned(unsigned message, int slot) {
    // A message nobody owns returns 0, which would read as success.
    if (!m_router || !m_router->Handles(message)) {
        return -1;
    }
    return m_loop.Send(message, 0, slot);
}

void CDispatcherService::RegisterRoutes(CMessageRouter& router) {
    m_router = &router;
    // 2212, every 100 ms while alert services run: motion and, once a second,
    // the alert recordings and the time rules.
    router.Add(kMsgCameraTick, [this](intptr_t, intptr_t) { return m_dispatcher.OnCameraTick(); });
}

bool CDispatcherService::IsAlertOn(int slot) const {
    return m_alerts.IsOn(slot);
}

int CDispatcherService::CameraAt(int slot) const {
    return m_cameras.Slots().CameraAt(slot);
}

int CDispatcherService::DeviceOf(int slot) const {
    return m_cameras.DeviceForCamera(CameraAt(slot));
}

CDeviceFrames* CDispatcherService::DetectorFrames(int slot) {
    const int device = DeviceOf(slot);
    if (device < 0) {
        return nullptr;
    }
    CDeviceFrames& frames = m_cameras.Devices().DetectorFrames(device);
    const CCameraData* camera = m_sysData.FindCamera(CameraAt(slot));
    if (m_masks && camera) {
        m_masks->Follow(*camera, frames);
    }
    return &frames;
}

bool CDispatcherService::TakeCurrentFrame(int slot) {
    const int device = DeviceOf(slot);
    return device >= 0 && m_cameras.Devices().TakeCurrentFrame(device);
}

bool CDispatcherService::IsCameraLost(int slot) const {
    return m_cameras.IsCameraLost(CameraAt(slot));
}
