#include "capture/StreamFailure.h"

#include <cerrno>
#include <iterator>

extern "C" {
#include <libavutil/error.h>
}

static_assert(kMaxStreamPictureBytes == 4 * 1024 * 1024, "the text below names the size");

namespace {

struct SFailureTexts {
    const char* sentence; // the user's sentence, in logs and messages
    const char* label;    // the few words a camera's view shows
};

// The texts of each failure, in the order of EStreamFailure.
constexpr SFailureTexts kFailureTexts[] = {
    {"", ""},
    {"The camera's address cannot be reached.", "Cannot reach the camera"},
    {"The camera did not answer in time.", "The camera does not answer"},
    {"The camera refused the user name or password.", "Login refused"},
    {"The camera's video stream was found, but its codec is not supported.",
     "Unsupported video format"},
    {"The camera sends no video stream.", "No video stream"},
    {"The camera's answer is not a video stream that can be read.", "Unreadable answer"},
    {"The camera sends pictures larger than 4 MB; they are dropped.", "Pictures too large"},
};
static_assert(std::size(kFailureTexts) ==
                  static_cast<std::size_t>(EStreamFailure::PictureTooLarge) + 1,
              "one row per failure");

const SFailureTexts& TextsOf(EStreamFailure failure) {
    const auto index = static_cast<std::size_t>(failure);
    return kFailureTexts[index < std::size(kFailureTexts)
                             ? index
                             : static_cast<std::size_t>(EStreamFailure::Unreadable)];
}

} // namespace

const char* StreamFailureText(EStreamFailure failure) {
    return TextsOf(failure).sentence;
}

const char* StreamFailureLabel(EStreamFailure failure) {
    return TextsOf(failure).label;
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
