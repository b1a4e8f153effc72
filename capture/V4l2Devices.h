#pragma once

#include "capture/CaptureDevices.h"
#include "capture/FrameSizeChoice.h"

#include <string>
#include <vector>

// The video capture nodes under devDir ("/dev" on a real system) in node
// order, metadata and output-only nodes left out. The name is the driver's
// card name; the id is the stable /dev/v4l/by-id link of the node when there
// is one, else the node's own path.
std::vector<SFoundCaptureDevice> EnumerateV4l2Devices(const std::string& devDir = "/dev");

// The formats and sizes a capture node offers, as capabilities measured
// against the largest size the node offers in any usable format. Empty when
// the node tells nothing.
std::vector<SFrameCapability> ListV4l2Capabilities(const std::string& devicePath);

// The FFmpeg name of a V4L2 pixel format for the video4linux2 input's
// "input_format" option, or nullptr when we do not use that format.
const char* FfmpegInputFormatOf(uint32_t fourcc);
