// The default recording codec, "Microsoft Video 1", encoded by Vigilo's own
// encoder and by FFmpeg's, side by side on the same 640 x 480 pictures (the
// Demo Camera's four scenes with the shape crossing, scaled up as a camera of
// that size would send them). Each run reports the encode time per picture,
// the bytes per picture and the PSNR of the picture FFmpeg's decoder gets
// back; compare the two rows' times for the speed ratio. The "/6" rows add
// a camera sensor's noise (up to 6 levels) to the same pictures, where fewer
// blocks are flat.

#include "base/Frame.h"
#include "capture/DemoCaptureSource.h"
#include "media/MsVideo1Encoder.h"
#include "support/MsVideo1Reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<SRgb555Picture> MakePictures(int noise) {
    av_log_set_level(AV_LOG_ERROR);
    std::vector<SRgb555Picture> list;
    std::vector<uint8_t> small(FrameBytes(kDefaultFrameWidth, kDefaultFrameHeight));
    std::vector<uint8_t> large(FrameBytes(kWidth, kHeight));
    for (int scene = 1; scene <= CDemoCaptureSource::kSceneCount; ++scene) {
        CDemoCaptureSource::RenderFrame(scene, CDemoCaptureSource::CrossingStartMs(scene) + 1500,
                                        small.data());
        SwsContext* scaler =
            sws_getContext(kDefaultFrameWidth, kDefaultFrameHeight, AV_PIX_FMT_BGR24, kWidth,
                           kHeight, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        const uint8_t* in[1] = {small.data()};
        const int inStride[1] = {kDefaultFrameWidth * 3};
        uint8_t* out[1] = {large.data()};
        const int outStride[1] = {kWidth * 3};
        sws_scale(scaler, in, inStride, 0, kDefaultFrameHeight, out, outStride);
        sws_freeContext(scaler);
        std::mt19937 random(scene);
        std::uniform_int_distribution<int> level(-noise, noise);
        for (uint8_t& sample : large)
            sample = static_cast<uint8_t>(std::clamp(sample + level(random), 0, 255));
        list.push_back(ToRgb555(large.data(), kWidth, kHeight));
    }
    return list;
}

const std::vector<SRgb555Picture>& Pictures(int noise) {
    static const std::vector<SRgb555Picture> clean = MakePictures(0);
    static const std::vector<SRgb555Picture> noisy = MakePictures(6);
    return noise == 0 ? clean : noisy;
}

template <typename Encode> void Measure(benchmark::State& state, Encode encode) {
    const std::vector<SRgb555Picture>& pictures = Pictures(static_cast<int>(state.range(0)));
    std::size_t i = 0, bytes = 0, count = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> out = encode(pictures[i++ % pictures.size()]);
        bytes += out.size();
        ++count;
        benchmark::DoNotOptimize(out.data());
    }
    double psnr = 0;
    for (const SRgb555Picture& picture : pictures)
        psnr += Rgb555Psnr(picture, DecodeWithFfmpeg(encode(picture), kWidth, kHeight));
    state.counters["bytes_per_picture"] = count ? double(bytes) / double(count) : 0;
    state.counters["psnr_db"] = psnr / double(pictures.size());
}

void BM_MsVideo1_Ffmpeg(benchmark::State& state) {
    Measure(state, [](const SRgb555Picture& picture) { return EncodeWithFfmpeg(picture); });
}

void BM_MsVideo1_Vigilo(benchmark::State& state) {
    const CMsVideo1Encoder encoder;
    Measure(state, [&](const SRgb555Picture& picture) {
        std::vector<uint8_t> out;
        encoder.Encode(reinterpret_cast<const uint8_t*>(picture.pixels.data()), kWidth * 2, kWidth,
                       kHeight, out);
        return out;
    });
}

BENCHMARK(BM_MsVideo1_Ffmpeg)
    ->Arg(0)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_MsVideo1_Vigilo)
    ->Arg(0)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
