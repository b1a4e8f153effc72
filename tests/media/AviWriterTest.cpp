/*
 * Tests CAviWriter by writing real AVI files into scratch folders and reading them back with
 * ffprobe, ffmpeg and raw byte offsets. Most tests go through WriteTestAvi, PatternFrame and the
 * probe helpers. Others drive the writer's setters, OpenFile, WriteFrame and CloseFile directly,
 * and always set size, path and codec before OpenFile. Two tests fork a child that records and is
 * then killed, or that hits a file-size limit; the parent judges the outcome from the child's exit
 * status and the file left behind.
 */
#include "media/AviWriter.h"
#include "config/FourCC.h"
#include "media/AviTestUtil.h"
#include "media/Codec.h"
#include "media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 64 by 48 is a whole number of 4x4 blocks, which the Microsoft Video 1 encoder needs; the refused
// {66, 50} case below and the Fits test show this.
constexpr SFrameSize kSmall{64, 48};

// ffprobe names libx264 output h264. For every other driver in the list, the probed codec name
// must equal the driver name as it is.
std::string ProbedName(const std::string& encoder) {
    return encoder == "libx264" ? "h264" : encoder;
}

// Each installed codec writes five 64x48 frames at WriteTestAvi's default rate of 9. The file must
// then probe with the same codec, tag, size, rate and frame count, and a full decode must print
// nothing.
TEST(AviWriterTest, EveryOfferedCodecWritesAFileThatReadersTake) {
    ASSERT_FALSE(InstalledCodecs().empty());
    for (const SCodecInfo& codec : InstalledCodecs()) {
        SCOPED_TRACE(codec.name);
        CScratchFolder folder;
        const std::string path = folder / "clip.avi";
        ASSERT_TRUE(WriteTestAvi(path, kSmall, 5, codec.handlerText.c_str()));

        const SProbe probe = Probe(path);
        EXPECT_EQ(probe.Get("codec_name"), ProbedName(codec.driver));
        EXPECT_EQ(probe.Get("codec_tag_string"), codec.handlerText);
        EXPECT_EQ(probe.Get("width"), "64");
        EXPECT_EQ(probe.Get("height"), "48");
        EXPECT_EQ(probe.Get("r_frame_rate"), "9/1");
        EXPECT_EQ(probe.Frames(), 5);
        EXPECT_EQ(DecodeErrors(path), "");

        // The headers sit where the merge reads them.
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // The offsets follow the RIFF AVI layout with no padding. The 12-byte RIFF header is
        // followed by a LIST at 12, with its size at 16 and hdrl at 20. The avih chunk at 24 has a
        // 56-byte body from 32, so it ends at 88, where the stream LIST starts. strl is at 96,
        // strh at 100 and its body at 108.
        EXPECT_EQ(CodeAt(bytes, 12), "LIST");
        EXPECT_EQ(CodeAt(bytes, 20), "hdrl");
        EXPECT_EQ(CodeAt(bytes, 24), "avih");
        EXPECT_EQ(CodeAt(bytes, 88), "LIST");
        EXPECT_EQ(CodeAt(bytes, 96), "strl");
        EXPECT_EQ(CodeAt(bytes, 108), "vids");
        EXPECT_EQ(CodeAt(bytes, 112), codec.handlerText);
        // By the AVI stream header layout, scale sits 20 bytes and rate 24 bytes into the strh
        // body (108 + 20 = 128, 108 + 24 = 132). Rate 9 over scale 1 is the 9/1 that ffprobe
        // reports.
        EXPECT_EQ(Le32At(bytes, 128), 1u);
        EXPECT_EQ(Le32At(bytes, 132), 9u);
        // The 56-byte strh body from 108 ends at 164, where strf begins. Its size word at 168 must
        // be at most 92, so the chunk with its 8-byte header is at most 100 bytes.
        EXPECT_EQ(CodeAt(bytes, 164), "strf");
        EXPECT_LE(Le32At(bytes, 168), 92u) << "the merge keeps formats of at most 100 bytes";
    }
}

// kNetworkCameraFrameRate must give a 1/1 rate. The 160x120 frames are whole 4x4 blocks, as MSVC
// needs.
TEST(AviWriterTest, TheDefaultCodecIsMicrosoftVideo1AndNetworkCamerasDeclareOneFrameASecond) {
    ASSERT_EQ(InstalledCodecs().front().name, "Microsoft Video 1");
    EXPECT_EQ(InstalledCodecs().front().handler, MakeFourCC("MSVC"));
    CScratchFolder folder;
    const std::string path = folder / "ip.avi";
    ASSERT_TRUE(WriteTestAvi(path, {160, 120}, 3, "MSVC", 0, kNetworkCameraFrameRate));
    const SProbe probe = Probe(path);
    EXPECT_EQ(probe.Get("codec_name"), "msvideo1");
    EXPECT_EQ(probe.Get("r_frame_rate"), "1/1");
    EXPECT_EQ(probe.Frames(), 3);
}

TEST(AviWriterTest, FramesKeepTheirPixelsAndOrientation) {
    CScratchFolder folder;
    const std::string path = folder / "lossless.avi";
    // FFV1 is lossless, so decoded pixels must equal the input exactly. Seed 3 gives frames made
    // with seeds 3 and 4, which the 3 + i below matches.
    ASSERT_TRUE(WriteTestAvi(path, kSmall, 2, "FFV1", 3));
    const auto frames = DecodeFrames(path, kSmall);
    ASSERT_EQ(frames.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The frame handed in is bottom row first; the decoder gives top row first.
        const std::vector<uint8_t> stored = PatternFrame(kSmall, 3 + i);
        const std::size_t row = static_cast<std::size_t>(kSmall.width) * 3;
        for (int y = 0; y < kSmall.height; ++y) {
            // Decoded row y must equal stored row height - 1 - y; with height 48, decoded row 0
            // matches stored row 47.
            ASSERT_TRUE(std::equal(frames[i].begin() + y * row, frames[i].begin() + (y + 1) * row,
                                   stored.begin() + (kSmall.height - 1 - y) * row))
                << "frame " << i << " row " << y;
        }
    }
}

TEST(AviWriterTest, AFrameOfAnotherSizeIsScaledToTheStream) {
    CScratchFolder folder;
    const std::string path = folder / "scaled.avi";
    CAviWriter writer;
    writer.SetFrameSize(kSmall.width, kSmall.height);
    writer.SetPath(path);
    writer.SetCodec("Motion JPEG", MakeFourCC("MJPG"), MakeFourCC("vidc"));
    ASSERT_EQ(writer.OpenFile(), 0);
    // This is a solid red frame twice the stream size in each direction. After scaling to 64x48,
    // the first decoded pixel's red byte (index 2 in BGR) must stay within 12 of 255, which allows
    // for JPEG loss.
    const std::vector<uint8_t> big = SolidFrame(128, 96, 0, 0, 255);
    EXPECT_GE(writer.WriteFrame(big.data(), {128, 96}), 0);
    EXPECT_EQ(writer.CloseFile(), 0);
    const auto frames = DecodeFrames(path, kSmall);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0][2], 255, 12);
    EXPECT_EQ(Probe(path).Get("width"), "64");
}

TEST(AviWriterTest, FailedOpensSayWhyAndLeaveNoFile) {
    CScratchFolder folder;
    struct SCase {
        const char* what;
        std::string path;
        const char* handler;
        // {66, 50} is not a multiple of 4 in either direction, and {0, 0} is empty.
        SFrameSize size;
        const char* status;
    } cases[] = {
        {"unknown compressor", folder / "a.avi", "ZZZZ", kSmall,
         "Failed to create AVI Compressed Stream.Cannot find the indicted video compressor."},
        {"missing folder", folder / "no/such/folder/b.avi", "MSVC", kSmall,
         "Failed to initialize.A disk error,failed to open the file."},
        {"size the compressor refuses",
         folder / "c.avi",
         "MSVC",
         {66, 50},
         "Failed to create AVI Compressed Stream.Failed to make the compression stream. The "
         "compression type is not supported."},
        {"no frame size",
         folder / "d.avi",
         "MSVC",
         {0, 0},
         "Failed to create AVI stream. Bitmap info. Error"},
    };
    // Each case must fail OpenFile with its exact status text, leave the writer closed and leave
    // no file on disk. After that, WriteFrame returns -1 and CloseFile still returns 0.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CAviWriter writer;
        writer.SetFrameSize(c.size.width, c.size.height);
        writer.SetPath(c.path);
        writer.SetCodec(c.handler, MakeFourCC(c.handler), MakeFourCC("vidc"));
        EXPECT_LT(writer.OpenFile(), 0);
        EXPECT_EQ(writer.m_statusText, c.status);
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_FALSE(Exists(c.path));
        const std::vector<uint8_t> frame = SolidFrame(64, 48, 1, 2, 3);
        EXPECT_EQ(writer.WriteFrame(frame.data(), kSmall), -1);
        EXPECT_EQ(writer.CloseFile(), 0);
    }
}

TEST(AviWriterTest, MediaObjectEncodersRecordWithTheNearestEncoderOrFailClearly) {
    CScratchFolder folder;
    const SClassId wmv{
        0x96B57CDD, 0x8966, 0x410C, {0xBB, 0x1F, 0xC9, 0x7E, 0xEA, 0x76, 0x5C, 0x04}};
    CAviWriter writer;
    writer.SetFrameSize(kSmall.width, kSmall.height);
    writer.SetPath(folder / "wmv.avi");
    writer.SetDmo("Windows Media Video 9", wmv);
    // SetDmo derives m_dmoFourcc from the class id at once, before OpenFile is called.
    EXPECT_EQ(writer.m_dmoFourcc, MakeFourCC("WMV3"));
    ASSERT_EQ(writer.OpenFile(), 0);
    const std::vector<uint8_t> frame = PatternFrame(kSmall, 1);
    EXPECT_GE(writer.WriteFrame(frame.data(), kSmall), 0);
    EXPECT_EQ(writer.CloseFile(), 0);
    // The derived code is WMV3, yet the file must probe as wmv2 and decode without complaint.
    EXPECT_EQ(Probe(folder / "wmv.avi").Get("codec_name"), "wmv2");
    EXPECT_EQ(DecodeErrors(folder / "wmv.avi"), "");

    CAviWriter unknown;
    unknown.SetFrameSize(kSmall.width, kSmall.height);
    unknown.SetPath(folder / "other.avi");
    // A class id with no known code makes OpenFile fail with a fixed message and creates no file.
    unknown.SetDmo("Some Encoder", SClassId{1, 2, 3, {}});
    EXPECT_LT(unknown.OpenFile(), 0);
    EXPECT_EQ(unknown.m_statusText, "The media-object encoder of this camera is not available.");
    EXPECT_FALSE(Exists(folder / "other.avi"));
}

// A recorder process killed part way leaves every frame it wrote readable.
TEST(AviWriterTest, AFileOfAKilledRecordingReadsUpToItsLastFrame) {
    CScratchFolder folder;
    const std::string path = folder / "killed.avi";
    // The pipe is a handshake: the child writes one byte only after all seven frames went through
    // WriteFrame. It never calls CloseFile, so the kill leaves the file exactly as the writes left
    // it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        CAviWriter writer;
        writer.SetFrameSize(kSmall.width, kSmall.height);
        writer.SetPath(path);
        writer.SetCodec("Microsoft Video 1", MakeFourCC("MSVC"), MakeFourCC("vidc"));
        // _exit skips the forked copy's destructors and gtest teardown. Exit code 1 marks a failed
        // open and 2 a failed frame.
        if (writer.OpenFile() != 0)
            ::_exit(1);
        for (int i = 0; i < 7; ++i) {
            const std::vector<uint8_t> frame = PatternFrame(kSmall, i);
            if (writer.WriteFrame(frame.data(), kSmall) < 0)
                ::_exit(2);
        }
        const char done = 'x';
        (void)!::write(ready[1], &done, 1);
        // The child waits in pause with the writer open until SIGKILL arrives.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    // The parent has already closed its own write end, so if the child exits early the read
    // returns 0 and the assertion fails instead of blocking.
    ASSERT_EQ(::read(ready[0], &done, 1), 1) << "the child could not record";
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const SProbe probe = Probe(path);
    EXPECT_EQ(probe.Get("codec_name"), "msvideo1");
    // The writer was given no rate, and its own default must read back as 9/1. All seven frames
    // must probe and decode.
    EXPECT_EQ(probe.Get("r_frame_rate"), "9/1");
    EXPECT_EQ(probe.Frames(), 7);
    EXPECT_EQ(DecodeFrames(path, kSmall).size(), 7u);
}

} // namespace

TEST(AviWriterTest, ADiskThatIsFullLeavesNoEmptyVideoFile) {
    // The writer runs in a process whose files may grow only so far, as on a
    // full disk: at once (no room for the header), or after the header (no
    // room for a frame). Neither leaves a file behind, and neither passes for
    // a recording that worked.
    CScratchFolder folder;
    struct SCase {
        const char* name;
        rlim_t room; // bytes a file may grow to; 0 for the header's size
        int opened;  // what OpenFile must return: 0 or below 0 (-1)
    } cases[] = {{"none.avi", 1, -1}, {"header.avi", 0, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ignores SIGXFSZ first, so that a write past RLIMIT_FSIZE returns an error the
        // writer can see instead of ending the process. Each outcome becomes an exit code: 0 means
        // the case passed, and 10, 11 or 12 name the check that failed.
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            CAviWriter writer;
            writer.SetFrameSize(kSmall.width, kSmall.height);
            writer.SetPath(path);
            writer.SetCodec("Microsoft Video 1", MakeFourCC("MSVC"), MakeFourCC("vidc"));
            rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
            // For none.avi, a 1-byte limit leaves no room for the header, so OpenFile must fail
            // with the disk-error text. For header.avi, room 0 sets no limit until after the open.
            if (c.room > 0) {
                limit.rlim_cur = c.room;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const int opened = writer.OpenFile();
            if ((opened < 0) != (c.opened < 0))
                ::_exit(10);
            if (opened < 0)
                ::_exit(writer.m_statusText ==
                                "Failed to initialize.A disk error,failed to open the file."
                            ? 0
                            : 11);
            // The limit becomes 16 bytes past the header just written. The test expects this to be
            // too little for the frame, so WriteFrame must fail and CloseFile must return at most
            // 0.
            limit.rlim_cur = std::filesystem::file_size(path) + 16;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::vector<uint8_t> frame = SolidFrame(kSmall.width, kSmall.height, 9, 9, 9);
            const int wrote = writer.WriteFrame(frame.data(), kSmall);
            const int closed = writer.CloseFile();
            ::_exit(wrote < 0 && closed <= 0 ? 0 : 12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must exit normally with 0, and neither case may leave a file behind.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(Exists(path));
    }
}
