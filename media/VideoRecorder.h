#pragma once

#include "base/Clock.h"
#include "base/Limits.h"
#include "base/PeriodicThread.h"
#include "files/FreeSpace.h"
#include "files/OutputNames.h"
#include "files/SegmentCache.h"
#include "media/AviMerge.h"
#include "media/PostAction.h"
#include "media/SlotRecorders.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCameraData;
class CRecordFrameSource;
class CSysData;

// What the recorder needs the controller to do for it.
class CRecorderEvents {
public:
    virtual ~CRecorderEvents() = default;
    // One line of the event log (controller's thread).
    virtual void Log(const std::string& text) = 0;
    // The recording clock started: its minute idle check starts too.
    virtual void RecordClockStarted() = 0;
    // An alert recording started with the space guard on: the
    // recording-space check starts unless it runs.
    virtual void SpaceCheckWanted() = 0;
    // A slot's segment cache started: the rotation starts unless it runs.
    virtual void RotationWanted() = 0;
    // On the recording clock's thread: writing failed and closed the file.
    virtual void WriteFailed(int slot, EVideoKind kind, const std::string& path) = 0;
    // On a merge thread: the merge ended (result and slot of message 2219).
    virtual void MergeEnded(int result, int slot) = 0;
};

struct SRecorderSetup {
    const CSysData* sysData = nullptr;
    std::string programFolder;
    CClock* clock = nullptr; // the system's when null
    CRecordFrameSource* frames = nullptr;
    // The camera index a slot shows, -1 for none.
    std::function<int(int slot)> cameraAt;
    const CFreeSpaceQuery* freeSpace = nullptr;   // the real volume when null
    std::unique_ptr<CPeriodicThread> recordClock; // a 100 ms clock when null
};

// The controller's recording rules: manual and alert recordings, when alert
// recordings are due to end, the recording clock's life, the low-space stop,
// the pre-event segment cache and the merges that put segments in front of
// a finished recording. Everything here runs on the controller's thread;
// only the recording clock and the merge threads run elsewhere.
class CVideoRecorder {
public:
    CVideoRecorder(SRecorderSetup setup, CRecorderEvents& events);
    ~CVideoRecorder();
    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // The user's record button (2186): 0, or -1 when it failed. Logs.
    int StartManual(int slot);
    // Its stop (2187): 0, or -1 when the slot was not recording. Logs.
    int StopManual(int slot);
    // An alert recording of `kind` (motion, period or scheduler) whose end
    // runs `postAction`. 1 when it opened.
    int StartAlertRecording(int slot, EPostAction postAction, EVideoKind kind);
    // Its stop (2220..2222): closes it, keeps its name as the slot's last
    // recorded file and merges the pre-event video in front when the camera
    // asks for it. 0, or -1 when the merge could not be started.
    int StopAlertRecording(EVideoKind kind, int slot);
    // Whether stopping the slot's alert recording of `kind` merges pre-event
    // video in front of it (the camera asks for it for that kind).
    bool MergesAfterStop(EVideoKind kind, int slot) const;
    // Closes a recording and clears its flag without merging (the slot's
    // alert services stop); an alert recording's name becomes the slot's
    // last recorded file.
    void CloseRecording(EVideoKind kind, int slot);
    // Configures and opens the slot's recorder of a kind for the camera. 1 on success.
    int OpenRecorder(EVideoKind kind, int slot, int cameraIndex, const std::string& path);
    // 1 when the recording of the kind has run its length (the camera's clip
    // length for its post action; one second for a cache segment).
    int IsRecordingDue(EVideoKind kind, int slot) const;
    // Starts the recording clock unless it runs.
    void StartRecordTimer();
    // The minute check (2235): with nothing recording the clock stops; true then.
    bool StopClockWhenIdle();

    // The space guard is on and the video folder has less free space than it asks.
    bool IsVideoSpaceLow() const;
    // Calls `stop` for every running recording the low-space check and the
    // exit stop: each manual one, then the period, scheduler and motion ones
    // of slots with a camera.
    void ForEachRecordingToStop(const std::function<void(EVideoKind kind, int slot)>& stop) const;

    // 2217: start the cache of every slot whose camera wants pre-event video.
    void StartSegmentCache();
    // 2218: a segment that has run a second is closed and the next opened.
    void RotateSegments();
    // 2245: the segments of the slot showing the camera are deleted.
    void DeleteSegmentsOfCamera(int cameraIndex);
    // 2219: a merge ended.
    void OnMergeEnded(int result, int slot);
    // Exit: the clock stops, merges finish, the cache recorders close and
    // their segments are deleted.
    void Shutdown();

    bool IsRunning(EVideoKind kind, int slot) const { return m_slots.IsRunning(slot, kind); }
    // A flag alone, without a file (kept for the callers that only mark).
    void MarkRunning(EVideoKind kind, int slot, bool running) {
        m_slots.SetRunning(slot, kind, running);
    }
    bool AnyRunning() const { return m_slots.AnyRunning(); }
    bool AnyUserRecording() const;
    bool IsClockRunning() const { return m_slots.IsClockRunning(); }
    bool IsMergePending(int slot) const;
    int MergesRunning() const;
    const std::string& CurrentFile(int slot) const { return m_currentFile.at(slot); }
    // Every file a recording or a running merge still writes (a merge's
    // recording and its temporary beside it): none may be moved or renamed.
    std::vector<std::string> FilesInUse() const;
    // What the slot's alert recording of `kind` was started for; None when
    // none was.
    EPostAction PostAction(int slot, EVideoKind kind) const {
        return m_postAction.at(slot).at(static_cast<std::size_t>(kind));
    }
    const std::string& LastRecordFile(int slot) const { return m_lastRecordFile.at(slot); }
    const std::vector<std::string>& Segments(int slot) const { return m_cache.Segments(slot); }
    const CAviWriter& Writer(int slot, EVideoKind kind) const { return m_slots.Writer(slot, kind); }
    CSlotRecorders& Recorders() { return m_slots; }

private:
    const CCameraData* CameraOfSlot(int slot, int* cameraIndex = nullptr) const;
    std::string MakeFileName(int slot, EVideoKind kind);
    bool StartMerge(EVideoKind kind, int slot, const CCameraData& camera);
    void ReapMerges();
    bool OpenSegment(int slot, int cameraIndex);
    static bool WantsPreEvent(const CCameraData& camera);

    const CSysData& m_sysData;
    std::string m_programFolder;
    CClock& m_clock;
    std::function<int(int)> m_cameraAt;
    const CFreeSpaceQuery& m_freeSpace;
    CRecorderEvents& m_events;
    CSlotRecorders m_slots;
    CRecordStartTimes m_startTimes;
    CSegmentCache m_cache;
    std::array<std::string, kSlotCount> m_currentFile;
    std::array<std::string, kSlotCount> m_lastRecordFile;
    std::array<std::array<CClock::MonoTime, kVideoKindCount>, kSlotCount> m_recStart{};
    std::array<std::array<EPostAction, kVideoKindCount>, kSlotCount> m_postAction{};
    // Per slot and kind: the running recording is to get pre-event video.
    std::array<std::array<bool, kVideoKindCount>, kSlotCount> m_wantsMerge{};
    std::vector<std::unique_ptr<CAviMergeThread>> m_merges;
};
