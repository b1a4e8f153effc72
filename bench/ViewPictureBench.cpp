// A camera view's work per frame, side by side in one run: the plain view
// (the frame drawn scaled into the view's picture) against the live motion
// views (indoor, outdoor, birdview: the frame copied, highlighted with the
// view's own previous picture, then drawn the same way). Frames are 640x480
// and alternate between two scenes, as a live camera's do. Prints each
// motion view's CPU time as a multiple of the plain view's at the end.
#include "config/ViewType.h"
#include "detect/MotionKernel.h"
#include "ui/ViewPicture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct SArea {
    int width;
    int height;
    const char* name;
};
// The "1 Camera [Standard]" view's picture, and one that needs no scaling.
constexpr SArea kAreas[] = {{581, 409, "scaled"}, {640, 480, "unscaled"}};

struct SView {
    int viewType;
    const char* name;
};
constexpr SView kViews[] = {{kViewNormal, "plain"},
                            {kViewIndoor, "indoor"},
                            {kViewOutdoor, "outdoor"},
                            {kViewBirdview, "birdview"}};

// A textured scene with sensor noise and a bright block, which moves
// between the two frames, so that the masks have changed and still areas.
std::vector<uint8_t> Scene(int blockLeft, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &frame[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const int base[3] = {(x * 255) / kWidth, (y * 255) / kHeight,
                                 ((x / 8 + y / 8) % 2) * 60 + 90};
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<uint8_t>(std::clamp(base[c] + noise(rng), 0, 255));
            }
        }
    }
    for (int y = kHeight / 4; y < kHeight / 2; ++y) {
        std::fill_n(&frame[(static_cast<std::size_t>(y) * kWidth + blockLeft) * 3], 3 * 80, 240);
    }
    return frame;
}

void ViewFrame(benchmark::State& state, SView view, SArea area) {
    const std::vector<uint8_t> frames[2] = {Scene(200, 1), Scene(240, 2)};
    CViewPicture picture;
    const QSize size(area.width, area.height);
    int next = 0;
    for (auto _ : state) {
        picture.Take(frames[next].data(), {kWidth, kHeight}, view.viewType, size);
        picture.Finish();
        benchmark::DoNotOptimize(picture.Picture().constBits());
        next ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Keeps the fastest repetition of each benchmark for the summary: on a
// shared machine other work only ever adds time.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                m_microseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto it = m_microseconds.find(name);
        return it == m_microseconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_microseconds;
};

double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

std::string Name(const SView& view, const SArea& area) {
    return std::string("ViewFrame/") + view.name + "/" + area.name;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs Qt Gui's font and image machinery, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const SArea& area : kAreas) {
        for (const SView& view : kViews) {
            benchmark::RegisterBenchmark(Name(view, area).c_str(), ViewFrame, view, area)
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime()
                ->Repetitions(5)
                ->ComputeStatistics("min", Fastest)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nMotion kernel: %s. Fastest of five repetitions, CPU time per 640x480 frame in "
                "microseconds, and as a multiple of the plain view's.\n",
                BestMotionKernel() == EMotionKernel::Avx2 ? "avx2" : "portable");
    std::printf("%-9s %9s %9s %9s %9s %8s %8s %8s\n", "picture", "plain", "indoor", "outdoor",
                "birdview", "indoor", "outdoor", "birdview");
    for (const SArea& area : kAreas) {
        double times[4] = {};
        for (int i = 0; i < 4; ++i) {
            times[i] = reporter.Time(Name(kViews[i], area));
        }
        if (times[0] <= 0) {
            continue;
        }
        std::printf("%-9s %9.1f %9.1f %9.1f %9.1f %7.2fx %7.2fx %7.2fx\n", area.name, times[0],
                    times[1], times[2], times[3], times[1] / times[0], times[2] / times[0],
                    times[3] / times[0]);
    }
    return 0;
}
