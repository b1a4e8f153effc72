/*
 * Exercises CDeviceSet over two scanned devices whose flat-colour sources the test controls. The
 * display clock is driven one tick at a time through a manual pacer and grabs only devices marked
 * refreshed. A size change is reported, and frames flow again only after ResizeBuffers. Further
 * tests cover the detector frames taken from the current frame, the live and failure callbacks,
 * which fire once per change, and the refusal to take a frame before the first grab or of another
 * size.
 */
#include "app/DeviceSet.h"
#include "support/ManualTickPacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A device whose frames are one flat colour and whose size the test changes,
// as a camera does after a driver reset.
class CFlatSource : public CCaptureSource {
public:
    int Open(const std::string&) override {
        SetOpened(1);
        SetSize(m_next);
        return 1;
    }
    // Reports and records the size last given to Set, and fills the buffer only when it can hold a
    // whole frame of that size; the mutex keeps the size and value from one Set together within a
    // grab.
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        std::lock_guard lock(m_mutex);
        size = m_next;
        SetSize(m_next);
        if (bytes < m_next.Bytes()) {
            return 0;
        }
        std::fill(buffer, buffer + m_next.Bytes(), m_value);
        return 1;
    }
    void Close() override { SetOpened(0); }
    bool IsLive() const override { return IsOpened() && m_live.load(); }
    EStreamFailure LastFailure() const override { return m_failure.load(); }
    // Atomic so the test can flip liveness and the failure reason while the set reads them.
    std::atomic<bool> m_live{true};
    std::atomic<EStreamFailure> m_failure{EStreamFailure::None};
    void Set(SFrameSize size, uint8_t value) {
        std::lock_guard lock(m_mutex);
        m_next = size;
        m_value = value;
    }

private:
    std::mutex m_mutex;
    SFrameSize m_next{8, 6};
    uint8_t m_value = 10;
};

class DeviceSetTest : public ::testing::Test {
protected:
    DeviceSetTest() {
        auto pacer = std::make_unique<CManualPacer>();
        m_pacer = pacer.get();
        m_devices.SetDisplayClock(std::make_unique<CPeriodicThread>(std::move(pacer)));
        m_devices.SetPlatformScan([](SCaptureDeviceInfo(&table)[kSlotCount], bool, int* errorCode) {
            return ScanCaptureDevices(table, {{"Cam", "/dev/video0"}, {"Cam", "/dev/video2"}},
                                      false, errorCode);
        });
        // Keeps a non-owning pointer to each source the set makes, in the order it asks for them;
        // the tests index this list by device number.
        m_devices.SetSourceFactory([this](const std::string&) {
            auto source = std::make_unique<CFlatSource>();
            m_sources.push_back(source.get());
            return source;
        });
        // Records each device reported as changing size, so a test can compare the whole list of
        // reports.
        m_devices.SetSizeChanged([this](int device) { m_sizeChanged.push_back(device); });
    }

    // One tick of the display clock, its job finished on return.
    void Tick() {
        ASSERT_TRUE(m_pacer->WaitIdle());
        m_pacer->Tick();
        ASSERT_TRUE(m_pacer->WaitIdle());
    }

    // Reads the first byte of the device's current frame through its Read callback; a device never
    // grabbed gives 0.
    uint8_t FirstByte(int device) {
        uint8_t value = 0;
        m_devices.CurrentFrame(device).Read(
            [&](const uint8_t* frame, SFrameSize) { value = frame[0]; });
        return value;
    }

    CDeviceSet m_devices;
    CManualPacer* m_pacer = nullptr;
    std::vector<CFlatSource*> m_sources;
    std::vector<int> m_sizeChanged;
};

} // namespace

TEST_F(DeviceSetTest, ClockRefreshesOnlyShownDevicesAndReportsSizeChanges) {
    int error = 0;
    ASSERT_EQ(m_devices.Scan(false, &error), 2);
    // Both devices share the name Cam, so the second gets a numbered display name.
    EXPECT_STREQ(m_devices.Table()[1].displayName, "Cam[2]");
    ASSERT_EQ(m_devices.Open(0), 1);
    ASSERT_EQ(m_devices.Open(1), 1);
    EXPECT_EQ(m_devices.CurrentFrame(0).Size(), (SFrameSize{8, 6}));
    m_devices.SetRefreshed(0, true);

    m_devices.StartDisplayClock();
    Tick();
    // Only device 0 was marked refreshed, so the tick grabbed its value 10 and left device 1
    // untouched.
    EXPECT_EQ(FirstByte(0), 10);
    EXPECT_EQ(FirstByte(1), 0) << "a device not shown nor recording is not grabbed";

    // The device comes back at another size: the buffer keeps its last whole
    // frame until the controller resizes it, then frames flow again.
    m_sources[0]->Set({4, 2}, 99);
    Tick();
    // The tick saw 4x2 instead of 8x6, reported device 0 once and kept the old 8x6 frame.
    EXPECT_EQ(m_sizeChanged, std::vector<int>{0});
    EXPECT_EQ(FirstByte(0), 10);
    // Resizes both the display frame and the detector frames to the new size; the next tick then
    // grabs 99.
    m_devices.ResizeBuffers(0);
    EXPECT_EQ(m_devices.CurrentFrame(0).Size(), (SFrameSize{4, 2}));
    EXPECT_EQ(m_devices.DetectorFrames(0).FrameWidth(), 4);
    Tick();
    EXPECT_EQ(FirstByte(0), 99);
    ASSERT_TRUE(m_devices.TakeCurrentFrame(0));
    // Taking copies the new frame of 99s into the detector's current frame.
    EXPECT_EQ(m_devices.DetectorFrames(0).CurFrame()[23], 99);
    m_devices.StopDisplayClock();
    EXPECT_FALSE(m_devices.IsDisplayClockRunning());
}

TEST_F(DeviceSetTest, DetectorNeverTakesAFrameOfAnotherSize) {
    int error = 0;
    ASSERT_EQ(m_devices.Scan(false, &error), 2);
    ASSERT_EQ(m_devices.Open(0), 1);
    // The detector's buffers lag behind (the resize message is still queued).
    m_devices.DetectorFrames(0).Resize(2, 2);
    // The detector buffer is 2x2 while the device is 8x6, so taking is refused; -1 and 16 lie
    // outside the table and are refused too.
    EXPECT_FALSE(m_devices.TakeCurrentFrame(0));
    EXPECT_FALSE(m_devices.TakeCurrentFrame(-1));
    EXPECT_FALSE(m_devices.TakeCurrentFrame(16));
    EXPECT_EQ(m_devices.Source(16), nullptr);
}

TEST_F(DeviceSetTest, ALostInputIsToldOnceEachWayAndItsReferenceIsTakenAgain) {
    std::vector<std::pair<int, bool>> told;
    m_devices.SetLiveChanged([&](int device, bool live) { told.emplace_back(device, live); });
    ASSERT_EQ(m_devices.Scan(false, nullptr), 2);
    ASSERT_EQ(m_devices.Open(1), 1);
    m_devices.SetRefreshed(1, true);
    // Waiting for its first frame is not a loss.
    m_sources[1]->m_live = false;
    m_devices.RefreshFrames();
    // A source that is not live before any frame has arrived leaves the device counted as live and
    // tells nothing.
    EXPECT_TRUE(m_devices.IsLive(1));
    m_sources[1]->m_live = true;
    m_devices.RefreshFrames();
    ASSERT_TRUE(m_devices.TakeCurrentFrame(1));
    m_devices.DetectorFrames(1).CopyCurrentToReference();
    EXPECT_TRUE(told.empty());

    // Two refreshes while the source is dead tell the loss only once; the return to live is then
    // told once more.
    m_sources[1]->m_live = false;
    m_devices.RefreshFrames();
    m_devices.RefreshFrames();
    EXPECT_FALSE(m_devices.IsLive(1));
    m_sources[1]->m_live = true;
    m_devices.RefreshFrames();
    EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));

    m_devices.ForgetReference(1);
    EXPECT_TRUE(m_devices.DetectorFrames(1).ReferenceSizeChanged())
        << "the next frame becomes the reference";
}

// A camera that never answers is told once per new reason, not at every
// tick, and the same reason is told again after pictures came meanwhile.
TEST_F(DeviceSetTest, EachNewReasonForNoPictureIsToldOnce) {
    // Six refreshes give four reports: Unreachable is told but its repeat is not, LoginRefused is
    // told but its repeat is not, None is told as 0, and LoginRefused after None is told again.
    std::vector<std::pair<int, int>> told;
    m_devices.SetFailureChanged(
        [&](int device, int failure) { told.emplace_back(device, failure); });
    ASSERT_EQ(m_devices.Scan(false, nullptr), 2);
    ASSERT_EQ(m_devices.Open(1), 1);
    m_devices.SetRefreshed(1, true);
    const auto unreachable = static_cast<int>(EStreamFailure::Unreachable);
    const auto refused = static_cast<int>(EStreamFailure::LoginRefused);
    const EStreamFailure steps[] = {EStreamFailure::Unreachable,  EStreamFailure::Unreachable,
                                    EStreamFailure::LoginRefused, EStreamFailure::LoginRefused,
                                    EStreamFailure::None,         EStreamFailure::LoginRefused};
    for (EStreamFailure failure : steps) {
        m_sources[1]->m_failure = failure;
        m_devices.RefreshFrames();
        EXPECT_EQ(m_devices.Failure(1), failure);
    }
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{
                        {1, unreachable}, {1, refused}, {1, 0}, {1, refused}}));
    EXPECT_EQ(m_devices.Failure(15), EStreamFailure::None) << "a row without a source";
}

TEST_F(DeviceSetTest, NoFrameIsTakenBeforeTheFirstGrab) {
    ASSERT_EQ(m_devices.Scan(false, nullptr), 2);
    ASSERT_EQ(m_devices.Open(0), 1);
    m_devices.SetRefreshed(0, true);
    // The buffer holds black until the clock grabs: no reference from that.
    EXPECT_FALSE(m_devices.TakeCurrentFrame(0));
    // One refresh grabs the first frame, after which taking succeeds.
    m_devices.RefreshFrames();
    EXPECT_TRUE(m_devices.TakeCurrentFrame(0));
}
