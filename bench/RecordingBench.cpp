// The recorder side by side with the tools it stands beside, in one run:
//  - Recording/encode_*: CAviWriter encoding 300 frames of 640 x 480 against
//    the ffmpeg program encoding the same raw frames with the same encoder
//    and settings (one thread, every frame a key frame, same quantiser); the
//    program's start-up (a run of one frame) is taken off its time.
//  - Recording/tick_*: one recording clock tick of one camera (frame copy,
//    orientation, caption, encode, write) and how many cameras at 10 frames a
//    second one core carries at that cost.
//  - Recording/merge_*: ten 1-second segments and a 20-second recording
//    merged, against cat of the same files (the program, and the same
//    in-kernel copy without the program's start-up), page cache warm.

#include "config/CameraData.h"
#include "config/FourCC.h"
#include "files/OutputNames.h"
#include "media/AviMerge.h"
#include "media/AviWriter.h"
#include "media/GuiApplication.h"
#include "media/RecordFrameSource.h"
#include "media/SlotRecorders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr int kDistinctFrames = 30;

struct SCodecCase {
    const char* handler;
    const char* ffmpegArgs; // what CAviWriter sets for this codec
};
constexpr SCodecCase kCodecs[] = {
    {"MSVC", "-c:v msvideo1 -pix_fmt rgb555le"},
    {"MJPG", "-c:v mjpeg -pix_fmt yuvj420p -q:v 4"},
    {"FMP4", "-c:v mpeg4 -pix_fmt yuv420p -q:v 4 -bf 0"},
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ThreadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ChildrenCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// A moving camera-like scene: gradients, a checker pattern, a bright box
// that moves and sensor noise.
std::vector<uint8_t> SceneFrame(SFrameSize size, int index) {
    std::mt19937 rng(static_cast<unsigned>(index) + 7);
    std::uniform_int_distribution<int> noise(-4, 4);
    std::vector<uint8_t> frame(size.Bytes());
    const int boxX = (index * 13) % std::max(1, size.width - 40);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            uint8_t* p = &frame[(static_cast<std::size_t>(y) * size.width + x) * 3];
            const bool box = x >= boxX && x < boxX + 40 && y >= 40 && y < 80;
            const int checker = ((x / 16 + y / 16) % 2) * 50;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / size.width + noise(rng), 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / size.height + noise(rng), 0, 255));
            p[2] = static_cast<uint8_t>(box ? 250 : std::clamp(80 + checker + noise(rng), 0, 255));
        }
    }
    return frame;
}

std::string MakeFolder() {
    const std::string base = (std::filesystem::temp_directory_path() / "vigilo-bench-XXXXXX");
    std::vector<char> pattern(base.begin(), base.end());
    pattern.push_back('\0');
    return ::mkdtemp(pattern.data()) ? pattern.data() : "/tmp";
}

bool OpenWriter(CAviWriter& writer, const std::string& path, const char* handler, SFrameSize size) {
    writer.SetFrameSize(size.width, size.height);
    writer.SetPath(path);
    writer.SetCodec(handler, MakeFourCC(handler), MakeFourCC("vidc"));
    return writer.OpenFile() == 0;
}

struct SEncodeFixture {
    SEncodeFixture() : folder(MakeFolder()) {
        std::ofstream raw(folder + "/raw.bgr", std::ios::binary);
        for (int i = 0; i < kDistinctFrames; ++i) {
            frames.push_back(SceneFrame(kSize, i));
            // The program reads rows top first; ours are handed in bottom first.
            const std::size_t row = static_cast<std::size_t>(kSize.width) * 3;
            for (int y = kSize.height - 1; y >= 0; --y)
                raw.write(reinterpret_cast<const char*>(frames.back().data() + y * row),
                          static_cast<std::streamsize>(row));
        }
        raw.close();
    }
    ~SEncodeFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::pair<double, double> RunFfmpeg(const char* args, int frameCount) const {
        const std::string command =
            "ffmpeg -nostdin -v error -y -threads 1 -f rawvideo -pix_fmt bgr24 -s 640x480 -r 9 "
            "-stream_loop -1 -i " +
            folder + "/raw.bgr -frames:v " + std::to_string(frameCount) + " -g 1 " + args +
            " -threads 1 " + folder + "/cli.avi";
        const double cpu0 = ChildrenCpu();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return {0, 0};
        return {Seconds(std::chrono::steady_clock::now() - start), ChildrenCpu() - cpu0};
    }

    std::pair<double, double> RunOurs(const char* handler) const {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = ThreadCpu();
        CAviWriter writer;
        if (!OpenWriter(writer, folder + "/ours.avi", handler, kSize))
            return {0, 0};
        for (int i = 0; i < kFrames; ++i)
            writer.WriteFrame(frames[i % kDistinctFrames].data(), kSize);
        writer.CloseFile();
        return {Seconds(std::chrono::steady_clock::now() - start), ThreadCpu() - cpu0};
    }

    static constexpr SFrameSize kSize{640, 480};
    std::string folder;
    std::vector<std::vector<uint8_t>> frames;
};

SEncodeFixture& EncodeFixture() {
    static SEncodeFixture fixture;
    return fixture;
}

// Ours and the program in turn in every iteration, so that other load on a
// shared machine falls on both alike.
void Encode(benchmark::State& state, const SCodecCase& codec) {
    SEncodeFixture& f = EncodeFixture();
    double oursWall = 0, oursCpu = 0, cliWall = 0, cliCpu = 0;
    for (auto _ : state) {
        const auto [ow, oc] = f.RunOurs(codec.handler);
        const auto [cw, cc] = f.RunFfmpeg(codec.ffmpegArgs, kFrames);
        // The program's start-up and first frame, taken off: it then gets
        // kFrames - 1 frames for the difference, ours all of them with the
        // file's creation.
        const auto [sw, sc] = f.RunFfmpeg(codec.ffmpegArgs, 1);
        oursWall += ow;
        oursCpu += oc;
        cliWall += std::max(1e-9, cw - sw) * kFrames / (kFrames - 1);
        cliCpu += std::max(1e-9, cc - sc) * kFrames / (kFrames - 1);
        state.SetIterationTime(ow);
    }
    const double n = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ours_fps"] = n / oursWall;
    state.counters["ffmpeg_fps"] = n / cliWall;
    state.counters["fps_ours/ffmpeg"] = cliWall / oursWall;
    state.counters["cpu_fps_ours/ffmpeg"] = cliCpu / oursCpu;
}

// The fake camera of the tick: the scene frames in turn.
class CSceneFrames : public CRecordFrameSource {
public:
    explicit CSceneFrames(SFrameSize size) : m_size(size) {
        for (int i = 0; i < 10; ++i)
            m_frames.push_back(SceneFrame(size, i));
    }
    SFrameSize FrameSize(const CCameraData&) const override { return m_size; }
    bool CopyFrame(const CCameraData&, std::vector<uint8_t>& frame, SFrameSize& size) override {
        const std::vector<uint8_t>& next = m_frames[m_next++ % m_frames.size()];
        frame.assign(next.begin(), next.end());
        size = m_size;
        return true;
    }

private:
    SFrameSize m_size;
    std::vector<std::vector<uint8_t>> m_frames;
    std::size_t m_next = 0;
};

void Tick(benchmark::State& state, const char* handler, SFrameSize size) {
    EnsureGuiApplication();
    const std::string folder = MakeFolder();
    CSceneFrames frames(size);
    CSlotRecorders recorders(frames, SystemClock());
    CCameraData camera;
    camera.m_name = "Front Door";
    camera.SetWebcam();
    camera.m_captureIndex = 0;
    camera.m_viewType = 1;
    recorders.SetCamera(0, camera);
    CAviWriter& writer = recorders.Writer(0, EVideoKind::Video);
    if (!OpenWriter(writer, folder + "/tick.avi", handler, size)) {
        state.SkipWithError("the writer did not open");
        return;
    }
    recorders.SetRunning(0, EVideoKind::Video, true);
    const double cpu0 = ThreadCpu();
    for (auto _ : state)
        recorders.Tick();
    const double cpuPerFrame = (ThreadCpu() - cpu0) / static_cast<double>(state.iterations());
    writer.CloseFile();
    state.counters["cameras_at_10fps_per_core"] = 1.0 / (10.0 * cpuPerFrame);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

struct SMergeFixture {
    SMergeFixture() : folder(MakeFolder()) {
        const SFrameSize size{640, 480};
        std::vector<std::vector<uint8_t>> scene;
        for (int i = 0; i < 10; ++i)
            scene.push_back(SceneFrame(size, i));
        auto write = [&](const std::string& path, int count) {
            CAviWriter writer;
            OpenWriter(writer, path, "MJPG", size);
            for (int i = 0; i < count; ++i)
                writer.WriteFrame(scene[i % scene.size()].data(), size);
            writer.CloseFile();
            inputs.push_back(path);
        };
        for (int k = 10; k >= 1; --k)
            write(folder + "/seg" + std::to_string(k) + "C.avi", 10);
        write(folder + "/rec.avi", 200);
        for (const std::string& input : inputs)
            bytes += std::filesystem::file_size(input);
    }
    ~SMergeFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Each output is a new file, as the merge's is: no run waits for the
    // last run's file to be truncated.
    double Merge() const {
        ::unlink((folder + "/merged.avi").c_str());
        const auto start = std::chrono::steady_clock::now();
        MergeAviFiles(inputs, folder + "/merged.avi");
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    double CatProgram() const {
        std::string command = "cat";
        for (const std::string& input : inputs)
            command += " " + input;
        command += " > " + folder + "/cat.avi";
        ::unlink((folder + "/cat.avi").c_str());
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::system(command.c_str()));
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    // What cat does, without starting a program: each file copied in the kernel.
    double CatInProcess() const {
        ::unlink((folder + "/cat2.avi").c_str());
        const auto start = std::chrono::steady_clock::now();
        const int out =
            ::open((folder + "/cat2.avi").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (const std::string& input : inputs) {
            const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
            while (::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) > 0) {
            }
            ::close(in);
        }
        ::close(out);
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    std::string folder;
    std::vector<std::string> inputs;
    uintmax_t bytes = 0;
};

SMergeFixture& MergeFixture() {
    static SMergeFixture fixture;
    return fixture;
}

void Merge(benchmark::State& state) {
    SMergeFixture& f = MergeFixture();
    f.Merge(); // the page cache holds every input and the output's pages
    // Means, and the fastest of each: on a shared machine other programs'
    // load falls on single runs, and the fastest run shows the work itself.
    double merge = 0, cat = 0, catInProcess = 0;
    double bestMerge = 1e9, bestCat = 1e9, bestCatInProcess = 1e9;
    bool mergeFirst = true;
    for (auto _ : state) {
        // The program first, then ours and the in-process copy in turns, so
        // neither always runs right after the program's start.
        const double c = f.CatProgram();
        double m = 0, k = 0;
        if (mergeFirst) {
            m = f.Merge();
            k = f.CatInProcess();
        } else {
            k = f.CatInProcess();
            m = f.Merge();
        }
        mergeFirst = !mergeFirst;
        merge += m;
        cat += c;
        catInProcess += k;
        bestMerge = std::min(bestMerge, m);
        bestCat = std::min(bestCat, c);
        bestCatInProcess = std::min(bestCatInProcess, k);
        state.SetIterationTime(m);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["merge_ms"] = 1e3 * merge / n;
    state.counters["cat_ms"] = 1e3 * cat / n;
    state.counters["cat_in_process_ms"] = 1e3 * catInProcess / n;
    state.counters["speed_merge/cat"] = cat / merge;
    state.counters["speed_merge/cat_in_process"] = catInProcess / merge;
    state.counters["best_speed_merge/cat"] = bestCat / bestMerge;
    state.counters["best_speed_merge/cat_in_process"] = bestCatInProcess / bestMerge;
}

const bool kRegistered = [] {
    for (const SCodecCase& codec : kCodecs) {
        benchmark::RegisterBenchmark((std::string("Recording/encode_") +
                                      FourCCText(MakeFourCC(codec.handler)) + "_640x480_300_frames")
                                         .c_str(),
                                     [&codec](benchmark::State& state) { Encode(state, codec); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
    }
    for (const SCodecCase& codec : kCodecs) {
        for (SFrameSize size : {SFrameSize{320, 240}, SFrameSize{640, 480}}) {
            const std::string name = std::string("Recording/tick_") + codec.handler + "_" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark(name.c_str(), [&codec, size](benchmark::State& state) {
                Tick(state, codec.handler, size);
            })->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("Recording/merge_10_segments_and_20s_recording", Merge)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(50);
    return true;
}();

} // namespace
