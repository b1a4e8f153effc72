#pragma once

#include <array>

class CCameraData;

// Alert kinds, in their array order.
enum EAlertKind {
    kAlertVideo = 0,
    kAlertSnapshot,
    kAlertSound,
    kAlertRunProgram,
    kAlertEmail,
    kAlertFtp,
    kAlertUrl,
    kAlertKindCount
};

using AlertDelays = std::array<int, kAlertKindCount>;

// The camera's detection delay, in seconds, for each alert kind.
AlertDelays CameraAlertDelays(const CCameraData& camera);

// One second of the alert locks of a slot: every set lock ages by one and is
// released once its age exceeds the kind's delay. Returns true when any lock was
// set at the start of the second (the reference frame is then refreshed).
bool CountDownAlertLocks(std::array<int, kAlertKindCount>& lock,
                         std::array<int, kAlertKindCount>& age, const AlertDelays& delays);
