#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <ctime>
#include <memory>

class CCameraData;

// One frame made ready for the recorders of a slot: turned by the camera's
// view type and captioned, stored top row first. Kept from tick to tick so
// that a steady frame size allocates nothing.
class CRecordFrame {
public:
    CRecordFrame();
    ~CRecordFrame();
    CRecordFrame(const CRecordFrame&) = delete;
    CRecordFrame& operator=(const CRecordFrame&) = delete;

    // `frame` is BGR, bottom row first, of `size` pixels; null for a black
    // frame (a camera that is off). With `orient`, view type 1 turns it
    // upside down, 2 mirrors it, 6 does both; other types leave it.
    // Returns false when the size has no pixels or no picture could be made.
    bool Prepare(const uint8_t* frame, SFrameSize size, const CCameraData& camera, bool orient,
                 const std::tm& now);

    const uint8_t* TopRow() const;
    int Stride() const;
    SFrameSize Size() const { return m_size; }

private:
    struct SImage;
    std::unique_ptr<SImage> m_image;
    SFrameSize m_size{0, 0};
};
