#pragma once

#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/CaptureSource.h"
#include "capture/IpCamera.h"

#include <memory>
#include <string>

// The one place that tells the kinds of source apart. Local devices: the ids
// "demo://N" are Demo Cameras, every other id is a V4L2 device read through
// FFmpeg.
std::unique_ptr<CCaptureSource> CreateCaptureSource(const std::string& deviceId,
                                                    const std::string& displayName = {});

// A network camera (NetworkCameraSource.h): JPEG pictures fetched over HTTP
// on its own thread, at their own size unless frameSize gives one to stretch
// them to, or an RTSP or MJPEG stream at its own size. Its device id is the camera's URL, which
// Open takes as it is. The fetch interval and the reconnection pauses run in clock's time (the
// system's when null).
std::unique_ptr<CCaptureSource> CreateNetworkCameraSource(const SIpCameraSettings& settings,
                                                          const std::string& displayName = {},
                                                          SFrameSize frameSize = kOwnPictureSize,
                                                          CClock* clock = nullptr);
