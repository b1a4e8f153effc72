#pragma once

#include "app/Component.h"
#include "base/Limits.h"
#include "base/PeriodicThread.h"
#include "media/VideoRecorder.h"

#include <functional>
#include <memory>
#include <string>

class CEventLoop;
class CFreeSpaceQuery;
class CRecordFrameSource;
class CSlotCameras;
class CSysData;

// What the controller knows of each recording kind: the message that stops
// it, the first parameter of the merge end (2219) a recording of it reports,
// and the record alert's end line. Written once here; everything else asks.
struct SRecordingKindFacts {
    EVideoKind kind;
    // 2187, 2220..2222; 0 for the cache, which its rotation stops.
    unsigned stopMessage;
    // 1 for the manual recording, 2..4 for the alert kinds, 0 for the cache.
    int mergeResult;
    // The end line of a record alert's recording, before its file name; null
    // for the kinds no alert records.
    const char* endText;
};
const SRecordingKindFacts& RecordingKindFacts(EVideoKind kind);
// The kind a merge end's first parameter names; null for 0 and unknown codes.
const SRecordingKindFacts* RecordingKindOfMerge(int mergeResult);
// The kinds an alert records, in the order they are checked for their end.
constexpr EVideoKind kAlertRecordingKinds[] = {EVideoKind::Period, EVideoKind::Scheduler,
                                               EVideoKind::Motion};

// What the recording component works with. Without it (the default) the
// component keeps flags only: nothing can be recorded.
struct SRecordingWiring {
    const CSysData* sysData = nullptr;
    const CSlotCameras* slots = nullptr;
    std::string programFolder;
    // The cameras' frames (CDeviceRecordFrames over the device set).
    CRecordFrameSource* frames = nullptr;
    // A log line, on the controller's thread.
    std::function<void(const std::string& text)> log;
    // Stand-ins for tests: the volume's free space and the recording clock.
    const CFreeSpaceQuery* freeSpace = nullptr;
    std::function<std::unique_ptr<CPeriodicThread>()> recordClock;
};

// The controller's recorder: the manual record button (2186, 2187), alert
// recordings and their stop messages (2220..2222), the recording clock's
// idle check (2235, timer 1028), the recording-space check (2202, timer
// 1023), the pre-event cache (2217, 2218 on timer 1025, 2245) and the end of
// merges (2219). The rules themselves live in CVideoRecorder.
class CRecordingState : public CComponent, private CRecorderEvents {
public:
    // Told on the controller's thread when a merge ended (2219), after the
    // recorder took note: where the e-mail and upload of a clip start.
    using MergeFinishedFn = std::function<void(int result, int slot)>;

    explicit CRecordingState(CEventLoop& loop, SRecordingWiring wiring = {});
    ~CRecordingState() override;

    bool IsRunning(EVideoKind kind, int slot) const;
    // Recording for a cause other than the pre-event cache.
    bool AnyUserRecording() const;

    // Sets a flag alone, without a file.
    void MarkStarted(EVideoKind kind, int slot);
    // Closes the slot's recording of this cause and clears its flag (the
    // slot's alert services stopped): no merge, no post action.
    void StopRecording(EVideoKind kind, int slot);

    // For the alert dispatcher: starts an alert recording (motion, period,
    // scheduler) whose end runs `postAction`; and whether one has run its
    // length.
    int StartAlertRecording(int slot, EPostAction postAction, EVideoKind kind);
    int IsRecordingDue(EVideoKind kind, int slot) const;

    void SetMergeFinished(MergeFinishedFn fn) { m_mergeFinished = std::move(fn); }
    const CVideoRecorder& Recorder() const { return *m_recorder; }
    // Keeps the recording clock out while held: a device rescan moves the
    // frame buffers the clock reads.
    std::unique_lock<std::mutex> HoldRecordingClock() {
        return m_recorder->Recorders().HoldTicks();
    }

    void RegisterRoutes(CMessageRouter& router) override;
    // Start-up: the pre-event cache starts (2217).
    void Start() override;
    // Exit: the segment rotation stops first, every recording stops as the
    // low-space check stops them, then the clock, its timers and the merges
    // end and the cache's segments are deleted.
    void Stop() override;

private:
    std::string CameraName(int slot) const;
    long StopAllRecordings();

    void Log(const std::string& text) override;
    void RecordClockStarted() override;
    void SpaceCheckWanted() override;
    void RotationWanted() override;
    void WriteFailed(int slot, EVideoKind kind, const std::string& path) override;
    void MergeEnded(int result, int slot) override;

    CEventLoop& m_loop;
    SRecordingWiring m_wiring;
    std::unique_ptr<CVideoRecorder> m_recorder;
    MergeFinishedFn m_mergeFinished;
};
