#pragma once

// A private Mosquitto broker on a free loopback port, with a generated
// configuration in its own temporary folder: optionally a password file
// (mosquitto_passwd) and TLS with a test CA made by openssl. Never the
// system's service. Kill() and Start() again on the same port play a broker
// that died and came back (without persistence, so it forgets its retained
// messages). A subscriber on libmosquitto collects what is published.
#include "support/TempFolder.h"
#include "support/TestFilesAndSockets.h"
#include "support/WaitUntil.h"

#include <mosquitto.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

struct SMqttBrokerOptions {
    std::string user; // with a password file when set
    std::string password;
    bool tls = false;
};

class CMqttBroker {
public:
    explicit CMqttBroker(SMqttBrokerOptions options = {})
        : m_options(std::move(options)), m_folder("mqtt") {
        m_port = FreeTestPort();
        std::string config = "listener " + std::to_string(m_port) + " 127.0.0.1\n";
        config += "persistence false\n";
        if (::geteuid() == 0) {
            // Run as root, the broker would switch to its own user, which
            // cannot read this private folder.
            config += "user root\n";
        }
        if (!m_options.user.empty()) {
            const std::string passwords = m_folder / "passwords";
            WriteWholeFile(passwords, "");
            RunCommand("mosquitto_passwd -b '" + passwords + "' '" + m_options.user + "' '" +
                       m_options.password + "' 2>&1");
            config += "allow_anonymous false\npassword_file " + passwords + "\n";
        } else {
            config += "allow_anonymous true\n";
        }
        if (m_options.tls) {
            MakeCertificates();
            config += "cafile " + CaFile() + "\ncertfile " + (m_folder / "server.crt") +
                      "\nkeyfile " + (m_folder / "server.key") + "\n";
        }
        WriteWholeFile(m_folder / "mosquitto.conf", config);
        Start();
    }
    ~CMqttBroker() { Kill(); }
    CMqttBroker(const CMqttBroker&) = delete;
    CMqttBroker& operator=(const CMqttBroker&) = delete;

    int Port() const { return m_port; }
    std::string CaFile() const { return m_folder / "ca.crt"; }
    const std::string& Folder() const { return m_folder.Path(); }

    // Starts the broker and waits until it listens.
    void Start() {
        const std::string conf = m_folder / "mosquitto.conf";
        const std::string log = m_folder / "broker.log";
        std::vector<std::string> args = {"/usr/sbin/mosquitto", "-c", conf};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        ASSERT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(WaitUntil([this] {
            const int fd = ConnectTo(m_port);
            if (fd < 0) {
                return false;
            }
            ::close(fd);
            return true;
        })) << ReadWholeFile(log);
    }
    // Kills the broker at once (no clean shutdown, as a crash or power cut).
    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }
    // Freezes and thaws it: connections stay open but nothing answers.
    void Pause() { ::kill(m_pid, SIGSTOP); }
    void Resume() { ::kill(m_pid, SIGCONT); }

private:
    void MakeCertificates() {
        const std::string dir = m_folder.Path();
        const std::string out = RunCommand(
            "cd '" + dir +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=VigiloTestCA "
            "-keyout ca.key -out ca.crt 2>&1 && openssl req -newkey rsa:2048 -nodes "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 "
            "-keyout server.key -out server.csr 2>&1 && printf "
            "'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext.cnf && openssl x509 -req -in "
            "server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out "
            "server.crt 2>&1 && chmod 644 server.key");
        ASSERT_TRUE(std::filesystem::exists(dir + "/server.crt")) << out;
    }

    SMqttBrokerOptions m_options;
    CTempFolder m_folder;
    int m_port = 0;
    pid_t m_pid = 0;
};

// A subscriber that keeps every message it receives, in order.
class CMqttTestSubscriber {
public:
    struct SMessage {
        std::string topic;
        std::string payload;
        bool retained = false;
    };

    CMqttTestSubscriber(const CMqttBroker& broker, const std::string& filter,
                        const SMqttBrokerOptions& login = {}, int protocol = MQTT_PROTOCOL_V311) {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(nullptr, true, this);
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, protocol);
        if (!login.user.empty()) {
            mosquitto_username_pw_set(m_mosq, login.user.c_str(), login.password.c_str());
        }
        if (login.tls) {
            mosquitto_tls_set(m_mosq, broker.CaFile().c_str(), nullptr, nullptr, nullptr, nullptr);
        }
        m_filter = filter;
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* self, int rc) {
            if (rc == 0) {
                auto* me = static_cast<CMqttTestSubscriber*>(self);
                mosquitto_subscribe(m, nullptr, me->m_filter.c_str(), 1);
            }
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
            auto* me = static_cast<CMqttTestSubscriber*>(self);
            std::lock_guard<std::mutex> lock(me->m_mutex);
            me->m_subscribed = true;
        });
        mosquitto_message_callback_set(
            m_mosq, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* me = static_cast<CMqttTestSubscriber*>(self);
                SMessage got{message->topic,
                             std::string(static_cast<const char*>(message->payload),
                                         static_cast<size_t>(message->payloadlen)),
                             message->retain};
                std::lock_guard<std::mutex> lock(me->m_mutex);
                me->m_messages.push_back(std::move(got));
            });
        EXPECT_EQ(mosquitto_connect(m_mosq, "127.0.0.1", broker.Port(), 30), MOSQ_ERR_SUCCESS);
        mosquitto_loop_start(m_mosq);
        EXPECT_TRUE(WaitUntil([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_subscribed;
        }));
    }
    ~CMqttTestSubscriber() {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }

    std::vector<SMessage> Messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // The payloads received on `topic`, in order.
    std::vector<std::string> On(const std::string& topic) const {
        std::vector<std::string> payloads;
        for (const SMessage& message : Messages()) {
            if (message.topic == topic) {
                payloads.push_back(message.payload);
            }
        }
        return payloads;
    }
    // Waits until `topic` has had `count` messages; false when they did not come.
    bool WaitFor(const std::string& topic, size_t count = 1) const {
        return WaitUntil([&] { return On(topic).size() >= count; });
    }
    // Waits until the last message on `topic` is `payload`.
    bool WaitForLast(const std::string& topic, const std::string& payload) const {
        return WaitUntil([&] {
            const std::vector<std::string> got = On(topic);
            return !got.empty() && got.back() == payload;
        });
    }

private:
    mosquitto* m_mosq = nullptr;
    std::string m_filter;
    mutable std::mutex m_mutex;
    bool m_subscribed = false;
    std::vector<SMessage> m_messages;
};
