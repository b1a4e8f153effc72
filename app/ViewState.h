#pragma once

#include "app/Component.h"
#include "base/Limits.h"

#include <array>

class CEventLoop;
class CSlotCameras;
class CSysData;

// What the window shows: the view mode, the current slot (the view the user
// works with) and the per-slot redraw marks. The views read it; only the view
// messages and the controller change it.
class CViewState : public CComponent {
public:
    CViewState(const CSlotCameras& slots, const CSysData& sysData, CEventLoop& loop);

    int ViewMode() const { return m_viewMode; }
    int CurrentSlot() const { return m_currentSlot; }
    // 1 where the slot's view waits for a redraw.
    const std::array<int, kSlotCount>& RedrawMarks() const { return m_redraw; }

    // The view mode the window shows; stored with the configuration at exit.
    void SetViewMode(int viewMode) { m_viewMode = viewMode; }
    // After the slots were assigned again: a current slot left empty goes
    // back to slot 0.
    void SlotsReassigned();
    // Every mark cleared, as a restart of the display clock does.
    void ClearRedrawMarks() { m_redraw.fill(0); }

    void RegisterRoutes(CMessageRouter& router) override;
    // Start-up: the one-tick timer that shows or minimises the window.
    void Start() override;

private:
    // Makes an occupied slot current and marks it for a redraw.
    void SetCurrentSlot(int slot);

    const CSlotCameras& m_slots;
    const CSysData& m_sysData;
    CEventLoop& m_loop;
    int m_viewMode = 1;
    int m_currentSlot = 0;
    std::array<int, kSlotCount> m_redraw{};
};
