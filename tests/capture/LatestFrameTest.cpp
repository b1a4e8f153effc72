#include "capture/LatestFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace {

void PublishFlat(CLatestFrame& latest, SFrameSize size, uint8_t value) {
    std::memset(latest.BackBuffer(size), value, size.Bytes());
    latest.Publish();
}

} // namespace

TEST(LatestFrame, BeforeTheFirstFrameAGrabWaitsOnceThenFails) {
    CLatestFrame latest;
    std::vector<uint8_t> buf(FrameBytes(4, 2), 0xEE);
    SFrameSize size{0, 0};
    // A short wait: nothing is published, so the grab gives up.
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 1ms), 0);
    EXPECT_EQ(size, (SFrameSize{0, 0}));

    // A frame published while a grab waits ends the wait at once; the long
    // limit would fail the test by its time-out if the wake-up were lost.
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        PublishFlat(latest, {4, 2}, 7);
    });
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 60s), 1);
    writer.join();
    EXPECT_EQ(size, (SFrameSize{4, 2}));
    EXPECT_EQ(buf[0], 7);
    EXPECT_TRUE(latest.IsLive());
}

TEST(LatestFrame, LostAndResetFramesAreNotHandedOut) {
    CLatestFrame latest;
    PublishFlat(latest, {4, 2}, 1);
    PublishFlat(latest, {4, 2}, 2);
    EXPECT_EQ(latest.Published(), 2u);

    std::vector<uint8_t> buf(FrameBytes(4, 2));
    SFrameSize size;
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size() - 1, size, 0ms), 0) << "never in part";
    ASSERT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 0ms), 1);
    EXPECT_EQ(buf[0], 2) << "the newest frame";

    // After a loss a grab fails without waiting, however long it may wait.
    latest.MarkLost();
    const auto start = steady_clock::now();
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 60s), 0);
    EXPECT_LT(steady_clock::now() - start, 30s);

    // A frame of another size after the loss is reported with its size.
    PublishFlat(latest, {2, 2}, 3);
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 0ms), 1);
    EXPECT_EQ(size, (SFrameSize{2, 2}));

    // Reset wakes a grab that waits for a first frame.
    latest.Reset();
    std::thread closer([&] {
        std::this_thread::sleep_for(20ms);
        latest.Reset();
    });
    EXPECT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 60s), 0);
    closer.join();
}

TEST(LatestFrame, AFrameTooLargeForMemoryIsDroppedNotThrown) {
    CLatestFrame latest;
    PublishFlat(latest, {4, 2}, 5);
    for (SFrameSize absurd : {SFrameSize{1 << 30, 1 << 30}, SFrameSize{65535, 65535},
                              SFrameSize{16385, 1}, SFrameSize{0, 2}}) {
        uint8_t* back = nullptr;
        ASSERT_NO_THROW(back = latest.BackBuffer(absurd));
        EXPECT_EQ(back, nullptr) << absurd.width << "x" << absurd.height;
    }
    // The newest frame is the one before.
    std::vector<uint8_t> buf(FrameBytes(4, 2));
    SFrameSize size;
    ASSERT_EQ(latest.CopyNewest(buf.data(), buf.size(), size, 0ms), 1);
    EXPECT_EQ(size, (SFrameSize{4, 2}));
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(latest.Published(), 1u);
}

TEST(LatestFrame, ASharedFrameIsNeverWrittenAgainAndFreeBuffersAreReused) {
    CLatestFrame latest;
    const SFrameSize size{8, 4};
    PublishFlat(latest, size, 1);
    SharedFrame held;
    SFrameSize shared{0, 0};
    ASSERT_EQ(latest.ShareNewest(held, shared, 0ms), 1);
    EXPECT_EQ(shared, size);

    // Many frames later the held one still shows its own picture, and the
    // writer cycles through a few buffers instead of making one per frame.
    std::vector<const SFramePixels*> seen;
    for (int i = 0; i < 50; ++i) {
        PublishFlat(latest, size, static_cast<uint8_t>(2 + i));
        SharedFrame newest;
        ASSERT_EQ(latest.ShareNewest(newest, shared, 0ms), 1);
        EXPECT_EQ(newest->Bytes()[0], 2 + i);
        if (std::find(seen.begin(), seen.end(), newest.get()) == seen.end())
            seen.push_back(newest.get());
    }
    EXPECT_TRUE(
        std::all_of(held->Bytes().begin(), held->Bytes().end(), [](uint8_t b) { return b == 1; }));
    EXPECT_LE(seen.size(), 5u);

    // A copy and a share of the same frame agree.
    std::vector<uint8_t> copy(size.Bytes());
    SharedFrame newest;
    ASSERT_EQ(latest.CopyNewest(copy.data(), copy.size(), shared, 0ms), 1);
    ASSERT_EQ(latest.ShareNewest(newest, shared, 0ms), 1);
    EXPECT_EQ(copy, newest->Bytes());
}

TEST(LatestFrame, ReadersThatShareSeeWholeFramesWhileTheWriterRuns) {
    CLatestFrame latest;
    const SFrameSize size{64, 48};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i)
            PublishFlat(latest, size, static_cast<uint8_t>(i));
        done = true;
    });
    std::vector<SharedFrame> kept;
    while (!done) {
        SharedFrame frame;
        SFrameSize shared{0, 0};
        if (latest.ShareNewest(frame, shared, 100ms) != 1)
            continue;
        // Held across later frames, like the display buffer and the detector do.
        kept.push_back(frame);
        if (kept.size() > 3)
            kept.erase(kept.begin());
        for (const SharedFrame& k : kept) {
            const uint8_t first = k->Bytes()[0];
            ASSERT_TRUE(std::all_of(k->Bytes().begin(), k->Bytes().end(), [first](uint8_t b) {
                return b == first;
            })) << "a held frame was written again";
        }
    }
    writer.join();
}
