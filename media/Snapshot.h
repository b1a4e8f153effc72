#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <ctime>
#include <string>

class CCameraData;

// A camera picture to save: the frame as grabbed (BGR, bottom row first),
// after the view's own processing. `upsideDown` shows the stored rows top
// first, as the upside-down views do.
struct SSnapshotFrame {
    const uint8_t* bgr = nullptr;
    SFrameSize size;
    bool upsideDown = false;
};

constexpr int kSnapshotJpegQuality = 100;

// A second JPEG of a snapshot's picture, at another quality (e.g. the live
// streams'), encoded from the same pixels without a second rendering.
struct SJpegCopy {
    int quality = 80;
    std::string bytes; // empty when it could not be encoded
};

// The picture size of m_snapshotSize: 160 x 120, 320 x 240, 480 x 360 or
// 640 x 480 for 0..3, 160 x 120 for any other value.
SFrameSize SnapshotOutputSize(int snapshotSize);

// Writes the frame as a JPEG (quality 100) at the camera's snapshot size, with
// its caption, to `path`. The file appears whole or not at all: it is written
// under a hidden temporary name in the same folder and renamed into place.
// Returns 1 on success, 0 when the frame is empty or the file could not be
// written. Safe on any thread; `now` is the caption's time. With `copy`, the
// picture is also encoded at the copy's quality into it.
int SaveSnapshot(const std::string& path, const CCameraData& camera, const SSnapshotFrame& frame,
                 const std::tm& now, SJpegCopy* copy = nullptr);

constexpr int kFrameJpegQuality = 95;

// Writes the frame as it came, at its own size and without a caption, as a
// JPEG (quality 95) to `path`, whole or not at all. Returns 1 on success, 0
// when the frame is empty or the file could not be written.
int SaveFrameJpeg(const std::string& path, const SSnapshotFrame& frame);
