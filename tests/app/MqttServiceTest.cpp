// Home automation over MQTT with the real controller in virtual time and a
// real Mosquitto broker on loopback: what motion publishes, the commands,
// Home Assistant's discovery, and a broker that dies and comes back.
#include "config/MqttSettings.h"
#include "net/MqttClient.h"
#include "support/ControllerFixture.h"
#include "support/DemoCamera.h"
#include "support/MqttBroker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

namespace {

using Json = nlohmann::json;

constexpr const char* kPrefix = "vigilo/test-host";
const std::string kCamera = std::string(kPrefix) + "/front-door/";

class MqttServiceTest : public ControllerFixture {
protected:
    MqttServiceTest() : ControllerFixture("mqtt") {}
    ~MqttServiceTest() override { m_dlg.reset(); }

    // mqtt.json for `broker`, then the controller over "Front Door", whose
    // motion takes a snapshot (and plays no sound).
    CMainDlg& Make(const CMqttBroker& broker, const SMqttBrokerOptions& login = {}) {
        SMqttSettings settings = DefaultMqttSettings();
        settings.enabled = 1;
        settings.host = login.tls ? "localhost" : "127.0.0.1";
        settings.port = broker.Port();
        settings.user = login.user;
        settings.password = login.password;
        settings.tls = login.tls ? 1 : 0;
        settings.caFile = login.tls ? broker.CaFile() : "";
        settings.topicPrefix = kPrefix;
        EXPECT_EQ(WriteMqttSettings((m_folder / "mqtt.json").string(), settings), "");
        CCameraData camera = DemoCamera("Front Door", 1);
        camera.m_motionSound = 0;
        camera.m_motionSnapshot = 1;
        camera.m_delaySnapshot = 3;
        CMainDlg& dlg =
            MakeController(camera, {{"Demo Camera 1", "demo://1"}}, [this](const std::string&) {
                return std::make_unique<CGreySource>(m_level, SFrameSize{320, 240});
            });
        dlg.Initialize();
        return dlg;
    }

    // The display clock grabs a picture of this grey level; then `ms` of the loop.
    void Show(int level, int ms) {
        m_level = level;
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_dlg->Loop().RunFor(ms);
    }

    // Handles what the broker's thread posted until `done`, in real time.
    bool PumpUntil(const std::function<bool()>& done) {
        return WaitUntil([&] {
            m_dlg->Loop().ProcessPending();
            return done();
        });
    }

    std::atomic<int> m_level{60};
};

// Which fields each kind of entity needs for Home Assistant to make it.
const std::map<std::string, std::vector<std::string>> kRequiredFields = {
    {"binary_sensor", {"state_topic", "unique_id", "name", "device"}},
    {"switch", {"command_topic", "state_topic", "unique_id", "name", "device"}},
    {"camera", {"topic", "unique_id", "name", "device"}},
};

} // namespace

TEST_F(MqttServiceTest, MotionPublishesOnTheSnapshotAndTheEventThenOff) {
    CMqttBroker broker;
    CMqttTestSubscriber subscriber(broker, "#");
    CMainDlg& dlg = Make(broker);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));
    EXPECT_TRUE(Logged("MQTT publishes under vigilo/test-host on 127.0.0.1:"));

    ASSERT_TRUE(subscriber.WaitForLast(std::string(kPrefix) + "/availability", "online"));
    ASSERT_TRUE(subscriber.WaitForLast(kCamera + "alerts", "ON"));
    ASSERT_TRUE(subscriber.WaitForLast(kCamera + "recording", "OFF"));
    ASSERT_TRUE(subscriber.WaitForLast(kCamera + "motion", "OFF"));

    Show(60, 300);
    Show(60, 300);
    EXPECT_EQ(subscriber.On(kCamera + "motion").size(), 1u);
    Show(200, 100);
    ASSERT_TRUE(Logged("[Motion Detection] Front Door-starts the taking snapshots alert."));
    ASSERT_TRUE(subscriber.WaitForLast(kCamera + "motion", "ON"));
    ASSERT_TRUE(subscriber.WaitFor(kCamera + "snapshot"));
    ASSERT_TRUE(subscriber.WaitFor(kCamera + "event"));

    // The snapshot topic carries the snapshot file's bytes.
    const std::string file = dlg.LocalAlerts().LastSnapshotPath(0);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(subscriber.On(kCamera + "snapshot").back(), ReadWholeFile(file));
    const Json event = Json::parse(subscriber.On(kCamera + "event").back());
    EXPECT_EQ(event["camera"], "Front Door");
    EXPECT_EQ(event["kind"], "motion");
    EXPECT_EQ(event["time"], "2026-03-05T09:07:02");
    EXPECT_EQ(event["file"], file);

    // Still ON while the snapshot alert waits out its three seconds...
    Show(200, 2000);
    EXPECT_EQ(subscriber.On(kCamera + "motion").back(), "ON");
    // ...and OFF once the delay has run out.
    Show(200, 3000);
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "motion", "OFF"));

    // The exit says so.
    dlg.Exit(false);
    EXPECT_TRUE(subscriber.WaitForLast(std::string(kPrefix) + "/availability", "offline"));
}

TEST_F(MqttServiceTest, CommandsActAsTheButtonsAndAreAnsweredByTheStates) {
    const SMqttBrokerOptions login{"vigilo", "pass word", true};
    CMqttBroker broker(login);
    CMqttTestSubscriber subscriber(broker, std::string(kPrefix) + "/#", login);
    CMainDlg& dlg = Make(broker, login);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));
    ASSERT_TRUE(subscriber.WaitForLast(kCamera + "recording", "OFF"));

    SMqttConnection connection;
    connection.host = "localhost";
    connection.port = broker.Port();
    connection.tls = true;
    connection.caFile = broker.CaFile();
    connection.user = login.user;
    connection.password = login.password;
    connection.clientId = "test-commander";
    CMqttClient commander(connection);
    ASSERT_EQ(commander.Start(), "");
    ASSERT_TRUE(WaitUntil([&] { return commander.IsConnected(); }));

    commander.Publish(kCamera + "recording/set", "ON", false);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Recording().IsRunning(EVideoKind::Video, 0); }));
    EXPECT_TRUE(Logged("MQTT command: vigilo/test-host/front-door/recording/set ON."));
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "recording", "ON"));
    commander.Publish(kCamera + "recording/set", "OFF", false);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Recording().IsRunning(EVideoKind::Video, 0); }));
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "recording", "OFF"));

    commander.Publish(kCamera + "alerts/set", "OFF", false);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Alerts().IsOn(0); }));
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "alerts", "OFF"));

    // A snapshot as the view's button takes it, published at once.
    Show(90, 100);
    commander.Publish(kCamera + "snapshot/set", "", false);
    ASSERT_TRUE(PumpUntil([&] { return !subscriber.On(kCamera + "snapshot").empty(); }));
    const std::string file = dlg.LocalAlerts().LastSnapshotPath(0);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(subscriber.On(kCamera + "snapshot").back(), ReadWholeFile(file));
    EXPECT_TRUE(Logged("MQTT command: vigilo/test-host/front-door/snapshot/set."));

    // Nonsense is refused with a line and changes nothing.
    commander.Publish(kCamera + "alerts/set", "maybe", false);
    commander.Publish(std::string(kPrefix) + "/back-door/alerts/set", "ON", false);
    ASSERT_TRUE(PumpUntil([&] { return Logged("no camera \"back-door\""); }));
    EXPECT_TRUE(
        Logged("MQTT command refused: vigilo/test-host/front-door/alerts/set takes ON or OFF."));
    EXPECT_FALSE(dlg.Alerts().IsOn(0));
    commander.Stop();
}

// Every camera appears in Home Assistant with nothing configured there.
TEST_F(MqttServiceTest, DiscoveryMessagesCarryWhatHomeAssistantRequires) {
    CMqttBroker broker;
    CMqttTestSubscriber subscriber(broker, "homeassistant/#");
    CMainDlg& dlg = Make(broker);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));
    ASSERT_TRUE(WaitUntil([&] { return subscriber.Messages().size() >= 4; }));

    // Kept by the broker for whoever comes later.
    CMqttTestSubscriber later(broker, "homeassistant/#");
    ASSERT_TRUE(WaitUntil([&] { return later.Messages().size() >= 4; }));
    std::set<std::string> components;
    for (const CMqttTestSubscriber::SMessage& message : later.Messages()) {
        SCOPED_TRACE(message.topic);
        EXPECT_TRUE(message.retained);
        // homeassistant/<component>/<node>/<object>/config
        const std::string rest = message.topic.substr(std::string("homeassistant/").size());
        const std::string component = rest.substr(0, rest.find('/'));
        ASSERT_EQ(kRequiredFields.count(component), 1u);
        components.insert(component);
        const Json config = Json::parse(message.payload);
        for (const std::string& field : kRequiredFields.at(component)) {
            EXPECT_TRUE(config.contains(field)) << field;
        }
        EXPECT_EQ(config["availability_topic"], std::string(kPrefix) + "/availability");
        EXPECT_EQ(config["device"]["name"], "Front Door");
        for (const char* topic : {"state_topic", "command_topic", "topic"}) {
            if (config.contains(topic)) {
                EXPECT_EQ(config[topic].get<std::string>().rfind(kCamera, 0), 0u);
            }
        }
    }
    EXPECT_EQ(components, (std::set<std::string>{"binary_sensor", "switch", "camera"}));
    EXPECT_EQ(later.Messages().size(), 4u);
}

// The broker freezes, dies and comes back without its store: the camera
// ticks run on (a controller that waited for the broker would hang here),
// and every state topic is there again.
TEST_F(MqttServiceTest, ABrokerThatDiesAndComesBackLosesNoState) {
    CMqttBroker broker;
    CMainDlg& dlg = Make(broker);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));

    broker.Pause();
    Show(60, 300);
    Show(60, 300);
    Show(200, 300);
    ASSERT_TRUE(Logged("[Motion Detection] Front Door-starts the taking snapshots alert."));
    broker.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Mqtt().IsConnected(); }));
    for (int i = 0; i < 20; ++i) {
        Show(200 - i, 500);
    }
    dlg.OnMessage(kMsgStartManualRecording, 0, 0);
    dlg.Loop().RunFor(500);
    ASSERT_TRUE(dlg.Recording().IsRunning(EVideoKind::Video, 0));
    EXPECT_TRUE(Logged("cannot be reached"));

    broker.Start();
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));
    CMqttTestSubscriber subscriber(broker, "#");
    EXPECT_TRUE(subscriber.WaitForLast(std::string(kPrefix) + "/availability", "online"));
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "recording", "ON"));
    EXPECT_TRUE(subscriber.WaitForLast(kCamera + "alerts", "ON"));
    EXPECT_TRUE(subscriber.WaitFor(kCamera + "motion"));
    EXPECT_TRUE(subscriber.WaitFor(kCamera + "snapshot"));
    EXPECT_TRUE(WaitUntil([&] {
        int discovery = 0;
        for (const auto& message : subscriber.Messages()) {
            discovery += message.topic.rfind("homeassistant/", 0) == 0 ? 1 : 0;
        }
        return discovery == 4;
    }));
    EXPECT_TRUE(PumpUntil([&] { return Logged("again"); }));
}

TEST_F(MqttServiceTest, AMalformedSettingsFileIsRefusedAndMqttStaysOff) {
    CMqttBroker broker;
    CCameraData camera = DemoCamera("Front Door", 1);
    WriteWholeFile((m_folder / "mqtt.json").string(), "{\"enabled\": 1, \"port\": \"1883\"}");
    CMainDlg& dlg = MakeController(camera);
    dlg.Initialize();
    EXPECT_TRUE(Logged("MQTT settings refused (" + (m_folder / "mqtt.json").string() +
                       ": \"port\" must be a whole number); MQTT stays off."));
    EXPECT_FALSE(dlg.Mqtt().IsRunning());

    // The settings page's OK fixes it and MQTT starts at once.
    SMqttSettings settings = DefaultMqttSettings();
    settings.enabled = 1;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
    EXPECT_EQ(dlg.ApplyMqttSettings(settings), "");
    EXPECT_TRUE(dlg.Mqtt().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return dlg.Mqtt().IsConnected(); }));
    // Settings that do not hold are refused and leave the running ones.
    settings.port = 0;
    EXPECT_EQ(dlg.ApplyMqttSettings(settings), "\"port\" must be between 1 and 65535");
    EXPECT_TRUE(dlg.Mqtt().IsConnected());
}
