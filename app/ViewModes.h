#pragma once

#include <array>
#include <string>
#include <string_view>

// The main window's fifteen view modes: window size, skin picture, the kind of
// camera area and where it sits. The GUI builds its windows from this table;
// the controller keeps the mode's name and stores its code.

enum class EViewArea { Single, Strip, Grid };

struct SViewMode {
    int code;          // the value message 2169 carries
    const char* label; // "1 Camera [Standard]" ...
    const char* name;  // "st", "stmini", "longl", "3v", ... "mult1024-16"
    int width, height; // window size
    int skin;          // 702, 1041, 992, 637, 636, 639, 638, 838, 839
    EViewArea area;
    int areaLeft, areaTop, areaWidth, areaHeight;
};

// The fifteen modes in the selection dialog's order (the table's order).
const std::array<SViewMode, 15>& ViewModeTable();

// The mode for a code; any code not in the table (0, 99, -1) gives "st".
const SViewMode& ViewModeForCode(int code);

// nullptr when no mode has that name.
const SViewMode* ViewModeByName(std::string_view name);

// Codes 9, 10, 11, 13 and 14 need a screen of at least 1024 x 768.
bool NeedsLargeScreen(int code);
inline constexpr int kLargeScreenWidth = 1024, kLargeScreenHeight = 768;

// The quiet fallback on a smaller screen: 9->"mult800-4", 10->"mult800-9",
// 11->"mult800-16", 13->"mult800-1", 14->"st"; other codes map to themselves
// (and unknown codes to "st", as everywhere).
const SViewMode& SmallScreenFallback(int code);

// The selection dialog's buttons: 2211, 2200..2210, 2212..2214 -> code and quiet
// (only "1 Camera [Standard]" (button 2200, code 1) sends quiet = 1).
struct SViewButton {
    int buttonId;
    int code;
    bool quiet;
};
const std::array<SViewButton, 15>& ViewSelectionButtons();

// The outline file of a skin: 636 "3hf.dat", 637 "3vf.dat", 638 "4hf.dat", 639 "4vf.dat",
// 702 "LongStf.dat", 838 "mult800.dat", 839 "mult1024.dat", 992 "Longlf.dat",
// 1041 "stf.dat"; "" for an unknown skin.
const char* OutlineFileName(int skin);

// The skin picture of a skin, relative to the shipped data folder:
// "skins/skin702.svg"; "" for an unknown skin.
std::string SkinFileName(int skin);

// The outline colour key 14211035 (0x00BBGGRR) = red 219, green 215, blue 216.
inline constexpr int kColourKeyRed = 219, kColourKeyGreen = 215, kColourKeyBlue = 216;

// Only skin 839 (the 1024 grid) keeps a plain rectangle; an unknown skin has no outline.
bool SkinHasOutline(int skin);
