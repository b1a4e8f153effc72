#pragma once

#include "base/Frame.h"
#include "capture/IpCamera.h"
#include "capture/StreamFailure.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the camera settings and the add-camera wizard show for a network camera.
struct SNetworkPreview {
    bool m_ok = false;
    std::vector<std::uint8_t> m_frame; // the first frame, in the frame layout
    SFrameSize m_size{0, 0};
    // The camera's own picture size; m_size differs from it only when the
    // preview asked for JPEG pictures stretched to a size.
    SFrameSize m_pictureSize{0, 0};
    EStreamFailure m_failure = EStreamFailure::None;
    std::string m_failureText; // a sentence for the user; "" when m_ok
};

// Reads the camera once, JPEG or stream alike, and returns its first frame,
// or why there is none as soon as the first attempt has failed. Gives up
// after `limit` with NoAnswer. Blocks: the preview calls it on a thread of
// its own. The login is used and appears in no text.
SNetworkPreview PreviewNetworkCamera(const SIpCameraSettings& settings,
                                     SFrameSize jpegSize = kOwnPictureSize,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
