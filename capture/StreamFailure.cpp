#include "capture/StreamFailure.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

static_assert(kMaxStreamPictureBytes == 4 * 1024 * 1024, "the text below names the size");

const char* StreamFailureText(EStreamFailure failure) {
    switch (failure) {
    case EStreamFailure::None:
        return "";
    case EStreamFailure::Unreachable:
        return "The camera's address cannot be reached.";
    case EStreamFailure::NoAnswer:
        return "The camera did not answer in time.";
    case EStreamFailure::LoginRefused:
        return "The camera refused the user name or password.";
    case EStreamFailure::CodecUnsupported:
        return "The camera's video stream was found, but its codec is not supported.";
    case EStreamFailure::NoVideoStream:
        return "The camera sends no video stream.";
    case EStreamFailure::Unreadable:
        return "The camera's answer is not a video stream that can be read.";
    case EStreamFailure::PictureTooLarge:
        return "The camera sends pictures larger than 4 MB; they are dropped.";
    }
    return "The camera's answer is not a video stream that can be read.";
}

EStreamFailure StreamFailureOfError(int averror) {
    switch (averror) {
    case AVERROR(ECONNREFUSED):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTDOWN):
    case AVERROR(ENETDOWN):
    case AVERROR(EADDRNOTAVAIL):
    case AVERROR(ENOENT):    // an unknown host name
    case AVERROR(EIO):       // FFmpeg's answer to a failed name lookup
    case AVERROR(ETIMEDOUT): // no answer to the connection request
        return EStreamFailure::Unreachable;
    case AVERROR_EXIT: // our own deadline ended the wait
        return EStreamFailure::NoAnswer;
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
        return EStreamFailure::LoginRefused;
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
        return EStreamFailure::CodecUnsupported;
    case AVERROR_STREAM_NOT_FOUND:
        return EStreamFailure::NoVideoStream;
    default:
        return EStreamFailure::Unreadable;
    }
}
