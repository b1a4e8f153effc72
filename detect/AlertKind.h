#pragma once

#include "config/AlertKind.h"
#include "files/OutputNames.h"

// The end of a start line after the camera's name, e.g. "[Period Fire] " +
// name + "-starts the playing sound alert.".
constexpr const char* AlertStartText(EAlertKind kind) {
    switch (kind) {
    case EAlertKind::Video:
        return "-starts the recording video alert.";
    case EAlertKind::Snapshot:
        return "-starts the taking snapshots alert.";
    case EAlertKind::Sound:
        return "-starts the playing sound alert.";
    case EAlertKind::RunExe:
        return "-starts the running EXE alert.";
    case EAlertKind::Email:
        return "-starts the sending email alert.";
    case EAlertKind::Ftp:
        return "-starts the ftp upload alert.";
    case EAlertKind::Url:
        return "-starts the opening URL alert.";
    }
    return "";
}
