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
