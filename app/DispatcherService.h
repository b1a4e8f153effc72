#pragma once

#include "alerts/AlertDispatcher.h"
#include "alerts/LocalAlertActions.h"
#include "app/Component.h"

#include <functional>
#include <string>

class CAlertServices;
class CCameraSetup;
class CClock;
class CEventLoop;
class CLocalAlerts;
class CMotionMasks;
class CSysData;

// The alert dispatcher in the controller: it owns the camera tick (2212,
// timer 1001) and takes over the alert services' one-second job (2215,
// timer 1005). It reads the slots and locks of the alert services and the
// frames of the camera set-up; the alerts go to the local actions, and to
// the recorder and network jobs once they are set.
class CDispatcherService : public CComponent, private CDispatchSlots, private CDispatchFrames {
public:
    using LogFn = std::function<void(const std::string& text)>;

    CDispatcherService(CSysData& sysData, const CClock& clock, CCameraSetup& cameras,
                       CAlertServices& alerts, CLocalAlerts& localAlerts, CEventLoop& loop,
                       LogFn log);
    ~CDispatcherService() override;
    CDispatcherService(const CDispatcherService&) = delete;
    CDispatcherService& operator=(const CDispatcherService&) = delete;

    CAlertDispatcher& Dispatcher() { return m_dispatcher; }
    void SetRecorder(CAlertRecorder& recorder) { m_dispatcher.SetRecorder(recorder); }
    void SetNetworkAlerts(CNetworkAlertActions& network) { m_dispatcher.SetNetworkAlerts(network); }
    // Views refresh and the remote report and control switches of the
    // scheduler's events; monitoring start and stop are set already.
    SRuleHooks& RuleHooks() { return m_dispatcher.RuleHooks(); }
    // The cameras' detection masks and light-switch guards; until set, none.
    void SetMotionMasks(CMotionMasks& masks) { m_masks = &masks; }

    void RegisterRoutes(CMessageRouter& router) override;

private:
    // CDispatchSlots
    bool IsAlertOn(int slot) const override;
    int CameraAt(int slot) const override;
    // CDispatchFrames, over the camera's capture device.
    CDeviceFrames* DetectorFrames(int slot) override;
    bool TakeCurrentFrame(int slot) override;
    bool IsCameraLost(int slot) const override;

    int DeviceOf(int slot) const;
    // Sends a controller message to its owner; -1 when no component owns it.
    long SendOwned(unsigned message, int slot);

    CSysData& m_sysData;
    CCameraSetup& m_cameras;
    CMotionMasks* m_masks = nullptr;
    CAlertServices& m_alerts;
    CEventLoop& m_loop;
    const CMessageRouter* m_router = nullptr;
    CLocalAlertActions m_local;
    CAlertDispatcher m_dispatcher;
};
