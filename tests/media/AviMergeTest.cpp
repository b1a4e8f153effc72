/*
 * Tests for the AVI merge, which puts a camera slot's segment files, recorded in the seconds
 * before a recording, ahead of that recording's frames and writes the result over the recording.
 * Inputs go into a scratch folder's cache and videos subfolders, written either by the shared test
 * writer or byte by byte with BuildAvi. FrameChunks walks each result's movie list on its own, so
 * frame bytes can be compared chunk for chunk with the inputs. The tests cover the full merge with
 * its header and index checks, inputs that are left out or refused, the threaded form and its
 * callback, result codes per category, and the format block rules of MergeAviFiles.
 */
#include "media/AviMerge.h"
#include "base/PathJoin.h"
#include "files/OutputNames.h"
#include "media/AviTestUtil.h"
#include "media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

constexpr SFrameSize kSize{64, 48};
// Slot passed both to the job and to the segment file names.
constexpr int kSlot = 2;
// Segments are named by local stamps counted back from this value, so SegmentPath(10) is the
// oldest.
constexpr int64_t kStart = 1299330000; // the recording's start, seconds since 1970

// Appends value as four little-endian bytes, low byte first; 56 gives 38 00 00 00.
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutCode(std::vector<uint8_t>& bytes, const char* code) {
    bytes.insert(bytes.end(), code, code + 4);
}
// Overwrites four bytes starting at at, in the same order, to patch size fields once the contents
// are known; at + 4 must lie within bytes.
void Set32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A one-stream AVI laid out as our recorder's files are, built by hand.
std::vector<uint8_t> BuildAvi(const char* handler, const std::vector<uint8_t>& format,
                              const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> b;
    PutCode(b, "RIFF");
    // Placeholder RIFF size, patched last at offset 4.
    Put32(b, 0);
    PutCode(b, "AVI ");
    PutCode(b, "LIST");
    // Placeholder hdrl list size at offset 16.
    Put32(b, 0);
    PutCode(b, "hdrl");
    PutCode(b, "avih");
    Put32(b, 56);
    // Main header words start at offset 32, so the frame count lands at 48.
    const uint32_t avih[14] = {111111, 5000, 0,    0x910, static_cast<uint32_t>(frames.size()),
                               0,      1,    1000, 32,    24,
                               0,      0,    0,    0};
    for (uint32_t v : avih)
        Put32(b, v);
    PutCode(b, "LIST");
    // Placeholder strl list size at offset 92.
    Put32(b, 0);
    PutCode(b, "strl");
    PutCode(b, "strh");
    Put32(b, 56);
    PutCode(b, "vids");
    PutCode(b, handler);
    // Stream header words start at offset 116: scale 1 at 128 and rate 9 at 132 give 9 frames per
    // second, and the frame count lands at 140.
    const uint32_t strh[12] = {0,   0,          0, 1, 9, 0, static_cast<uint32_t>(frames.size()),
                               800, 0xFFFFFFFF, 0, 0, 0};
    for (uint32_t v : strh)
        Put32(b, v);
    // strf starts at offset 164 and its data at 172, where the format test reads.
    PutCode(b, "strf");
    Put32(b, static_cast<uint32_t>(format.size()));
    b.insert(b.end(), format.begin(), format.end());
    // Chunks are padded to even length; the pad byte is not counted in the size field.
    if (format.size() % 2)
        b.push_back(0);
    // List sizes count from the list type onward, so the size at 16 counts from 20 and the one at
    // 92 from 96.
    Set32(b, 16, static_cast<uint32_t>(b.size() - 20));
    Set32(b, 92, static_cast<uint32_t>(b.size() - 96));
    PutCode(b, "LIST");
    // moviSize holds the offset of the movi list's size field, not a size.
    const std::size_t moviSize = b.size();
    Put32(b, 0);
    PutCode(b, "movi");
    std::vector<uint8_t> index;
    for (const auto& frame : frames) {
        PutCode(index, "00dc");
        Put32(index, 0x10);
        // Offsets here are relative to the movi code at moviSize + 4; the first frame, whose
        // header sits at moviSize + 8, gets 4.
        Put32(index, static_cast<uint32_t>(b.size() - moviSize - 4));
        Put32(index, static_cast<uint32_t>(frame.size()));
        PutCode(b, "00dc");
        Put32(b, static_cast<uint32_t>(frame.size()));
        b.insert(b.end(), frame.begin(), frame.end());
        if (frame.size() % 2)
            b.push_back(0);
    }
    Set32(b, moviSize, static_cast<uint32_t>(b.size() - moviSize - 4));
    PutCode(b, "idx1");
    Put32(b, static_cast<uint32_t>(index.size()));
    b.insert(b.end(), index.begin(), index.end());
    // The RIFF size counts everything after its own eight-byte header.
    Set32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

// Replaces any file at path; a failed write is not reported.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct SChunk {
    // Where the chunk header starts in the file.
    std::size_t offset;
    std::vector<uint8_t> bytes; // header, data and pad byte
};

// The frame chunks of a file's movie list, walked independently of the merge.
std::vector<SChunk> FrameChunks(const std::vector<uint8_t>& file) {
    std::vector<SChunk> chunks;
    // Skips the RIFF header and form type; only top-level chunks are walked, and the first movi
    // list ends the search.
    std::size_t pos = 12;
    while (pos + 12 <= file.size()) {
        const uint32_t size = Le32At(file, pos + 4);
        if (CodeAt(file, pos) == "LIST" && CodeAt(file, pos + 8) == "movi") {
            std::size_t at = pos + 12;
            // Clamped to the file, so a size left at 0xFFFFFFFF by an unfinished writer still lets
            // the frames be read.
            const std::size_t end = std::min<std::size_t>(pos + 8 + size, file.size());
            while (at + 8 <= end) {
                const uint32_t n = Le32At(file, at + 4);
                // Header, data, and one pad byte when the data size is odd: n = 3 gives 12.
                const std::size_t length = 8 + n + (n & 1);
                // Only stream 00 video chunks are kept; JUNK and other chunks are stepped over.
                if (CodeAt(file, at) == "00dc" || CodeAt(file, at) == "00db")
                    chunks.push_back({at,
                                      {file.begin() + static_cast<std::ptrdiff_t>(at),
                                       file.begin() + static_cast<std::ptrdiff_t>(at + length)}});
                at += length;
            }
            break;
        }
        pos += 8 + size + (size & 1);
    }
    return chunks;
}

class AviMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "cache");
        std::filesystem::create_directories(m_folder / "videos");
    }

    // Larger secondsBefore gives an older segment.
    std::string SegmentPath(int secondsBefore) const {
        return JoinPath(m_folder / "cache",
                        SegmentFileName(kSlot, LocalStampOf(kStart - secondsBefore)));
    }
    std::string RecordingPath() const { return m_folder / "videos/3-20110305-140700M.avi"; }

    // Ten segments of three frames and a recording of five, each frame different.
    void WriteInputs() {
        // Oldest first; the last argument changes per segment so that frames differ between files.
        for (int k = 10; k >= 1; --k)
            ASSERT_TRUE(WriteTestAvi(SegmentPath(k), kSize, 3, "FFV1", 10 * k));
        ASSERT_TRUE(WriteTestAvi(RecordingPath(), kSize, 5, "FFV1", 200));
    }

    // With kStart and preSeconds 10, the job reaches back over all ten segments written by
    // WriteInputs.
    SMergeJob Job() const {
        SMergeJob job;
        job.sourcePath = RecordingPath();
        job.segmentFolder = m_folder / "cache";
        job.slot = kSlot;
        job.category = "motion";
        job.preSeconds = 10;
        job.startTime = kStart;
        return job;
    }

    CScratchFolder m_folder;
};

TEST_F(AviMergeTest, TenSegmentsAndTheRecordingBecomeOneFileInOrder) {
    WriteInputs();
    std::vector<SChunk> expected;
    // Expected order is the oldest segment first, then the recording: 10 × 3 + 5 = 35 chunks.
    for (int k = 10; k >= 1; --k) {
        for (SChunk& c : FrameChunks(ReadBytes(SegmentPath(k))))
            expected.push_back(std::move(c));
    }
    for (SChunk& c : FrameChunks(ReadBytes(RecordingPath())))
        expected.push_back(std::move(c));
    ASSERT_EQ(expected.size(), 35u);

    // The merge writes over RecordingPath, so that file is read again.
    ASSERT_EQ(RunMergeJob(Job()), EMergeOutcome::Merged);
    const std::vector<uint8_t> merged = ReadBytes(RecordingPath());
    const std::vector<SChunk> chunks = FrameChunks(merged);
    ASSERT_EQ(chunks.size(), expected.size());
    // The headers fill the space before 4096: LIST at 4084, its size at 4088, movi at 4092.
    EXPECT_EQ(chunks.front().offset, 4096u) << "frame data starts at 4096";
    for (std::size_t i = 0; i < chunks.size(); ++i)
        ASSERT_EQ(chunks[i].bytes, expected[i].bytes) << "frame " << i << " changed or moved";

    EXPECT_EQ(Le32At(merged, 4), merged.size() - 8);
    // Offsets 48, 140 and 132 are the main frame count, stream length and rate, as BuildAvi lays
    // them out.
    EXPECT_EQ(Le32At(merged, 48), 35u);
    EXPECT_EQ(Le32At(merged, 140), 35u);
    EXPECT_EQ(Le32At(merged, 132), 9u);
    EXPECT_EQ(CodeAt(merged, 4084), "LIST");
    EXPECT_EQ(CodeAt(merged, 4092), "movi");
    // The index follows the frames; its offsets are absolute.
    const std::size_t idx = 4088 + 4 + Le32At(merged, 4088);
    ASSERT_EQ(CodeAt(merged, idx), "idx1");
    ASSERT_EQ(Le32At(merged, idx + 4), 35u * 16);
    for (std::size_t i = 0; i < 35; ++i) {
        const std::size_t e = idx + 8 + 16 * i;
        // Unlike the relative offsets BuildAvi writes, each entry's offset equals the chunk's
        // position in the file.
        EXPECT_EQ(Le32At(merged, e + 8), chunks[i].offset) << "entry " << i;
        EXPECT_EQ(CodeAt(merged, e), CodeAt(merged, chunks[i].offset));
        EXPECT_EQ(Le32At(merged, e + 12), Le32At(merged, chunks[i].offset + 4));
        EXPECT_EQ(Le32At(merged, e + 4), 0x10u);
    }

    const SProbe probe = Probe(RecordingPath());
    EXPECT_EQ(probe.Frames(), 35);
    EXPECT_EQ(probe.Get("r_frame_rate"), "9/1");
    EXPECT_EQ(probe.Get("width"), "64");
    EXPECT_EQ(DecodeErrors(RecordingPath()), "");
    // No second file with the MH name is left beside the recording.
    EXPECT_FALSE(Exists(m_folder / "videos/3-20110305-140700MH.avi"));
}

TEST_F(AviMergeTest, MissingAndDifferentSegmentsAreLeftOut) {
    WriteInputs();
    std::filesystem::remove(SegmentPath(5));
    // Besides the missing file, these segments differ from the rest in frame size, codec and frame
    // rate.
    ASSERT_TRUE(WriteTestAvi(SegmentPath(3), {32, 24}, 3, "FFV1"));
    ASSERT_TRUE(WriteTestAvi(SegmentPath(2), kSize, 3, "MJPG"));
    ASSERT_TRUE(WriteTestAvi(SegmentPath(1), kSize, 3, "FFV1", 0, 1)); // another frame rate
    const std::vector<SChunk> recording = FrameChunks(ReadBytes(RecordingPath()));

    ASSERT_EQ(RunMergeJob(Job()), EMergeOutcome::Merged);
    const std::vector<SChunk> chunks = FrameChunks(ReadBytes(RecordingPath()));
    // Segments 10, 9, 8, 7, 6 and 4 remain, so 18 segment frames come ahead of the recording's 5.
    ASSERT_EQ(chunks.size(), 6u * 3 + 5);
    for (std::size_t i = 0; i < recording.size(); ++i)
        EXPECT_EQ(chunks[18 + i].bytes, recording[i].bytes);
    EXPECT_EQ(Probe(RecordingPath()).Frames(), 23);
    EXPECT_EQ(DecodeErrors(RecordingPath()), "");
}

TEST_F(AviMergeTest, AnUnreadableFirstSegmentLeavesTheRecordingAndReportsZeros) {
    WriteInputs();
    // The oldest segment becomes 300 bytes that are no AVI at all.
    WriteBytes(SegmentPath(10), std::vector<uint8_t>(300, 0x55));
    const std::vector<uint8_t> before = ReadBytes(RecordingPath());

    std::mutex mutex;
    std::condition_variable ended;
    // -1 means the callback has not yet run; since it reports 0 here, the wait tests for >= 0.
    int result = -1, slot = -1;
    {
        CAviMergeThread merge(Job(), [&](int r, int s) {
            std::lock_guard lock(mutex);
            result = r;
            slot = s;
            ended.notify_all();
        });
        ASSERT_TRUE(merge.Start());
        // Declared after merge, this lock is released before merge is destroyed at the end of the
        // block; result and slot are read only after both are gone.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(30), [&] { return result >= 0; }));
    }
    // An unreadable oldest segment stops the whole merge, and the callback gets 0 for both values.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(ReadBytes(RecordingPath()), before);
    EXPECT_FALSE(Exists(m_folder / "videos/3-20110305-140700MH.avi"));
}

TEST_F(AviMergeTest, WithoutSegmentsTheRecordingStaysAndTheMergeSucceeds) {
    // No segments are written, so the cache folder stays empty.
    ASSERT_TRUE(WriteTestAvi(RecordingPath(), kSize, 5, "FFV1"));
    const std::vector<uint8_t> before = ReadBytes(RecordingPath());
    EXPECT_EQ(RunMergeJob(Job()), EMergeOutcome::NothingToMerge);
    EXPECT_EQ(ReadBytes(RecordingPath()), before);
    // Result codes by job category, with 1 for an empty category.
    EXPECT_EQ(MergeResultCode("motion"), 4);
    EXPECT_EQ(MergeResultCode("period"), 2);
    EXPECT_EQ(MergeResultCode("scheduler"), 3);
    EXPECT_EQ(MergeResultCode(""), 1);
}

TEST_F(AviMergeTest, ARecordingThatGoesOnPastItsFirstListIsNeverReplaced) {
    WriteInputs();
    std::vector<uint8_t> recording = ReadBytes(RecordingPath());
    // An extension list follows the first RIFF, as a very long recording has.
    const std::vector<uint8_t> more = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'};
    recording.insert(recording.end(), more.begin(), more.end());
    WriteBytes(RecordingPath(), recording);
    // The merge fails and leaves the file byte for byte as it was.
    EXPECT_EQ(RunMergeJob(Job()), EMergeOutcome::Failed);
    EXPECT_EQ(ReadBytes(RecordingPath()), recording);
}

TEST_F(AviMergeTest, AnUnfinishedSegmentGivesItsWholeFrames) {
    WriteInputs();
    // As a writer that died leaves it: sizes never written, no index, and a
    // frame cut off at the end.
    std::vector<uint8_t> segment = ReadBytes(SegmentPath(1));
    const std::vector<SChunk> chunks = FrameChunks(segment);
    // Keeps the last chunk's 8-byte header and 2 of its data bytes, which also drops idx1.
    segment.resize(chunks.back().offset + 10);
    Set32(segment, 4, 0xFFFFFFFF);
    // The movi size field lies 8 bytes before the first chunk.
    Set32(segment, chunks.front().offset - 8, 0xFFFFFFFF);
    WriteBytes(SegmentPath(1), segment);

    ASSERT_EQ(RunMergeJob(Job()), EMergeOutcome::Merged);
    // Nine whole segments, the cut one's two whole frames and the recording: 27 + 2 + 5 = 34.
    EXPECT_EQ(FrameChunks(ReadBytes(RecordingPath())).size(), 9u * 3 + 2 + 5);
    EXPECT_EQ(DecodeErrors(RecordingPath()), "");
}

TEST_F(AviMergeTest, StreamFormatRules) {
    const std::vector<std::vector<uint8_t>> frames = {{1, 2, 3, 4}, {5, 6, 7}};
    // A short "WMV3" format is widened to a 54-byte block.
    WriteBytes(m_folder / "wmv.avi", BuildAvi("WMV3", std::vector<uint8_t>(44, 7), frames));
    // The same input is given twice, so its two frames appear twice.
    ASSERT_TRUE(MergeAviFiles({m_folder / "wmv.avi", m_folder / "wmv.avi"}, m_folder / "out.avi"));
    const std::vector<uint8_t> out = ReadBytes(m_folder / "out.avi");
    EXPECT_EQ(CodeAt(out, 164), "strf");
    // 44 bytes become 46, with two zero bytes at the end, making a 54-byte chunk with its header.
    EXPECT_EQ(Le32At(out, 168), 46u);
    EXPECT_EQ(out[172 + 43], 7);
    EXPECT_EQ(out[172 + 44], 0);
    EXPECT_EQ(out[172 + 45], 0);
    // JUNK follows at 172 + 46 = 218 and lies outside hdrl, since both list sizes end at 218.
    EXPECT_EQ(CodeAt(out, 218), "JUNK");
    EXPECT_EQ(Le32At(out, 16), 218u - 20);
    EXPECT_EQ(Le32At(out, 92), 218u - 96);
    EXPECT_EQ(Le32At(out, 32), 111111u);
    // Offset 40 becomes 1 where the input had 0, and offset 148 becomes 10000 where it had
    // 0xFFFFFFFF.
    EXPECT_EQ(Le32At(out, 40), 1u);
    EXPECT_EQ(Le32At(out, 148), 10000u);
    const std::vector<SChunk> chunks = FrameChunks(out);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].offset, 4096u);
    EXPECT_EQ(chunks[1].bytes.size(), 8u + 3 + 1) << "the pad byte comes along";

    // A format block over 100 bytes does not fit: the input is refused.
    WriteBytes(m_folder / "big.avi", BuildAvi("HFYU", std::vector<uint8_t>(93, 1), frames));
    EXPECT_FALSE(MergeAviFiles({m_folder / "big.avi"}, m_folder / "big-out.avi"));
    // A refused input leaves no output file.
    EXPECT_FALSE(Exists(m_folder / "big-out.avi"));
}

} // namespace
