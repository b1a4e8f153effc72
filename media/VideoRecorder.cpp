/*
 * Starts and stops each slot's recordings of every kind on the controller's thread, and manages
 * the pre-event segments and merges. OpenRecorder sets up the slot's writer from the camera and
 * starts the recording clock. Stopping closes the writer; when the camera wants pre-event video
 * for that kind, a CAviMergeThread is started on the file with the cache folder and the clamped
 * pre-event seconds. Per-slot arrays keep each kind's post action, start time and merge wish.
 * RotateSegments cycles the segment cache, and ReapMerges drops finished merges.
 */
#include "media/VideoRecorder.h"

#include "base/PathJoin.h"
#include "config/SysData.h"
#include "media/GuiApplication.h"
#include "media/RecordFrameSource.h"

#include <algorithm>
#include <chrono>

namespace {

// The alert kinds, in the order ForEachRecordingToStop visits them after manual Video.
constexpr EVideoKind kAlertKinds[] = {EVideoKind::Period, EVideoKind::Scheduler,
                                      EVideoKind::Motion};

int Index(EVideoKind kind) {
    return static_cast<int>(kind);
}

bool IsAlertKind(EVideoKind kind) {
    return kind == EVideoKind::Period || kind == EVideoKind::Scheduler ||
           kind == EVideoKind::Motion;
}

// The camera's pre-event flag for an alert kind.
bool PreEventFor(const CCameraData& camera, EVideoKind kind) {
    // Video answers with the camera's button flag; Cache never merges.
    switch (kind) {
    case EVideoKind::Period:
        return camera.m_preEventPeriod == 1;
    case EVideoKind::Scheduler:
        return camera.m_preEventScheduler == 1;
    case EVideoKind::Motion:
        return camera.m_preEventMotion == 1;
    case EVideoKind::Video:
        return camera.m_preEventButton == 1;
    case EVideoKind::Cache:
        return false;
    }
    return false;
}

// A stand-in for a recorder built without its controller (flags only).
class CNoFrames : public CRecordFrameSource {
public:
    // With no frames and a 0 x 0 size, ticks write nothing, so only the flags and files are
    // exercised.
    SFrameSize FrameSize(const CCameraData&) const override { return {0, 0}; }
    bool CopyFrame(const CCameraData&, std::vector<uint8_t>&, SFrameSize&) override {
        return false;
    }
};

const CSysData& EmptySysData() {
    // Function-local statics are built on first use and outlive any recorder that refers to them.
    static const CSysData empty;
    return empty;
}

CRecordFrameSource& NoFrames() {
    static CNoFrames none;
    return none;
}

const CFreeSpaceQuery& RealFreeSpace() {
    static const CStatvfsFreeSpace real;
    return real;
}

} // namespace

// Each missing part of the setup falls back to a shared default. The write-failure callback
// forwards to m_events on the clock's thread.
CVideoRecorder::CVideoRecorder(SRecorderSetup setup, CRecorderEvents& events)
    : m_sysData(setup.sysData ? *setup.sysData : EmptySysData()),
      m_programFolder(std::move(setup.programFolder)),
      m_clock(setup.clock ? *setup.clock : SystemClock()), m_cameraAt(std::move(setup.cameraAt)),
      m_freeSpace(setup.freeSpace ? *setup.freeSpace : RealFreeSpace()), m_events(events),
      m_slots(setup.frames ? *setup.frames : NoFrames(), m_clock, std::move(setup.recordClock)) {
    m_slots.SetWriteFailed([this](int slot, EVideoKind kind, const std::string& path) {
        m_events.WriteFailed(slot, kind, path);
    });
}

CVideoRecorder::~CVideoRecorder() {
    // The clock stops first, so that no tick writes while the merges are waited for and the
    // members are destroyed.
    m_slots.StopClock();
    m_merges.clear(); // each waits for its thread
}

const CCameraData* CVideoRecorder::CameraOfSlot(int slot, int* cameraIndex) const {
    // An invalid slot or an unset mapping becomes camera index -1, which is also written back to
    // the caller.
    const int camera = IsValidSlot(slot) && m_cameraAt ? m_cameraAt(slot) : -1;
    if (cameraIndex)
        *cameraIndex = camera;
    return m_sysData.FindCamera(camera);
}

std::string CVideoRecorder::MakeFileName(int slot, EVideoKind kind) {
    // OpenRecorder later copies the slot and kind's entry of m_startTimes into the writer; each
    // caller here makes the name before calling OpenRecorder.
    return MakeVideoFileName(m_sysData.m_general, m_programFolder, slot, kind, m_clock,
                             m_startTimes);
}

bool CVideoRecorder::WantsPreEvent(const CCameraData& camera) {
    return camera.m_preEventButton == 1 || camera.m_preEventPeriod == 1 ||
           camera.m_preEventMotion == 1 || camera.m_preEventScheduler == 1;
}

int CVideoRecorder::OpenRecorder(EVideoKind kind, int slot, int cameraIndex,
                                 const std::string& path) {
    const CCameraData* found = m_sysData.FindCamera(cameraIndex);
    if (!IsValidSlot(slot) || found == nullptr)
        return 0;
    const CCameraData& camera = *found;
    CAviWriter& writer = m_slots.Writer(slot, kind);
    // A file still open is finished first: the clock only touches open
    // writers, so the settings below never change under a write.
    writer.CloseFile();
    // The size the camera delivers at this moment is what the file is opened with.
    const SFrameSize size = m_slots.FrameSource().FrameSize(camera);
    writer.SetRate(camera.IsNetworkCamera() ? kNetworkCameraFrameRate : kLocalCameraFrameRate);
    writer.SetFrameSize(size.width, size.height);
    writer.SetPath(path);
    if (camera.m_isDmo == 1)
        writer.SetDmo(camera.m_codecName, camera.m_dmoClsid);
    else
        writer.SetCodec(camera.m_codecName, camera.m_codecHandler, camera.m_codecType);
    writer.m_startTime = m_startTimes.Get(slot, kind);
    // Only alert kinds mark a merge here; manual Video sets its own flag in StartManual.
    if (IsAlertKind(kind) && PreEventFor(camera, kind))
        m_wantsMerge[slot][Index(kind)] = true;
    // The camera copy and the clock are in place before the file opens, so the first tick after
    // opening has a record to take frames from.
    m_slots.SetCamera(slot, camera);
    StartRecordTimer();
    // On failure the writer is closed again and 0 is returned; clearing the running flag is left
    // to the caller.
    if (writer.OpenFile() < 0) {
        writer.CloseFile();
        return 0;
    }
    return 1;
}

int CVideoRecorder::StartManual(int slot) {
    int cameraIndex = -1;
    const CCameraData* camera = CameraOfSlot(slot, &cameraIndex);
    std::string text =
        "Start to record video for the camera:" + (camera ? camera->m_name : std::string());
    bool ok = camera != nullptr;
    if (ok) {
        m_wantsMerge[slot][Index(EVideoKind::Video)] = camera->m_preEventButton == 1;
        const std::string path = MakeFileName(slot, EVideoKind::Video);
        m_currentFile[slot] = path;
        const CGeneralData& general = m_sysData.m_general;
        // With the check on, a disk below the threshold fails the start before any file is opened.
        if (general.m_videoFreeSpaceCheck == 1 &&
            IsBelowThreshold(m_freeSpace.FreeKB(general.m_videoDir), general.m_videoFreeSpaceMB)) {
            ok = false;
        } else {
            m_slots.SetRunning(slot, EVideoKind::Video, true);
            ok = OpenRecorder(EVideoKind::Video, slot, cameraIndex, path) == 1;
            if (!ok)
                m_slots.SetRunning(slot, EVideoKind::Video, false);
        }
    }
    m_events.Log(text + (ok ? " successfully." : " failed."));
    // Returns 0 on success and -1 on failure, logging the outcome either way.
    return ok ? 0 : -1;
}

int CVideoRecorder::StopManual(int slot) {
    const CCameraData* camera = CameraOfSlot(slot);
    const std::string text =
        "Stop video recording of the camera - " + (camera ? camera->m_name : std::string());
    // Stopping a slot that is not recording manual video logs a failure and returns -1.
    if (!m_slots.IsRunning(slot, EVideoKind::Video)) {
        m_events.Log(text + " failed.");
        return -1;
    }
    m_slots.SetRunning(slot, EVideoKind::Video, false);
    m_slots.Writer(slot, EVideoKind::Video).CloseFile();
    // The merge wish is cleared before the merge starts; from then on, IsMergePending follows the
    // merge thread itself.
    m_wantsMerge[slot][Index(EVideoKind::Video)] = false;
    bool ok = true;
    if (camera && camera->m_preEventButton == 1)
        ok = StartMerge(EVideoKind::Video, slot, *camera);
    m_events.Log(text + (ok ? " successfully." : " failed."));
    return 0;
}

int CVideoRecorder::StartAlertRecording(int slot, EPostAction postAction, EVideoKind kind) {
    if (!IsValidSlot(slot))
        return 0;
    const std::string path = MakeFileName(slot, kind);
    // The current file name is recorded even when the slot turns out to have no camera.
    m_currentFile[slot] = path;
    int cameraIndex = -1;
    if (CameraOfSlot(slot, &cameraIndex) == nullptr)
        return 0;
    int opened = 0;
    // Only alert kinds open a file; any other kind just logs a failure and returns 0.
    if (IsAlertKind(kind)) {
        m_slots.SetRunning(slot, kind, true);
        m_postAction[slot][Index(kind)] = postAction;
        // The monotonic start time is what IsRecordingDue measures the recording's length against.
        m_recStart[slot][Index(kind)] = m_clock.Monotonic();
        m_wantsMerge[slot][Index(kind)] = false;
        opened = OpenRecorder(kind, slot, cameraIndex, path);
    }
    // A file that could not be made is said so, not reported as started.
    m_events.Log("Alert service - Start to record the video file " + path +
                 (opened ? "" : " failed."));
    if (m_sysData.m_general.m_videoFreeSpaceCheck == 1)
        m_events.SpaceCheckWanted();
    return opened;
}

int CVideoRecorder::StopAlertRecording(EVideoKind kind, int slot) {
    // Returns 0 when there was nothing to stop or all went well, and -1 only when the needed merge
    // could not start.
    if (!IsAlertKind(kind) || !m_slots.IsRunning(slot, kind))
        return 0;
    CAviWriter& writer = m_slots.Writer(slot, kind);
    writer.CloseFile();
    m_lastRecordFile[slot] = writer.GetFileName();
    m_slots.SetRunning(slot, kind, false);
    m_wantsMerge[slot][Index(kind)] = false;
    const CCameraData* camera = CameraOfSlot(slot);
    if (camera && PreEventFor(*camera, kind) && !StartMerge(kind, slot, *camera))
        return -1;
    return 0;
}

bool CVideoRecorder::MergesAfterStop(EVideoKind kind, int slot) const {
    const CCameraData* camera = CameraOfSlot(slot);
    return IsAlertKind(kind) && camera != nullptr && PreEventFor(*camera, kind);
}

void CVideoRecorder::CloseRecording(EVideoKind kind, int slot) {
    if (!IsValidSlot(slot))
        return;
    CAviWriter& writer = m_slots.Writer(slot, kind);
    // Closes without merging; the flags are cleared even when nothing was running.
    if (m_slots.IsRunning(slot, kind) && writer.IsOpen()) {
        writer.CloseFile();
        if (IsAlertKind(kind))
            m_lastRecordFile[slot] = writer.GetFileName();
    }
    m_slots.SetRunning(slot, kind, false);
    m_wantsMerge[slot][Index(kind)] = false;
}

int CVideoRecorder::IsRecordingDue(EVideoKind kind, int slot) const {
    if (!IsValidSlot(slot))
        return 0;
    const CClock::MonoTime now = m_clock.Monotonic();
    if (kind == EVideoKind::Cache)
        return now - m_cache.StartedAt(slot) >= std::chrono::seconds(1) ? 1 : 0;
    const CCameraData* camera = CameraOfSlot(slot);
    if (!IsAlertKind(kind) || camera == nullptr)
        return 0;
    // Whole seconds of the monotonic clock: a wall clock set back must not
    // keep a recording open.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(now - m_recStart[slot][Index(kind)])
            .count();
    const CAlertType& alert = camera->m_alertType;
    // The due length depends on the post action given at start. For Email with a 10-second mail
    // duration, a recording started 10.6 s ago counts 10 whole seconds and is due; None is never
    // due.
    switch (m_postAction[slot][Index(kind)]) {
    case EPostAction::Email:
        return elapsed >= alert.m_mailVideoDuration ? 1 : 0;
    case EPostAction::Ftp:
        return elapsed >= alert.m_ftpVideoDuration ? 1 : 0;
    case EPostAction::Video:
        return elapsed >= alert.m_videoDuration ? 1 : 0;
    case EPostAction::None:
        break;
    }
    return 0;
}

void CVideoRecorder::StartRecordTimer() {
    // RecordClockStarted fires only when this call actually started the clock.
    if (m_slots.IsClockRunning())
        return;
    // Captions are drawn on the recording clock's thread; the application
    // object they need is made here, on the controller's.
    EnsureGuiApplication();
    if (m_slots.StartClock())
        m_events.RecordClockStarted();
}

bool CVideoRecorder::StopClockWhenIdle() {
    // Any running kind, the segment cache included, keeps the clock going.
    if (m_slots.AnyRunning())
        return false;
    m_slots.StopClock();
    return true;
}

bool CVideoRecorder::AnyUserRecording() const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The segment cache does not count as a user recording.
        for (EVideoKind kind :
             {EVideoKind::Video, EVideoKind::Period, EVideoKind::Scheduler, EVideoKind::Motion}) {
            if (m_slots.IsRunning(slot, kind))
                return true;
        }
    }
    return false;
}

bool CVideoRecorder::IsVideoSpaceLow() const {
    const CGeneralData& general = m_sysData.m_general;
    return general.m_videoFreeSpaceCheck == 1 &&
           IsBelowThreshold(m_freeSpace.FreeKB(general.m_videoDir), general.m_videoFreeSpaceMB);
}

void CVideoRecorder::ForEachRecordingToStop(
    const std::function<void(EVideoKind kind, int slot)>& stop) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Manual video on every slot comes first, then each alert kind across the slots. Alert
        // recordings are reported only where the slot still has a camera, and the segment cache is
        // never reported.
        if (m_slots.IsRunning(slot, EVideoKind::Video))
            stop(EVideoKind::Video, slot);
    }
    for (EVideoKind kind : kAlertKinds) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (CameraOfSlot(slot) && m_slots.IsRunning(slot, kind))
                stop(kind, slot);
        }
    }
}

bool CVideoRecorder::StartMerge(EVideoKind kind, int slot, const CCameraData& camera) {
    // Finished merges are dropped first, so the list does not grow with each stop.
    ReapMerges();
    const CAviWriter& writer = m_slots.Writer(slot, kind);
    SMergeJob job;
    job.sourcePath = writer.GetFileName();
    job.segmentFolder = JoinPath(m_programFolder, "cache");
    job.slot = slot;
    job.codecHandler = camera.m_codecHandler;
    job.codecType = camera.m_codecType;
    // Manual video gets an empty category; alert kinds use their kind name.
    job.category = kind == EVideoKind::Video ? "" : VideoKindName(kind);
    // The pre-event length is clamped the same way as when the cache is trimmed.
    job.preSeconds = CSegmentCache::ClampSeconds(camera.m_preEventSeconds);
    job.startTime = writer.m_startTime;
    auto merge = std::make_unique<CAviMergeThread>(
        std::move(job), [this](int result, int s) { m_events.MergeEnded(result, s); });
    if (!merge->Start())
        return false;
    m_merges.push_back(std::move(merge));
    return true;
}

void CVideoRecorder::ReapMerges() {
    std::erase_if(m_merges,
                  [](const std::unique_ptr<CAviMergeThread>& merge) { return merge->Finished(); });
}

std::vector<std::string> CVideoRecorder::FilesInUse() const {
    std::vector<std::string> files;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (int kind = 0; kind < kVideoKindCount; ++kind) {
            const CAviWriter& writer = m_slots.Writer(slot, static_cast<EVideoKind>(kind));
            if (m_slots.IsRunning(slot, static_cast<EVideoKind>(kind)) &&
                !writer.GetFileName().empty())
                files.push_back(writer.GetFileName());
        }
    }
    for (const std::unique_ptr<CAviMergeThread>& merge : m_merges) {
        // An unfinished merge holds both its source and the merged file it writes.
        if (!merge->Finished()) {
            files.push_back(merge->Job().sourcePath);
            files.push_back(MergedPathOf(merge->Job().sourcePath));
        }
    }
    return files;
}

int CVideoRecorder::MergesRunning() const {
    return static_cast<int>(std::count_if(
        m_merges.begin(), m_merges.end(),
        [](const std::unique_ptr<CAviMergeThread>& merge) { return !merge->Finished(); }));
}

bool CVideoRecorder::IsMergePending(int slot) const {
    if (!IsValidSlot(slot))
        return false;
    // A recording that will be merged, or a merge still reading the segments.
    for (int kind = 0; kind < kVideoKindCount; ++kind) {
        // A running recording that will be merged counts as pending, so RotateSegments keeps the
        // segments untrimmed.
        if (m_wantsMerge[slot][kind] && m_slots.IsRunning(slot, static_cast<EVideoKind>(kind)))
            return true;
    }
    return std::any_of(m_merges.begin(), m_merges.end(),
                       [slot](const std::unique_ptr<CAviMergeThread>& merge) {
                           return !merge->Finished() && merge->Job().slot == slot;
                       });
}

bool CVideoRecorder::OpenSegment(int slot, int cameraIndex) {
    const std::string path = MakeFileName(slot, EVideoKind::Cache);
    const int opened = OpenRecorder(EVideoKind::Cache, slot, cameraIndex, path);
    // The segment is added to the cache and the cache flag is set whatever the open returned.
    // RotateSegments then replaces a failed segment after a second, like any other.
    m_cache.Add(slot, path, m_clock.Monotonic());
    m_slots.SetRunning(slot, EVideoKind::Cache, true);
    return opened == 1;
}

void CVideoRecorder::StartSegmentCache() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int cameraIndex = -1;
        const CCameraData* camera = CameraOfSlot(slot, &cameraIndex);
        if (camera == nullptr)
            continue;
        // Changed settings reach the captions of the recordings that run.
        if (m_slots.AnyRunning(slot))
            m_slots.SetCamera(slot, *camera);
        // A slot already caching, or whose camera wants no pre-event video, is left alone.
        // Otherwise the cache is trimmed to the clamped length before the first segment opens.
        if (m_slots.IsRunning(slot, EVideoKind::Cache) || !WantsPreEvent(*camera))
            continue;
        m_cache.Trim(slot, CSegmentCache::ClampSeconds(camera->m_preEventSeconds));
        OpenSegment(slot, cameraIndex);
        StartRecordTimer();
        m_events.RotationWanted();
    }
}

void CVideoRecorder::RotateSegments() {
    ReapMerges();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int cameraIndex = -1;
        const CCameraData* camera = CameraOfSlot(slot, &cameraIndex);
        // Only slots with a running cache whose segment is at least a second old are rotated.
        if (camera == nullptr || !m_slots.IsRunning(slot, EVideoKind::Cache) ||
            IsRecordingDue(EVideoKind::Cache, slot) != 1)
            continue;
        m_slots.Writer(slot, EVideoKind::Cache).CloseFile();
        const int keep = CSegmentCache::ClampSeconds(camera->m_preEventSeconds);
        // While a merge is pending, the segments it needs stay.
        if (!IsMergePending(slot))
            m_cache.Trim(slot, keep);
        // A camera that stopped wanting pre-event video gets no new segment, and its cache is
        // trimmed to the clamped length.
        if (WantsPreEvent(*camera))
            OpenSegment(slot, cameraIndex);
        else
            m_cache.Trim(slot, keep);
    }
}

void CVideoRecorder::DeleteSegmentsOfCamera(int cameraIndex) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Only the first slot showing this camera is cleared; a negative index matches none.
        if (m_cameraAt && m_cameraAt(slot) == cameraIndex && cameraIndex >= 0) {
            m_cache.DeleteAll(slot);
            return;
        }
    }
}

void CVideoRecorder::OnMergeEnded(int result, int slot) {
    if (result == 0 && slot == 0)
        return;
    // The merge-pending state follows the merges themselves (IsMergePending):
    // the finished one is collected here.
    ReapMerges();
}

void CVideoRecorder::Shutdown() {
    m_slots.StopClock();
    // The merges end before the segments are deleted below, so no merge is still running when the
    // segment files go.
    m_merges.clear(); // each waits for its thread
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (int kind = 0; kind < kVideoKindCount; ++kind)
            m_slots.Writer(slot, static_cast<EVideoKind>(kind)).CloseFile();
        // Every writer is closed and the cache flag cleared in each slot; the running flags of the
        // other kinds are left as they are.
        m_slots.SetRunning(slot, EVideoKind::Cache, false);
        m_cache.DeleteAll(slot);
    }
}
