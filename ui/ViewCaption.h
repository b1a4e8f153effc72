#pragma once

#include "config/CameraData.h"

#include <ctime>

// The camera's caption as a live view draws it: each text on one line, cut
// with an ellipsis where it is wider than the view (`width` pixels), so it
// never wraps onto a second line out of the view's top or under its border.
// The result is the camera with its caption already put together in the
// name, ready for DrawOverlay; recordings and snapshots keep the plain one.
CCameraData FitCaption(const CCameraData& camera, const std::tm& now, int width);
