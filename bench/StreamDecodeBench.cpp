// An RTSP camera's 1920 x 1080 H.264 stream at 25 fps, served on loopback by
// tests/support/rtsp_server.py from a recorded clip, read two ways side by
// side in one run: Vigilo's network camera source (decoding into the frame
// layout, BGR24 bottom row first, grabbed by a 10 Hz display clock) and
// `ffmpeg -rtsp_transport tcp -i URL -f null -`. Both are measured as CPU
// seconds per second of video; the runs alternate so that load from other
// work on a shared machine falls on both alike. Then several streams at once
// give the memory (RSS) one more stream costs.
//
// usage: vigilo-bench-stream [seconds per run, default 8] [rounds, default 2]

#include "capture/NetworkCameraSource.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/ScriptServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SelfCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::string ClipPath() {
    const std::string path = "/tmp/vigilo-bench-stream-1080p25.mkv";
    if (access(path.c_str(), R_OK) == 0)
        return path;
    // A camera-like bit rate: 4 Mbit/s, a key frame every two seconds, no B-frames.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                             "-t 60 -c:v libx264 -preset veryfast -tune zerolatency -g 50 "
                             "-b:v 4M -pix_fmt yuv420p " +
                             path;
    if (std::system(make.c_str()) != 0)
        return {};
    return path;
}

CNetworkCameraSource::Tuning Tuned(int threads) {
    CNetworkCameraSource::Tuning tuning;
    tuning.stream.decoderThreads = threads;
    return tuning;
}

struct SRun {
    double cpu = 0;   // CPU seconds
    double video = 0; // seconds of video decoded
};

// Ours: opens the camera, skips the start-up, then decodes `seconds` with a
// 10 Hz grab as the display clock does.
SRun RunOurs(const std::string& url, int seconds, int threads) {
    SIpCameraSettings settings;
    settings.m_ipUrl = url;
    CNetworkCameraSource source(settings, {}, nullptr, Tuned(threads));
    SRun run;
    if (source.Open(url) != 1)
        return run;
    std::vector<uint8_t> frame(static_cast<std::size_t>(1920) * 1080 * 3);
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    while (!source.IsLive() && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double cpu0 = SelfCpu();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    SFrameSize size;
    uint64_t grabs = 0;
    while (Clock::now() < end) {
        grabs += source.GrabFrameWithSize(frame.data(), frame.size(), size);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.cpu = SelfCpu() - cpu0;
    run.video = std::chrono::duration<double>(Clock::now() - start).count();
    if (grabs == 0)
        run.video = 0;
    return run;
}

// The reference: the ffmpeg command on the same stream, `seconds` of it.
SRun RunFfmpeg(const std::string& url, int seconds) {
    SRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string t = std::to_string(seconds);
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-nostdin", "-rtsp_transport", "tcp", "-i",
               url.c_str(), "-t", t.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    run.cpu = CpuSeconds(usage);
    run.video = seconds;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 8;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string clip = ClipPath();
    if (clip.empty()) {
        std::fprintf(stderr, "cannot make the test clip with ffmpeg\n");
        return 1;
    }
    CScriptServer server("support/rtsp_server.py", {"--file", clip});
    if (!server.Start()) {
        std::fprintf(stderr, "the RTSP test server did not start\n");
        return 1;
    }
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/cam";

    SRun ours;
    SRun oursOne;
    SRun reference;
    for (int round = 0; round < rounds; ++round) {
        const SRun r = RunOurs(url, seconds, 0);
        ours.cpu += r.cpu;
        ours.video += r.video;
        const SRun one = RunOurs(url, seconds, 1);
        oursOne.cpu += one.cpu;
        oursOne.video += one.video;
        const SRun ref = RunFfmpeg(url, seconds);
        reference.cpu += ref.cpu;
        reference.video += ref.video;
    }
    if (ours.video <= 0 || oursOne.video <= 0 || reference.video <= 0) {
        std::fprintf(stderr, "a run got no video\n");
        return 1;
    }
    const double perOurs = ours.cpu / ours.video;
    const double perOne = oursOne.cpu / oursOne.video;
    const double perRef = reference.cpu / reference.video;
    std::printf("1920x1080 H.264 at %d fps over RTSP/TCP, %d x %d s per reader\n", kFps, rounds,
                seconds);
    std::printf("  CPU s per s of video, ffmpeg -f null:            %.3f\n", perRef);
    std::printf("  CPU s per s of video, Vigilo (decoder threads auto): %.3f  ratio %.2f\n",
                perOurs, perOurs / perRef);
    std::printf("  CPU s per s of video, Vigilo (one decoder thread):   %.3f  ratio %.2f\n", perOne,
                perOne / perRef);
    std::printf("  streams one core carries (one decoder thread): %.1f\n", 1.0 / perOne);

    // Memory: RSS with 0, 1 and 2 streams running.
    const long base = RssKb();
    std::vector<std::unique_ptr<CNetworkCameraSource>> streams;
    long rss[3] = {base, 0, 0};
    for (int n = 1; n <= 2; ++n) {
        SIpCameraSettings settings;
        settings.m_ipUrl = url;
        streams.push_back(
            std::make_unique<CNetworkCameraSource>(settings, SFrameSize{}, nullptr, Tuned(1)));
        streams.back()->Open(url);
        std::vector<uint8_t> frame(static_cast<std::size_t>(1920) * 1080 * 3);
        const auto until = Clock::now() + std::chrono::seconds(4);
        while (Clock::now() < until) {
            for (auto& s : streams)
                s->GrabFrame(frame.data(), frame.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        rss[n] = RssKb();
    }
    std::printf("  RSS: no stream %ld KB, one %ld KB, two %ld KB: %.1f MB per stream\n", rss[0],
                rss[1], rss[2], static_cast<double>(rss[2] - rss[1]) / 1024.0);
    return 0;
}
