// Recordings whose writer was killed mid-way, finished at the next start.
#include "media/AviMerge.h"
#include "media/AviWriter.h"
#include "media/RiffFile.h"

#include "AviTestUtil.h"
#include "MediaTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr SFrameSize kSize{160, 120};

// What a player learns from the headers and the index, without decoding.
struct SHeaderProbe {
    std::string frames;   // the stream's frame count
    std::string duration; // seconds
};

SHeaderProbe ProbeHeaders(const std::string& path) {
    const std::string out =
        RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames,duration "
                   "-of default=noprint_wrappers=1 " +
                   ShellQuote(path));
    SHeaderProbe probe;
    for (const char* key : {"nb_frames=", "duration="}) {
        const std::size_t at = out.find(key);
        if (at == std::string::npos)
            continue;
        const std::size_t from = at + std::strlen(key);
        std::string value = out.substr(from, out.find('\n', from) - from);
        (key[0] == 'n' ? probe.frames : probe.duration) = value;
    }
    return probe;
}

} // namespace

TEST(AviRepairTest, ARecordingKilledMidWayGetsItsIndexAndSizesBack) {
    CScratchFolder folder;
    const std::string path = folder / "1-20260101-120000M.avi";
    RecordAndKill({{path, 12}}, kSize);
    // As the killed recorder left it: players see no frames and no duration.
    ASSERT_TRUE(IsCutRecording(path));
    const SHeaderProbe cut = ProbeHeaders(path);
    EXPECT_TRUE(cut.frames == "0" || cut.frames == "N/A") << cut.frames;

    // Recorded yesterday: the repair keeps that time for the sweeps by age.
    const timespec yesterday[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), yesterday, 0), 0);

    EXPECT_EQ(RepairCutRecording(path), 12);
    const SHeaderProbe repaired = ProbeHeaders(path);
    EXPECT_EQ(repaired.frames, "12");
    EXPECT_NEAR(std::stod(repaired.duration.empty() ? "0" : repaired.duration), 12.0 / 9.0, 0.01);
    EXPECT_EQ(Probe(path).Frames(), 12);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_FALSE(IsCutRecording(path));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, yesterday[1].tv_sec);
    EXPECT_EQ(folder.Names(""), (std::vector<std::string>{"1-20260101-120000M.avi"}))
        << "no temporary file is left";
}

TEST(AviRepairTest, AFrameCutOffByTheKillIsLeftOutAndWholeFilesAreNotTouched) {
    CScratchFolder folder;
    const std::string cut = folder / "cut.avi";
    RecordAndKill({{cut, 10}}, kSize);
    // The last frame reached the disk only in part.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 7);
    EXPECT_EQ(RepairCutRecording(cut), 9);
    EXPECT_EQ(ProbeHeaders(cut).frames, "9");
    EXPECT_EQ(Probe(cut).Frames(), 9);

    // A finished recording, a repaired one and a file that is no recording
    // of ours stay byte for byte as they are.
    const std::string whole = folder / "whole.avi";
    ASSERT_TRUE(WriteTestAvi(whole, kSize, 5, "MSVC"));
    const std::string other = folder / "other.avi";
    WriteFileAt(other, ::time(nullptr), "RIFF....AVI not really");
    for (const std::string& path : {whole, cut, other}) {
        const std::vector<uint8_t> before = ReadBytes(path);
        EXPECT_FALSE(IsCutRecording(path)) << path;
        EXPECT_EQ(RepairCutRecording(path), -1) << path;
        EXPECT_EQ(ReadBytes(path), before) << path;
    }
}
