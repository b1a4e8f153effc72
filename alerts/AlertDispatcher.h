#pragma once

#include "alerts/AlertActions.h"
#include "alerts/AlertLockTable.h"
#include "alerts/DispatchHost.h"
#include "base/Limits.h"
#include "detect/PeriodRules.h"
#include "detect/TimeRuleActions.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

class CCameraData;
class CClock;
class CSysData;
struct SRuleTime;

// What the dispatcher asks of the controller besides alerts: the
// clock-fired scheduler events' monitoring switches and the views' marks.
// Empty members: monitoring cannot start or stop (-1), the rest does nothing.
struct SRuleHooks {
    std::function<long(int slot)> startMonitoring;
    std::function<long(int slot)> stopMonitoring;
    std::function<void()> refreshViews;
    // Motion started the slot's alerts (its view shows the motion mark).
    std::function<void(int slot)> motionStarted;
};

struct SDispatcherParts {
    CSysData& sysData;
    const CClock& clock;
    CDispatchSlots& slots;
    CDispatchFrames& frames;
    CAlertLockTable& locks;
    CLocalActions& local;
    // One event log line with the source "Local".
    std::function<void(const std::string& text)> log;
};

// The camera job: every 100 ms tick measures motion for each slot whose
// alert services are on and starts its armed motion alerts; every tenth tick
// it ends due alert recordings and runs the period and scheduler rules. The
// one-second job counts the alert locks down and refreshes the references.
class CAlertDispatcher : private CTimeRuleActions {
public:
    explicit CAlertDispatcher(SDispatcherParts parts);

    // The e-mail/FTP jobs and the recorder; until set, they do nothing.
    void SetRecorder(CAlertRecorder& recorder) { m_recorder = &recorder; }
    void SetNetworkAlerts(CNetworkAlertActions& network) { m_network = &network; }
    // The scheduler's calls to the controller, one member at a time.
    SRuleHooks& RuleHooks() { return m_hooks; }

    // Message 2212 (timer 1001); returns 0.
    long OnCameraTick();
    // Message 2215 (timer 1005); returns 0.
    long OnAlertSecond();

    int TickCount() const { return m_tickCount; }

private:
    const CCameraData* CameraOf(int slot) const;
    void MotionStep(int slot, const SRuleTime& now);
    bool TrackLostCamera(int slot, CDeviceFrames& frames);
    void StartMotionAlerts(int slot, const CCameraData& camera);
    void LogLightSwitch(int slot, const CCameraData& camera, double ratio);
    void SecondStep(int slot, const SRuleTime& now);
    void RefreshReference(int slot);
    void RunAlert(EAlertKind kind, int slot, const CCameraData& camera, EVideoKind cause);

    // CTimeRuleActions: the period and scheduler rules' calls.
    void Log(const std::string& text) override;
    void FireAlert(EAlertKind kind, int slot, EVideoKind cause) override;
    long StartMonitoring(int slot) override;
    long StopMonitoring(int slot) override;
    void RefreshViews() override;
    void SetRemoteReport(bool on) override;
    void SetRemoteControl(bool on) override;

    SDispatcherParts m_p;
    CAlertRecorder m_noRecorder;
    CNetworkAlertActions m_noNetwork;
    CAlertRecorder* m_recorder = &m_noRecorder;
    CNetworkAlertActions* m_network = &m_noNetwork;
    SRuleHooks m_hooks;
    int m_tickCount = 0;
    std::array<SPeriodState, kSlotCount> m_period{};
    // The camera's source was lost when the slot was last looked at.
    std::array<bool, kSlotCount> m_wasLost{};
    // When the slot's last lighting change was logged, for the rate limit.
    std::array<std::optional<std::chrono::steady_clock::time_point>, kSlotCount> m_lightLogged{};
};
