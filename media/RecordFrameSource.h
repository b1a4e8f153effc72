#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <vector>

class CCameraData;

// Where the recorder gets a camera's frames. The controller implements it
// over its capture sources, so that media/ depends on no capture code.
class CRecordFrameSource {
public:
    virtual ~CRecordFrameSource() = default;

    // The size of the camera's frames now: what a new recording opens with.
    // Called on the controller's thread.
    virtual SFrameSize FrameSize(const CCameraData& camera) const = 0;

    // Copies the camera's newest frame (BGR, bottom row first) into `frame`,
    // resized to fit, and its size into `size`. False when there is none (no
    // device, or a network camera that did not answer). Called on the
    // recording clock's thread with a copy of the camera record.
    virtual bool CopyFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                           SFrameSize& size) = 0;
};
