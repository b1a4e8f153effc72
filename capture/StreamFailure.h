#pragma once

// Why a network camera gives no picture, in the terms its user can act on.
enum class EStreamFailure {
    None,
    Unreachable,      // refused, no route, unknown host: nothing answers at the address
    NoAnswer,         // something answers but sends nothing in time
    LoginRefused,     // the camera wants another user name or password
    CodecUnsupported, // a video stream was found but cannot be decoded here
    NoVideoStream,    // the camera answers with no video stream at all
    Unreadable,       // anything else: the answer is not a stream we can read
};

// A plain English sentence for the user; "" for None.
const char* StreamFailureText(EStreamFailure failure);

// The failure an FFmpeg error code (a negative AVERROR value) stands for.
EStreamFailure StreamFailureOfError(int averror);
