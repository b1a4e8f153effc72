/*
 * Checks how CDesktopNotifier delivers a motion notice in three setups: a bus that cannot be
 * reached, a private bus with no notification service on it, and a private bus where a real
 * notification daemon runs on a virtual display. CChild spawns the helper processes with their
 * output in files, CPrivateBus starts its own dbus-daemon and reads back its address, and
 * PumpUntil keeps the Qt loop turning so queued bus replies and pop-up closes happen while a test
 * waits. Without a service the notifier shows its own CNotificationPopup and Sent() stays 0; with
 * one, Sent() counts the call, no pop-up appears, and the notice's action reaches the SetActivate
 * callback with the notice's slot.
 */
#include "ui/DesktopNotifier.h"
#include "ui/NotificationPopup.h"

#include "support/TempFolder.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Read so that a child gets the parent's whole environment after the extra entries.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process with extra environment, its standard output in a file;
// killed with the test.
class CChild {
public:
    // `words` is taken by value so that data() gives writable char pointers for argv; they stay
    // valid only while this constructor runs, which is long enough because posix_spawnp copies
    // them into the new process.
    CChild(std::vector<std::string> words, std::vector<std::string> env, const fs::path& out) {
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // The extra entries are put ahead of the inherited ones.
        std::vector<std::string> all(env);
        for (char** e = environ; *e != nullptr; ++e) {
            all.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& entry : all) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to `out`, truncated, so that whoever polls the file sees only this
        // run's output.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Standard error is dropped.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The program is looked up on PATH; on failure m_pid stays -1, so Started() is false and
        // the destructor kills nothing.
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    // SIGTERM followed by waitpid reaps the child, so it neither outlives the test nor stays a
    // zombie.
    ~CChild() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// Gives the whole file as text, or empty text if it cannot be read yet.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the Qt loop until `done`, bounded.
bool PumpUntil(const std::function<bool()>& done) {
    // Events are processed on every poll, so bus replies, timers and deferred deletes run while
    // waiting.
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

// A private session bus of its own dbus-daemon, with nothing else on it.
class CPrivateBus {
public:
    // m_address is declared before m_daemon, so the path exists when the daemon's constructor
    // sends its output there; `--print-address=1` writes the address to that file, and the wait
    // for a newline makes sure the whole line is in.
    explicit CPrivateBus(const fs::path& folder)
        : m_address(folder / "bus-address"),
          m_daemon({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, m_address) {
        WaitUntil([this] { return ReadAll(m_address).find('\n') != std::string::npos; });
        const std::string text = ReadAll(m_address);
        // Only the first line is the address.
        address = text.substr(0, text.find('\n'));
    }
    std::string address;

private:
    fs::path m_address;
    CChild m_daemon;
};

// Slot 3 and camera "Door"; an empty snapshot path means a notice without a picture.
SMotionNotice Notice(const std::string& snapshot = {}) {
    return {3, "Door", "2026-03-05 09:07:02", snapshot};
}

class DesktopNotifierTest : public ::testing::Test {
protected:
    // Makes sure a Qt application exists before any widget is built.
    DesktopNotifierTest() { TestApplication(); }
    CTempFolder m_root{"notifier"};
};

TEST_F(DesktopNotifierTest, WithoutABusTheOwnPopUpShowsAndAClickShowsTheCamera) {
    const fs::path picture = fs::path(m_root.Path()) / "snap.jpg";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    // A bus path that does not exist, so the notifier has no service and must fall back to its own
    // pop-up.
    CDesktopNotifier notifier(QDBusConnection::connectToBus("unix:path=/nonexistent", "no-bus"));
    int shown = -1;
    notifier.SetActivate([&](int slot) { shown = slot; });
    notifier.Notify(Notice(picture.string()));
    CNotificationPopup* popup = notifier.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Title(), "Motion: Door");
    EXPECT_EQ(popup->Text(), "Motion was detected at 2026-03-05 09:07:02.");
    EXPECT_TRUE(popup->HasPicture());
    QTest::mouseClick(popup, Qt::LeftButton);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(PumpUntil([&] { return notifier.Popup() == nullptr; })) << "a click closes it";
    // Frees the connection name so another test can use it.
    QDBusConnection::disconnectFromBus("no-bus");
}

TEST_F(DesktopNotifierTest, ABusWithoutNotificationServiceGetsThePopUp) {
    CPrivateBus bus(m_root.Path());
    ASSERT_FALSE(bus.address.empty());
    {
        // The inner scope destroys the notifier before its named connection is dropped.
        CDesktopNotifier notifier(QDBusConnection::connectToBus(bus.address.c_str(), "empty-bus"));
        notifier.Notify(Notice());
        // The pop-up comes only once the bus has answered that no service is there, so the loop
        // has to run.
        ASSERT_TRUE(PumpUntil([&] { return notifier.Popup() != nullptr; }));
        EXPECT_FALSE(notifier.Popup()->HasPicture());
        EXPECT_EQ(notifier.Sent(), 0u);
    }
    QDBusConnection::disconnectFromBus("empty-bus");
}

// The desktop's notification daemon (dunst, on a virtual display) gets the
// Notify call, watched by dbus-monitor; its action shows the camera.
TEST_F(DesktopNotifierTest, TheNotificationServiceGetsTheNoticeAndItsActionShowsTheCamera) {
    const fs::path root = m_root.Path();
    // The notification daemon needs a display; display :97 is given to it through `env`.
    CChild display({"Xvfb", ":97", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {},
                   root / "xvfb.out");
    ASSERT_TRUE(display.Started());
    CPrivateBus bus(root);
    ASSERT_FALSE(bus.address.empty());
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address, "DISPLAY=:97"};
    // The monitor's output file is where the Notify call is looked for below.
    CChild monitor(
        {"dbus-monitor", "--address", bus.address, "interface='org.freedesktop.Notifications'"}, {},
        root / "monitor.out");
    CChild daemon({"dunst"}, env, root / "dunst.out");
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address.c_str(), "dunst-bus");
    ASSERT_TRUE(connection.isConnected());
    // The daemon registers the service some time after it starts; notifying earlier would fall
    // back to the pop-up.
    ASSERT_TRUE(WaitUntil([&] {
        return connection.interface()->isServiceRegistered(CDesktopNotifier::kService).value();
    })) << "dunst did not take the notification service";
    const fs::path picture = root / "snap.jpg";
    std::ofstream(picture) << "not looked at";
    {
        CDesktopNotifier notifier(connection);
        int shown = -1;
        notifier.SetActivate([&](int slot) { shown = slot; });
        notifier.Notify(Notice(picture.string()));
        ASSERT_TRUE(PumpUntil([&] { return notifier.Sent() == 1; }));
        EXPECT_EQ(notifier.Popup(), nullptr);
        // Both the call and the picture's URI must appear before the rest of the output is
        // checked.
        ASSERT_TRUE(WaitUntil([&] {
            const std::string seen = ReadAll(root / "monitor.out");
            return seen.find("member=Notify") != std::string::npos &&
                   seen.find("file://" + picture.string()) != std::string::npos;
        })) << ReadAll(root / "monitor.out");
        const std::string seen = ReadAll(root / "monitor.out");
        EXPECT_NE(seen.find("Motion: Door"), std::string::npos);
        EXPECT_NE(seen.find("image-path"), std::string::npos);
        // What a click on the notice does: its default action.
        CChild click({"dunstctl", "action", "0"}, env, root / "dunstctl.out");
        ASSERT_TRUE(PumpUntil([&] { return shown == 3; }));
    }
    QDBusConnection::disconnectFromBus("dunst-bus");
}

} // namespace
