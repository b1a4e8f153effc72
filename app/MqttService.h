#pragma once

#include "app/Component.h"
#include "app/MqttTopics.h"
#include "base/Limits.h"
#include "config/MqttSettings.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CEventLoop;
class CMqttClient;

// What the MQTT service reads of the controller and asks of it, all on the
// controller's thread.
struct SMqttWiring {
    // The camera name shown in a slot; "" for an empty slot.
    std::function<std::string(int slot)> cameraName;
    std::function<bool(int slot)> alertsOn;
    // The slot's manual recording (the record button's state).
    std::function<bool(int slot)> recording;
    // Some motion alert of the slot is still in its delay.
    std::function<bool(int slot)> alertLocked;
    std::function<std::string(int slot)> lastSnapshot;
    // The view's snapshot button, with its log line; -1 when refused or failed.
    std::function<long(int slot)> snapshotButton;
    // The controller's local time as YYYY-MM-DDTHH:MM:SS.
    std::function<std::string()> timeNow;
    std::function<void(const std::string& text)> log;
};

// Home automation over MQTT: publishes each camera's motion, recording and
// alert-services states, its latest motion snapshot and one event per alert,
// announces the cameras to Home Assistant, and takes the alert, recording and
// snapshot commands as the view's buttons would. The network lives on the
// client's own thread; here only states are compared and messages handed
// over, so the camera tick never waits for a broker.
class CMqttService : public CComponent {
public:
    // Timer that compares the published states with the controller's.
    static constexpr unsigned kTimerStates = 1101;
    static constexpr long long kStatesPeriodMs = 250;

    CMqttService(CEventLoop& loop, std::string settingsPath, SMqttWiring wiring);
    ~CMqttService() override;

    void RegisterRoutes(CMessageRouter&) override {}
    // Reads mqtt.json; when it is enabled, connects. A malformed file is
    // refused with its reason in the log, and MQTT stays off.
    void Start() override;
    // "offline" and the end of the connection.
    void Stop() override;

    // New settings (the settings page): the connection ends and, when they
    // are enabled, starts again with them.
    void Apply(const SMqttSettings& settings);
    const SMqttSettings& Settings() const { return m_settings; }
    bool IsRunning() const { return m_client != nullptr; }
    bool IsConnected() const;

    // Motion started the slot's alerts: motion ON at once, the snapshot and
    // the event once the alerts of this tick have run.
    void MotionStarted(int slot);
    // Publishes every state that changed since it was last published.
    void PublishChangedStates();

private:
    struct SSlotState {
        std::string slug;
        std::string name;
        int alerts = -1;
        int recording = -1;
        int motion = -1;
    };

    void Connect();
    void Disconnect();
    // Waits for the clients Apply let stop on their own threads.
    void JoinRetired();
    void Publish(const std::string& topic, const std::string& payload, bool retain);
    void PublishSnapshot(int slot);
    void PublishEvent(int slot, const std::string& kind, const std::string& file);
    void Command(const std::string& topic, const std::string& payload);
    int SlotOfSlug(const std::string& slug) const;

    CEventLoop& m_loop;
    std::string m_settingsPath;
    SMqttWiring m_w;
    SMqttSettings m_settings;
    SMqttTopics m_topics;
    std::unique_ptr<CMqttClient> m_client;
    std::vector<std::thread> m_retired;
    std::array<SSlotState, kSlotCount> m_state{};
};
