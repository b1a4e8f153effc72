#pragma once

#include "files/OutputNames.h"

// The alert actions the dispatcher starts, behind small interfaces so that
// it can run with fakes in tests and before every job exists.

// The four actions on this machine, for the camera shown in `slot`. Each
// logs its own line and returns 1 on success, 0 on failure.
class CLocalActions {
public:
    virtual ~CLocalActions() = default;
    virtual int PlaySound(int slot) = 0;
    virtual int Snapshot(int slot) = 0;
    virtual int OpenUrl(int slot) = 0;
    virtual int RunProgram(int slot) = 0;
};

// Alert recordings. `cause` is motion, period or scheduler; `seconds`
// the camera's clip length for a video alert. The recorder writes its own
// log lines. These defaults record nothing.
class CAlertRecorder {
public:
    virtual ~CAlertRecorder() = default;
    virtual void StartAlertRecording(int /*slot*/, EVideoKind /*cause*/, int /*seconds*/) {}
    // Once a second for every occupied slot: ends the slot's alert recordings
    // whose clip time is over, with their mail, upload or end line.
    virtual void FinishDueRecordings(int /*slot*/) {}
};

// The e-mail and FTP alert jobs, told the cause; they log their own outcome.
// These defaults send nothing.
class CNetworkAlertActions {
public:
    virtual ~CNetworkAlertActions() = default;
    virtual void MailAlert(int /*slot*/, EVideoKind /*cause*/) {}
    virtual void FtpAlert(int /*slot*/, EVideoKind /*cause*/) {}
};
