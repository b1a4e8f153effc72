#pragma once

// Why setting up a local capture source failed. The numbers are the message
// ids the rest of the system stores and shows; each has a fixed text.
enum ECaptureError {
    kCaptureErrNoDevice = 67,
    kCaptureErrFormatContext = 68,
    kCaptureErrInputFormat = 69,
    kCaptureErrFrameAlloc = 70,
    kCaptureErrOpenDevice = 71,
    kCaptureErrDecoder = 72,
    kCaptureErrVideoStream = 73,
    kCaptureErrConverter = 74,
    kCaptureErrOpenDecoder = 75,
    kCaptureErrReaderThread = 76,
    kCaptureErrGeneral = 77,
    // The frame size is beyond what a frame may have, or there is not enough
    // memory for the frame buffers.
    kCaptureErrFrameMemory = 78,
};

// The text for a code. A code without a text of its own gets the general
// text (77), so the user always sees something meaningful.
const char* CaptureErrorText(int code);

// Shown when not even the general text can be had.
extern const char* const kCaptureLastResortText;
