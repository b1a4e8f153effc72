/*
 * Checks that CFrameBuffer hands readers only whole frames while another thread writes, refuses a
 * frame of a new size until Resize is called, leaves its frame alone when the source is closed,
 * keeps a sharing source's frame object as it is, and never writes into a frame a reader still
 * holds. Two small sources drive it: CFlatSource fills each frame with one byte value, one higher
 * than the last, and CSharingSource hands out a new shared frame on each call. A reader can tell a
 * torn frame by seeing two values in it.
 */
#include "capture/FrameBuffer.h"
#include "capture/DemoCaptureSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A source whose every frame is one byte value throughout, so a reader can
// tell a torn frame from a whole one. Its size can be changed on the fly.
class CFlatSource : public CCaptureSource {
public:
    // The device name is ignored: opening always succeeds, and only then will GrabFrameWithSize
    // fill frames.
    int Open(const std::string&) override {
        SetOpened(1);
        return 1;
    }
    // The size is reported before any check, so a caller whose buffer is too small still learns
    // the new size. A closed source, or a buffer shorter than one frame, gives 0. Otherwise the
    // whole frame gets the next value: 1, then 2, and so on, wrapping after 255.
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = Size();
        if (!IsOpened() || bytes < size.Bytes()) {
            return 0;
        }
        std::memset(buffer, ++m_value, size.Bytes());
        return 1;
    }
    void Close() override { SetOpened(0); }
    // Only changes the size the source reports. The next write into a CFrameBuffer of the old size
    // then meets a mismatch.
    void Resize(SFrameSize size) { SetSize(size); }

private:
    uint8_t m_value = 0;
};

// The same, handing out its frames instead of copying them, as stream
// cameras do.
class CSharingSource : public CFlatSource {
public:
    // Each call builds a new frame object filled with the next value, so two calls never return
    // the same pointer. m_last keeps the newest one for tests to compare by identity.
    int ShareNewest(SharedFrame& frame, SFrameSize& size) override {
        size = Size();
        if (!IsOpened()) {
            return 0;
        }
        auto next = std::make_shared<SFramePixels>();
        next->size = size;
        next->WritableBytes().assign(size.Bytes(), ++m_shared);
        m_last = next;
        frame = std::move(next);
        return 1;
    }
    SharedFrame m_last;

private:
    uint8_t m_shared = 0;
};

// True when every byte up to bytes equals the first. A frame that mixes two writes holds two
// values and fails. With bytes 0 or 1 the result is trivially true.
bool IsFlat(const std::vector<uint8_t>& frame, std::size_t bytes) {
    for (std::size_t i = 1; i < bytes; ++i) {
        if (frame[i] != frame[0]) {
            return false;
        }
    }
    return true;
}

} // namespace

// The loop keeps reading until the writer is done and at least 100 reads have been made, so the
// checks run even if the writer finishes first. Sequence must never go back, and it ends at 3000,
// one for each successful write.
TEST(FrameBuffer, ReadersAlwaysSeeWholeFrames) {
    CFlatSource source;
    source.Open("");
    CFrameBuffer buffer;
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
        }
        done = true;
    });
    // Sized from the buffer's starting size. The writes are expected to succeed without a Resize,
    // so that size must match the source's default.
    std::vector<uint8_t> frame(buffer.Size().Bytes());
    int reads = 0;
    uint64_t lastSequence = 0;
    while (!done || reads < 100) {
        ASSERT_EQ(buffer.CopyTo(frame.data(), frame.size()), 1);
        ASSERT_TRUE(IsFlat(frame, frame.size())) << "torn frame after " << reads << " reads";
        buffer.Read([&](const uint8_t* f, SFrameSize size) {
            ASSERT_EQ(size.Bytes(), frame.size());
            // Comparing each byte with the next over Bytes() - 1 bytes gives 0 only when every
            // byte equals its neighbour, that is, when the frame is flat.
            ASSERT_EQ(std::memcmp(f, f + 1, size.Bytes() - 1), 0);
        });
        const uint64_t sequence = buffer.Sequence();
        ASSERT_GE(sequence, lastSequence);
        lastSequence = sequence;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(buffer.Sequence(), 3000u);
}

TEST(FrameBuffer, SizeChangeWaitsForResize) {
    CFlatSource source;
    source.Open("");
    CFrameBuffer buffer;
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    std::vector<uint8_t> before(buffer.Size().Bytes());
    ASSERT_EQ(buffer.CopyTo(before.data(), before.size()), 1);

    // Both a larger and a smaller frame are refused and leave the old one.
    for (SFrameSize other : {SFrameSize{640, 480}, SFrameSize{160, 120}}) {
        // The source now reports another size. The buffer must answer kWriteSizeChanged and still
        // serve the frame it had, unchanged.
        source.Resize(other);
        EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteSizeChanged);
        std::vector<uint8_t> after(before.size());
        ASSERT_EQ(buffer.CopyTo(after.data(), after.size()), 1);
        EXPECT_EQ(after, before);
    }

    ASSERT_TRUE(buffer.Resize({160, 120}));
    EXPECT_EQ(buffer.Size(), (SFrameSize{160, 120}));
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    std::vector<uint8_t> small(FrameBytes(160, 120));
    SFrameSize size;
    // A target one byte short is refused with 0, yet the out-parameter still receives the frame's
    // size.
    EXPECT_EQ(buffer.CopyTo(small.data(), small.size() - 1, &size), 0) << "too small a target";
    EXPECT_EQ(size, (SFrameSize{160, 120}));
    EXPECT_EQ(buffer.CopyTo(small.data(), small.size()), 1);

    // Zero or negative dimensions are refused, and the earlier size stays.
    EXPECT_FALSE(buffer.Resize({0, 120}));
    EXPECT_FALSE(buffer.Resize({-4, -4}));
    EXPECT_EQ(buffer.Size(), (SFrameSize{160, 120}));

    // A size no memory holds is refused, not thrown, and the frame stays.
    for (SFrameSize absurd : {SFrameSize{1 << 30, 1 << 30}, SFrameSize{65535, 65535}}) {
        // Starts as true, so EXPECT_FALSE passes only if Resize really returned false. If the call
        // threw, the assignment would not happen.
        bool resized = true;
        ASSERT_NO_THROW(resized = buffer.Resize(absurd));
        EXPECT_FALSE(resized);
    }
    EXPECT_EQ(buffer.Size(), (SFrameSize{160, 120}));
    EXPECT_EQ(buffer.CopyTo(small.data(), small.size()), 1);
}

TEST(FrameBuffer, ClosedSourceLeavesTheFrame) {
    CDemoCaptureSource demo;
    CFrameBuffer buffer;
    // Before Open and after Close the demo source gives no frame. Sequence counts only the one
    // successful write between them.
    EXPECT_EQ(buffer.WriteFrom(demo), CFrameBuffer::kWriteNoFrame);
    ASSERT_EQ(demo.Open("demo://1"), 1);
    EXPECT_EQ(buffer.WriteFrom(demo), CFrameBuffer::kWriteOk);
    demo.Close();
    EXPECT_EQ(buffer.WriteFrom(demo), CFrameBuffer::kWriteNoFrame);
    EXPECT_EQ(buffer.Sequence(), 1u);
}

TEST(FrameBuffer, TakesASharingSourcesFrameItselfAndStillFollowsItsSize) {
    CSharingSource source;
    source.Open("");
    CFrameBuffer buffer;
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    // Share must return the very object the source handed out, which shows the frame was not
    // copied.
    EXPECT_EQ(buffer.Share(), source.m_last) << "no copy of a shared frame";
    std::vector<uint8_t> copy(buffer.Size().Bytes());
    ASSERT_EQ(buffer.CopyTo(copy.data(), copy.size()), 1);
    EXPECT_EQ(copy, source.m_last->Bytes());
    EXPECT_EQ(buffer.Sequence(), 1u);

    // Kept so the test can check that the refused write of the new size leaves this frame object
    // in place.
    const SharedFrame before = buffer.Share();
    source.Resize({640, 480});
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteSizeChanged);
    EXPECT_EQ(buffer.Share(), before) << "the old frame stays until Resize";
    ASSERT_TRUE(buffer.Resize({640, 480}));
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    EXPECT_EQ(buffer.Share()->size, (SFrameSize{640, 480}));
    source.Close();
    EXPECT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteNoFrame);
}

TEST(FrameBuffer, AFrameAReaderStillHoldsIsNotWrittenAgain) {
    CFlatSource source;
    source.Open("");
    CFrameBuffer buffer;
    ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    // Holding this pointer must make later writes go to another frame. Because CFlatSource raises
    // its value on each write, the newest frame's first byte differs from the held one's.
    const SharedFrame held = buffer.Share();
    const std::vector<uint8_t> before = held->Bytes();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(buffer.WriteFrom(source), CFrameBuffer::kWriteOk);
    }
    EXPECT_EQ(held->Bytes(), before);
    EXPECT_NE(buffer.Share()->Bytes()[0], before[0]);
}
