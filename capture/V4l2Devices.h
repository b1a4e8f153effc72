#pragma once

#include "capture/CaptureDevices.h"
#include "capture/FrameSizeChoice.h"

#include <string>
#include <vector>

#include <linux/videodev2.h>

// A capture node as a scan finds it, with the stable links udev made for it.
struct SV4l2Node {
    std::string path;   // "/dev/videoN"
    std::string card;   // the driver's card name
    std::string byId;   // its /dev/v4l/by-id link, "" when none
    std::string byPath; // its /dev/v4l/by-path link, "" when none
};

// The id each node is bound by, one that stays with the device: the by-id
// link when it names exactly one device of the scan (two cameras of one model
// without serial numbers share a by-id name, so udev links only one of them),
// else the by-path link (stable per port), else the node itself.
std::vector<std::string> StableDeviceIds(const std::vector<SV4l2Node>& nodes);

// The video capture nodes under devDir ("/dev" on a real system) in node
// order, metadata and output-only nodes left out. The name is the driver's
// card name; the id is chosen by StableDeviceIds.
std::vector<SFoundCaptureDevice> EnumerateV4l2Devices(const std::string& devDir = "/dev");

// The formats and sizes a capture node offers, as capabilities measured
// against the largest size the node offers in any usable format. Empty when
// the node tells nothing.
std::vector<SFrameCapability> ListV4l2Capabilities(const std::string& devicePath);

// One answer of VIDIOC_ENUM_FRAMESIZES as a capability of a format that is
// usable or not: a listed size as it stands, a range at the size
// SizeInRange takes. A size beyond the frame bounds (FrameAlloc.h) is not
// usable, whatever the driver claims.
SFrameCapability CapabilityOfFrameSize(const v4l2_frmsizeenum& size, bool usable);

// The FFmpeg name of a V4L2 pixel format for the video4linux2 input's
// "input_format" option, or nullptr when we do not use that format.
const char* FfmpegInputFormatOf(uint32_t fourcc);
