/*
 * Checks one network camera from the command line: a number picks a camera from the loaded
 * settings, and anything else is taken as a URL. Each failure returns at once with its exit code
 * and one line of text. A camera that answers gets its picture size reported and, when asked, its
 * frame saved as a JPEG.
 */
#include "app/CameraCheck.h"

#include "app/CameraSettingsCheck.h"
#include "base/StringUtil.h"
#include "capture/NetworkCameraPreview.h"
#include "capture/StreamUrl.h"
#include "config/SysDataFile.h"
#include "media/Snapshot.h"

namespace {

// "3" -> 3; anything but 1 to 3 digits (a URL) -> -1.
int CameraNumber(const std::string& text) {
    // Text longer than three characters cannot be a number: "1234" and "cam1" both give -1, while
    // "0" gives 0.
    if (text.empty() || text.size() > 3) {
        return -1;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

SCameraCheck CheckCamera(const std::string& programFolder, const std::string& which,
                         const std::string& saveTo, std::chrono::milliseconds limit) {
    SCameraCheck check;
    CCameraData camera;
    const int number = CameraNumber(Trim(which));
    if (number >= 0) {
        CSysDataFile file(programFolder, false);
        file.Load();
        const CSysDataFile::EOutcome outcome = file.LastOutcome();
        // Any other load outcome goes on with whatever camera table was loaded.
        if (outcome == CSysDataFile::unreadable || outcome == CSysDataFile::failed ||
            outcome == CSysDataFile::notConfig) {
            check.m_exitCode = 1;
            check.m_text = "cannot read the settings " + file.m_path +
                           (file.LastError().empty() ? "" : ": " + file.LastError());
            return check;
        }
        // Numbers count from 1, so "0" finds nothing and gets exit code 2, just like a number past
        // the end.
        const CCameraData* found = number >= 1 ? file.m_sysData.FindCamera(number - 1) : nullptr;
        if (found == nullptr) {
            const int count = file.m_sysData.GetCameraCount();
            check.m_exitCode = 2;
            check.m_text = "there is no camera " + std::to_string(number) + " in " + file.m_path +
                           " (it holds " + std::to_string(count) +
                           (count == 1 ? " camera)" : " cameras)");
            return check;
        }
        camera = *found;
        if (camera.IsWebcam()) {
            check.m_exitCode = 2;
            check.m_text = "camera " + std::to_string(number) + " (" + camera.m_name +
                           ") is a local camera; only network cameras can be checked";
            return check;
        }
    } else {
        // The raw argument becomes the URL; only the number test used the trimmed text.
        camera.m_type = CCameraData::kTypeNetworkCamera;
        camera.m_ipUrl = which;
    }
    if (Trim(camera.m_ipUrl).empty()) {
        check.m_exitCode = 2;
        check.m_text = "the camera has no URL";
        return check;
    }

    SNetworkPreview preview = PreviewNetworkCamera(camera, limit);
    // Credentials in the URL are masked before it goes into the text.
    const std::string shown = MaskCredentials(Trim(camera.m_ipUrl));
    if (!preview.m_ok) {
        check.m_exitCode = 3;
        check.m_text = NetworkPreviewText(camera, preview);
        return check;
    }
    // The picture came at the camera's own size, and is saved as it came.
    const SFrameSize own = preview.m_pictureSize;
    check.m_text =
        shown + ": a picture of " + std::to_string(own.width) + " x " + std::to_string(own.height);
    if (!saveTo.empty()) {
        const SSnapshotFrame frame{preview.m_frame.data(), preview.m_size, false};
        // SaveFrameJpeg signals success with 1; anything else keeps the size line but changes the
        // exit code to 3.
        if (SaveFrameJpeg(saveTo, frame) != 1) {
            check.m_exitCode = 3;
            check.m_text += ", but it could not be written to " + saveTo;
            return check;
        }
        check.m_text += ", saved to " + saveTo;
    }
    return check;
}
