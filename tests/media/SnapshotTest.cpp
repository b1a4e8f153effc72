/*
 * Checks that SaveSnapshot writes a JPEG at the configured size, with a caption box, text and a
 * brand mark placed as the camera settings say. It also covers the stream copy, cleanup after
 * failed writes, DrawOverlay on several threads and CaptionText. Each test changes the fixture's
 * camera settings, calls Shoot to save a uniform grey frame and read the JPEG back, then sorts
 * pixels by colour and measures where each kind lies with BoundsOf. Because the frame is plain
 * grey, any pixel that IsFrame rejects was drawn by the overlay.
 */
#include "media/Snapshot.h"
#include "capture/DemoCaptureSource.h"
#include "config/CameraData.h"
#include "media/GuiApplication.h"
#include "media/MediaTestUtil.h"
#include "media/Overlay.h"
#include "media/SnapshotImage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace {

// Mid grey for the frame, far from the blue box, the green text and the brand colours, so IsFrame
// picks out untouched pixels.
constexpr uint8_t kGrey = 128;
// Caption colours: blue boxes (0x00BBGGRR), green text.
constexpr int32_t kBoxColour = 0x00FF0000;
constexpr int32_t kTextColour = 0x0000FF00;

// Bounding rectangle and count of the pixels a predicate accepted; the start values let the first
// accepted pixel set every bound.
struct SBox {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
    // On an empty box Width is negative, so tests check Empty or count before relying on it.
    int Width() const { return maxX - minX + 1; }
};

// Near takes the channels in blue, green, red order here, so this accepts the full blue of
// kBoxColour within a tolerance of 40.
bool IsBox(const SPixel& p) {
    return Near(p, 255, 0, 0, 40);
}
bool IsFrame(const SPixel& p) {
    // The tolerance of 20 is tighter than the box test's, yet wide enough that JPEG noise on the
    // untouched frame still counts as frame.
    return Near(p, kGrey, kGrey, kGrey, 20);
}
// Green text over a blue box or the grey frame (colour is stored at half
// resolution, so thin strokes lose some green).
bool IsText(const SPixel& p) {
    return p.g > 100 && p.r < 100;
}
// Strong red, little green and a middle band of blue: the grey frame, the blue box and the green
// text all fail this, so only the brand mark passes.
bool IsBrand(const SPixel& p) {
    return p.r > 150 && p.g < 90 && p.b > 70 && p.b < 220;
}

// Scans every pixel row by row, so one call on a 640x480 picture calls pred 307200 times.
template <class Pred> SBox BoundsOf(const SPicture& picture, Pred pred) {
    SBox box;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!pred(picture.At(x, y)))
                continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
            ++box.count;
        }
    }
    return box;
}

// Whether the box is filled: frame pixels show through only at its blurred
// edges, never in a gap between two boxes.
bool IsSolidBox(const SPicture& picture, const SBox& box) {
    int frame = 0;
    for (int y = box.minY; y <= box.maxY; ++y)
        for (int x = box.minX; x <= box.maxX; ++x)
            frame += IsFrame(picture.At(x, y)) ? 1 : 0;
    // Solid when frame pixels make up under one percent of the area: a 200x30 box tolerates at
    // most 59 of them.
    return frame * 100 < (box.maxX - box.minX + 1) * (box.maxY - box.minY + 1);
}

class SnapshotTest : public ::testing::Test {
protected:
    SnapshotTest() {
        // Overwrite 0 keeps a platform already chosen in the environment; this must come before
        // EnsureGuiApplication, since Qt picks its platform plugin when the application object is
        // created.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        EnsureGuiApplication();
        m_camera.m_name = "Door";
        m_camera.m_showCameraName = 1;
        m_camera.m_showDate = 1;
        m_camera.m_showTime = 1;
        // Position 8 is the lower right (see PositionsPlaceTheBox), and size setting 3 gives
        // 640x480 pictures (see SizeFollowsTheSettingWhateverTheFrame).
        m_camera.m_dateTimePos = 8;
        m_camera.m_snapshotSize = 3;
        m_camera.m_textBkColor = kBoxColour;
        m_camera.m_textColor = kTextColour;
        // 111 years after 1900 is 2011, tm_mon 2 is March, and the time is 09:07:02, which
        // CaptionTextJoinsNameDateAndTime looks for.
        m_now.tm_year = 111;
        m_now.tm_mon = 2;
        m_now.tm_mday = 5;
        m_now.tm_hour = 9;
        m_now.tm_min = 7;
        m_now.tm_sec = 2;
    }

    // Saves a grey frame of the given size and reads the picture back.
    SPicture Shoot(int width = 640, int height = 480) {
        const std::vector<uint8_t> frame = SolidFrame(width, height, kGrey, kGrey, kGrey);
        const std::string path = m_folder / "shot.jpg";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; every call writes over the same shot.jpg.
        EXPECT_EQ(SaveSnapshot(path, m_camera, {frame.data(), {width, height}, false}, m_now), 1);
        return ReadJpeg(path);
    }

    // Turns off the name, date and time, so the caption text is empty and only a shown message and
    // the brand mark remain to draw.
    void CaptionOff() { m_camera.m_showCameraName = m_camera.m_showDate = m_camera.m_showTime = 0; }

    CScratchFolder m_folder;
    CCameraData m_camera;
    std::tm m_now{};
};

TEST_F(SnapshotTest, CaptionAtLowerRightWithBrandMark) {
    const SPicture picture = Shoot();
    ASSERT_EQ(picture.width, 640);
    const SBox box = BoundsOf(picture, IsBox);
    ASSERT_FALSE(box.Empty());
    // The box reaches to within four pixels of the right and bottom edges, while its left and top
    // bounds keep it in the bottom strip without spanning the width.
    EXPECT_GE(box.maxX, 636);
    EXPECT_GE(box.maxY, 476);
    EXPECT_GT(box.minX, 200);
    EXPECT_GT(box.minY, 440);
    EXPECT_TRUE(IsSolidBox(picture, box));
    EXPECT_GT(BoundsOf(picture, IsText).count, 20);
    const SBox brand = BoundsOf(picture, IsBrand);
    EXPECT_GT(brand.count, 20);
    EXPECT_GT(brand.minX, 500);
    EXPECT_GT(brand.minY, 440);
    // Corners far from the caption stay grey: the overlay leaves the rest of the frame untouched.
    EXPECT_TRUE(IsFrame(picture.At(5, 5)));
    EXPECT_TRUE(IsFrame(picture.At(5, 475)));
}

TEST_F(SnapshotTest, PositionsPlaceTheBox) {
    const struct {
        int position;
        int centreX, centreY; // expected box centre, in thirds of the picture
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1},
                 {5, 2, 1}, {6, 0, 2}, {7, 1, 2}, {8, 2, 2}, {42, 0, 0}};
    m_camera.m_showDate = 0; // a short caption fits inside one third
    // Position 42, outside 0 to 8, is expected at the top left, like position 0.
    for (const auto& c : cases) {
        m_camera.m_dateTimePos = c.position;
        const SPicture picture = Shoot();
        const SBox box = BoundsOf(picture, IsBox);
        ASSERT_FALSE(box.Empty()) << c.position;
        // Centre in thirds: a box spanning x 500 to 639 has its centre at 569, and 569 * 3 / 640 =
        // 2, the right third.
        EXPECT_EQ((box.minX + box.maxX) / 2 * 3 / picture.width, c.centreX) << c.position;
        EXPECT_EQ((box.minY + box.maxY) / 2 * 3 / picture.height, c.centreY) << c.position;
    }
}

TEST_F(SnapshotTest, FontSettingsShapeTheBox) {
    m_camera.m_showDate = 0;
    const SBox regular = BoundsOf(Shoot(), IsBox);
    m_camera.m_fontBold = 1;
    const SBox bold = BoundsOf(Shoot(), IsBox);
    m_camera.m_fontBold = 0;
    m_camera.m_fontSize = 28;
    const SBox large = BoundsOf(Shoot(), IsBox);
    EXPECT_GT(bold.Width(), regular.Width());
    // Size 28 must make the box more than half again as tall as the box at the default size.
    EXPECT_GT(large.maxY - large.minY, (regular.maxY - regular.minY) * 3 / 2);
    m_camera.m_fontSize = 0; // no such font: no text and no box, the brand mark still
    const SPicture none = Shoot();
    EXPECT_TRUE(BoundsOf(none, IsBox).Empty());
    EXPECT_GT(BoundsOf(none, IsBrand).count, 20);
}

TEST_F(SnapshotTest, MessageAtTheCaptionPositionJoinsItsBox) {
    m_camera.m_message = "Back door";
    m_camera.m_showMessage = 1;
    m_camera.m_messagePos = 8;
    // The message goes at position 8, the caption's own position, with the caption on.
    const SBox joined = BoundsOf(Shoot(), IsBox);

    m_camera.m_showMessage = 0;
    const SBox captionOnly = BoundsOf(Shoot(), IsBox);

    m_camera.m_showMessage = 1;
    CaptionOff();
    const SPicture messagePicture = Shoot();
    const SBox messageOnly = BoundsOf(messagePicture, IsBox);
    EXPECT_GE(messageOnly.minX, 500); // the message alone, at its own position

    // Shoots again with the same settings as joined, because joined's picture was not kept and
    // every Shoot overwrites the same file.
    const SPicture joinedPicture = [&] {
        m_camera.m_showCameraName = m_camera.m_showDate = m_camera.m_showTime = 1;
        return Shoot();
    }();
    EXPECT_TRUE(IsSolidBox(joinedPicture, joined)); // one box
    EXPECT_EQ(joined.maxY, captionOnly.maxY);
    // The joined box is wider than the caption box by most of the message's own width, so both
    // texts share one box rather than overlapping.
    EXPECT_GT(joined.Width(), captionOnly.Width() + messageOnly.Width() * 3 / 4);
}

TEST_F(SnapshotTest, MessageElsewhereGetsItsOwnBox) {
    CaptionOff();
    m_camera.m_message = "Keep out";
    m_camera.m_showMessage = 1;
    m_camera.m_messagePos = 0;
    const SPicture picture = Shoot();
    const SBox box = BoundsOf(picture, IsBox);
    ASSERT_FALSE(box.Empty());
    // Position 0 puts the box flush at the top left; being under 40 rows tall means a single line.
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.minY, 0);
    EXPECT_LT(box.maxY, 40);
    // The brand mark stays at the bottom, apart from the message.
    EXPECT_GT(BoundsOf(picture, IsBrand).minY, 440);
}

TEST_F(SnapshotTest, BackgroundStyles) {
    m_camera.m_textBkStyle = kTextBackgroundNone;
    SPicture picture = Shoot();
    EXPECT_TRUE(BoundsOf(picture, IsBox).Empty());
    EXPECT_GT(BoundsOf(picture, IsText).count, 20);

    // Half of the box colour over the grey frame.
    m_camera.m_textBkStyle = kTextBackgroundTranslucent;
    picture = Shoot();
    // Half of each channel over the grey: (255 + 128) / 2 ≈ 191 for blue and 128 / 2 = 64 for
    // green and red, within 12 for JPEG error.
    const SBox blend = BoundsOf(picture, [](const SPixel& p) { return Near(p, 191, 64, 64, 12); });
    EXPECT_GT(blend.count, 200);
    EXPECT_GT(blend.minY, 440);
    // No pixel reaches the full box colour, so the box was blended, not painted.
    EXPECT_TRUE(BoundsOf(picture, IsBox).Empty());
}

TEST_F(SnapshotTest, NothingToSayDrawsNothing) {
    CaptionOff();
    const SPicture picture = Shoot();
    ASSERT_EQ(picture.width, 640);
    // Counts pixels that are not frame grey; zero means no box, text or brand mark was drawn.
    EXPECT_EQ(BoundsOf(picture, [](const SPixel& p) { return !IsFrame(p); }).count, 0);

    // A message that is not shown still brings the brand mark, nothing else.
    m_camera.m_message = "hidden";
    const SPicture marked = Shoot();
    EXPECT_TRUE(BoundsOf(marked, IsBox).Empty());
    EXPECT_GT(BoundsOf(marked, IsBrand).count, 20);
}

TEST_F(SnapshotTest, SizeFollowsTheSettingWhateverTheFrame) {
    const struct {
        int setting, frameW, frameH, outW, outH;
    } cases[] = {{2, 640, 480, 480, 360}, {2, 320, 240, 480, 360}, {2, 1280, 720, 480, 360},
                 {0, 640, 480, 160, 120}, {9, 640, 480, 160, 120}, {3, 176, 144, 640, 480}};
    // Output size depends only on the setting. Setting 2 gives 480x360 from 320x240, 640x480 or
    // 1280x720 frames, setting 3 gives 640x480 even from 176x144, and both 0 and 9 give 160x120.
    for (const auto& c : cases) {
        m_camera.m_snapshotSize = c.setting;
        const SPicture picture = Shoot(c.frameW, c.frameH);
        EXPECT_EQ(picture.width, c.outW) << c.setting;
        EXPECT_EQ(picture.height, c.outH) << c.setting;
    }
}

TEST_F(SnapshotTest, OrientationOfTheBottomUpFrame) {
    CaptionOff();
    // Stored rows: the first half (the bottom of the picture) red, the rest blue.
    std::vector<uint8_t> frame = SolidFrame(320, 240, 255, 0, 0);
    // FrameBytes(320, 120) is the byte count of the first 120 stored rows. Those bytes are zeroed,
    // then every third byte from index 2, the red byte of each BGR pixel, is set to 255.
    std::fill(frame.begin(), frame.begin() + FrameBytes(320, 120), uint8_t{0});
    for (std::size_t i = 2; i < FrameBytes(320, 120); i += 3)
        frame[i] = 255;
    m_camera.m_snapshotSize = 1;
    const std::string path = m_folder / "o.jpg";
    ASSERT_EQ(SaveSnapshot(path, m_camera, {frame.data(), {320, 240}, false}, m_now), 1);
    SPicture picture = ReadJpeg(path);
    // With false, the first stored rows land at the bottom: red at row 230 and blue at row 10
    // (Near takes blue first).
    EXPECT_TRUE(Near(picture.At(10, 10), 255, 0, 0));
    EXPECT_TRUE(Near(picture.At(10, 230), 0, 0, 255));
    // With true, the same rows land at the top, so the two colours swap places.
    ASSERT_EQ(SaveSnapshot(path, m_camera, {frame.data(), {320, 240}, true}, m_now), 1);
    picture = ReadJpeg(path);
    EXPECT_TRUE(Near(picture.At(10, 10), 0, 0, 255));
    EXPECT_TRUE(Near(picture.At(10, 230), 255, 0, 0));
}

// The live streams' copy of a picture, on the Demo Camera's scenes: the same
// picture as the file, at most a third of its bytes, and it decodes.
TEST_F(SnapshotTest, TheStreamCopyIsTheSamePictureInAThirdOfTheBytes) {
    // A zeroed buffer at the demo source's default size, overwritten by each scene in turn.
    std::vector<uint8_t> frame(FrameBytes(kDefaultFrameWidth, kDefaultFrameHeight));
    const std::string path = m_folder / "camera1.jpg";
    for (int scene = 1; scene <= CDemoCaptureSource::kSceneCount; ++scene) {
        CDemoCaptureSource::RenderFrame(scene, CDemoCaptureSource::CrossingStartMs(scene) + 1500,
                                        frame.data());
        // Bytes start empty; a successful save must fill them with the stream copy.
        SJpegCopy copy{80, {}};
        ASSERT_EQ(SaveSnapshot(path, m_camera,
                               {frame.data(), {kDefaultFrameWidth, kDefaultFrameHeight}, false},
                               m_now, &copy),
                  1);
        const std::uintmax_t fileBytes = std::filesystem::file_size(path);
        ASSERT_FALSE(copy.bytes.empty()) << scene;
        // At most a third: a 60000-byte file allows a copy of up to 20000 bytes.
        EXPECT_LE(copy.bytes.size() * 3, fileBytes)
            << "scene " << scene << ": " << copy.bytes.size() << " of " << fileBytes;

        const std::string copyPath = m_folder / "stream.jpg";
        // The copy is written to its own file so ReadJpeg can decode it the same way as the saved
        // picture.
        std::ofstream(copyPath, std::ios::binary) << copy.bytes;
        const SPicture full = ReadJpeg(path);
        const SPicture light = ReadJpeg(copyPath);
        ASSERT_EQ(light.width, full.width) << scene;
        ASSERT_EQ(light.height, full.height) << scene;
        // Close to the file's picture everywhere: a copy of another picture
        // (a second grab, a missing caption) would differ by far more.
        long long difference = 0;
        for (std::size_t i = 0; i < full.bgr.size(); ++i)
            difference += std::abs(int(full.bgr[i]) - int(light.bgr[i]));
        // The mean absolute difference per stored byte must stay under 4.
        EXPECT_LT(difference / static_cast<long long>(full.bgr.size()), 4) << scene;
    }
    // Without a picture there is no copy either.
    SJpegCopy copy{80, "stale"};
    // The folder does not exist, so the save fails, and the bytes preset to "stale" must be
    // cleared rather than kept.
    EXPECT_EQ(SaveSnapshot(m_folder / "missing/x.jpg", m_camera,
                           {frame.data(), {kDefaultFrameWidth, kDefaultFrameHeight}, false}, m_now,
                           &copy),
              0);
    EXPECT_TRUE(copy.bytes.empty());
}

TEST_F(SnapshotTest, FailedWritesLeaveNothingBehind) {
    const std::vector<uint8_t> frame = SolidFrame(640, 480, kGrey, kGrey, kGrey);
    const SSnapshotFrame shot{frame.data(), {640, 480}, false};
    // Three failures: a folder that does not exist, a path that is the folder itself, and a null
    // frame pointer; none may leave a file behind.
    EXPECT_EQ(SaveSnapshot(m_folder / "missing/x.jpg", m_camera, shot, m_now), 0);
    EXPECT_EQ(SaveSnapshot(m_folder.Path(), m_camera, shot, m_now), 0);
    EXPECT_EQ(SaveSnapshot(m_folder / "x.jpg", m_camera, {nullptr, {640, 480}, false}, m_now), 0);
    EXPECT_TRUE(m_folder.Names().empty());

    // A disk that fills up part way: the old picture stays whole, no piece of
    // the new one is left.
    const std::string path = m_folder / "live.jpg";
    ASSERT_EQ(SaveSnapshot(path, m_camera, shot, m_now), 1);
    const auto oldSize = std::filesystem::file_size(path);
    // The current file size limit is saved so it can be put back right after the one save meant to
    // hit it.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring the
    // signal makes the write fail with an error instead, which SaveSnapshot must report as 0.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int result = SaveSnapshot(path, m_camera, shot, m_now);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler apply to the whole process, so both are restored before any
    // expectation or further file access.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::filesystem::file_size(path), oldSize);
    // No other file, such as a partly written one, is left next to live.jpg.
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"live.jpg"});
    EXPECT_EQ(ReadJpeg(path).width, 640);
}

TEST_F(SnapshotTest, OverlayIsTheSameOnConcurrentThreads) {
    m_camera.m_message = "Gate";
    m_camera.m_showMessage = 1;
    m_camera.m_messagePos = 1;
    // Each draw starts from a fresh grey 320x240 image, so any difference between results comes
    // from DrawOverlay itself.
    const auto draw = [&] {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::gray);
        DrawOverlay(m_camera, image, {320, 240}, m_now);
        return image;
    };
    const QImage expected = draw();
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    // Four threads each draw 20 times at once with the same m_camera and m_now; each thread keeps
    // its last image in its own element of results.
    for (QImage& result : results) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                result = draw();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const QImage& result : results)
        EXPECT_TRUE(result == expected);
    // The overlay must change the image, or equal results across threads would prove nothing.
    EXPECT_FALSE(expected == [] {
        QImage plain(320, 240, QImage::Format_RGB32);
        plain.fill(Qt::gray);
        return plain;
    }());
}

TEST_F(SnapshotTest, CaptionTextJoinsNameDateAndTime) {
    const std::string full = CaptionText(m_camera, m_now);
    // rfind from position 0 checks that the caption starts with the name followed by a space.
    EXPECT_EQ(full.rfind("Door ", 0), 0u) << full;
    EXPECT_NE(full.find("2011"), std::string::npos) << full;
    // Minutes and seconds of 09:07:02; the form of the hour is left open.
    EXPECT_NE(full.find("07:02"), std::string::npos) << full;
    m_camera.m_showDate = 0;
    EXPECT_EQ(CaptionText(m_camera, m_now).find("2011"), std::string::npos);
    m_camera.m_showCameraName = 0;
    m_camera.m_showTime = 0;
    // With all three parts off, the caption is the empty string.
    EXPECT_EQ(CaptionText(m_camera, m_now), "");
}

} // namespace
