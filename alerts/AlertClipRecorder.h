#pragma once

#include "files/OutputNames.h"
#include "media/PostAction.h"

#include <string>

// The recorder as the e-mail and FTP alerts need it; the controller's
// recording component implements it. When the clip has ended (after its
// merge, where there is one), the recorder reports the finished file to
// CNetworkAlerts::RecordingFinished (message 2219) or, where the once-a-second
// step finishes it, to CNetworkAlerts::FinishClip.
class CAlertClipRecorder {
public:
    virtual ~CAlertClipRecorder() = default;

    // Starts the slot's alert recording of `kind` (motion, period or
    // scheduler), `seconds` long, made for `action` (Email or Ftp), with the free-space
    // check of alert recordings; it logs nothing (the caller does). When the
    // slot already records that kind, that recording serves and its path is
    // returned. Returns the file's path, or "" when no recording could start.
    virtual std::string StartAlertClip(int slot, EVideoKind kind, EPostAction action,
                                       int seconds) = 0;
    // The slot's current or last video file, "" when it has none.
    virtual std::string LastVideoFile(int slot) const = 0;
};
