#pragma once

#include "base/Frame.h"

#include <cstdint>

class CCameraData;
class CCaptureSource;

// What a snapshot needs of the controller's capture devices (device index
// 0..15). The controller implements it over its device set.
class CSnapshotDevices {
public:
    virtual ~CSnapshotDevices() = default;
    // The device's source, or null when there is none. Snapshots grab its
    // newest frame themselves, so a camera that is not on screen (and so
    // not refreshed by the display clock) is pictured as it is now.
    virtual CCaptureSource* Source(int device) = 0;
    // Applies the live view's processing for `viewType` to a copy of the
    // device's frame (`size` pixels); true when the view shows it upside
    // down. The controller passes it to the motion views; by default only
    // the orientations are applied.
    virtual bool RenderView(int device, int viewType, uint8_t* frame, SFrameSize size);
    // The running source of a network camera, whose own thread keeps its
    // newest picture; null when it has none.
    virtual CCaptureSource* NetworkSource(const CCameraData& camera);
};

// The orientation views: rows mirrored for views 2 and 6; true (shown upside
// down) for views 1 and 6. Every other view is left as it is, upright.
bool OrientView(int viewType, uint8_t* frame, SFrameSize size);

// A current picture of a network camera, drawn at `size` into `frame` (frame
// layout). False when none could be had.
class CIpFrameFetcher {
public:
    virtual ~CIpFrameFetcher() = default;
    virtual bool Fetch(const CCameraData& camera, uint8_t* frame, SFrameSize size) = 0;
};

// The camera's running source's newest picture when it has a current one;
// otherwise one HTTP request, on the caller's thread.
class CHttpIpFrameFetcher : public CIpFrameFetcher {
public:
    bool Fetch(const CCameraData& camera, uint8_t* frame, SFrameSize size) override;
};
