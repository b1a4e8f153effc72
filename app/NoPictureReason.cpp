/*
 * Maps each stream failure to the short text a camera's view shows, with "" for None.
 */
#include "app/NoPictureReason.h"

const char* NoPictureReason(EStreamFailure failure) {
    switch (failure) {
    case EStreamFailure::None:
        return "";
    case EStreamFailure::Unreachable:
        return "Cannot reach the camera";
    case EStreamFailure::NoAnswer:
        return "The camera does not answer";
    case EStreamFailure::LoginRefused:
        return "Login refused";
    case EStreamFailure::CodecUnsupported:
        return "Unsupported video format";
    case EStreamFailure::NoVideoStream:
        return "No video stream";
    case EStreamFailure::Unreadable:
        return "Unreadable answer";
    case EStreamFailure::PictureTooLarge:
        return "Pictures too large";
    }
    // Reached only for a value outside the listed enumerators, which falls back to the generic
    // text.
    return "Unreadable answer";
}
