/*
 * Connects the controller to an MQTT client. Start or Apply loads the settings, and Connect builds
 * a client, subscribes to the command filters, publishes availability and every state, then has a
 * loop timer re-run PublishChangedStates each period. The client's callbacks only post tasks, so
 * commands and log lines run on the loop's thread. m_state keeps, per slot, what was last
 * published; -1 in a field means not yet published and forces the next comparison to publish it.
 * Disconnect must run before m_client is replaced, and JoinRetired before destruction, because
 * retired threads own clients that are still stopping.
 */
#include "app/MqttService.h"

#include "app/EventLoop.h"
#include "app/Messages.h"
#include "net/MqttClient.h"

#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

// The only two state payloads; the discovery messages declare the same words as on and off.
const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

// An unopenable file yields an empty string, which the caller treats as no picture.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

CMqttService::CMqttService(CEventLoop& loop, std::string settingsPath, SMqttWiring wiring)
    : m_loop(loop), m_settingsPath(std::move(settingsPath)), m_w(std::move(wiring)),
      m_settings(DefaultMqttSettings()) {}

// Disconnect first, so the live client still reports offline, then wait for the retired clients so
// none outlives the service.
CMqttService::~CMqttService() {
    Disconnect();
    JoinRetired();
}

void CMqttService::Start() {
    SMqttSettings settings = DefaultMqttSettings();
    // Settings are read into a local copy, so a refused file leaves m_settings at its defaults.
    const std::string problem = ReadMqttSettings(m_settingsPath, settings);
    if (!problem.empty()) {
        m_w.log("MQTT settings refused (" + m_settingsPath + ": " + problem + "); MQTT stays off.");
        return;
    }
    m_settings = settings;
    // enabled is an int flag: only 1 connects, and any other value keeps MQTT off.
    if (m_settings.enabled == 1) {
        Connect();
    }
}

void CMqttService::Stop() {
    Disconnect();
    JoinRetired();
}

void CMqttService::Apply(const SMqttSettings& settings) {
    if (m_client && !m_client->IsConnected()) {
        // Still trying to reach its broker, it may take the connect's whole
        // time-out to stop; the window must not wait for that. It has nothing
        // to say on its way out, so it ends on a thread of its own.
        m_loop.StopTimer(kTimerStates);
        // Moving the pointer into the thread empties m_client, so the Disconnect below returns at
        // once and the unconnected client is told to stop without an offline message.
        m_retired.emplace_back([client = std::move(m_client)] { client->Stop(); });
    }
    // A connected client publishes offline and is stopped here, on this thread.
    Disconnect();
    m_settings = settings;
    if (m_settings.enabled == 1) {
        Connect();
    }
}

bool CMqttService::IsConnected() const {
    return m_client && m_client->IsConnected();
}

void CMqttService::Connect() {
    // Set before the will and the subscriptions are built, since both read m_topics.
    m_topics.prefix = m_settings.topicPrefix;
    SMqttConnection connection;
    connection.host = m_settings.host;
    connection.port = m_settings.port;
    connection.tls = m_settings.tls == 1;
    connection.caFile = m_settings.caFile;
    connection.user = m_settings.user;
    connection.password = m_settings.password;
    connection.protocol = m_settings.protocol;
    // Unique per instance: two instances with one client id would throw
    // each other off the broker.
    connection.clientId =
        "vigilo-" + CameraSlug(m_settings.topicPrefix) + "-" + std::to_string(::getpid());
    // The broker sends this will if the connection ends without a clean stop, so subscribers still
    // learn that the service is gone.
    connection.willTopic = m_topics.Availability();
    connection.willPayload = "offline";
    auto client = std::make_unique<CMqttClient>(connection);
    for (const std::string& filter : m_topics.CommandFilters()) {
        client->Subscribe(filter);
    }
    // Both arrive on the client's thread; the work is done on the loop's.
    client->SetOnNotice(
        [this](const std::string& text) { m_loop.PostTask([this, text] { m_w.log(text); }); });
    client->SetOnMessage([this](const std::string& topic, const std::string& payload) {
        m_loop.PostTask([this, topic, payload] { Command(topic, payload); });
    });
    const std::string problem = client->Start();
    // A client that fails to start is dropped and m_client stays empty, so IsRunning reports false
    // and no timer is started.
    if (!problem.empty()) {
        m_w.log("MQTT cannot start: " + problem + ".");
        return;
    }
    m_client = std::move(client);
    // All fields return to -1 and all slugs to empty, so the first comparison announces and
    // publishes every named slot afresh.
    m_state = {};
    m_w.log("MQTT publishes under " + m_settings.topicPrefix + " on " + m_settings.host + ":" +
            std::to_string(m_settings.port) + ".");
    Publish(m_topics.Availability(), "online", true);
    PublishChangedStates();
    // Only the first Connect after a Disconnect starts this timer; Disconnect and Apply stop it.
    m_loop.StartTaskTimer(kTimerStates, kStatesPeriodMs, [this] { PublishChangedStates(); });
}

void CMqttService::Disconnect() {
    if (!m_client) {
        return;
    }
    m_loop.StopTimer(kTimerStates);
    // The clean end publishes offline itself, since the broker sends the will only on a lost
    // connection.
    m_client->Stop(m_topics.Availability(), "offline");
    m_client.reset();
}

void CMqttService::JoinRetired() {
    // join blocks until each retired client's Stop has returned, which may last a connect's whole
    // time-out.
    for (std::thread& retired : m_retired) {
        retired.join();
    }
    m_retired.clear();
}

void CMqttService::Publish(const std::string& topic, const std::string& payload, bool retain) {
    if (m_client) {
        m_client->Publish(topic, payload, retain);
    }
}

void CMqttService::PublishChangedStates() {
    if (!m_client) {
        return;
    }
    std::vector<std::string> names;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        names.push_back(m_w.cameraName(slot));
    }
    // Slugs are made over all slots together, so two cameras named alike get "door" and "door-2"
    // in slot order, and renaming an earlier slot can change a later slot's slug.
    const std::vector<std::string> slugs = UniqueCameraSlugs(names);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SSlotState& state = m_state[slot];
        // A slug or name that differs, including an empty slot becoming named or the reverse,
        // replaces the slot's whole entry.
        if (slugs[slot] != state.slug || names[slot] != state.name) {
            // A camera renamed, moved or removed: its old entities go away.
            if (!state.slug.empty()) {
                for (const SDiscoveryMessage& message :
                     CameraDiscovery(m_topics, state.slug, state.name)) {
                    // An empty retained payload clears the retained discovery config, which
                    // removes the old entities from Home Assistant.
                    Publish(message.topic, "", true);
                }
            }
            // Resetting the fields to -1 makes alerts, recording and motion publish again under
            // the new slug below.
            state = {};
            state.slug = slugs[slot];
            state.name = names[slot];
            if (!state.slug.empty()) {
                for (const SDiscoveryMessage& message :
                     CameraDiscovery(m_topics, state.slug, state.name)) {
                    Publish(message.topic, message.payload, true);
                }
            }
        }
        if (state.slug.empty()) {
            continue;
        }
        // Kept as 0 or 1, so that -1 can still mean not yet published.
        const int alerts = m_w.alertsOn(slot) ? 1 : 0;
        if (alerts != state.alerts) {
            state.alerts = alerts;
            Publish(m_topics.Camera(state.slug, "alerts"), OnOff(alerts == 1), true);
        }
        const int recording = m_w.recording(slot) ? 1 : 0;
        if (recording != state.recording) {
            state.recording = recording;
            Publish(m_topics.Camera(state.slug, "recording"), OnOff(recording == 1), true);
        }
        // Motion stays ON while the alerts it started are in their delay.
        if (state.motion != 0 && (state.motion == -1 || !m_w.alertLocked(slot))) {
            state.motion = 0;
            Publish(m_topics.Camera(state.slug, "motion"), "OFF", true);
        }
    }
}

void CMqttService::MotionStarted(int slot) {
    if (!m_client || !IsValidSlot(slot)) {
        return;
    }
    // Brings the slugs up to date first, so a camera named in this tick is announced before its
    // motion turns ON.
    PublishChangedStates();
    SSlotState& state = m_state[slot];
    if (state.slug.empty()) {
        return;
    }
    state.motion = 1;
    Publish(m_topics.Camera(state.slug, "motion"), "ON", true);
    // The snapshot alert runs after this call, in the same tick.
    m_loop.PostTask([this, slot] {
        // Checked again inside the task, because the client may have stopped or the slot been
        // emptied before the task runs.
        if (m_client && !m_state[slot].slug.empty()) {
            PublishSnapshot(slot);
            PublishEvent(slot, "motion", m_w.lastSnapshot(slot));
        }
    });
}

void CMqttService::PublishSnapshot(int slot) {
    const std::string path = m_w.lastSnapshot(slot);
    if (path.empty()) {
        return;
    }
    // A missing or empty file publishes nothing, so the retained snapshot from before stays.
    const std::string jpeg = ReadBytes(path);
    if (!jpeg.empty()) {
        Publish(m_topics.Camera(m_state[slot].slug, "snapshot"), jpeg, true);
    }
}

void CMqttService::PublishEvent(int slot, const std::string& kind, const std::string& file) {
    // Not retained: each alert is one message, not a state that a late subscriber should receive.
    Publish(m_topics.Camera(m_state[slot].slug, "event"),
            AlertEventJson(m_state[slot].name, kind, m_w.timeNow(), file), false);
}

int CMqttService::SlotOfSlug(const std::string& slug) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // An empty slug never matches, so a command can never select an empty slot.
        if (!slug.empty() && m_state[slot].slug == slug) {
            return slot;
        }
    }
    return -1;
}

void CMqttService::Command(const std::string& topic, const std::string& payload) {
    std::string slug;
    std::string what;
    // Topics that are not commands, or that arrive after the client has ended, are dropped without
    // a log line.
    if (!m_client || !m_topics.ParseCommand(topic, slug, what)) {
        return;
    }
    const int slot = SlotOfSlug(slug);
    if (slot < 0) {
        m_w.log("MQTT command refused: no camera \"" + slug + "\" (" + topic + ").");
        return;
    }
    if (what == "snapshot") {
        m_w.log("MQTT command: " + topic + ".");
        // The snapshot command ignores its payload; when the button returns -1, nothing is
        // published.
        if (m_w.snapshotButton(slot) != -1) {
            PublishSnapshot(slot);
            PublishEvent(slot, "snapshot", m_w.lastSnapshot(slot));
        }
        return;
    }
    if (payload != "ON" && payload != "OFF") {
        m_w.log("MQTT command refused: " + topic + " takes ON or OFF.");
        return;
    }
    m_w.log("MQTT command: " + topic + " " + payload + ".");
    const bool on = payload == "ON";
    SSlotState& state = m_state[slot];
    const bool alerts = what == "alerts";
    // Any command other than alerts is recording here, since snapshot returned above and
    // ParseCommand accepts only these three.
    const bool now = alerts ? m_w.alertsOn(slot) : m_w.recording(slot);
    if (now != on) {
        // Posted as the view's button posts it.
        if (alerts) {
            m_loop.Post(on ? kMsgStartAlertServices : kMsgStopAlertServices, 0, slot);
        } else {
            m_loop.Post(on ? kMsgStartManualRecording : kMsgStopManualRecording, 0, slot);
        }
    }
    // Answered by the state topic once the message has been handled, also
    // when nothing changed, so the asking side learns the truth.
    (alerts ? state.alerts : state.recording) = -1;
    m_loop.PostTask([this] { PublishChangedStates(); });
}
