#pragma once

#include "capture/CaptureSource.h"

#include <memory>
#include <string>

// The one place that tells the kinds of local source apart: "demo://N" ids
// are Demo Cameras, every other id is a V4L2 device read through FFmpeg.
std::unique_ptr<CCaptureSource> CreateCaptureSource(const std::string& deviceId,
                                                    const std::string& displayName = {});
