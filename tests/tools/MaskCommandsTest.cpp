/*
 * Tests the tool's mask and lightswitch commands against a settings file holding two cameras,
 * reading the results back through CSysDataFile and CCameraMaskFiles. Cameras are numbered from 1
 * on the command line and from 0 in the stored graph. Masks come from PGM or PNG pictures, with
 * dark pixels ignored and the rest examined, and they must stay with their camera through a rename
 * and a reorder. Bad cameras, pictures and percentages exit with 2 and unreadable files with 1;
 * none of them creates the masks folder.
 */
#include "ToolFixture.h"

#include "config/CameraMaskFiles.h"
#include "config/SysDataFile.h"

#include <QImage>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Sets either a device path or a URL, with a fixed creation time so the cameras differ only in
// what the tests give.
CCameraData Camera(const std::string& name, const std::string& device, bool network = false) {
    CCameraData camera;
    camera.m_name = name;
    camera.m_createdTime = "2026-03-05 09:07";
    if (network) {
        camera.m_type = CCameraData::kTypeNetworkCamera;
        camera.m_ipUrl = device;
    } else {
        camera.SetWebcam();
        camera.m_deviceId = device;
    }
    return camera;
}

// A settings file holding a capture device "Door" and a network camera "Yard".
class MaskCommandsTest : public CToolTest {
protected:
    // Every test starts from the same file: camera 1 is Door, camera 2 is Yard.
    void SetUp() override {
        CToolTest::SetUp();
        m_settings = PathOf("SysData.dat");
        Save({Camera("Door", "/dev/v4l/by-id/usb-door-video-index0"),
              Camera("Yard", "http://192.0.2.7/snapshot.jpg", true)});
    }

    // Replaces the whole settings file with these cameras, in this order.
    void Save(const std::vector<CCameraData>& cameras) {
        CSysDataFile file(m_dir.string(), false);
        file.m_path = m_settings;
        for (const CCameraData& camera : cameras)
            file.m_sysData.AddCamera(camera);
        file.Store();
        ASSERT_EQ(file.LastOutcome(), CSysDataFile::done) << file.LastError();
    }

    // The mask vigilo (and the tool) find for camera `index` of the file as it is now.
    SMaskImage StoredMask(int index) {
        // Reloads the file each time, so the mask is looked up for the camera as stored now; empty
        // pixels mean no mask.
        CSysDataFile file(m_dir.string(), false);
        file.m_path = m_settings;
        file.Load();
        SMaskImage image;
        std::string error;
        EXPECT_TRUE(CCameraMaskFiles(m_dir.string())
                        .LoadMask(file.m_sysData.GetCamera(index), image, error))
            << error;
        return image;
    }

    std::string m_settings;
};

TEST_F(MaskCommandsTest, APgmMaskFollowsItsCameraThroughARenameAndAReorder) {
    // 4 x 2, top row: ignored, examined, ignored, examined (maximum 15: 7 is dark).
    WriteFile(PathOf("mask.pgm"), std::string("P5\n# drawn by hand\n4 2\n15\n") +
                                      std::string{7, 15, 0, 8, 15, 15, 15, 15});
    const Result set = Run({"mask", "set", m_settings, "2", PathOf("mask.pgm")});
    ASSERT_EQ(set.code, 0) << set.err;
    // The output names the camera by its number and its name.
    EXPECT_NE(set.out.find("Camera 2 (Yard)"), std::string::npos) << set.out;
    EXPECT_TRUE(StoredMask(0).pixels.empty()) << "camera 1 has none";
    const std::vector<uint8_t> expected = {0, 255, 0, 255, 255, 255, 255, 255};
    EXPECT_EQ(StoredMask(1).pixels, expected);

    // Renamed and moved to the front: the mask is still its own.
    CCameraData yard = Camera("Back yard", "http://192.0.2.7/snapshot.jpg", true);
    // Yard returns under a new name at index 0 with its URL unchanged; its mask must follow it
    // there, and Door must still have none.
    Save({yard, Camera("Door", "/dev/v4l/by-id/usb-door-video-index0")});
    EXPECT_EQ(StoredMask(0).pixels, expected);
    EXPECT_TRUE(StoredMask(1).pixels.empty());

    // Camera 1 is now Back yard, so clearing it removes the mask that was set on Yard.
    const Result clear = Run({"mask", "clear", m_settings, "1"});
    ASSERT_EQ(clear.code, 0) << clear.err;
    EXPECT_TRUE(StoredMask(0).pixels.empty());
}

// Pixel (x, y) sits at y * 6 + x, so the black corner is index 0 and (5, 2) is 2 * 6 + 5 = 17; the
// light pixel at (3, 1) stays examined, which leaves exactly two ignored.
TEST_F(MaskCommandsTest, APngMaskIsTakenAsGreyWithBlackIgnored) {
    QImage png(6, 3, QImage::Format_RGB32);
    png.fill(Qt::white);
    png.setPixel(0, 0, qRgb(0, 0, 0));
    png.setPixel(5, 2, qRgb(20, 40, 10)); // dark enough
    png.setPixel(3, 1, qRgb(200, 180, 160));
    ASSERT_TRUE(png.save(QString::fromStdString(PathOf("mask.png")), "PNG"));
    const Result set = Run({"mask", "set", m_settings, "1", PathOf("mask.png")});
    ASSERT_EQ(set.code, 0) << set.err;
    const SMaskImage image = StoredMask(0);
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 3);
    int ignored = 0;
    for (uint8_t p : image.pixels)
        ignored += p == SMaskImage::kIgnored;
    EXPECT_EQ(ignored, 2);
    EXPECT_EQ(image.pixels[0], SMaskImage::kIgnored);
    EXPECT_EQ(image.pixels[17], SMaskImage::kIgnored);

    // An all-white picture ignores nothing: the camera has no mask then.
    png.fill(Qt::white);
    ASSERT_TRUE(png.save(QString::fromStdString(PathOf("white.png")), "PNG"));
    const Result white = Run({"mask", "set", m_settings, "1", PathOf("white.png")});
    EXPECT_EQ(white.code, 0) << white.err;
    EXPECT_TRUE(StoredMask(0).pixels.empty());
}

// The percentage is kept per camera: camera 1 reads 0 throughout, and setting 0 on camera 2
// removes its file.
TEST_F(MaskCommandsTest, TheGuardIsSetAndTurnedOff) {
    ASSERT_EQ(Run({"lightswitch", m_settings, "2", "85"}).code, 0);
    CSysDataFile file(m_dir.string(), false);
    file.m_path = m_settings;
    file.Load();
    const CCameraMaskFiles files(m_dir.string());
    EXPECT_EQ(files.LoadLightSwitch(file.m_sysData.GetCamera(1)), 85);
    EXPECT_EQ(files.LoadLightSwitch(file.m_sysData.GetCamera(0)), 0);
    ASSERT_EQ(Run({"lightswitch", m_settings, "2", "0"}).code, 0);
    EXPECT_EQ(files.LoadLightSwitch(file.m_sysData.GetCamera(1)), 0);
    EXPECT_FALSE(fs::exists(files.LightSwitchPath(file.m_sysData.GetCamera(1))));
}

TEST_F(MaskCommandsTest, BadCamerasImagesAndPercentagesAreRefusedAndNothingIsWritten) {
    // The whole header sits on one line separated by spaces and must still read as valid, so its
    // cases fail only on the camera number or the settings file.
    WriteFile(PathOf("good.pgm"), std::string("P5 2 1 255 ") + std::string{0, '\xff'});
    // Claims 640 x 480 pixels but holds three bytes.
    WriteFile(PathOf("short.pgm"), "P5\n640 480\n255\nabc");
    WriteFile(PathOf("huge.pgm"), "P5\n99999 2\n255\n");
    WriteFile(PathOf("text.txt"), "hello");
    WriteFile(PathOf("broken.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "not really");
    // An ASCII PGM whose 300 exceeds its maximum of 255.
    WriteFile(PathOf("plain.pgm"), "P2\n2 1\n255\n0 300\n");
    struct SCase {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Numbers start at 1, so 0, 3 of two cameras, a word and -1 are all refused.
    const SCase cases[] = {
        {{"mask", "set", m_settings, "0", PathOf("good.pgm")}, 2, "camera 0: no such camera"},
        {{"mask", "set", m_settings, "3", PathOf("good.pgm")}, 2, "has 2 cameras"},
        {{"mask", "set", m_settings, "one", PathOf("good.pgm")}, 2, "no such camera"},
        {{"mask", "clear", m_settings, "-1"}, 2, "no such camera"},
        {{"lightswitch", m_settings, "9", "50"}, 2, "no such camera"},
        {{"mask", "set", m_settings, "1", PathOf("short.pgm")}, 2, "truncated"},
        {{"mask", "set", m_settings, "1", PathOf("huge.pgm")}, 2, "out of range"},
        {{"mask", "set", m_settings, "1", PathOf("text.txt")}, 2, "not a PGM or PNG image"},
        {{"mask", "set", m_settings, "1", PathOf("broken.png")}, 2, "PNG image is damaged"},
        {{"mask", "set", m_settings, "1", PathOf("plain.pgm")}, 2, "past its maximum"},
        {{"mask", "set", m_settings, "1", PathOf("missing.pgm")}, 1, "cannot be read"},
        {{"mask", "set", PathOf("text.txt"), "1", PathOf("good.pgm")}, 1, "truncated or corrupt"},
        {{"lightswitch", m_settings, "1", "101"}, 2, "from 0 (off) to 100"},
        {{"lightswitch", m_settings, "1", "-5"}, 2, "from 0 (off) to 100"},
        {{"lightswitch", m_settings, "1", "half"}, 2, "from 0 (off) to 100"},
    };
    for (const SCase& c : cases) {
        const Result result = Run(c.args);
        // The first and last arguments identify the failing case.
        EXPECT_EQ(result.code, c.code) << c.args[0] << " " << c.args[c.args.size() - 1];
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.says << " <- " << result.err;
    }
    // None of the refused commands may create the masks folder.
    EXPECT_FALSE(fs::exists(m_dir / "masks"));
}

} // namespace
