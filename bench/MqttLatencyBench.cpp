// How long a motion alert takes to reach home automation: the real
// controller over a grey source whose level the bench changes, a private
// Mosquitto broker on loopback and a libmosquitto subscriber. For 20 motion
// alerts it prints, each from the start of the camera tick that saw the
// motion, the time until the snapshot file was complete on disk and until
// the MQTT "motion ON", snapshot and event messages arrived, as median and
// worst, side by side. The snapshot file counts as complete when its
// atomic write renames it into place (inotify).
#include "app/MainDlg.h"
#include "base/Clock.h"
#include "config/MqttSettings.h"
#include "config/SysDataFile.h"
#include "files/FreeSpace.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/GreySource.h"
#include "support/ManualTickPacer.h"

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared so the broker is started with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::system_clock;

// Each round spends 2.5 s on a still scene before its motion, so the measured part lasts at least
// 50 s.
constexpr int kRounds = 20;
// Given to the controller as its topic prefix and subscribed to with "/#"; the three topics built
// in main start with it.
constexpr const char* kPrefix = "vigilo/bench";

int FreePort() {
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back before
    // the socket is closed. ntohs returns it in host order.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Milliseconds as a fraction; two stamps 12.5 ms apart give 12.5.
double Ms(Wall::time_point from, Wall::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The arrival time of each topic's messages.
struct SArrivals {
    // Guards times. The subscriber's callback appends on libmosquitto's thread while main reads.
    std::mutex mutex;
    std::map<std::string, std::vector<Wall::time_point>> times;
    // operator[] inserts an empty list for a topic not yet seen, so the count starts at 0.
    size_t Count(const std::string& topic) {
        std::lock_guard<std::mutex> lock(mutex);
        return times[topic].size();
    }
};

// Sorts its own copy. The median index is size / 2, the 11th of 20 sorted values, so the list must
// not be empty.
void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %8.2f ms   worst %8.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

} // namespace

int main() {
    EnsureGuiApplication();
    // One folder per process id, cleared first in case an earlier run left it behind.
    const fs::path root =
        fs::temp_directory_path() / ("vigilo-mqtt-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "broker");

    // The broker, private to this run.
    const int port = FreePort();
    {
        std::ofstream conf(root / "broker" / "mosquitto.conf");
        // The broker listens only on loopback at the chosen port, takes anonymous clients and
        // keeps nothing between runs.
        conf << "listener " << port << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
        if (::geteuid() == 0) {
            // Keeps a broker started as root from switching to another user.
            conf << "user root\n";
        }
    }
    std::string confPath = (root / "broker" / "mosquitto.conf").string();
    std::vector<std::string> args = {"/usr/sbin/mosquitto", "-c", confPath};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // argv points into args' strings, so args must outlive posix_spawn.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t broker = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The broker's standard error goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&broker, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "mosquitto cannot be started\n");
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);

    // The subscriber stamps each message as it arrives.
    SArrivals arrivals;
    mosquitto_lib_init();
    // A null id with a clean session; &arrivals becomes the self pointer every callback receives.
    mosquitto* sub = mosquitto_new(nullptr, true, &arrivals);
    // A lambda with no captures converts to the C callback. The time is stamped before taking the
    // lock, so waiting for the lock does not count as delivery time.
    mosquitto_message_callback_set(sub, [](mosquitto*, void* self, const mosquitto_message* m) {
        const auto now = Wall::now();
        auto* a = static_cast<SArrivals*>(self);
        std::lock_guard<std::mutex> lock(a->mutex);
        a->times[m->topic].push_back(now);
    });
    // Retries 100 times, 50 ms apart (about 5 s), while the broker starts, and kills it if it
    // never answers.
    for (int i = 0; mosquitto_connect(sub, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS; ++i) {
        if (i == 100) {
            std::fprintf(stderr, "the broker does not answer\n");
            ::kill(broker, SIGKILL);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Subscribes at QoS 0 before loop_start starts the network thread that runs the callback.
    mosquitto_subscribe(sub, nullptr, (std::string(kPrefix) + "/#").c_str(), 0);
    mosquitto_loop_start(sub);

    // The controller over one camera whose motion takes a snapshot.
    const std::string folder = (root / "program").string();
    fs::create_directories(folder);
    {
        // The camera and MQTT settings are written to the program folder before CMainDlg is built
        // over it.
        CSysDataFile file(folder, false);
        file.m_sysData.m_general.m_alertOnStartup = 1;
        CCameraData camera = DemoCamera("Bench", 1);
        camera.m_motionSound = 0;
        camera.m_motionSnapshot = 1;
        camera.m_delaySnapshot = 1;
        file.m_sysData.AddCamera(camera);
        file.Store();
        SMqttSettings settings = DefaultMqttSettings();
        settings.enabled = 1;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.topicPrefix = kPrefix;
        WriteMqttSettings(folder + "/mqtt.json", settings);
    }
    // The bench writes this level while the grey source made by sourceFactory holds a reference to
    // it.
    std::atomic<int> level{60};
    // Set when the controller calls displayClock, which Initialize must have done before show is
    // first used.
    CManualPacer* pacer = nullptr;
    CManualClock clock;
    CSilentNotifier notifier;
    SMainDlgOptions options;
    options.programFolder = folder;
    options.devices.platformScan = [](SCaptureDeviceInfo(&table)[kSlotCount], bool,
                                      int* errorCode) {
        // A single demo device, which the factory below backs with a 320 x 240 grey source.
        return ScanCaptureDevices(table, {{"Demo Camera 1", "demo://1"}}, false, errorCode);
    };
    options.devices.sourceFactory = [&level](const std::string&) {
        return std::make_unique<CGreySource>(level, SFrameSize{320, 240});
    };
    options.devices.displayClock = [&pacer] {
        auto manual = std::make_unique<CManualPacer>();
        pacer = manual.get();
        return std::make_unique<CPeriodicThread>(std::move(manual));
    };
    options.localAlerts = [] {
        SLocalAlertPlatform platform;
        // Free space is reported as 2^40 bytes whatever the real disk holds.
        platform.freeSpace = std::make_unique<CFakeFreeSpace>(int64_t{1} << 40);
        return platform;
    };
    int status = 0;
    {
        CMainDlg dlg(options, clock, notifier);
        dlg.Initialize();
        // The level is set before Tick, so the ticked frame has the new grey. Waiting for idle on
        // both sides leaves no tick half-run when the event loop then runs for ms milliseconds.
        auto show = [&](int value, int ms) {
            level = value;
            pacer->WaitIdle();
            pacer->Tick();
            pacer->WaitIdle();
            dlg.Loop().RunFor(ms);
        };
        // Waits for the controller's broker connection so that no alert is published before it.
        while (!dlg.Mqtt().IsConnected()) {
            dlg.Loop().ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string motion = std::string(kPrefix) + "/bench/motion";
        const std::string snapshot = std::string(kPrefix) + "/bench/snapshot";
        const std::string event = std::string(kPrefix) + "/bench/event";
        // Two still ticks before the first change.
        show(60, 300);
        show(60, 300);
        // A first motion, unmeasured, shows where the snapshots go.
        show(200, 100);
        // The snapshot's folder is known only after the controller has written a first snapshot,
        // and inotify needs that folder.
        while (dlg.LocalAlerts().LastSnapshotPath(0).empty()) {
            dlg.Loop().ProcessPending();
        }
        const std::string snapshots =
            fs::path(dlg.LocalAlerts().LastSnapshotPath(0)).parent_path().string();
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(watch, snapshots.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        std::mutex filesMutex;
        std::vector<Wall::time_point> files;
        std::atomic<bool> watching{true};
        std::thread watcher([&] {
            // Aligned so the buffer can be read as inotify_event records.
            alignas(inotify_event) char buffer[4096];
            while (watching) {
                pollfd p{watch, POLLIN, 0};
                // The 50 ms timeout lets the thread see watching turn false soon after main clears
                // it.
                if (::poll(&p, 1, 50) <= 0) {
                    continue;
                }
                // One stamp for the whole read, taken before reading, so every event in a batch
                // shares it.
                const auto now = Wall::now();
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    const std::string name = e->len > 0 ? e->name : "";
                    // The renamed final name, not the temporary file.
                    if (!name.empty() && name[0] != '.' && (e->mask & IN_MOVED_TO) != 0) {
                        std::lock_guard<std::mutex> lock(filesMutex);
                        files.push_back(now);
                    }
                    // Each record is the header plus len bytes of name, so this steps to the next
                    // record.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        });
        std::vector<double> onMs, snapshotMs, eventMs, fileMs;
        for (int round = 0; round < kRounds; ++round) {
            // A still scene long enough for the snapshot alert to re-arm.
            const int still = round % 2 == 0 ? 60 : 200;
            show(still, 2500);
            // The counts before the change; the first message or file past them belongs to this
            // round.
            const size_t seen = arrivals.Count(motion);
            size_t seenFiles = 0;
            {
                std::lock_guard<std::mutex> lock(filesMutex);
                seenFiles = files.size();
            }
            const size_t seenEvents = arrivals.Count(event);
            level = still == 60 ? 200 : 60;
            pacer->WaitIdle();
            pacer->Tick();
            pacer->WaitIdle();
            const auto start = Wall::now();
            dlg.Loop().RunFor(100);
            for (;;) {
                dlg.Loop().ProcessPending();
                std::lock_guard<std::mutex> lock(filesMutex);
                // filesMutex is held while Count takes arrivals' mutex. The watcher and the
                // callback each take only one of the two locks, so no lock cycle forms.
                if (arrivals.Count(event) > seenEvents && files.size() > seenFiles) {
                    break;
                }
            }
            Wall::time_point written;
            {
                std::lock_guard<std::mutex> lock(filesMutex);
                // The first renamed file after the count taken before the change.
                written = files[seenFiles];
            }
            // Held to the end of the round, so the callback waits while the lists are read.
            std::lock_guard<std::mutex> lock(arrivals.mutex);
            // The motion ON of this round: the message after the ones seen.
            onMs.push_back(Ms(start, arrivals.times[motion][seen]));
            snapshotMs.push_back(Ms(start, arrivals.times[snapshot].back()));
            eventMs.push_back(Ms(start, arrivals.times[event].back()));
            fileMs.push_back(Ms(start, written));
        }
        std::printf("%d motion alerts, from the start of the camera tick that saw each:\n",
                    kRounds);
        Report("snapshot file complete on disk", fileMs);
        Report("MQTT motion ON at the subscriber", onMs);
        Report("MQTT snapshot at the subscriber", snapshotMs);
        Report("MQTT event at the subscriber", eventMs);
        // The watcher is stopped and joined before its descriptor is closed.
        watching = false;
        watcher.join();
        ::close(watch);
        // Exit runs before dlg goes out of scope at the closing brace.
        dlg.Exit(false);
    }
    mosquitto_disconnect(sub);
    // After the disconnect, a non-forced stop waits for the network thread to end on its own.
    mosquitto_loop_stop(sub, false);
    mosquitto_destroy(sub);
    ::kill(broker, SIGTERM);
    ::waitpid(broker, nullptr, 0);
    // Removes the broker's and the controller's files along with the snapshots.
    fs::remove_all(root);
    return status;
}
