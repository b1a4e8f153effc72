#pragma once

#include "alerts/AlertActions.h"
#include "alerts/AlertClipRecorder.h"

#include <functional>
#include <string>

class CEventLoop;
class CNetworkAlerts;
class CRecordingState;

// The recording policy of alerts: the dispatcher's video alerts and the
// e-mail and FTP alerts' clips, carried out by the recording state. A
// recording whose clip length has run out is stopped by its kind's message;
// then a video alert logs its end line, and a clip goes to its e-mail or
// upload at once, or, when the camera puts pre-event video in front of it,
// once the merge has ended (2219) with the merged file.
class CClipRecorder : public CAlertRecorder, public CAlertClipRecorder {
public:
    using LogFn = std::function<void(const std::string& text)>;

    // Takes the recording state's merge ends.
    CClipRecorder(CRecordingState& recording, CEventLoop& loop, CNetworkAlerts& network, LogFn log);

    // CAlertRecorder: the dispatcher's video alert and the once-a-second end.
    void StartAlertRecording(int slot, EVideoKind cause, int seconds) override;
    void FinishDueRecordings(int slot) override;

    // CAlertClipRecorder: the e-mail and FTP alerts' clips.
    std::string StartAlertClip(int slot, EVideoKind kind, EPostAction action, int seconds) override;
    std::string LastVideoFile(int slot) const override;

    // A merge ended (message 2219): a clip it merged goes out now.
    void MergeFinished(int result, int slot);

private:
    CRecordingState& m_recording;
    CEventLoop& m_loop;
    CNetworkAlerts& m_network;
    LogFn m_log;
};
