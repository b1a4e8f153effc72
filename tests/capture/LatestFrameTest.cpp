#include "capture/LatestFrame.h"

#include <gtest/gtest.h>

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
