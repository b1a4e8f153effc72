// The MQTT settings page on its own: what it shows and saves, its enabling
// rule, and its settings taken by the controller against a real broker.
#include "ui/MqttSettingsPage.h"
#include "PageFixture.h"
#include "support/MqttBroker.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// These settings differ from the defaults in several fields. They serve both as the input to
// Load() and as the value Save() must reproduce.
SMqttSettings Stored() {
    SMqttSettings settings = DefaultMqttSettings();
    settings.enabled = 1;
    settings.host = "broker.lan";
    settings.port = 1884;
    settings.user = "cam";
    settings.password = "secret";
    settings.topicPrefix = "vigilo/shed";
    settings.protocol = 4;
    settings.caFile = "/etc/vigilo/ca.crt";
    return settings;
}

class MqttSettingsPageTest : public PageFixture {};

} // namespace

TEST_F(MqttSettingsPageTest, ShowsAndSavesTheSettingsKeepingWhatItDoesNotShow) {
    CMqttSettingsPage page;
    page.Load(Stored());
    EXPECT_TRUE(page.EnabledBox()->isChecked());
    EXPECT_EQ(page.HostBox()->text(), "broker.lan");
    EXPECT_EQ(page.PortBox()->value(), 1884);
    EXPECT_EQ(page.PasswordBox()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(page.BrokerGroup()->isEnabled());

    // The struct is default-constructed, yet it must compare equal to Stored(). So the page itself
    // carries over every field that Load() gave it, not just those it has boxes for.
    SMqttSettings saved;
    page.Save(saved);
    EXPECT_EQ(saved, Stored());

    // The surrounding spaces are expected to be trimmed on Save.
    page.HostBox()->setText("  mqtt.home  ");
    page.PrefixBox()->setText("vigilo/garage");
    // TLS is switched on while the port is 1884. Because that is not the usual unencrypted port,
    // it is left alone.
    page.TlsBox()->setChecked(true);
    page.Save(saved);
    EXPECT_EQ(saved.host, "mqtt.home");
    EXPECT_EQ(saved.topicPrefix, "vigilo/garage");
    EXPECT_EQ(saved.tls, 1);
    // An unusual port stays as it was set.
    EXPECT_EQ(saved.port, 1884);
    EXPECT_EQ(saved.protocol, 4);
    EXPECT_EQ(saved.caFile, "/etc/vigilo/ca.crt");

    // The usual port follows the encryption.
    page.PortBox()->setValue(1883);
    // TLS is still checked from the step above, so it is unchecked first. Checking it again is
    // then a real change, which moves 1883 to 8883; unchecking moves it back.
    page.TlsBox()->setChecked(false);
    page.TlsBox()->setChecked(true);
    EXPECT_EQ(page.PortBox()->value(), 8883);
    page.TlsBox()->setChecked(false);
    EXPECT_EQ(page.PortBox()->value(), 1883);
}

// The broker group and its fields stay disabled until the enable box is clicked.
TEST_F(MqttSettingsPageTest, TheBrokerFieldsWaitForTheBoxAndAllAreNamed) {
    CMqttSettingsPage page;
    page.Load(DefaultMqttSettings());
    EXPECT_FALSE(page.EnabledBox()->isChecked());
    EXPECT_FALSE(page.BrokerGroup()->isEnabled());
    EXPECT_FALSE(page.HostBox()->isEnabled());
    page.EnabledBox()->click();
    EXPECT_TRUE(page.HostBox()->isEnabled());
    // Each listed control must carry a non-empty accessible name.
    for (QWidget* control : std::initializer_list<QWidget*>{
             page.EnabledBox(), page.HostBox(), page.PortBox(), page.TlsBox(), page.UserBox(),
             page.PasswordBox(), page.PrefixBox()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
}

// What "OK" of the general settings does with the page: the controller
// writes mqtt.json and connects at once.
TEST_F(MqttSettingsPageTest, ThePageSettingsAreAppliedByTheController) {
    CMqttBroker broker({"vigilo", "pw", false});
    CMqttTestSubscriber subscriber(broker, "vigilo/ui-test/#", {"vigilo", "pw", false});
    // Make() builds the controller, whose current MQTT settings the page then loads.
    Make();
    CMqttSettingsPage page;
    page.Load(m_dlg->Mqtt().Settings());
    page.EnabledBox()->setChecked(true);
    page.HostBox()->setText("127.0.0.1");
    page.PortBox()->setValue(broker.Port());
    page.UserBox()->setText("vigilo");
    page.PasswordBox()->setText("pw");
    page.PrefixBox()->setText("vigilo/ui-test");
    SMqttSettings edited;
    page.Save(edited);
    // An empty string means the controller accepted the settings.
    ASSERT_EQ(m_dlg->ApplyMqttSettings(edited), "");
    // An "online" availability message under the new prefix shows that the controller connected at
    // once with the page's credentials.
    EXPECT_TRUE(subscriber.WaitForLast("vigilo/ui-test/availability", "online"));
    SMqttSettings read;
    // Reading mqtt.json back must give exactly the edited settings.
    ASSERT_EQ(ReadMqttSettings((m_folder / "mqtt.json").string(), read), "");
    EXPECT_EQ(read, edited);

    // Refused: the reason comes back and the running settings stay.
    page.PrefixBox()->setText("vigilo/#");
    // A prefix containing # is refused. The returned text names the reason, and the running prefix
    // stays "vigilo/ui-test".
    page.Save(edited);
    EXPECT_EQ(m_dlg->ApplyMqttSettings(edited),
              "\"topicPrefix\" must not hold the wildcards + or #");
    EXPECT_EQ(m_dlg->Mqtt().Settings().topicPrefix, "vigilo/ui-test");
}
