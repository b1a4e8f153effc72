#pragma once

// A camera's view type (its record's m_viewType): how its picture is turned
// and which motion picture is drawn.
enum EViewType {
    kViewNormal = 0,
    kViewTopDown = 1,
    kViewMirror = 2,
    kViewIndoor = 3,   // moving areas in bright green
    kViewOutdoor = 4,  // outlines of moving objects in red
    kViewBirdview = 5, // shown as is
    kViewTopDownMirror = 6,
};

// The picture is turned upside down (1, and 6: a half turn). Frames are
// stored bottom row first, so such a picture shows the rows as stored.
constexpr bool IsShownUpsideDown(int viewType) {
    return viewType == kViewTopDown || viewType == kViewTopDownMirror;
}

// Left and right are swapped (2, and 6: a half turn).
constexpr bool IsMirrored(int viewType) {
    return viewType == kViewMirror || viewType == kViewTopDownMirror;
}
