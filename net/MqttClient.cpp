/*
 * Runs a libmosquitto client on one worker thread that connects, loops until the link ends, then
 * waits before trying again. Publish may be called from any thread; under m_mutex it records
 * retained payloads in m_states and either hands the message to the library or queues it.
 * Connected runs on the network thread and takes the same lock to set the connected flag and
 * replay every state and queued message. Start must run before anything is sent; Stop ends the
 * thread, and the destructor frees the library handle only after that.
 */
#include "net/MqttClient.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Messages go at most once: the library keeps no copy of its own to send
// again after a reconnect, where it could land after a newer state.
constexpr int kQos = 0;
// The last will and the subscriptions are the broker's to keep.
constexpr int kKeptQos = 1;
// mosquitto_loop waits at most this long per pass, which bounds how long one pass of the loop can
// take.
constexpr int kLoopWaitMs = 200;
// The wait after a failed or lost connection starts at 1 second and doubles up to 30: 1, 2, 4, 8,
// 16, 30, 30.
constexpr int kFirstRetrySeconds = 1;
constexpr int kLongestRetrySeconds = 30;

// mosquitto_lib_init runs once per process, however many clients start.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Reason(int rc) {
    return mosquitto_strerror(rc);
}

} // namespace

// The network thread and its wake-up live outside the header so that users
// of the client need not see the threading.
struct SMqttThread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    // Set under mutex by Stop. The worker checks it before each connect and in the back-off wait,
    // so a stop at either point ends the thread.
    bool stop = false;
};

// A queue limit of 0 is raised to 1, so Publish can always keep at least the newest non-retained
// message.
CMqttClient::CMqttClient(SMqttConnection connection, std::size_t queueLimit)
    : m_connection(std::move(connection)), m_queueLimit(std::max<std::size_t>(queueLimit, 1)) {}

CMqttClient::~CMqttClient() {
    // Stop joins the network thread first, so no callback still uses m_mosq when it is destroyed;
    // the empty final topic publishes nothing.
    Stop({}, {}, 0);
    if (m_mosq != nullptr) {
        mosquitto_destroy(m_mosq);
    }
}

// A second call while the thread exists returns "" and does nothing. Each set-up failure returns
// before any thread is started.
std::string CMqttClient::Start() {
    if (m_thread) {
        return "";
    }
    InitLibraryOnce();
    // this becomes the callback argument that OnConnect, OnDisconnect and OnMessage cast back. An
    // empty id passes null, so the library chooses one; true asks for a clean session.
    m_mosq = mosquitto_new(m_connection.clientId.empty() ? nullptr : m_connection.clientId.c_str(),
                           true, this);
    if (m_mosq == nullptr) {
        return "the MQTT client could not be created";
    }
    // Any protocol value other than 4 selects MQTT 5.
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION,
                         m_connection.protocol == 4 ? MQTT_PROTOCOL_V311 : MQTT_PROTOCOL_V5);
    // Publishing from the controller's thread only queues and wakes the
    // network thread, which does every read and write.
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_connect_callback_set(m_mosq, &CMqttClient::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &CMqttClient::OnDisconnect);
    mosquitto_message_callback_set(m_mosq, &CMqttClient::OnMessage);
    int rc = MOSQ_ERR_SUCCESS;
    if (!m_connection.user.empty()) {
        rc = mosquitto_username_pw_set(m_mosq, m_connection.user.c_str(),
                                       m_connection.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            return "the MQTT user name is refused: " + Reason(rc);
        }
    }
    if (m_connection.tls) {
        const bool ownCa = !m_connection.caFile.empty();
        // Without a CA file, the directory /etc/ssl/certs is given as the CA path instead.
        rc = mosquitto_tls_set(m_mosq, ownCa ? m_connection.caFile.c_str() : nullptr,
                               ownCa ? nullptr : "/etc/ssl/certs", nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            return "the MQTT TLS settings are refused: " + Reason(rc);
        }
    }
    if (!m_connection.willTopic.empty()) {
        // The will is retained at QoS 1, so once the broker sends it, it also keeps it for later
        // subscribers.
        rc = mosquitto_will_set(m_mosq, m_connection.willTopic.c_str(),
                                static_cast<int>(m_connection.willPayload.size()),
                                m_connection.willPayload.data(), kKeptQos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            return "the MQTT last will is refused: " + Reason(rc);
        }
    }

    m_thread = std::make_unique<SMqttThread>();
    SMqttThread* worker = m_thread.get();
    worker->thread = std::thread([this, worker] {
        int retry = kFirstRetrySeconds;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(worker->mutex);
                if (worker->stop) {
                    return;
                }
            }
            // Reading the count before the attempt lets the code below tell whether a CONNACK was
            // accepted during it.
            const int connections = m_connections.load();
            int rc = mosquitto_connect(m_mosq, m_connection.host.c_str(), m_connection.port,
                                       m_connection.keepAliveSeconds);
            if (rc == MOSQ_ERR_SUCCESS) {
                // Runs until the connection ends; a stop disconnects first.
                while ((rc = mosquitto_loop(m_mosq, kLoopWaitMs, 1)) == MOSQ_ERR_SUCCESS) {
                }
            }
            // Called for every ended attempt, whether the connect failed or the loop stopped.
            // OnDisconnect may already have run; m_lossReported keeps this to one notice per
            // outage.
            Disconnected(rc);
            if (m_connections.load() != connections) {
                // The broker took us in: the next loss starts the back-off again.
                retry = kFirstRetrySeconds;
            }
            std::unique_lock<std::mutex> lock(worker->mutex);
            // wait_for with a predicate returns true once stop is set, so Stop's notify ends the
            // delay at once instead of after it.
            if (worker->wake.wait_for(lock, std::chrono::seconds(retry),
                                      [worker] { return worker->stop; })) {
                return;
            }
            // Example: after failures with no connection in between, the waits go 1, 2, 4, ... and
            // stay at 30.
            retry = std::min(retry * 2, kLongestRetrySeconds);
        }
    });
    return "";
}

// Joins the network thread, so it must not be called from a message or notice callback.
void CMqttClient::Stop(const std::string& finalTopic, const std::string& finalPayload,
                       int graceMs) {
    if (!m_thread) {
        return;
    }
    SMqttThread* worker = m_thread.get();
    // The final message is sent only while connected. The loop then polls every 5 ms until the
    // library has nothing left to write, the link drops, or graceMs passes; with graceMs 0 there
    // is no wait.
    if (m_connected.load()) {
        if (!finalTopic.empty()) {
            int mid = 0;
            mosquitto_publish(m_mosq, &mid, finalTopic.c_str(),
                              static_cast<int>(finalPayload.size()), finalPayload.data(), kQos,
                              true);
        }
        // The broker acknowledges what it was sent before the disconnect
        // ends the session; give it a moment, never more than the grace.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        while (m_connected.load() && std::chrono::steady_clock::now() < deadline &&
               mosquitto_want_write(m_mosq)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->stop = true;
    }
    // Ends the session cleanly (no last will) and wakes the loop.
    mosquitto_disconnect(m_mosq);
    worker->wake.notify_all();
    // stop is set before the disconnect, so the woken worker ends in its wait predicate or at the
    // top of its loop and does not reconnect.
    worker->thread.join();
    m_thread.reset();
    m_connected = false;
}

void CMqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    // Holding m_mutex across the check and the send orders this against Connected's replay. Either
    // the flag is already set and the library takes the message, or the message is stored for the
    // replay.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (retain) {
        // Only the newest payload per topic is kept, and it stays here even after a successful
        // send, for the next connection.
        m_states[topic] = payload;
    }
    if (m_connected.load() && Send(topic, payload, retain)) {
        return;
    }
    if (retain) {
        return; // sent with every state on the next connection
    }
    // When full, the oldest message goes. With the limit 256, the 257th publish while away drops
    // the first and counts it in both counters.
    if (m_queue.size() >= m_queueLimit) {
        m_queue.pop_front();
        ++m_droppedSinceConnect;
        ++m_droppedTotal;
    }
    m_queue.push_back({topic, payload});
}

bool CMqttClient::Send(const std::string& topic, const std::string& payload, bool retain) {
    int mid = 0;
    return mosquitto_publish(m_mosq, &mid, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), kQos, retain) == MOSQ_ERR_SUCCESS;
}

void CMqttClient::OnConnect(mosquitto*, void* self, int rc) {
    static_cast<CMqttClient*>(self)->Connected(rc);
}

void CMqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
    // 0 means a disconnect the client asked for, which prints nothing; every other reason is
    // reported as a lost connection.
    static_cast<CMqttClient*>(self)->Disconnected(rc == 0 ? MOSQ_ERR_SUCCESS : MOSQ_ERR_CONN_LOST);
}

void CMqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<CMqttClient*>(self);
    // Messages are ignored when no handler is set. A missing or empty payload is passed on as an
    // empty string.
    if (!client->m_onMessage || message == nullptr || message->topic == nullptr) {
        return;
    }
    std::string payload;
    if (message->payload != nullptr && message->payloadlen > 0) {
        payload.assign(static_cast<const char*>(message->payload),
                       static_cast<std::size_t>(message->payloadlen));
    }
    client->m_onMessage(message->topic, payload);
}

void CMqttClient::Connected(int rc) {
    if (rc != 0) {
        // Refused (bad login, protocol): the loop ends and the back-off retries.
        Notice("MQTT: the broker " + m_connection.host + ":" + std::to_string(m_connection.port) +
               " refused the connection: " + mosquitto_connack_string(rc));
        return;
    }
    // Subscriptions are renewed on every connection, outside the lock, at QoS 1.
    for (const std::string& filter : m_filters) {
        mosquitto_subscribe(m_mosq, nullptr, filter.c_str(), kKeptQos);
    }
    std::uint64_t dropped = 0;
    bool again = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = true;
        ++m_connections;
        // Every state again: the broker may have lost its retained messages.
        for (const auto& [topic, payload] : m_states) {
            Send(topic, payload, true);
        }
        for (const SQueued& queued : m_queue) {
            Send(queued.topic, queued.payload, false);
        }
        m_queue.clear();
        // The count is taken and reset under the lock but reported after it, so Notice callbacks
        // run without m_mutex held and may call Publish.
        dropped = m_droppedSinceConnect;
        m_droppedSinceConnect = 0;
        // m_wasConnected tells a first connection from a reconnect for the wording. Clearing
        // m_lossReported lets the next outage be reported again.
        again = m_wasConnected;
        m_wasConnected = true;
        m_lossReported = false;
    }
    if (again) {
        Notice("MQTT: connected to the broker " + m_connection.host + ":" +
               std::to_string(m_connection.port) + " again");
    } else {
        Notice("MQTT: connected to the broker " + m_connection.host + ":" +
               std::to_string(m_connection.port));
    }
    if (dropped > 0) {
        Notice("MQTT: " + std::to_string(dropped) +
               " events were dropped while the broker was away");
    }
}

// rc MOSQ_ERR_SUCCESS is a clean disconnect: the flag is cleared, but nothing is printed.
void CMqttClient::Disconnected(int rc) {
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = false;
        report = !m_lossReported;
        m_lossReported = true;
    }
    // One line per outage, not one per retry.
    if (report && rc != MOSQ_ERR_SUCCESS) {
        Notice("MQTT: the broker " + m_connection.host + ":" + std::to_string(m_connection.port) +
               " cannot be reached (" + Reason(rc) + "); retrying");
    }
}

void CMqttClient::Notice(const std::string& text) {
    // Notices are dropped when no handler is set; in this code they come from Connected and
    // Disconnected on the network thread.
    if (m_onNotice) {
        m_onNotice(text);
    }
}
