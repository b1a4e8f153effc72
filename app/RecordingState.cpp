/*
 * Wraps CVideoRecorder for the controller. It builds the recorder from the wiring, routes the
 * event loop's recording messages to it, and turns the recorder's callbacks into loop timers,
 * posts and log lines. A single table of kind facts ties each EVideoKind to its stop message,
 * merge result code and end text, and lookups by kind or by merge code both go through it.
 * Callbacks that arrive from other threads, such as write failures and merge ends, are passed on
 * to the loop so that their work runs on the controller's thread.
 */
#include "app/RecordingState.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/SlotCameras.h"
#include "app/WindowTimers.h"
#include "config/SysData.h"

namespace {

// RecordingKindFacts indexes this table by the kind's integer value, so each row must sit at its
// kind's position.
constexpr SRecordingKindFacts kKindFacts[kVideoKindCount] = {
    {EVideoKind::Video, kMsgStopManualRecording, 1, nullptr},
    {EVideoKind::Motion, kMsgStopMotionRecording, 4,
     "[Motion Detection Alert Service] - End recording the video file:"},
    {EVideoKind::Period, kMsgStopPeriodRecording, 2,
     "[Period Alert Service] - End recording the video file:"},
    {EVideoKind::Scheduler, kMsgStopSchedulerRecording, 3,
     "[Scheduler Alert Service] - End recording the video file:"},
    {EVideoKind::Cache, 0, 0, nullptr},
};

// Kinds outside the table fail this test. RecordingKindFacts then falls back to the Cache row,
// whose zeros mean no stop message and no merge code.
bool IsKind(EVideoKind kind) {
    return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < kVideoKindCount;
}

int SlotOf(intptr_t lParam) {
    return static_cast<int>(lParam);
}

} // namespace

const SRecordingKindFacts& RecordingKindFacts(EVideoKind kind) {
    return kKindFacts[IsKind(kind) ? static_cast<int>(kind) : static_cast<int>(EVideoKind::Cache)];
}

// The mergeResult != 0 test keeps 0 from matching the Cache row. So 0 gives null, 3 gives the
// Scheduler row, and 5 gives null.
const SRecordingKindFacts* RecordingKindOfMerge(int mergeResult) {
    for (const SRecordingKindFacts& facts : kKindFacts) {
        if (mergeResult != 0 && facts.mergeResult == mergeResult)
            return &facts;
    }
    return nullptr;
}

// The slot lookup captures the slots pointer itself, not the wiring. The recordClock factory is
// called once, and only when given. The recorder receives *this as its events, so it is made last,
// once m_loop and m_wiring are set.
CRecordingState::CRecordingState(CEventLoop& loop, SRecordingWiring wiring)
    : m_loop(loop), m_wiring(std::move(wiring)) {
    SRecorderSetup setup;
    setup.sysData = m_wiring.sysData;
    setup.programFolder = m_wiring.programFolder;
    setup.clock = &loop.Clock();
    setup.frames = m_wiring.frames;
    if (m_wiring.slots != nullptr) {
        const CSlotCameras* slots = m_wiring.slots;
        setup.cameraAt = [slots](int slot) { return slots->CameraAt(slot); };
    }
    setup.freeSpace = m_wiring.freeSpace;
    if (m_wiring.recordClock)
        setup.recordClock = m_wiring.recordClock();
    CRecorderEvents& events = *this;
    m_recorder = std::make_unique<CVideoRecorder>(std::move(setup), events);
}

CRecordingState::~CRecordingState() {
    // Merges still running report to this object: they end while it is whole.
    m_recorder.reset();
}

bool CRecordingState::IsRunning(EVideoKind kind, int slot) const {
    // Slots outside the valid range read as not running, without asking the recorder.
    return IsKind(kind) && IsValidSlot(slot) && m_recorder->IsRunning(kind, slot);
}

bool CRecordingState::AnyUserRecording() const {
    return m_recorder->AnyUserRecording();
}

void CRecordingState::MarkStarted(EVideoKind kind, int slot) {
    if (IsKind(kind))
        m_recorder->MarkRunning(kind, slot, true);
}

void CRecordingState::StopRecording(EVideoKind kind, int slot) {
    if (IsKind(kind))
        m_recorder->CloseRecording(kind, slot);
}

int CRecordingState::StartAlertRecording(int slot, EPostAction postAction, EVideoKind kind) {
    return m_recorder->StartAlertRecording(slot, postAction, kind);
}

int CRecordingState::IsRecordingDue(EVideoKind kind, int slot) const {
    return IsKind(kind) ? m_recorder->IsRecordingDue(kind, slot) : 0;
}

void CRecordingState::RegisterRoutes(CMessageRouter& router) {
    // 2186 / 2187: the record button of slot lParam; -1 when it failed.
    router.Add(kMsgStartManualRecording, [this](intptr_t, intptr_t slot) {
        return long{m_recorder->StartManual(SlotOf(slot))};
    });
    router.Add(kMsgStopManualRecording, [this](intptr_t, intptr_t slot) {
        return long{m_recorder->StopManual(SlotOf(slot))};
    });
    // 2220..2222: an alert recording of slot lParam ends; -1 when its merge
    // could not start.
    for (EVideoKind kind : kAlertRecordingKinds) {
        router.Add(RecordingKindFacts(kind).stopMessage, [this, kind](intptr_t, intptr_t slot) {
            return long{m_recorder->StopAlertRecording(kind, SlotOf(slot))};
        });
    }
    // 2202 (timer 1023): with the video disk below the guard's threshold,
    // every recording stops.
    router.Add(kMsgFreeSpaceGuard, [this](intptr_t, intptr_t) {
        bool any = false; // said once, when it stops something, not every 33 ms
        m_recorder->ForEachRecordingToStop([&any](EVideoKind, int) { any = true; });
        if (any && m_recorder->IsVideoSpaceLow() && m_wiring.sysData)
            Log("Stopped every recording because the free space is less than " +
                std::to_string(m_wiring.sysData->m_general.m_videoFreeSpaceMB) + " MB");
        return m_recorder->IsVideoSpaceLow() ? StopAllRecordings() : 0L;
    });
    // 2235 (timer 1028, each minute): nothing records, so the clock stops.
    router.Add(kMsgRecordingIdleCheck, [this](intptr_t, intptr_t) {
        // The idle timer stops here. RecordClockStarted starts it again when the clock runs once
        // more.
        if (m_recorder->StopClockWhenIdle())
            m_loop.StopTimer(kTimerRecordingIdle);
        return 0L;
    });
    // 2217: the pre-event cache starts; 2218 (timer 1025): its segments turn over.
    router.Add(kMsgStartSegmentCache, [this](intptr_t, intptr_t) {
        m_recorder->StartSegmentCache();
        return 0L;
    });
    router.Add(kMsgRotateSegments, [this](intptr_t, intptr_t) {
        m_recorder->RotateSegments();
        return 0L;
    });
    // 2245: the segments of the slot showing camera lParam are deleted.
    router.Add(kMsgDeleteCacheSegments, [this](intptr_t, intptr_t camera) {
        m_recorder->DeleteSegmentsOfCamera(static_cast<int>(camera));
        return 0L;
    });
    // 2219 from a merge thread: wParam its result, lParam the slot.
    router.Add(kMsgMergeEnded, [this](intptr_t result, intptr_t slot) {
        // A merge end with result 0 for slot 0 is dropped. Any other end reaches the recorder
        // first and only then the merge-finished callback.
        if (result == 0 && slot == 0)
            return 0L;
        m_recorder->OnMergeEnded(static_cast<int>(result), SlotOf(slot));
        if (m_mergeFinished)
            m_mergeFinished(static_cast<int>(result), SlotOf(slot));
        return 0L;
    });
}

// Each stop goes through its kind's own stop message and route, with lParam set to the slot. The
// value 0 is what the free-space route returns.
long CRecordingState::StopAllRecordings() {
    m_recorder->ForEachRecordingToStop([this](EVideoKind kind, int slot) {
        m_loop.Send(RecordingKindFacts(kind).stopMessage, 0, slot);
    });
    return 0;
}

void CRecordingState::Start() {
    m_loop.Send(kMsgStartSegmentCache);
}

// The segment rotation stops before the recordings and the other two timers after them. Shutdown
// comes last.
void CRecordingState::Stop() {
    m_loop.StopTimer(kTimerSegmentRotation);
    StopAllRecordings();
    m_loop.StopTimer(kTimerFreeSpaceGuard);
    m_loop.StopTimer(kTimerRecordingIdle);
    m_recorder->Shutdown();
}

std::string CRecordingState::CameraName(int slot) const {
    // Without settings or slots, or for an unknown camera, the name is "".
    if (m_wiring.sysData == nullptr || m_wiring.slots == nullptr)
        return {};
    const CCameraData* camera = m_wiring.sysData->FindCamera(m_wiring.slots->CameraAt(slot));
    return camera != nullptr ? camera->m_name : std::string();
}

void CRecordingState::Log(const std::string& text) {
    if (m_wiring.log)
        m_wiring.log(text);
}

void CRecordingState::RecordClockStarted() {
    StartWindowTimer(m_loop, kTimerRecordingIdle);
}

void CRecordingState::SpaceCheckWanted() {
    StartWindowTimer(m_loop, kTimerFreeSpaceGuard);
}

void CRecordingState::RotationWanted() {
    StartWindowTimer(m_loop, kTimerSegmentRotation);
}

void CRecordingState::WriteFailed(int slot, EVideoKind, const std::string& path) {
    // From the recording clock's thread: the line is written on the loop's.
    m_loop.PostTask([this, slot, path] {
        Log("Recording video for the camera - " + CameraName(slot) + " stopped: writing " + path +
            " failed.");
    });
}

void CRecordingState::MergeEnded(int result, int slot) {
    // Called from a merge thread. Posting hands the end to the kMsgMergeEnded route on the loop's
    // thread, where the recorder and the callback are told.
    m_loop.Post(kMsgMergeEnded, result, slot);
}
