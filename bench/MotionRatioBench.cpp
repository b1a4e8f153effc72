// Motion ratio at three frame sizes, side by side in one run: the plain
// five-pass reference, OpenCV doing the same steps on one thread, and our
// kernel (steady state with the reference luma kept, and with a reference
// that changed before every call). Prints the ratios at the end.

#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"
#include "detect/MotionKernel.h"
#include "detect/MotionReference.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One frame size under test; name is the size's part of every benchmark name and the first column
// of both summary tables, so Name must build the same string at registration and at lookup.
struct SSize {
    int width;
    int height;
    const char* name;
};

// Each size registers its own set of benchmarks in main and gets one row in each summary table, in
// this order.
constexpr SSize kSizes[] = {
    {320, 240, "320x240"}, {640, 480, "640x480"}, {1920, 1080, "1920x1080"}};

// A textured still scene, and the same scene with a moved bright block and
// sensor noise, so that the mask has both changed and unchanged areas.
struct SScene {
    // Packed three bytes per pixel, rows back to back with no padding, width * height * 3 bytes in
    // all.
    std::vector<uint8_t> ref;
    std::vector<uint8_t> cur;
};

// The fixed seed gives every benchmark at one size identical pixels, so their times compare on the
// same input.
SScene MakeScene(int width, int height) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> noise(-6, 6);
    SScene scene;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    scene.ref.resize(bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &scene.ref[(static_cast<std::size_t>(y) * width + x) * 3];
            // Channel 0 ramps across the picture and channel 1 down it; at width 320, x = 319
            // gives 319 * 255 / 320 = 254. Channel 2 is an 8 x 8 checker of 90 and 150.
            p[0] = static_cast<uint8_t>((x * 255) / width);
            p[1] = static_cast<uint8_t>((y * 255) / height);
            p[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 60 + 90);
        }
    }
    // The moved frame starts as a copy of the still one; every byte then gets noise in -6..6,
    // clamped so it stays within 0..255.
    scene.cur = scene.ref;
    for (auto& b : scene.cur)
        b = static_cast<uint8_t>(std::clamp(b + noise(rng), 0, 255));
    // The bright block covers rows height/4 to height/2 - 1 and columns width/3 to width/2 - 1 in
    // all three channels; at 320 x 240 that is rows 60..119 by columns 106..159, 54 x 60 = 3240
    // pixels.
    for (int y = height / 4; y < height / 2; ++y)
        for (int x = width / 3; x < width / 2; ++x)
            for (int c = 0; c < 3; ++c)
                scene.cur[(static_cast<std::size_t>(y) * width + x) * 3 + c] = 240;
    return scene;
}

void SetPixels(benchmark::State& state, const SSize& size) {
    // Items are pixels, so the report's items per second reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t{size.width} * size.height);
}

void Reference(benchmark::State& state, SSize size) {
    const SScene scene = MakeScene(size.width, size.height);
    // Scratch of one byte per pixel, allocated once outside the timed loop so that only the
    // computation is timed.
    std::vector<uint8_t> a(static_cast<std::size_t>(size.width) * size.height);
    std::vector<uint8_t> b(a.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(MotionRatioReference(scene.cur.data(), scene.ref.data(),
                                                      size.width, size.height, a.data(), b.data()));
    SetPixels(state, size);
}

void OpenCv(benchmark::State& state, SSize size) {
    // One thread, so OpenCV is compared on the same footing as the other single-threaded paths.
    cv::setNumThreads(1);
    SScene scene = MakeScene(size.width, size.height);
    // These headers wrap the scene's buffers without copying; scene is not const because this
    // constructor takes a non-const pointer.
    const cv::Mat cur(size.height, size.width, CV_8UC3, scene.cur.data());
    const cv::Mat ref(size.height, size.width, CV_8UC3, scene.ref.data());
    // Declared outside the loop, so OpenCV allocates their buffers on the first iteration and
    // reuses them afterwards.
    cv::Mat lumaCur, lumaRef, diff, mask, eroded;
    for (auto _ : state) {
        cv::cvtColor(cur, lumaCur, cv::COLOR_BGR2GRAY);
        // Both lumas are converted on every iteration, because this path keeps no luma from call
        // to call.
        cv::cvtColor(ref, lumaRef, cv::COLOR_BGR2GRAY);
        cv::absdiff(lumaCur, lumaRef, diff);
        // With THRESH_BINARY, differences above 14 become 255 and all others 0.
        cv::threshold(diff, mask, 14, 255, cv::THRESH_BINARY);
        // An empty kernel gives OpenCV's default 3 x 3 erosion, so isolated changed pixels drop
        // out of the count.
        cv::erode(mask, eroded, cv::Mat());
        const int count = cv::countNonZero(eroded);
        // Changed pixels as a percentage of the whole frame.
        benchmark::DoNotOptimize(count * 100.0 / (double(size.width) * size.height));
    }
    SetPixels(state, size);
}

void KernelSteady(benchmark::State& state, SSize size, EMotionKernel kernel) {
    const SScene scene = MakeScene(size.width, size.height);
    CDeviceFrames frames;
    frames.Resize(size.width, size.height);
    // The still scene goes into the current frame before RecreateReference and the moved scene
    // only after it, so the reference and the current frame differ.
    std::copy(scene.ref.begin(), scene.ref.end(), frames.CurFrame());
    frames.RecreateReference();
    std::copy(scene.cur.begin(), scene.cur.end(), frames.CurFrame());
    // This first call runs outside the timed loop, so only repeated calls on unchanged frames are
    // timed.
    MotionRatioWith(frames, kernel);
    for (auto _ : state)
        benchmark::DoNotOptimize(MotionRatioWith(frames, kernel));
    SetPixels(state, size);
}

// The same with a detection mask that ignores a quarter of the picture in
// a few rectangles, as a user draws them.
void KernelSteadyMasked(benchmark::State& state, SSize size, EMotionKernel kernel) {
    const SScene scene = MakeScene(size.width, size.height);
    CDeviceFrames frames;
    frames.Resize(size.width, size.height);
    std::copy(scene.ref.begin(), scene.ref.end(), frames.CurFrame());
    frames.RecreateReference();
    std::copy(scene.cur.begin(), scene.cur.end(), frames.CurFrame());
    // The mask starts fully examined, and each call to ignore writes kIgnored over a rectangle.
    // Each rectangle must lie inside the frame, since rows are written without bounds checks.
    auto mask = std::make_shared<SMaskImage>(SMaskImage::Examined(size.width, size.height));
    const auto ignore = [&](int x, int y, int w, int h) {
        for (int row = y; row < y + h; ++row)
            std::fill_n(&mask->pixels[static_cast<std::size_t>(row) * size.width + x], w,
                        SMaskImage::kIgnored);
    };
    // None of the three rectangles overlap. At 320 x 240 they cover 160x60 + 80x120 + 40x30 =
    // 20400 of 76800 pixels, about 26.6 %.
    ignore(0, 0, size.width / 2, size.height / 4);
    ignore(size.width * 3 / 4, size.height / 2, size.width / 4, size.height / 2);
    ignore(size.width / 8, size.height * 3 / 4, size.width / 8, size.height / 8);
    frames.Mask().SetImage(mask);
    MotionRatioWith(frames, kernel);
    for (auto _ : state)
        benchmark::DoNotOptimize(MotionRatioWith(frames, kernel));
    SetPixels(state, size);
}

// Both lumas on every call, as when the reference changes before each tick.
void KernelNewReference(benchmark::State& state, SSize size) {
    const SScene scene = MakeScene(size.width, size.height);
    std::vector<uint8_t> refLuma(static_cast<std::size_t>(size.width) * size.height);
    // Scratch for CountErodedChanges, three blocks of MaskRowWords(width) words, allocated once
    // outside the loop.
    std::vector<uint64_t> rows(3 * MaskRowWords(size.width));
    const EMotionKernel kernel = BestMotionKernel();
    for (auto _ : state) {
        // The reference luma is rebuilt on every iteration, so each call pays for both lumas.
        LumaPixels(kernel, scene.ref.data(), refLuma.data(), refLuma.size());
        benchmark::DoNotOptimize(CountErodedChanges(kernel, scene.cur.data(), refLuma.data(),
                                                    size.width, size.height, rows.data()));
    }
    SetPixels(state, size);
}

// Keeps the fastest repetition of each benchmark for the summary: on a
// shared machine other work only ever adds time.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    // Only the "min" statistic added in Configure is kept, keyed by the registered name, such as
    // "MotionRatio/opencv/640x480". Every run is still passed on to the console.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                m_microseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns 0 for a name that never reported, for instance a filtered-out benchmark or the avx2
    // one on a machine without it; main treats 0 as missing.
    double Time(const std::string& name) const {
        const auto it = m_microseconds.find(name);
        return it == m_microseconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_microseconds;
};

// Takes the repetitions' times and needs at least one; Repetitions(5) in Configure supplies five.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// Every benchmark runs five times; the report shows mean, median and the
// fastest run.
void Configure(benchmark::internal::Benchmark* bench) {
    // The microsecond unit makes GetAdjustedCPUTime return microseconds, which the summary's
    // headings and px/ns figure rely on.
    bench->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", Fastest)
        ->ReportAggregatesOnly(true);
}

std::string Name(const char* what, const SSize& size) {
    // Name("opencv", {640, 480, "640x480"}) gives "MotionRatio/opencv/640x480".
    return std::string("MotionRatio/") + what + "/" + size.name;
}

} // namespace

int main(int argc, char** argv) {
    // Decides both whether the avx2 benchmarks are registered and which name the summary treats as
    // shipped.
    const bool avx2 = BestMotionKernel() == EMotionKernel::Avx2;
    for (const SSize& size : kSizes) {
        Configure(benchmark::RegisterBenchmark(Name("reference", size).c_str(), Reference, size));
        Configure(benchmark::RegisterBenchmark(Name("opencv", size).c_str(), OpenCv, size));
        Configure(benchmark::RegisterBenchmark(Name("portable", size).c_str(), KernelSteady, size,
                                               EMotionKernel::Portable));
        if (avx2)
            Configure(benchmark::RegisterBenchmark(Name("avx2", size).c_str(), KernelSteady, size,
                                                   EMotionKernel::Avx2));
        Configure(benchmark::RegisterBenchmark(Name("kernel_new_reference", size).c_str(),
                                               KernelNewReference, size));
        Configure(benchmark::RegisterBenchmark(Name("masked", size).c_str(), KernelSteadyMasked,
                                               size, BestMotionKernel()));
    }
    // Benchmarks are registered first, so flags such as a filter parsed here apply to all of them.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CSummaryReporter reporter;
    // The summary reporter replaces the default display and records the minimum times that the
    // tables below read.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Must match the names registered above, or every lookup of the shipped kernel returns 0.
    const char* shipped = avx2 ? "avx2" : "portable";
    std::printf("\nShipped kernel: %s. Fastest of five repetitions, CPU time per frame in "
                "microseconds (the benchmarks are single-threaded;\nCPU time is steadier than wall "
                "time on a shared machine);\n"
                "speed-up = OpenCV time / our time; px/ns = pixels per nanosecond of the shipped "
                "kernel.\n",
                shipped);
    std::printf("%-10s %11s %9s %9s %13s %9s %9s %12s %9s\n", "size", "reference", "opencv",
                "kernel", "new-ref", "vs opencv", "vs ref", "new vs cv", "px/ns");
    for (const SSize& size : kSizes) {
        const double ref = reporter.Time(Name("reference", size));
        const double cv = reporter.Time(Name("opencv", size));
        const double ours = reporter.Time(Name(shipped, size));
        const double fresh = reporter.Time(Name("kernel_new_reference", size));
        // Rows whose kernel times are missing are skipped, so the divisions below never divide by
        // zero. The reference or OpenCV times may still print as 0.
        if (ours <= 0 || fresh <= 0)
            continue;
        // Microseconds times 1000 gives nanoseconds. For example, 307200 pixels at 640 x 480 in
        // 100 µs gives 307200 / 100000 = 3.07 px/ns.
        const double pixels = double(size.width) * size.height;
        // The ratios put the slower time over ours; OpenCV at 500 µs against ours at 100 µs prints
        // 5.00x.
        std::printf("%-10s %11.1f %9.1f %9.1f %13.1f %8.2fx %8.1fx %11.2fx %9.2f\n", size.name, ref,
                    cv, ours, fresh, cv / ours, ref / ours, cv / fresh, pixels / (ours * 1000.0));
    }
    std::printf("\nDetection mask (a quarter of the picture ignored), shipped kernel, same "
                "run:\n%-10s %9s %9s %9s\n",
                "size", "unmasked", "masked", "ratio");
    for (const SSize& size : kSizes) {
        const double plain = reporter.Time(Name(shipped, size));
        const double masked = reporter.Time(Name("masked", size));
        // A ratio below 1 means the masked run was faster than the unmasked one.
        if (plain > 0 && masked > 0)
            std::printf("%-10s %9.1f %9.1f %8.3fx\n", size.name, plain, masked, masked / plain);
    }
    return 0;
}
