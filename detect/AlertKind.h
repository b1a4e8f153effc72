#pragma once

#include <array>

// The alert kinds in their array order: lock flags, delays and recorders are
// indexed by them.
enum class EAlertKind { Video = 0, Snapshot, Sound, RunExe, Email, Ftp, Url };
constexpr int kAlertKindCount = 7;

// The order in which one event starts its alerts: the quick local ones first,
// the video recording last.
constexpr std::array<EAlertKind, kAlertKindCount> kAlertFireOrder = {
    EAlertKind::Snapshot, EAlertKind::Ftp,   EAlertKind::Url,  EAlertKind::Sound,
    EAlertKind::RunExe,   EAlertKind::Email, EAlertKind::Video};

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

// What made the clock fire an alert. Its text goes to the e-mail, FTP and
// recording jobs ("period" or "scheduler"), which name files and log lines by it.
enum class ERuleCause { Period, Scheduler };

constexpr const char* CauseText(ERuleCause cause) {
    return cause == ERuleCause::Period ? "period" : "scheduler";
}
