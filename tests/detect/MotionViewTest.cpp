/*
 * Tests RenderView, which draws a display view onto a copy of a three-byte-per-pixel frame and
 * returns whether the picture is upside down. The fixture stores every frame in a 40 x 30
 * CDeviceFrames and passes RenderView a copy of it. Any state kept between refreshes therefore
 * lives in m_frames: the indoor view's alternation and the outdoor view's luma background. The
 * orientation cases compare results against MirrorRows and the returned flag. Indoor and outdoor
 * are traced refresh by refresh, and CMotionViewState must match the device frames byte for byte.
 */
#include "DetectTestFrames.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kW = 40;
constexpr int kH = 30;

class MotionViewTest : public ::testing::Test {
protected:
    // Every test relies on the 40 x 30 buffers, so a failed Resize ends the test before any
    // refresh runs.
    void SetUp() override { ASSERT_TRUE(m_frames.Resize(kW, kH)); }

    // One display refresh of `frame`: stored as the current frame, the view
    // applied to a copy, which is returned.
    std::vector<uint8_t> Refresh(int viewType, const std::vector<uint8_t>& frame,
                                 bool* upsideDown = nullptr) {
        // The caller's vector must hold FrameBytes bytes; every frame here is built at kW x kH, so
        // it does.
        std::copy(frame.begin(), frame.end(), m_frames.CurFrame());
        // The view draws on this copy, so CurFrame keeps the raw picture that the next refresh
        // compares against.
        std::vector<uint8_t> copy(m_frames.CurFrame(), m_frames.CurFrame() + m_frames.FrameBytes());
        const bool flipped = RenderView(m_frames, viewType, copy.data());
        if (upsideDown)
            *upsideDown = flipped;
        return copy;
    }

    static const uint8_t* Pixel(const std::vector<uint8_t>& frame, int x, int y) {
        // Byte offset of pixel (x, y), three bytes per pixel; for (15, 15) it is (15 * 40 + 15) *
        // 3 = 1845.
        return &frame[(static_cast<std::size_t>(y) * kW + x) * 3];
    }

    CDeviceFrames m_frames;
};

TEST_F(MotionViewTest, OrientationViews) {
    auto frame = GrayFrame(kW, kH, 50);
    // Marks column 0 with the channel bytes 1, 2, 3. After mirroring, byte 2 of column kW - 1
    // holds 3 and column 0 shows the gray 50.
    FillRect(frame, kW, 0, 0, 1, kH, 1, 2, 3); // left column marked
    auto mirrored = frame;
    MirrorRows(mirrored.data(), kW, kH);
    EXPECT_EQ(Pixel(mirrored, kW - 1, 7)[2], 3);
    EXPECT_EQ(Pixel(mirrored, 0, 7)[2], 50);

    struct SCase {
        int view;
        bool upsideDown;
        bool mirror;
    };
    // Birdview and the unknown values 7 and -1 come back unchanged and not upside down, just like
    // the normal view.
    const SCase cases[] = {
        {kViewNormal, false, false},
        {kViewTopDown, true, false},
        {kViewMirror, false, true},
        {kViewTopDownMirror, true, true},
        {kViewBirdview, false, false},
        {7, false, false},
        {-1, false, false},
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected flag, so the check proves RenderView wrote it on
        // this refresh.
        bool upsideDown = !c.upsideDown;
        EXPECT_EQ(Refresh(c.view, frame, &upsideDown), c.mirror ? mirrored : frame) << c.view;
        EXPECT_EQ(upsideDown, c.upsideDown) << c.view;
    }
}

TEST_F(MotionViewTest, IndoorViewPaintsChangesGreenOnEverySecondRefresh) {
    const auto still = GrayFrame(kW, kH, 80);
    auto moved = still;
    FillRect(moved, kW, 10, 10, 10, 10, 200, 200, 200);

    // Indoor alternates: the first refresh only records, the second paints, the third is shown as
    // is and the fourth paints again.
    EXPECT_EQ(Refresh(kViewIndoor, still), still) << "first refresh only records";
    const auto painted = Refresh(kViewIndoor, moved);
    // Pixel (15, 15) lies well inside the 10 x 10 block at (10, 10), so its green byte is set to
    // 255. Pixel (10, 15) sits on the block's edge; erosion removes it, so it keeps its 200.
    EXPECT_EQ(Pixel(painted, 15, 15)[1], 255) << "inside the eroded change";
    EXPECT_EQ(Pixel(painted, 15, 15)[2], 200) << "red untouched";
    EXPECT_EQ(Pixel(painted, 10, 15)[1], 200) << "block border eroded away";
    EXPECT_EQ(Pixel(painted, 5, 5)[1], 80) << "still area";
    EXPECT_EQ(Refresh(kViewIndoor, still), still) << "the next one is shown as is";
    EXPECT_NE(Refresh(kViewIndoor, moved), moved);
}

TEST_F(MotionViewTest, OutdoorViewOutlinesChangesInRed) {
    // A black first pixel must not keep the background from ever being used.
    auto still = GrayFrame(kW, kH, 80);
    // The two black pixels at the top left make the background's first byte 0, and the check below
    // shows the background is still taken.
    FillRect(still, kW, 0, 0, 2, 1, 0, 0, 0);
    auto moved = still;
    FillRect(moved, kW, 10, 10, 10, 10, 200, 200, 200);

    EXPECT_EQ(Refresh(kViewOutdoor, still), still) << "first refresh takes the background";
    EXPECT_EQ(m_frames.ViewBackground()[0], 0);
    // ViewBackground is one byte per pixel, indexed y * kW + x.
    EXPECT_EQ(m_frames.ViewBackground()[kW * 5 + 5], 80);

    const auto painted = Refresh(kViewOutdoor, moved);
    // Only the outline of the moved block is painted, on the red byte: x = 10 is its edge, x = 15
    // is inside and x = 9 is outside.
    EXPECT_EQ(Pixel(painted, 10, 15)[2], 255) << "left edge of the moved block";
    EXPECT_EQ(Pixel(painted, 10, 10)[2], 255) << "its corner";
    EXPECT_EQ(Pixel(painted, 15, 15)[2], 200) << "inside: no edge";
    EXPECT_EQ(Pixel(painted, 9, 15)[2], 80) << "outside";
    EXPECT_EQ(Pixel(painted, 10, 15)[1], 200) << "green untouched";
    // The background moves one step per refresh towards the current luma: 80 becomes 81, then 82
    // at (15, 15). Unchanged (5, 5) stays at 80.
    EXPECT_EQ(m_frames.ViewBackground()[kW * 15 + 15], 81) << "one luma step towards 200";
    Refresh(kViewOutdoor, moved);
    EXPECT_EQ(m_frames.ViewBackground()[kW * 15 + 15], 82);
    EXPECT_EQ(m_frames.ViewBackground()[kW * 5 + 5], 80);
}

TEST_F(MotionViewTest, SwitchingBetweenIndoorAndOutdoorStartsAfresh) {
    const auto still = GrayFrame(kW, kH, 80);
    auto moved = still;
    FillRect(moved, kW, 10, 10, 10, 10, 200, 200, 200);

    Refresh(kViewOutdoor, still);
    Refresh(kViewOutdoor, moved);
    Refresh(kViewIndoor, moved);
    Refresh(kViewIndoor, moved);
    // After indoor refreshes, the outdoor view takes a new background from the still frame, so
    // (15, 15) is back at 80.
    EXPECT_EQ(Refresh(kViewOutdoor, still), still) << "outdoor re-initialises after indoor";
    EXPECT_EQ(m_frames.ViewBackground()[kW * 15 + 15], 80);
    // Index kW * kH lies one byte past a 40 x 30 plane; it reads 0 after outdoor re-initialises.
    EXPECT_EQ(m_frames.ViewBackground()[kW * kH], 0);

    // Indoor right after outdoor, on the refresh the alternation processes:
    // the background is a luma plane, not a frame to compare with.
    Refresh(kViewIndoor, still);
    // Switching to outdoor and back makes the two following indoor refreshes come back unchanged;
    // only the third one paints.
    Refresh(kViewOutdoor, still);
    EXPECT_EQ(Refresh(kViewIndoor, moved), moved);
    EXPECT_EQ(Refresh(kViewIndoor, still), still);
    EXPECT_NE(Refresh(kViewIndoor, moved), moved) << "and then it works again";
}

// A window's view keeps a state of its own and draws what the device's view
// (the snapshots') draws, refresh by refresh.
TEST_F(MotionViewTest, AWindowsOwnStateDrawsTheSamePicturesAsTheDevicesViews) {
    const auto still = GrayFrame(kW, kH, 80);
    auto moved = still;
    FillRect(moved, kW, 10, 10, 10, 10, 200, 200, 200);
    auto movedOn = still;
    FillRect(movedOn, kW, 14, 12, 10, 10, 30, 220, 90);
    const std::vector<uint8_t>* sequence[] = {&still, &moved, &movedOn, &still, &moved, &moved};
    // Each view runs the same six-frame sequence against a fresh device and a fresh own state.
    for (int view : {kViewIndoor, kViewOutdoor, kViewBirdview}) {
        SCOPED_TRACE(view);
        CDeviceFrames device;
        ASSERT_TRUE(device.Resize(kW, kH));
        CMotionViewState own;
        ASSERT_TRUE(own.Fit(kW, kH));
        int painted = 0;
        for (const auto* frame : sequence) {
            std::vector<uint8_t> a = *frame;
            std::vector<uint8_t> b = *frame;
            // Both the returned flag and the drawn bytes must agree on every refresh.
            EXPECT_EQ(RenderView(device, view, a.data()), RenderView(own, view, b.data()));
            EXPECT_EQ(a, b);
            painted += own.Painted() ? 1 : 0;
        }
        // Indoor paints on every second refresh (3 of 6), outdoor on every refresh after the first
        // (5 of 6), and birdview never.
        EXPECT_EQ(painted, view == kViewIndoor ? 3 : view == kViewOutdoor ? 5 : 0);
    }
    CMotionViewState state;
    // Fit rejects a zero width and a negative height.
    EXPECT_FALSE(state.Fit(0, 10));
    EXPECT_FALSE(state.Fit(10, -1));
}

TEST_F(MotionViewTest, EmptyPictureIsLeftAlone) {
    // With a 0 x 0 picture and a null frame, no view touches pixels. The result still reports
    // upside down for TopDown and TopDownMirror, the views 0 to 6 being tried in turn.
    ASSERT_TRUE(m_frames.Resize(0, 0));
    for (int view = 0; view <= 6; ++view)
        EXPECT_EQ(RenderView(m_frames, view, nullptr),
                  view == kViewTopDown || view == kViewTopDownMirror);
}

} // namespace
