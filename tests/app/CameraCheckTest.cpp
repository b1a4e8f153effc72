// `vigilo --check-camera` against real cameras played on loopback: a stored
// camera or a URL gives its picture (written as a JPEG when asked), or the
// exact reason there is none, with the login never shown.
#include "app/CameraCheck.h"
#include "config/SysDataFile.h"
#include "support/ScriptServer.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

TEST(CameraCheckTest, StoredCamerasAndUrlsGiveTheirPictureOrTheReason) {
    CScriptServer mjpeg("support/mjpeg_server.py",
                        {"--size", "160x120", "--user", "gate", "--password", "Open:Sesame"});
    ASSERT_TRUE(mjpeg.Start());
    CScriptServer gone("support/mjpeg_server.py", {});
    ASSERT_TRUE(gone.Start());
    const std::string goneUrl = "http://127.0.0.1:" + std::to_string(gone.Port()) + "/video";
    gone.Kill();

    CTempFolder folder;
    {
        CSysDataFile file(folder.Path(), false);
        CCameraData local;
        local.SetWebcam();
        local.m_name = "Desk";
        file.m_sysData.AddCamera(local);
        CCameraData gate;
        gate.m_type = CCameraData::kTypeNetworkCamera;
        gate.m_name = "Gate";
        gate.m_ipUrl = "http://127.0.0.1:" + std::to_string(mjpeg.Port()) + "/video";
        gate.m_ipUser = "gate";
        gate.m_ipPassword = "Open:Sesame";
        file.m_sysData.AddCamera(gate);
        gate.m_name = "Gate wrong";
        gate.m_ipPassword = "Sesame";
        file.m_sysData.AddCamera(gate);
        ASSERT_EQ(file.Store(), 1);
    }

    const std::string picture = folder / "gate.jpg";
    SCameraCheck check = CheckCamera(folder.Path(), "2", picture, 10s);
    EXPECT_EQ(check.m_exitCode, 0) << check.m_text;
    EXPECT_EQ(check.m_text, "http://127.0.0.1:" + std::to_string(mjpeg.Port()) +
                                "/video: a picture of 160 x 120, saved to " + picture);
    const QImage saved(QString::fromStdString(picture));
    EXPECT_EQ(saved.size(), QSize(160, 120));

    // A JPEG camera whose login is written into its URL is fetched with it.
    // Its picture is told, and saved, at its own size.
    const std::string hostPath = "127.0.0.1:" + std::to_string(mjpeg.Port()) + "/snapshot.jpg";
    const std::string still = folder / "still.jpg";
    check = CheckCamera(folder.Path(), "http://gate:Open%3ASesame@" + hostPath, still, 10s);
    EXPECT_EQ(check.m_exitCode, 0) << check.m_text;
    EXPECT_EQ(check.m_text,
              "http://***@" + hostPath + ": a picture of 160 x 120, saved to " + still);
    EXPECT_EQ(QImage(QString::fromStdString(still)).size(), QSize(160, 120));

    const struct {
        std::string which;
        int exitCode;
        std::string text;
    } failures[] = {
        {"3", 3,
         "No picture from http://127.0.0.1:" + std::to_string(mjpeg.Port()) +
             "/video: The camera refused the user name or password."},
        {"http://gate:Open%3ASesame@" + goneUrl.substr(7), 3,
         "No picture from http://***@" + goneUrl.substr(7) +
             ": The camera's address cannot be reached."},
        {"1", 2, "camera 1 (Desk) is a local camera; only network cameras can be checked"},
        {"4", 2, "there is no camera 4 in " + folder / "SysData.dat" + " (it holds 3 cameras)"},
        {"0", 2, "there is no camera 0 in " + folder / "SysData.dat" + " (it holds 3 cameras)"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.which);
        check = CheckCamera(folder.Path(), c.which, folder / "never.jpg", 10s);
        EXPECT_EQ(check.m_exitCode, c.exitCode);
        EXPECT_EQ(check.m_text, c.text);
        EXPECT_EQ(check.m_text.find("Sesame"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "never.jpg"));

    // Settings that are not a configuration are told, not taken for none.
    WriteWholeFile(folder / "SysData.dat", "not settings");
    check = CheckCamera(folder.Path(), "2", "", 10s);
    EXPECT_EQ(check.m_exitCode, 1) << check.m_text;
}
