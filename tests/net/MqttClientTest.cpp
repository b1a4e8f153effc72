// The MQTT client against a real Mosquitto broker on loopback: logins, TLS
// from a test CA, both protocol versions, and a broker that dies and comes
// back.
#include "net/MqttClient.h"
#include "support/MqttBroker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

SMqttConnection ConnectionTo(const CMqttBroker& broker, const SMqttBrokerOptions& login,
                             int protocol) {
    SMqttConnection connection;
    connection.host = login.tls ? "localhost" : "127.0.0.1";
    connection.port = broker.Port();
    connection.user = login.user;
    connection.password = login.password;
    connection.tls = login.tls;
    connection.caFile = login.tls ? broker.CaFile() : "";
    connection.protocol = protocol;
    connection.clientId = "vigilo-test-" + std::to_string(getpid());
    connection.willTopic = "t/availability";
    connection.willPayload = "offline";
    return connection;
}

// The client's notices, as the controller's log would get them.
struct SNotices {
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    bool Has(const std::string& part) const {
        for (const std::string& line : Lines()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    CMqttClient::NoticeFn Fn() {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(text);
        };
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

struct SLoginCase {
    const char* name;
    SMqttBrokerOptions login;
    int protocol;
};

class MqttLoginTest : public ::testing::TestWithParam<SLoginCase> {};

} // namespace

TEST_P(MqttLoginTest, StatesEventsAndCommandsGoBothWays) {
    const SLoginCase& c = GetParam();
    CMqttBroker broker(c.login);
    CMqttTestSubscriber subscriber(broker, "t/#", c.login);

    CMqttClient client(ConnectionTo(broker, c.login, c.protocol));
    std::mutex mutex;
    std::vector<std::string> commands;
    client.Subscribe("t/+/set");
    client.SetOnMessage([&](const std::string& topic, const std::string& payload) {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(topic + "=" + payload);
    });
    ASSERT_EQ(client.Start(), "");
    // Published before the connection is up: the state waits, the event queues.
    client.Publish("t/availability", "online", true);
    client.Publish("t/event", "{\"kind\":\"motion\"}", false);
    ASSERT_TRUE(subscriber.WaitForLast("t/availability", "online"));
    ASSERT_TRUE(subscriber.WaitFor("t/event"));
    EXPECT_EQ(subscriber.On("t/event").front(), "{\"kind\":\"motion\"}");

    // Binary payloads pass whole.
    const std::string jpeg("\xff\xd8\x00\x01\xff\xd9", 6);
    client.Publish("t/snapshot", jpeg, true);
    ASSERT_TRUE(subscriber.WaitFor("t/snapshot"));
    EXPECT_EQ(subscriber.On("t/snapshot").front(), jpeg);

    // A command from another client reaches the handler.
    ASSERT_TRUE(WaitUntil([&] { return client.IsConnected(); }));
    {
        SMqttConnection other = ConnectionTo(broker, c.login, c.protocol);
        other.clientId += "-commander";
        other.willTopic.clear();
        CMqttClient sender(other);
        ASSERT_EQ(sender.Start(), "");
        sender.Publish("t/door/set", "ON", false);
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !commands.empty();
        }));
        sender.Stop();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(commands.front(), "t/door/set=ON");
    }

    // The exit's last word is retained.
    client.Stop("t/availability", "offline");
    EXPECT_TRUE(subscriber.WaitForLast("t/availability", "offline"));
}

INSTANTIATE_TEST_SUITE_P(
    Logins, MqttLoginTest,
    ::testing::Values(SLoginCase{"anonymous_v5", {}, 5},
                      SLoginCase{"password_v311", {"vigilo", "s3cret pass", false}, 4},
                      SLoginCase{"tls_password_v5", {"vigilo", "s3cret", true}, 5},
                      SLoginCase{"tls_anonymous_v311", {"", "", true}, 4}),
    [](const ::testing::TestParamInfo<SLoginCase>& info) { return info.param.name; });

TEST(MqttClientTest, AWrongPasswordIsReportedAndNeverConnects) {
    CMqttBroker broker({"vigilo", "right", false});
    SNotices notices;
    CMqttClient client(ConnectionTo(broker, {"vigilo", "wrong", false}, 5));
    client.SetOnNotice(notices.Fn());
    ASSERT_EQ(client.Start(), "");
    ASSERT_TRUE(WaitUntil([&] { return notices.Has("refused the connection"); }))
        << (notices.Lines().empty() ? "" : notices.Lines().front());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.ConnectionCount(), 0);
}

TEST(MqttClientTest, ATlsBrokerWithAnUnknownCaIsNeverTrusted) {
    CMqttBroker broker({"", "", true});
    SNotices notices;
    SMqttConnection connection = ConnectionTo(broker, {"", "", true}, 5);
    // A CA file that did not sign the broker's certificate.
    CMqttBroker other({"", "", true});
    connection.caFile = other.CaFile();
    CMqttClient client(connection);
    client.SetOnNotice(notices.Fn());
    ASSERT_EQ(client.Start(), "");
    ASSERT_TRUE(WaitUntil([&] { return notices.Has("cannot be reached"); }));
    EXPECT_EQ(client.ConnectionCount(), 0);
}

// The broker is frozen, then killed and started again without its store:
// publishing never waits, every state reaches the new broker, and the
// events that overflowed the queue are counted in one line.
TEST(MqttClientTest, ABrokerThatDiesLosesNoStateAndPublishingNeverWaits) {
    CMqttBroker broker;
    SNotices notices;
    CMqttClient client(ConnectionTo(broker, {}, 5), 4);
    client.SetOnNotice(notices.Fn());
    client.Subscribe("t/cmd");
    ASSERT_EQ(client.Start(), "");
    ASSERT_TRUE(WaitUntil([&] { return client.IsConnected(); }));
    client.Publish("t/cam/motion", "OFF", true);

    // A frozen broker keeps the connection open and answers nothing; a client
    // that waited for it would hang this test here.
    broker.Pause();
    for (int i = 0; i < 500; ++i) {
        client.Publish("t/cam/snapshot", std::string(4096, 'x'), true);
    }
    broker.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }, std::chrono::seconds(60)));
    client.Publish("t/cam/motion", "ON", true);
    client.Publish("t/cam/recording", "ON", true);
    for (int i = 0; i < 10; ++i) {
        client.Publish("t/cam/event", std::to_string(i), false);
    }
    EXPECT_EQ(client.DroppedCount(), 6u);

    broker.Start();
    CMqttTestSubscriber subscriber(broker, "t/#");
    ASSERT_TRUE(WaitUntil([&] { return client.ConnectionCount() == 2; }, std::chrono::seconds(60)));
    EXPECT_TRUE(subscriber.WaitForLast("t/cam/motion", "ON"));
    EXPECT_TRUE(subscriber.WaitForLast("t/cam/recording", "ON"));
    // The newest four events, in order.
    ASSERT_TRUE(subscriber.WaitFor("t/cam/event", 4));
    EXPECT_EQ(subscriber.On("t/cam/event"), (std::vector<std::string>{"6", "7", "8", "9"}));
    EXPECT_TRUE(notices.Has("MQTT: 6 events were dropped while the broker was away"));
    EXPECT_TRUE(notices.Has("again"));
    client.Stop();
}
