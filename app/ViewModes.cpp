/*
 * Static tables of the fifteen view modes, the selection dialog's buttons and the skins' outline
 * files, with lookups over them. Lookups by code fall back to the first mode, and lookups by name
 * return nullptr. The skin lookups answer "" or false for a skin not in the table, so callers can
 * pass any value.
 */
#include "app/ViewModes.h"

#include <algorithm>

namespace {

constexpr int kStandardCode = 1;

// The order is the selection dialog's. "st" comes first: it is also the mode
// of every code the table does not know.
constexpr std::array<SViewMode, 15> kModes = {{
    {1, "1 Camera [Standard]", "st", 650, 470, 702, EViewArea::Single, 30, 13, 585, 435},
    {15, "1 Camera [Thin]", "stmini", 450, 470, 1041, EViewArea::Single, 30, 13, 385, 435},
    {14, "1 Camera [Large]", "longl", 860, 600, 992, EViewArea::Single, 30, 13, 795, 565},
    {2, "3 Camera [Vertical]", "3v", 200, 480, 637, EViewArea::Strip, 17, 10, 167, 458},
    {3, "3 Camera [Horizontal]", "3h", 750, 330, 636, EViewArea::Strip, 22, 8, 701, 322},
    {4, "4 Camera [Vertical]", "4v", 200, 580, 639, EViewArea::Strip, 18, 9, 164, 549},
    {5, "4 Camera [Horizontal]", "4h", 760, 200, 638, EViewArea::Strip, 19, 10, 722, 177},
    {12, "1 Camera [800*600]", "mult800-1", 800, 600, 838, EViewArea::Grid, 26, 0, 752, 585},
    {6, "4 Camera [800*600]", "mult800-4", 800, 600, 838, EViewArea::Grid, 26, 0, 752, 585},
    {7, "9 Camera [800*600]", "mult800-9", 800, 600, 838, EViewArea::Grid, 26, 0, 752, 585},
    {8, "16 Camera [800*600]", "mult800-16", 800, 600, 838, EViewArea::Grid, 26, 0, 752, 585},
    {13, "1 Camera [1024*768]", "mult1024-1", 1024, 748, 839, EViewArea::Grid, 0, 0, 1024, 745},
    {9, "4 Camera [1024*768]", "mult1024-4", 1024, 748, 839, EViewArea::Grid, 0, 0, 1024, 745},
    {10, "9 Camera [1024*768]", "mult1024-9", 1024, 748, 839, EViewArea::Grid, 0, 0, 1024, 745},
    {11, "16 Camera [1024*768]", "mult1024-16", 1024, 748, 839, EViewArea::Grid, 0, 0, 1024, 745},
}};

// Each entry holds the button id, the mode code and the quiet flag; 2200 maps to kStandardCode and
// is the only quiet entry.
constexpr std::array<SViewButton, 15> kButtons = {{
    {2211, 15, false},
    {2200, kStandardCode, true},
    {2201, 14, false},
    {2202, 12, false},
    {2203, 13, false},
    {2204, 2, false},
    {2205, 3, false},
    {2206, 4, false},
    {2207, 5, false},
    {2208, 6, false},
    {2209, 9, false},
    {2210, 7, false},
    {2212, 10, false},
    {2213, 8, false},
    {2214, 11, false},
}};

struct SSkinFiles {
    int skin;
    const char* outline;
};

// Every skin used in kModes appears here, so OutlineFileName never returns "" for a mode of the
// table.
constexpr SSkinFiles kSkins[] = {
    {636, "3hf.dat"},      {637, "3vf.dat"},     {638, "4hf.dat"},
    {639, "4vf.dat"},      {702, "LongStf.dat"}, {838, "mult800.dat"},
    {839, "mult1024.dat"}, {992, "Longlf.dat"},  {1041, "stf.dat"},
};

// The skin of the 1024 grids; SkinHasOutline treats it as having no outline.
constexpr int kPlainSkin = 839;

const SSkinFiles* FindSkin(int skin) {
    for (const auto& s : kSkins) {
        if (s.skin == skin)
            return &s;
    }
    return nullptr;
}

} // namespace

const std::array<SViewMode, 15>& ViewModeTable() {
    return kModes;
}

const SViewMode& ViewModeForCode(int code) {
    for (const auto& mode : kModes) {
        if (mode.code == code)
            return mode;
    }
    // Codes not in the table, such as 0 or -1, get the first entry, code 1 "st".
    return kModes.front();
}

const SViewMode* ViewModeByName(std::string_view name) {
    for (const auto& mode : kModes) {
        if (name == mode.name)
            return &mode;
    }
    return nullptr;
}

bool NeedsLargeScreen(int code) {
    // The four 1024 x 768 modes and "1 Camera [Large]", whose 860 x 600 window is wider than an
    // 800 x 600 screen.
    constexpr int kLarge[] = {9, 10, 11, 13, 14};
    return std::find(std::begin(kLarge), std::end(kLarge), code) != std::end(kLarge);
}

const SViewMode& SmallScreenFallback(int code) {
    switch (code) {
    case 9:
        // Each 1024 grid falls back to the 800 grid with the same cell count. All these names are
        // in kModes, so the dereference always finds a mode.
        return *ViewModeByName("mult800-4");
    case 10:
        return *ViewModeByName("mult800-9");
    case 11:
        return *ViewModeByName("mult800-16");
    case 13:
        return *ViewModeByName("mult800-1");
    case 14:
        // Code 14 ("longl") falls back to the standard single view.
        return ViewModeForCode(kStandardCode);
    default:
        return ViewModeForCode(code);
    }
}

const std::array<SViewButton, 15>& ViewSelectionButtons() {
    return kButtons;
}

const char* OutlineFileName(int skin) {
    const SSkinFiles* s = FindSkin(skin);
    return s != nullptr ? s->outline : "";
}

std::string SkinFileName(int skin) {
    if (FindSkin(skin) == nullptr)
        return "";
    // Skin 702 gives "skins/skin702.svg"; the path is built only for a skin listed in kSkins.
    return "skins/skin" + std::to_string(skin) + ".svg";
}

bool SkinHasOutline(int skin) {
    // Skin 838 gives true, 839 gives false, and a skin not in kSkins, say 5, gives false.
    return FindSkin(skin) != nullptr && skin != kPlainSkin;
}
