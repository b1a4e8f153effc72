#include "app/ClipRecorder.h"

#include "alerts/NetworkAlerts.h"
#include "app/EventLoop.h"
#include "app/RecordingEndLine.h"
#include "app/RecordingState.h"
#include "base/Limits.h"

CClipRecorder::CClipRecorder(CRecordingState& recording, CEventLoop& loop, CNetworkAlerts& network,
                             LogFn log)
    : m_recording(recording), m_loop(loop), m_network(network), m_log(std::move(log)) {
    m_recording.SetMergeFinished([this](int result, int slot) { MergeFinished(result, slot); });
}

void CClipRecorder::StartAlertRecording(int slot, EVideoKind cause, int /*seconds*/) {
    // The clip length comes from the camera's settings in the recorder.
    m_recording.StartAlertRecording(slot, EPostAction::Video, cause);
}

std::string CClipRecorder::StartAlertClip(int slot, EVideoKind kind, EPostAction action,
                                          int /*seconds*/) {
    if (!m_recording.IsRunning(kind, slot) &&
        m_recording.StartAlertRecording(slot, action, kind) != 1) {
        return {};
    }
    return m_recording.Recorder().CurrentFile(slot);
}

std::string CClipRecorder::LastVideoFile(int slot) const {
    return IsValidSlot(slot) ? m_recording.Recorder().CurrentFile(slot) : std::string();
}

void CClipRecorder::FinishDueRecordings(int slot) {
    for (EVideoKind kind : kAlertRecordingKinds) {
        if (!m_recording.IsRunning(kind, slot) || m_recording.IsRecordingDue(kind, slot) != 1) {
            continue;
        }
        const EPostAction action = m_recording.Recorder().PostAction(slot, kind);
        // Asked before the stop: the camera's pre-event setting decides
        // whether a merge follows it.
        const bool merges = m_recording.Recorder().MergesAfterStop(kind, slot);
        const SRecordingKindFacts& facts = RecordingKindFacts(kind);
        const long stopped = m_loop.Send(facts.stopMessage, 0, slot);
        const std::string file = m_recording.Recorder().CurrentFile(slot);
        if (action == EPostAction::Video) {
            m_log(RecordingEndLine(facts.endText, file));
        }
        // A clip that shared a video alert's recording is sent as well. When
        // no merge will report the recording, it goes out as it is.
        if (!merges || stopped != 0) {
            m_network.FinishClip(kind, slot, file, EClipTexts::Dispatcher);
        }
    }
}

void CClipRecorder::MergeFinished(int result, int slot) {
    const SRecordingKindFacts* facts = RecordingKindOfMerge(result);
    if (facts == nullptr || facts->endText == nullptr) {
        return; // a manual recording's merge has no post action
    }
    // The merged file has taken the recording's name: the clip's own.
    m_network.RecordingFinished(facts->kind, slot, "");
}
