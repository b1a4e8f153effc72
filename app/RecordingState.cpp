#include "app/RecordingState.h"

#include "app/EventLoop.h"
#include "app/Messages.h"

CRecordingState::CRecordingState(CEventLoop& loop) : m_loop(loop) {}

bool CRecordingState::IsValid(ERecordKind kind, int slot) {
    return kind >= 0 && kind < kRecKindCount && IsValidSlot(slot);
}

bool CRecordingState::IsRunning(ERecordKind kind, int slot) const {
    return IsValid(kind, slot) && m_running[kind][slot] != 0;
}

bool CRecordingState::AnyUserRecording() const {
    for (int kind = 0; kind < kRecKindCount; ++kind) {
        if (kind == kRecCache) {
            continue;
        }
        for (int on : m_running[kind]) {
            if (on) {
                return true;
            }
        }
    }
    return false;
}

void CRecordingState::MarkStarted(ERecordKind kind, int slot) {
    if (IsValid(kind, slot)) {
        m_running[kind][slot] = 1;
    }
}

void CRecordingState::StopRecording(ERecordKind kind, int slot) {
    if (IsValid(kind, slot)) {
        m_running[kind][slot] = 0;
    }
}

void CRecordingState::Stop() {
    m_loop.StopTimer(kTimerSegmentRotation);
}
