/*
 * Gives the cycle period of a view mode and the slot that the next cycling step should show.
 */
#include "app/ViewCycling.h"

#include "app/Messages.h"
#include "base/Limits.h"
#include "config/GeneralData.h"

#include <algorithm>

int CyclePeriodSeconds(const CGeneralData& general, std::string_view modeName) {
    struct SPeriod {
        const char* name;
        int seconds;
    };
    // Any name not listed here, including the sixteen-camera grids, falls through to 0.
    const SPeriod periods[] = {
        {"st", general.m_cycleStandard},
        {"stmini", general.m_cycleStandard},
        {"longl", general.m_cycleStandard},
        {"3h", general.m_cycle3H},
        {"3v", general.m_cycle3V},
        {"4h", general.m_cycle4H},
        {"4v", general.m_cycle4V},
        {"mult800-1", general.m_cycle800},
        {"mult1024-1", general.m_cycle1024},
        {"mult800-4", general.m_cycle4x800},
        {"mult1024-4", general.m_cycle4x1024},
        {"mult800-9", general.m_cycle9x800},
        {"mult1024-9", general.m_cycle9x1024},
    };
    for (const SPeriod& period : periods) {
        if (modeName == period.name) {
            return period.seconds;
        }
    }
    // The sixteen-camera grids show every slot at once.
    return 0;
}

std::optional<SCycleStep> NextCycleStep(int cells, int firstShownSlot,
                                        const std::function<bool(int slot)>& occupied) {
    if (cells <= 1) {
        // A one-view area just steps to the next slot; returning here also keeps `cells` at 2 or
        // more for the division below.
        return SCycleStep{kMsgNextSlot, 0};
    }
    // Pages start at multiples of the area's size, as the area places them.
    const int pages = (kSlotCount + cells - 1) / cells;
    const int page = firstShownSlot / cells;
    // Steps run from the following page round to the current one, which is tried last. With cells
    // 4 shown from slot 4, it tries slots 8-11, 12-15, 0-3, then 4-7.
    for (int step = 1; step <= pages; ++step) {
        const int first = ((page + step) % pages) * cells;
        // std::min trims the last page at slot 15, as on the second page of a nine-cell area.
        for (int slot = first; slot < std::min(first + cells, kSlotCount); ++slot) {
            if (occupied(slot)) {
                return SCycleStep{kMsgSetCurrentSlot, slot};
            }
        }
    }
    return std::nullopt;
}
