#pragma once

#include "detect/MotionMask.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What one tick of the camera settings' motion preview produced.
struct SMotionPreviewTick {
    bool upsideDown = false; // draw the frame upside down
    bool measured = false;   // a ratio was computed on this tick
    double ratio = 0.0;
    std::string ratioText; // "12.345%" for the "Motion Ratio:" box, when measured
    bool beep = false;     // sound the computer alarm
};

// The live motion ratio of the camera settings: on every second tick the
// grabbed frame is compared with the previous preview frame, and the eroded
// change mask is painted into its red channel. With a detection mask the
// ratio is the detector's (the share among the examined pixels), nothing is
// painted on ignored pixels and they are shown darkened.
class CMotionPreview {
public:
    // `frame` is a freshly grabbed width x height BGR frame; it is oriented
    // (1, 2 or 6 as the display views) and painted in place, ready to draw.
    // `thresholdPercent` is the P chosen on the page: the preview beeps when
    // the ratio is greater.
    SMotionPreviewTick Tick(uint8_t* frame, int width, int height, int orientation,
                            int thresholdPercent);

    // Forgets the previous frame, e.g. when another camera is edited.
    void Reset();

    // The mask being edited (null: none); the next measured tick follows it.
    void SetMask(std::shared_ptr<const SMaskImage> image) { m_mask.SetImage(std::move(image)); }

private:
    void KeepFrame(const uint8_t* frame, int width, int height);

    std::vector<uint8_t> m_previous;
    std::vector<uint8_t> m_planeA;
    std::vector<uint8_t> m_planeB;
    int m_width = 0;
    int m_height = 0;
    bool m_hasPrevious = false;
    unsigned m_tickCount = 0;
    CMotionMask m_mask;
};
