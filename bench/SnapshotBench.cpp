// A 640 x 480 snapshot at size 3, side by side in one run: a bare TurboJPEG
// quality-100 encode of the finished picture, Vigilo's SaveSnapshot (grab
// copy, orientation, scaling, caption, JPEG, file), and the same pipeline
// saved through QImage::save. "Snapshot/ratios" runs the three in turn in
// every iteration, so that load from other work on a shared machine falls on
// all of them alike, and reports ours / bare and QImage / ours as counters.

#include "config/CameraData.h"
#include "media/GuiApplication.h"
#include "media/Snapshot.h"
#include "media/SnapshotImage.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A camera-like scene: gradients, a checker pattern and sensor noise, so the
// encoder has real detail to work on.
std::vector<uint8_t> SceneFrame() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-4, 4);
    std::vector<uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &frame[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const int checker = ((x / 16 + y / 16) % 2) * 50;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise(rng), 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise(rng), 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(80 + checker + noise(rng), 0, 255));
        }
    }
    return frame;
}

struct SFixture {
    SFixture() {
        EnsureGuiApplication();
        camera.m_name = "Door";
        camera.m_snapshotSize = 3;
        camera.m_dateTimePos = 8;
        now.tm_year = 111;
        now.tm_mon = 2;
        now.tm_mday = 5;
        now.tm_hour = 9;
        now.tm_min = 7;
        now.tm_sec = 2;
        const std::string base = (std::filesystem::temp_directory_path() / "vigilo-bench-XXXXXX");
        std::vector<char> pattern(base.begin(), base.end());
        pattern.push_back('\0');
        folder = ::mkdtemp(pattern.data()) ? pattern.data() : "/tmp";
        // The picture the bare encoder gets: the one SaveSnapshot writes.
        picture = RenderSnapshotImage(camera, {source.data(), {kWidth, kHeight}, false}, now);
        compressor = tjInitCompress();
        jpeg.resize(tjBufSize(kWidth, kHeight, TJSAMP_420));
    }
    ~SFixture() {
        tjDestroy(compressor);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Bare() {
        unsigned char* out = jpeg.data();
        unsigned long size = jpeg.size();
        tjCompress2(compressor, picture.constBits(), kWidth,
                    static_cast<int>(picture.bytesPerLine()), kHeight, TJPF_BGR, &out, &size,
                    TJSAMP_420, 100, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(size);
    }

    // The grab copy: the display refresh's buffer into the snapshot's own.
    void Ours() {
        work.assign(source.begin(), source.end());
        benchmark::DoNotOptimize(SaveSnapshot(folder + "/ours.jpg", camera,
                                              {work.data(), {kWidth, kHeight}, false}, now));
    }

    void QtSave() {
        work.assign(source.begin(), source.end());
        const QImage image =
            RenderSnapshotImage(camera, {work.data(), {kWidth, kHeight}, false}, now);
        benchmark::DoNotOptimize(
            image.save(QString::fromStdString(folder + "/qt.jpg"), "JPG", 100));
    }

    std::vector<uint8_t> source = SceneFrame();
    std::vector<uint8_t> work;
    CCameraData camera;
    std::tm now{};
    std::string folder;
    QImage picture;
    tjhandle compressor = nullptr;
    std::vector<unsigned char> jpeg;
};

SFixture& Fixture() {
    static SFixture fixture;
    return fixture;
}

void BareEncode(benchmark::State& state) {
    SFixture& f = Fixture();
    for (auto _ : state)
        f.Bare();
}

void SaveSnapshotPipeline(benchmark::State& state) {
    SFixture& f = Fixture();
    for (auto _ : state)
        f.Ours();
}

void QImageSavePipeline(benchmark::State& state) {
    SFixture& f = Fixture();
    for (auto _ : state)
        f.QtSave();
}

// Wall and CPU time of this thread, in seconds.
struct STimes {
    double wall = 0;
    double cpu = 0;

    static STimes Now() {
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count(),
                static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9};
    }
    STimes operator-(const STimes& o) const { return {wall - o.wall, cpu - o.cpu}; }
    STimes& operator+=(const STimes& o) {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

template <class Step> STimes Timed(Step step) {
    const STimes start = STimes::Now();
    step();
    return STimes::Now() - start;
}

// The three in turn in every iteration. CPU time leaves out other programs
// and the disk; wall time shows what a caller waits.
void Ratios(benchmark::State& state) {
    SFixture& f = Fixture();
    STimes bare, ours, qt;
    for (auto _ : state) {
        const STimes b = Timed([&] { f.Bare(); });
        const STimes o = Timed([&] { f.Ours(); });
        const STimes q = Timed([&] { f.QtSave(); });
        bare += b;
        ours += o;
        qt += q;
        state.SetIterationTime(b.wall + o.wall + q.wall);
    }
    state.counters["cpu_ours/bare"] = ours.cpu / bare.cpu;
    state.counters["cpu_qimage/ours"] = qt.cpu / ours.cpu;
    state.counters["wall_ours/bare"] = ours.wall / bare.wall;
    state.counters["wall_qimage/ours"] = qt.wall / ours.wall;
}

double Smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
double Largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void Configure(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", Smallest)
        ->ComputeStatistics("max", Largest)
        ->ReportAggregatesOnly(true);
}

const bool kRegistered = [] {
    Configure(benchmark::RegisterBenchmark("Snapshot/bare_turbojpeg_640x480", BareEncode));
    Configure(benchmark::RegisterBenchmark("Snapshot/save_snapshot_640x480", SaveSnapshotPipeline));
    Configure(benchmark::RegisterBenchmark("Snapshot/qimage_save_640x480", QImageSavePipeline));
    Configure(benchmark::RegisterBenchmark("Snapshot/ratios_640x480", Ratios)->UseManualTime());
    return true;
}();

} // namespace
