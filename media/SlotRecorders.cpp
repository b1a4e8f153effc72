/*
 * Holds each slot's record flags, writers and camera copies, and runs the tick that feeds them.
 * The controller sets flags with SetRunning and cameras with SetCamera. On the clock's thread,
 * Tick visits every slot with a running kind. TickSlot then fetches one frame, prepares it once in
 * m_prepared and writes it to each running, open writer in kWriteOrder.
 */
#include "media/SlotRecorders.h"

#include "config/CameraData.h"
#include "media/RecordFrameSource.h"

namespace {

// The order a slot's recorders are written in.
constexpr EVideoKind kWriteOrder[] = {EVideoKind::Video, EVideoKind::Period, EVideoKind::Scheduler,
                                      EVideoKind::Motion, EVideoKind::Cache};

int Index(EVideoKind kind) {
    return static_cast<int>(kind);
}

} // namespace

// Without an injected clock, a 100 ms periodic thread is built on the given clock, the same one
// whose LocalTime dates the captions.
CSlotRecorders::CSlotRecorders(CRecordFrameSource& frames, CClock& clock,
                               std::unique_ptr<CPeriodicThread> recordClock)
    : m_frames(frames), m_time(clock),
      m_clock(recordClock
                  ? std::move(recordClock)
                  : std::make_unique<CPeriodicThread>(std::chrono::milliseconds(100), &clock)) {}

CSlotRecorders::~CSlotRecorders() {
    // The clock is stopped before the writers and scratch buffers it touches are destroyed.
    StopClock();
}

CAviWriter& CSlotRecorders::Writer(int slot, EVideoKind kind) {
    return m_writers.at(slot)[Index(kind)];
}

const CAviWriter& CSlotRecorders::Writer(int slot, EVideoKind kind) const {
    return m_writers.at(slot)[Index(kind)];
}

bool CSlotRecorders::IsRunning(int slot, EVideoKind kind) const {
    // Slots out of range read as not running instead of indexing outside the arrays.
    return IsValidSlot(slot) && m_running[slot][Index(kind)].load();
}

void CSlotRecorders::SetRunning(int slot, EVideoKind kind, bool running) {
    if (IsValidSlot(slot))
        m_running[slot][Index(kind)].store(running);
}

bool CSlotRecorders::AnyRunning(int slot) const {
    for (EVideoKind kind : kWriteOrder) {
        if (IsRunning(slot, kind))
            return true;
    }
    return false;
}

bool CSlotRecorders::AnyRunning() const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (AnyRunning(slot))
            return true;
    }
    return false;
}

void CSlotRecorders::SetCamera(int slot, const CCameraData& camera) {
    if (!IsValidSlot(slot))
        return;
    // The copy is made before the lock is taken, so the clock waits only for a pointer swap.
    auto copy = std::make_shared<const CCameraData>(camera);
    std::lock_guard lock(m_cameraMutex);
    m_cameras[slot] = std::move(copy);
}

bool CSlotRecorders::StartClock() {
    return m_clock->Start([this] { Tick(); }, "record");
}

void CSlotRecorders::StopClock() {
    m_clock->Stop();
}

void CSlotRecorders::Tick() {
    std::lock_guard lock(m_tickMutex);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (AnyRunning(slot))
            TickSlot(slot);
    }
}

SFrameSize CSlotRecorders::RecordedSize(int slot) const {
    // The first running, open writer in kWriteOrder gives the size; with none, 0 x 0 is returned,
    // which Prepare refuses.
    std::lock_guard lock(AviWriteLock());
    for (EVideoKind kind : kWriteOrder) {
        if (IsRunning(slot, kind) && Writer(slot, kind).IsOpen())
            return Writer(slot, kind).FrameSize();
    }
    return {0, 0};
}

void CSlotRecorders::TickSlot(int slot) {
    std::shared_ptr<const CCameraData> camera;
    {
        std::lock_guard lock(m_cameraMutex);
        // Holding the shared pointer keeps this record alive for the whole tick, even if SetCamera
        // replaces it meanwhile.
        camera = m_cameras[slot];
    }
    // A webcam with no capture device (index below zero) is skipped.
    if (!camera || (camera->IsWebcam() && camera->m_captureIndex < 0))
        return;
    SFrameSize size{0, 0};
    const uint8_t* frame = nullptr;
    if (camera->IsWatched()) {
        // A network camera that did not answer writes nothing this tick.
        if (!m_frames.CopyFrame(*camera, m_frame, size))
            return;
        frame = m_frame.data();
    } else {
        size = RecordedSize(slot); // a camera that is off records black
    }
    // The frame is prepared once per tick and shared by all recorders of the slot; only webcams
    // are turned by view type.
    if (!m_prepared.Prepare(frame, size, *camera, camera->IsWebcam(), m_time.LocalTime()))
        return;
    for (EVideoKind kind : kWriteOrder) {
        if (!IsRunning(slot, kind))
            continue;
        CAviWriter& writer = Writer(slot, kind);
        std::string failedPath;
        {
            // Held across the write and the close, so that the controller
            // cannot open the next file in between.
            std::lock_guard lock(AviWriteLock());
            if (!writer.IsOpen())
                continue;
            if (writer.WriteFrameTopDown(m_prepared.TopRow(), m_prepared.Size(),
                                         m_prepared.Stride()) < 0) {
                writer.CloseFile();
                failedPath = writer.GetFileName();
            }
        }
        // The failure is reported outside the write lock, with the file name read while the lock
        // was held.
        if (!failedPath.empty() && m_writeFailed)
            m_writeFailed(slot, kind, failedPath);
    }
}
