/*
 * Maps a capture error code to the text the user is shown. Codes without a case of their own fall
 * to the default text, and so does kCaptureErrGeneral, which has no case. kCaptureLastResortText
 * is kept as a separate constant for callers that cannot obtain even the general text.
 */
#include "capture/CaptureErrors.h"

const char* const kCaptureLastResortText =
    "We cannot initialize the FFmpeg enviroment correctly. Please restart the software or "
    "contact with our technical support.Thank you.";

// Returns a pointer to a string literal, so the text lives for the whole program and the caller
// must not free it.
const char* CaptureErrorText(int code) {
    switch (code) {
    case kCaptureErrNoDevice:
        return "Cannot find any camera device. Or the camera may be in use by other software.";
    case kCaptureErrFormatContext:
        return "Initialize FFmpeg failed when creating the input format context.";
    case kCaptureErrInputFormat:
        return "Initialize FFmpeg failed when finding the video4linux2 input device.";
    case kCaptureErrFrameAlloc:
        return "Initialize FFmpeg failed when allocating the frame grabber.";
    case kCaptureErrOpenDevice:
        return "Initialize FFmpeg failed when opening the video capture device.";
    case kCaptureErrDecoder:
        return "Initialize FFmpeg failed when finding a decoder for the video stream.";
    case kCaptureErrVideoStream:
        return "Initialize FFmpeg failed when finding the video stream of the capture device.";
    case kCaptureErrConverter:
        return "Initialize FFmpeg failed when setting the pixel format of the frame converter";
    case kCaptureErrOpenDecoder:
        return "Initialize FFmpeg failed when opening the video decoder.";
    case kCaptureErrFrameMemory:
        return "Cannot allocate the frame buffers: the frame size is too large or there is not "
               "enough memory.";
    case kCaptureErrReaderThread:
        return "Initialize FFmpeg failed when starting the frame reader thread.";
    // Any code outside the enum, including 0, also ends here.
    default:
        return "Initialize FFmpeg failed.Please ensure that your FFmpeg is 5.1 or later with "
               "video4linux2 (V4L2) support.";
    }
}
