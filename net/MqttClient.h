#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;
struct SMqttThread;

// Where and how to reach an MQTT broker.
struct SMqttConnection {
    std::string host = "localhost";
    int port = 1883;
    bool tls = false;
    // The CA that signs the broker's certificate; empty: the system's CAs.
    std::string caFile;
    std::string user;
    std::string password;
    std::string clientId;
    // 5 or 4 (MQTT 3.1.1).
    int protocol = 5;
    int keepAliveSeconds = 30;
    // The last will, sent by the broker when the connection dies.
    std::string willTopic;
    std::string willPayload;
};

// An MQTT client on libmosquitto's own network thread, so that publishing
// never waits for the network: a publish is handed to the library while the
// broker is connected and kept otherwise. Retained messages are states: the
// newest of each topic is kept and sent again on every connection, so a
// broker that restarted without its store learns them again. Other messages
// wait in a bounded queue while the broker is away; what overflows it is
// dropped and counted. The connection is retried with a growing delay.
class CMqttClient {
public:
    // Both run on the library's thread; they must not call back into the client
    // except Publish().
    using MessageFn = std::function<void(const std::string& topic, const std::string& payload)>;
    using NoticeFn = std::function<void(const std::string& text)>;

    static constexpr std::size_t kDefaultQueueLimit = 256;

    explicit CMqttClient(SMqttConnection connection, std::size_t queueLimit = kDefaultQueueLimit);
    ~CMqttClient();
    CMqttClient(const CMqttClient&) = delete;
    CMqttClient& operator=(const CMqttClient&) = delete;

    // Set before Start().
    void Subscribe(const std::string& filter) { m_filters.push_back(filter); }
    void SetOnMessage(MessageFn fn) { m_onMessage = std::move(fn); }
    // Connection lost and found again, and the count of dropped messages.
    void SetOnNotice(NoticeFn fn) { m_onNotice = std::move(fn); }

    // Starts the network thread; "" or why the client could not be set up
    // (bad TLS files, no memory). A broker that cannot be reached is no
    // failure: the thread keeps trying.
    std::string Start();
    // Publishes `finalTopic` (retained) when connected, disconnects and ends
    // the thread. Waits at most `graceMs` for the broker to take it.
    void Stop(const std::string& finalTopic = {}, const std::string& finalPayload = {},
              int graceMs = 1000);

    // Never blocks on the network; safe from any thread.
    void Publish(const std::string& topic, const std::string& payload, bool retain);

    bool IsConnected() const { return m_connected.load(); }
    // Messages dropped from the queue since the start.
    std::uint64_t DroppedCount() const { return m_droppedTotal.load(); }
    // Connections made (CONNACK received) since the start.
    int ConnectionCount() const { return m_connections.load(); }

private:
    struct SQueued {
        std::string topic;
        std::string payload;
    };

    static void OnConnect(mosquitto* mosq, void* self, int rc);
    static void OnDisconnect(mosquitto* mosq, void* self, int rc);
    static void OnMessage(mosquitto* mosq, void* self, const mosquitto_message* message);
    void Connected(int rc);
    void Disconnected(int rc);
    // Hands a message to the library; false when it refused (no connection).
    bool Send(const std::string& topic, const std::string& payload, bool retain);
    void Notice(const std::string& text);

    SMqttConnection m_connection;
    std::size_t m_queueLimit;
    std::vector<std::string> m_filters;
    MessageFn m_onMessage;
    NoticeFn m_onNotice;
    mosquitto* m_mosq = nullptr;
    std::unique_ptr<SMqttThread> m_thread;

    // Guards the states, the queue and the connected flag together, so a
    // publish is either sent or kept for the next connection, never lost
    // between the two.
    std::mutex m_mutex;
    std::map<std::string, std::string> m_states;
    std::deque<SQueued> m_queue;
    std::uint64_t m_droppedSinceConnect = 0;
    bool m_wasConnected = false;
    bool m_lossReported = false;
    std::atomic<bool> m_connected{false};
    std::atomic<std::uint64_t> m_droppedTotal{0};
    std::atomic<int> m_connections{0};
};
