#pragma once

#include "media/Snapshot.h"

#include <QImage>

#include <cstdint>
#include <vector>

// The steps of SaveSnapshot, for callers that need the picture or the JPEG
// bytes themselves.

// The frame turned upright (or kept upside down), scaled smoothly to the
// camera's snapshot size, with the caption drawn in. A null image when the
// frame has no pixels.
QImage RenderSnapshotImage(const CCameraData& camera, const SSnapshotFrame& frame,
                           const std::tm& now);

// JPEG bytes of the image at `quality` (1..100), 4:2:0, through TurboJPEG.
// `out` is reused between calls. False when the encoder refused.
bool EncodeJpegImage(const QImage& image, int quality, std::vector<uint8_t>& out);
