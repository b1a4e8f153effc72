#pragma once

#include "app/Component.h"
#include "base/Limits.h"

#include <array>

class CEventLoop;

// Causes a slot can record for; each has its own running flag.
enum ERecordKind { kRecVideo = 0, kRecPeriod, kRecScheduler, kRecMotion, kRecCache, kRecKindCount };

// Which slots record, and for which cause. The recorder takes this over when
// it arrives; until then nothing starts a recording, and stopping one only
// clears its flag. Others read it through the const queries.
class CRecordingState : public CComponent {
public:
    explicit CRecordingState(CEventLoop& loop);

    bool IsRunning(ERecordKind kind, int slot) const;
    // Recording for a cause other than the pre-event cache.
    bool AnyUserRecording() const;

    // A recording of this cause began for the slot.
    void MarkStarted(ERecordKind kind, int slot);
    // Closes the slot's recording of this cause and clears its flag.
    void StopRecording(ERecordKind kind, int slot);

    // Exit: the segment rotation (timer 1025) is the first thing to stop.
    void Stop() override;

private:
    static bool IsValid(ERecordKind kind, int slot);

    CEventLoop& m_loop;
    std::array<std::array<int, kSlotCount>, kRecKindCount> m_running{};
};
