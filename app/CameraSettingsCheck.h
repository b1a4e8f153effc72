#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/AppName.h"
#include "capture/NetworkCameraPreview.h"
#include "config/CameraData.h"
#include "config/SysData.h"

// Title of the box that lists what is wrong with edited camera settings.
inline constexpr const char* kCameraSettingsCheckTitle = "Please check your input again";
// Title of the reset question.
inline constexpr const char* kCameraResetTitle = kMessageBoxTitle;

// Whether an alert action can fire for the camera: by motion, by the alert
// period or, for e-mail and FTP, by an entry of its event scheduler.
bool EmailAlertInUse(const CCameraData& camera);
bool FtpAlertInUse(const CCameraData& camera);
bool RunProgramAlertInUse(const CCameraData& camera);
bool UrlAlertInUse(const CCameraData& camera);

// A mail or FTP server as it is stored: lower-cased, without a leading "http://".
std::string NormalizeServerAddress(std::string_view server);

// Checks an edited record before it replaces camera cameraIndex of the table
// (an index outside the table checks a camera that is not in it yet). Returns
// the lines of every failed rule, each ending in a line break, to be shown
// under kCameraSettingsCheckTitle; the record is then left untouched. Returns
// "" when all is well, and then stores the mail and FTP servers in use in
// their normal form.
std::string CheckCameraSettings(const CSysData& sysData, int cameraIndex, CCameraData& edited);

// The question asked before a reset, under kCameraResetTitle.
std::string ResetQuestionText(const std::string& cameraName);

// Returns every setting of the camera to its default. What the camera is and
// how it is reached stay: its name, type, device, network address and login,
// status, created time and the reserved fields kept for the stored file.
void ResetCameraSettings(CCameraData& camera);

// The preview of a network camera in the camera settings and the add-camera
// wizard: reads the edited camera once (JPEG, RTSP or MJPEG alike) and gives
// its first frame or the exact failure. Blocks up to `limit`: run it on the
// preview's own thread.
SNetworkPreview PreviewNetworkCamera(const CCameraData& camera,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// What the preview shows instead of a picture: the camera's URL with its
// login masked, and why no picture came. "" when the preview has a picture.
std::string NetworkPreviewText(const CCameraData& camera, const SNetworkPreview& preview);
