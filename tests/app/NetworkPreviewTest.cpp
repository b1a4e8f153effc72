// The preview of a network camera in the camera settings and the wizard,
// against real cameras played on loopback: the first frame, or exactly why
// there is none, with the login never shown.
#include "app/CameraSettingsCheck.h"
#include "support/ScriptServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

CCameraData NetworkCamera(const std::string& url, const std::string& user = {},
                          const std::string& password = {}) {
    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_name = "Drive";
    camera.m_ipUrl = url;
    camera.m_ipUser = user;
    camera.m_ipPassword = password;
    return camera;
}

} // namespace

TEST(NetworkPreviewTest, ShowsTheFirstFrameOrTheExactFailure) {
    CScriptServer rtsp("support/rtsp_server.py", {"--user", "drive", "--password", "Open:Sesame"});
    ASSERT_TRUE(rtsp.Start());
    CScriptServer audio("support/rtsp_server.py", {"--codec", "audio"});
    ASSERT_TRUE(audio.Start());
    CScriptServer unknown("support/rtsp_unknown_codec.py", {});
    ASSERT_TRUE(unknown.Start());
    CScriptServer mjpeg("support/mjpeg_server.py", {"--size", "160x120"});
    ASSERT_TRUE(mjpeg.Start());
    CScriptServer gone("support/mjpeg_server.py", {});
    ASSERT_TRUE(gone.Start());
    const std::string gonePort = std::to_string(gone.Port());
    gone.Kill();

    const std::string rtspUrl = "rtsp://127.0.0.1:" + std::to_string(rtsp.Port()) + "/cam";
    const std::string mjpegBase = "http://127.0.0.1:" + std::to_string(mjpeg.Port());
    struct Case {
        CCameraData camera;
        bool ok;
        SFrameSize size;
        std::string text;
    };
    const std::vector<Case> cases = {
        {NetworkCamera(rtspUrl, "drive", "Open:Sesame"), true, {320, 240}, ""},
        {NetworkCamera(mjpegBase + "/video"), true, {160, 120}, ""},
        // A single JPEG picture comes at its own size, as a stream's frames do.
        {NetworkCamera(mjpegBase + "/snapshot.jpg"), true, {160, 120}, ""},
        {NetworkCamera(rtspUrl, "drive", "Sesame"),
         false,
         {},
         "No picture from " + rtspUrl + ": The camera refused the user name or password."},
        {NetworkCamera("rtsp://drive:Sesame@127.0.0.1:" + std::to_string(rtsp.Port()) + "/cam"),
         false,
         {},
         "No picture from rtsp://***@127.0.0.1:" + std::to_string(rtsp.Port()) +
             "/cam: The camera refused the user name or password."},
        {NetworkCamera("rtsp://127.0.0.1:" + std::to_string(audio.Port()) + "/cam"),
         false,
         {},
         "No picture from rtsp://127.0.0.1:" + std::to_string(audio.Port()) +
             "/cam: The camera sends no video stream."},
        {NetworkCamera("rtsp://127.0.0.1:" + std::to_string(unknown.Port()) + "/cam"),
         false,
         {},
         "No picture from rtsp://127.0.0.1:" + std::to_string(unknown.Port()) +
             "/cam: The camera's video stream was found, but its codec is not supported."},
        {NetworkCamera("rtsp://127.0.0.1:" + gonePort + "/cam"),
         false,
         {},
         "No picture from rtsp://127.0.0.1:" + gonePort +
             "/cam: The camera's address cannot be reached."},
        {NetworkCamera("https://127.0.0.1:" + gonePort + "/snap.jpg"),
         false,
         {},
         "No picture from https://127.0.0.1:" + gonePort +
             "/snap.jpg: The address is not an http://, rtsp:// or rtsps:// address."},
        {NetworkCamera("127.0.0.1:" + gonePort + "/video"),
         false,
         {},
         "No picture from 127.0.0.1:" + gonePort +
             "/video: The camera's address cannot be reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.m_ipUrl);
        const SNetworkPreview preview = PreviewNetworkCamera(c.camera, 10s);
        EXPECT_EQ(preview.m_ok, c.ok) << preview.m_failureText;
        EXPECT_EQ(NetworkPreviewText(c.camera, preview), c.text);
        if (c.ok) {
            EXPECT_EQ(preview.m_size, c.size);
            EXPECT_EQ(preview.m_frame.size(), c.size.Bytes());
        }
    }
}
