// The shipped pages in a real browser: headless Chromium against the
// monitoring server, reading the page's DOM after a few seconds of its time.
#include "monitor/MonitorServer.h"
#include "monitor/StreamHub.h"

#include "support/TestFilesAndSockets.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kSysData = std::string(VIGILO_SOURCE_DIR) + "/sysdata/";

std::string Chromium(const CTempFolder& folder, const std::string& url, const std::string& extra) {
    const std::string profile = folder / ("profile-" + std::to_string(std::rand()));
    return RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic "
                      "--no-first-run --disable-background-networking "
                      "--disable-component-update --disable-sync --user-data-dir=" +
                      profile + " " + extra + " '" + url + "' 2>/dev/null");
}

void MakeJpeg(const std::string& path, int width, int height, int frame) {
    const std::string made =
        RunCommand("ffmpeg -loglevel error -f lavfi -i testsrc=s=" + std::to_string(width) + "x" +
                   std::to_string(height) + ":r=1 -ss " + std::to_string(frame) +
                   " -frames:v 1 -y " + path + " && echo made");
    ASSERT_EQ(made, "made\n") << path;
}

// Each figure's attributes: camera number -> (loads, size).
std::map<int, std::pair<int, std::string>> Figures(const std::string& dom) {
    std::map<int, std::pair<int, std::string>> figures;
    const std::regex figure(
        R"re(<figure class="live" data-camera="(\d+)"[^>]*data-loads="(\d+)" data-size="(\d+x\d+)")re");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), figure);
         it != std::sregex_iterator(); ++it) {
        figures[std::stoi((*it)[1])] = {std::stoi((*it)[2]), (*it)[3]};
    }
    return figures;
}

class MonitorBrowserTest : public ::testing::Test {
protected:
    MonitorBrowserTest() : m_folder("browser"), m_server(m_clock, nullptr) {
        m_home = m_folder / "home";
        fs::create_directories(m_home);
        m_view.homeDir = m_home;
        m_view.userName = "admin";
        m_view.password = "s3cret";
        m_view.monitoredSlots = 4;
    }

    void SetUp() override {
        ASSERT_EQ(RunCommand("command -v chromium >/dev/null && echo yes"), "yes\n")
            << "chromium is missing: run scripts/install-deps";
    }

    void Start() {
        m_server.SetView(m_view);
        ASSERT_TRUE(m_server.StartServer(0));
        m_base = "http://127.0.0.1:" + std::to_string(m_server.Port());
    }

    CTempFolder m_folder;
    CRealClock m_clock;
    CMonitorServer m_server;
    SMonitorView m_view;
    std::string m_home;
    std::string m_base;
};

TEST_F(MonitorBrowserTest, FourCamerasRefreshTwicePerSecond) {
    fs::copy_file(kSysData + "camera4-1.htm", m_home + "/default.htm");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        for (int k = 1; k <= 4; ++k) {
            MakeJpeg(m_home + "/camera" + std::to_string(k) + ".jpg", 320, 240, k);
            MakeJpeg(m_folder / ("next" + std::to_string(k) + ".jpg"), 160, 120, k + 4);
        }
        // Once the browser has fetched every picture three times, new pictures
        // replace them, as the picture timer does.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(watch, m_home.c_str(), IN_OPEN);
        std::atomic<bool> stop{false};
        std::atomic<bool> replaced{false};
        std::thread watcher([&] {
            std::map<std::string, int> opens;
            alignas(inotify_event) char buffer[4096];
            while (!stop && !replaced) {
                pollfd p = {watch, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) {
                    continue;
                }
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0) {
                        ++opens[event->name];
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                bool all = true;
                for (int k = 1; k <= 4; ++k) {
                    all = all && opens["camera" + std::to_string(k) + ".jpg"] >= 3;
                }
                if (all) {
                    for (int k = 1; k <= 4; ++k) {
                        std::rename((m_folder / ("next" + std::to_string(k) + ".jpg")).c_str(),
                                    (m_home + "/camera" + std::to_string(k) + ".jpg").c_str());
                    }
                    replaced = true;
                }
            }
        });
        if (attempt == 1) {
            Start();
        }
        const std::string dom =
            Chromium(m_folder, m_base + "/", "--virtual-time-budget=4000 --dump-dom");
        stop = true;
        watcher.join();
        ::close(watch);

        const auto figures = Figures(dom);
        bool good = replaced && figures.size() == 4u;
        for (const auto& [camera, state] : figures) {
            good = good && state.first >= 5 && state.second == "160x120";
        }
        // Chromium's virtual time runs ahead of real fetches on a loaded machine:
        // an attempt that ran out of time is tried again; a page that never
        // refreshes fails every time.
        if (!good && attempt < 3) {
            continue;
        }
        EXPECT_TRUE(replaced);
        ASSERT_EQ(figures.size(), 4u) << dom;
        for (const auto& [camera, state] : figures) {
            EXPECT_GE(state.first, 5) << "camera " << camera;
            EXPECT_EQ(state.second, "160x120") << "camera " << camera;
        }
        break;
    }

    // A picture to look at.
    const std::string shot = std::string(VIGILO_BINARY_DIR) + "/monitor-page-4-cameras.png";
    fs::remove(shot);
    Chromium(m_folder, m_base + "/",
             "--virtual-time-budget=2000 --window-size=1280,800 --screenshot=" + shot);
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u);
}

TEST_F(MonitorBrowserTest, LoginFormOpensThePictures) {
    m_view.authEnabled = true;
    fs::copy_file(kSysData + "camera2-1.htm", m_home + "/default.htm");
    fs::copy_file(kSysData + "auth_first.htm", m_home + "/auth_first.htm");
    fs::copy_file(kSysData + "auth_again.htm", m_home + "/auth_again.htm");
    for (int k = 1; k <= 2; ++k) {
        MakeJpeg(m_home + "/camera" + std::to_string(k) + ".jpg", 320, 240, k);
    }
    // A page of the test's own, served for /harness/default.htm, fills in the
    // login form in a frame, sends it and reports what the frame shows then.
    WriteTestFile(m_home + "/harness/auth_first.htm", R"html(<!DOCTYPE html>
<html><body><iframe id="f" src="/" width="900" height="700"></iframe>
<script>
const frame = document.getElementById("f");
let step = 0;
frame.onload = () => {
  const d = frame.contentDocument;
  if (step === 0) {
    step = 1;
    document.body.dataset.first = d.querySelectorAll("form#login").length;
    d.getElementById("user").value = "admin";
    d.getElementById("pass").value = "s3cret";
    d.getElementById("login").requestSubmit();
  } else if (step === 1) {
    step = 2;
    // Reports once both pictures have come with the session cookie.
    const poll = setInterval(() => {
      const loads = Array.from(d.querySelectorAll("figure")).map((f) => f.dataset.loads || "0");
      if (loads.length === 2 && loads.every((n) => Number(n) >= 1)) {
        clearInterval(poll);
        document.body.dataset.loads = loads.join(",");
      }
    }, 50);
  }
};
</script></body></html>
)html");
    Start();
    // The frame's fetches do not hold the browser's virtual time, so on a
    // busy machine its time may run out first: a few tries. A form that
    // posts the wrong body, or a cookie that does not open the pictures,
    // never reports.
    std::string dom;
    std::smatch match;
    const std::regex reported(R"re(data-loads="(\d+),(\d+)")re");
    for (int attempt = 0; attempt < 3 && !std::regex_search(dom, match, reported); ++attempt) {
        dom = Chromium(m_folder, m_base + "/harness/default.htm",
                       "--virtual-time-budget=20000 --dump-dom");
    }
    ASSERT_TRUE(std::regex_search(dom, match, reported)) << dom;
    EXPECT_NE(dom.find("data-first=\"1\""), std::string::npos);
    EXPECT_GE(std::stoi(match[1]), 1);
    EXPECT_GE(std::stoi(match[2]), 1);
}

// Way 1 with a browser that shows multipart JPEG streams: after the login
// the page shows /stream/1.mjpg, and its picture keeps changing while the
// camera moves. Without the session the stream is refused.
TEST_F(MonitorBrowserTest, TheLiveStreamShowsTheMovingCameraAfterLogin) {
    m_view.authEnabled = true;
    m_view.fps = 5;
    fs::copy_file(kSysData + "camera1-1.htm", m_home + "/default.htm");
    fs::copy_file(kSysData + "auth_first.htm", m_home + "/auth_first.htm");
    fs::copy_file(kSysData + "auth_again.htm", m_home + "/auth_again.htm");
    MakeJpeg(m_home + "/camera1.jpg", 320, 240, 0);
    // The moving camera: testsrc's frames one after another, as the picture
    // timer would publish them.
    std::vector<CStreamHub::Jpeg> frames;
    for (int k = 0; k < 4; ++k) {
        const std::string path = m_folder / ("frame" + std::to_string(k) + ".jpg");
        MakeJpeg(path, 320, 240, k * 2);
        frames.push_back(std::make_shared<const std::string>(ReadTestFile(path)));
    }
    // The test's own page, served for /harness/default.htm, logs in inside a
    // frame, then reads the camera's picture into a canvas now and then and
    // reports how many different pictures it saw.
    WriteTestFile(m_home + "/harness/auth_first.htm", R"html(<!DOCTYPE html>
<html><body><iframe id="f" src="/" width="900" height="700"></iframe>
<canvas id="c" width="64" height="48"></canvas>
<script>
const frame = document.getElementById("f");
const canvas = document.getElementById("c").getContext("2d", {willReadFrequently: true});
let step = 0;
frame.onload = () => {
  const d = frame.contentDocument;
  if (step === 0) {
    step = 1;
    d.getElementById("user").value = "admin";
    d.getElementById("pass").value = "s3cret";
    d.getElementById("login").requestSubmit();
  } else if (step === 1) {
    step = 2;
    watch(d);
  }
};
// Each look waits for a real request to the server, so the looks are spread
// over real time, in which the camera moves, not over the page's own time.
async function watch(d) {
  const seen = new Set();
  for (let look = 0; look < 20000; ++look) {
    const figure = d.querySelector("figure[data-camera='1']");
    if (figure && figure.dataset.mode && figure.dataset.mode !== "stream") {
      document.body.dataset.result = "mode " + figure.dataset.mode;
      return;
    }
    if (figure && figure.dataset.mode) {
      canvas.drawImage(figure.querySelector("img"), 0, 0, 64, 48);
      const pixels = canvas.getImageData(0, 0, 64, 48).data;
      let hash = 0;
      for (let i = 0; i < pixels.length; i += 4) hash = (hash * 31 + pixels[i] + pixels[i + 1] * 7) | 0;
      seen.add(hash);
      if (seen.size >= 3) break;
    }
    await fetch("/custom", {cache: "no-store"}).then((r) => r.text(), () => "");
  }
  document.body.dataset.result = "stream " + seen.size;
}
</script></body></html>
)html");
    Start();
    std::atomic<bool> stop{false};
    std::thread camera([&] {
        for (std::size_t k = 0; !stop; ++k) {
            m_server.Streams().Publish(1, frames[k % frames.size()]);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });
    // Without the session cookie the stream is refused.
    const std::string refused =
        Exchange(m_server.Port(), "GET /stream/1.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(refused.rfind("HTTP/1.0 403 Forbidden\r\n", 0), 0u) << refused;

    std::string dom;
    std::smatch match;
    const std::regex reported(R"re(data-result="([^"]*)")re");
    for (int attempt = 0; attempt < 3 && !std::regex_search(dom, match, reported); ++attempt) {
        dom = Chromium(m_folder, m_base + "/harness/default.htm",
                       "--virtual-time-budget=20000 --dump-dom");
    }
    stop = true;
    camera.join();
    ASSERT_TRUE(std::regex_search(dom, match, reported)) << dom;
    EXPECT_EQ(match[1].str(), "stream 3");
}

// Monitoring stops while the page streams: the stream ends, and the page
// gives the picture over to the refresh, which tells that the camera is
// unreachable, instead of showing the last picture for ever. When monitoring
// starts again, the page goes back to the stream by itself.
TEST_F(MonitorBrowserTest, AStreamThatEndsGivesWayToThePictureRefreshUntilItIsBack) {
    fs::copy_file(kSysData + "camera1-1.htm", m_home + "/default.htm");
    MakeJpeg(m_home + "/camera1.jpg", 320, 240, 0);
    const std::string picture = m_folder / "stream.jpg";
    MakeJpeg(picture, 320, 240, 3);
    // The harness paces its steps on real requests to a peer that stays up
    // while the monitoring server is down, and tells it when the page has
    // fallen back; the monitoring server starts again then.
    std::atomic<bool> restart{false};
    std::atomic<int> port{0};
    std::mutex serverMutex;
    CTestHttpServer pacer([&](const std::string& request, int) {
        if (request.find("GET /fell-back") == 0 && restart.exchange(false)) {
            std::lock_guard<std::mutex> lock(serverMutex);
            m_server.StartServer(port);
            m_server.Streams().Publish(1,
                                       std::make_shared<const std::string>(ReadTestFile(picture)));
        }
        return STestReply("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    });
    const std::string pacerBase = "http://127.0.0.1:" + std::to_string(pacer.Port());
    WriteTestFile(m_home + "/harness/default.htm", R"html(<!DOCTYPE html>
<html><body><iframe id="f" src="/" width="900" height="700"></iframe>
<script>
async function run() {
  let streamed = false, fellBack = false;
  for (let step = 0; step < 600; ++step) {
    const d = document.getElementById("f").contentDocument;
    const figure = d && d.querySelector("figure[data-camera='1']");
    const mode = figure ? figure.dataset.mode : "";
    streamed = streamed || mode === "stream";
    if (streamed && mode === "refresh" && figure.classList.contains("down")) fellBack = true;
    if (fellBack && mode === "stream") {
      document.body.dataset.result = "came back";
      return;
    }
    await fetch("PACER/" + (fellBack ? "fell-back" : "step"), {mode: "no-cors", cache: "no-store"})
      .then((r) => r.text(), () => "");
    await new Promise((done) => setTimeout(done, 50));
  }
  document.body.dataset.result = fellBack ? "fell back only" : streamed ? "still streaming" : "never streamed";
}
run();
</script></body></html>
)html");
    std::string harness = ReadTestFile(m_home + "/harness/default.htm");
    harness.replace(harness.find("PACER"), 5, pacerBase);
    WriteTestFile(m_home + "/harness/default.htm", harness);
    std::string dom;
    std::smatch match;
    const std::regex reported(R"re(data-result="([^"]*)")re");
    for (int attempt = 0; attempt < 3 && !std::regex_search(dom, match, reported); ++attempt) {
        {
            std::lock_guard<std::mutex> lock(serverMutex);
            if (attempt > 0) {
                m_server.StopServer();
            }
            Start();
            port = m_server.Port();
            m_server.Streams().Publish(1,
                                       std::make_shared<const std::string>(ReadTestFile(picture)));
        }
        // The server stops once the page has had its stream for a moment.
        std::thread stopper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (m_server.Streams().Clients(1) == 0 &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The page counts as streaming only once its first picture has
            // been shown; a stop at the very join could come before that.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            std::lock_guard<std::mutex> lock(serverMutex);
            m_server.StopServer();
            restart = true;
        });
        dom = Chromium(m_folder, m_base + "/harness/default.htm",
                       "--virtual-time-budget=60000 --dump-dom");
        stopper.join();
        restart = false;
    }
    ASSERT_TRUE(std::regex_search(dom, match, reported)) << dom;
    EXPECT_EQ(match[1].str(), "came back");
}

} // namespace
