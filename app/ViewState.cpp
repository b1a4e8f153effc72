#include "app/ViewState.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/SlotCameras.h"
#include "app/WindowTimers.h"

CViewState::CViewState(const CSlotCameras& slots, CEventLoop& loop)
    : m_slots(slots), m_loop(loop) {}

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
    // 2224..2231: one status icon of slot lParam is lit for ten seconds.
    for (int icon = 0; icon < kStatusIconCount; ++icon) {
        router.Add(kMsgStatusIconFirst + icon, [this, icon](intptr_t, intptr_t lParam) {
            const int slot = static_cast<int>(lParam);
            if (!IsValidSlot(slot)) {
                return -1L;
            }
            m_statusLit[slot][icon] = kStatusLitSeconds;
            m_redraw[slot] = 1;
            StartWindowTimer(m_loop, kTimerStatusCountdown);
            return 0L;
        });
    }
    // 2223 (timer 1026): every lit icon one second darker.
    router.Add(kMsgStatusCountdown, [this](intptr_t, intptr_t) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            for (int& seconds : m_statusLit[slot]) {
                if (seconds > 0 && --seconds == 0) {
                    m_redraw[slot] = 1;
                }
            }
        }
        return 0L;
    });
}

int CViewState::StatusIconSeconds(int slot, int icon) const {
    return IsValidSlot(slot) && icon >= 0 && icon < kStatusIconCount ? m_statusLit[slot][icon] : 0;
}
