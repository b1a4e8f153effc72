#pragma once

#include "app/Component.h"
#include "base/Limits.h"

#include <array>

class CEventLoop;
class CSlotCameras;

// What the window shows: the view mode, the current slot (the view the user
// works with) and the per-slot redraw marks. The views read it; only the view
// messages and the controller change it.
class CViewState : public CComponent {
public:
    CViewState(const CSlotCameras& slots, CEventLoop& loop);

    int ViewMode() const { return m_viewMode; }
    int CurrentSlot() const { return m_currentSlot; }
    // 1 where the slot's view waits for a redraw.
    const std::array<int, kSlotCount>& RedrawMarks() const { return m_redraw; }
    // The views of the current mode's area and the slot its first one shows:
    // the area holds the page of slots that contains the current slot.
    int CellCount() const { return m_cellCount; }
    int FirstShownSlot() const { return (m_currentSlot / m_cellCount) * m_cellCount; }
    // Seconds a slot's status icon stays lit (messages 2224..2231, counted
    // down by 2223 on timer 1026); 0 when dark.
    int StatusIconSeconds(int slot, int icon) const;

    // The view mode the window shows; stored with the configuration at exit.
    void SetViewMode(int viewMode) { m_viewMode = viewMode; }
    void SetCellCount(int cells) { m_cellCount = cells > 0 ? cells : 1; }
    // After the slots were assigned again: a current slot left empty goes
    // back to slot 0.
    void SlotsReassigned();
    // Every mark cleared, as a restart of the display clock does.
    void ClearRedrawMarks() { m_redraw.fill(0); }

    void RegisterRoutes(CMessageRouter& router) override;

    // The status icons of a slot, by message 2224 + icon.
    static constexpr int kStatusIconCount = 8;
    static constexpr int kStatusIconMotion = 0;
    static constexpr int kStatusLitSeconds = 10;

private:
    // Makes an occupied slot current and marks it for a redraw.
    void SetCurrentSlot(int slot);

    const CSlotCameras& m_slots;
    CEventLoop& m_loop;
    int m_viewMode = 1;
    int m_currentSlot = 0;
    std::array<int, kSlotCount> m_redraw{};
    int m_cellCount = 1;
    std::array<std::array<int, kStatusIconCount>, kSlotCount> m_statusLit{};
};
