#include "app/ViewState.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/SlotCameras.h"
#include "config/SysData.h"

CViewState::CViewState(const CSlotCameras& slots, const CSysData& sysData, CEventLoop& loop)
    : m_slots(slots), m_sysData(sysData), m_loop(loop) {}

void CViewState::SlotsReassigned() {
    if (!m_slots.IsOccupied(m_currentSlot)) {
        m_currentSlot = 0;
    }
}

void CViewState::SetCurrentSlot(int slot) {
    if (!IsValidSlot(slot)) {
        return;
    }
    m_currentSlot = slot;
    m_redraw[slot] = 1;
}

void CViewState::RegisterRoutes(CMessageRouter& router) {
    // 2196, 2197: the next or previous occupied slot becomes current.
    router.Add(kMsgNextSlot, [this](intptr_t, intptr_t) {
        SetCurrentSlot(m_slots.NextOccupied(m_currentSlot, 1));
        return 0L;
    });
    router.Add(kMsgPreviousSlot, [this](intptr_t, intptr_t) {
        SetCurrentSlot(m_slots.NextOccupied(m_currentSlot, -1));
        return 0L;
    });
    // 2208: a view drew its slot; the slot's redraw mark is cleared.
    router.Add(kMsgClearSlotRefresh, [this](intptr_t, intptr_t lParam) {
        int slot = static_cast<int>(lParam);
        if (IsValidSlot(slot)) {
            m_redraw[slot] = 0;
        }
        return 0L;
    });
    // 2209: every view is refreshed: all sixteen slots are marked.
    router.Add(kMsgRefreshAllViews, [this](intptr_t, intptr_t) {
        m_redraw.fill(1);
        return 0L;
    });
    // 2242: slot lParam becomes current; -1 picks the last occupied slot.
    router.Add(kMsgSetCurrentSlot, [this](intptr_t, intptr_t lParam) {
        int slot = static_cast<int>(lParam);
        SetCurrentSlot(slot == -1 ? m_slots.LastOccupied() : slot);
        return 0L;
    });
}

void CViewState::Start() {
    // Headless there is no window to show or minimise, so the timer only
    // stops itself.
    unsigned windowTimer =
        m_sysData.m_general.m_minimizeOnStartup ? kTimerStartupMinimize : kTimerStartupShow;
    m_loop.StartTaskTimer(windowTimer, 1, [this, windowTimer] { m_loop.StopTimer(windowTimer); });
}
