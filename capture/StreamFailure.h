#pragma once

#include <cstddef>

// The largest picture a network camera's stream may send, as the JPEG
// fetch's 512 KB for single pictures: a larger one is dropped and the camera
// counts as failing (PictureTooLarge).
inline constexpr std::size_t kMaxStreamPictureBytes = 4 * 1024 * 1024;

// Why a network camera gives no picture, in the terms its user can act on.
enum class EStreamFailure {
    None,
    Unreachable,      // refused, no route, unknown host: nothing answers at the address
    NoAnswer,         // something answers but sends nothing in time
    LoginRefused,     // the camera wants another user name or password
    CodecUnsupported, // a video stream was found but cannot be decoded here
    NoVideoStream,    // the camera answers with no video stream at all
    Unreadable,       // anything else: the answer is not a stream we can read
    PictureTooLarge,  // a picture of the stream is larger than any we take
};

// A plain English sentence for the user; "" for None.
const char* StreamFailureText(EStreamFailure failure);

// The few words a camera's view shows for why it has no picture: "Cannot
// reach the camera", "Login refused" ...; "" for None (the view then says it
// is still connecting).
const char* StreamFailureLabel(EStreamFailure failure);

// The failure an FFmpeg error code (a negative AVERROR value) stands for.
EStreamFailure StreamFailureOfError(int averror);
