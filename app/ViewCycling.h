#pragma once

#include <functional>
#include <optional>
#include <string_view>

class CGeneralData;

// The window's cycling through the cameras, page by page.

// Seconds between two steps in the view mode named `modeName`, from the
// general settings; 0 where the mode shows every slot at once.
int CyclePeriodSeconds(const CGeneralData& general, std::string_view modeName);

// One cycling step: the message to post, with the slot it names.
struct SCycleStep {
    unsigned message = 0;
    int slot = 0;
};

// The step from the page that starts at `firstShownSlot` in an area of
// `cells` views: the next slot in a one-view area, else the first occupied
// slot of the next page that has one. Nothing when no page has a camera.
std::optional<SCycleStep> NextCycleStep(int cells, int firstShownSlot,
                                        const std::function<bool(int slot)>& occupied);
