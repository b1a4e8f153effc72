/*
 * Checks the static view-mode table and its lookups against a hand-written copy of every mode. It
 * also covers the map from selection buttons to modes, the small-screen fallbacks, the skin file
 * names, and the period and step helpers used for automatic page cycling. Lookups by code fall
 * back to the standard mode "st", while lookups by name return null unless a name matches exactly.
 */
#include "app/ViewModes.h"

#include "app/Messages.h"
#include "app/ViewCycling.h"
#include "config/GeneralData.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

// One expected mode: code, name, window size, skin number and kind of camera area.
struct SModeCase {
    int code;
    const char* name;
    int width, height, skin;
    EViewArea area;
};

// Code, name, size, skin and area kind of every mode, written out apart from
// the table so that a slip in either shows.
const SModeCase kModeCases[] = {
    {1, "st", 650, 470, 702, EViewArea::Single},
    {15, "stmini", 450, 470, 1041, EViewArea::Single},
    {14, "longl", 860, 600, 992, EViewArea::Single},
    {2, "3v", 200, 480, 637, EViewArea::Strip},
    {3, "3h", 750, 330, 636, EViewArea::Strip},
    {4, "4v", 200, 580, 639, EViewArea::Strip},
    {5, "4h", 760, 200, 638, EViewArea::Strip},
    {12, "mult800-1", 800, 600, 838, EViewArea::Grid},
    {6, "mult800-4", 800, 600, 838, EViewArea::Grid},
    {7, "mult800-9", 800, 600, 838, EViewArea::Grid},
    {8, "mult800-16", 800, 600, 838, EViewArea::Grid},
    {13, "mult1024-1", 1024, 748, 839, EViewArea::Grid},
    {9, "mult1024-4", 1024, 748, 839, EViewArea::Grid},
    {10, "mult1024-9", 1024, 748, 839, EViewArea::Grid},
    {11, "mult1024-16", 1024, 748, 839, EViewArea::Grid},
};

} // namespace

// The table must list the modes in kModeCases order, and the code and name lookups must return
// that very entry, not a copy. Labels must also be unique.
TEST(ViewModesTest, TableHoldsEveryModeInDialogOrder) {
    const auto& table = ViewModeTable();
    ASSERT_EQ(std::size(kModeCases), table.size());
    std::set<std::string> labels;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SViewMode& mode = table[i];
        const SModeCase& want = kModeCases[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(mode.code, want.code);
        EXPECT_STREQ(mode.name, want.name);
        EXPECT_EQ(mode.width, want.width);
        EXPECT_EQ(mode.height, want.height);
        EXPECT_EQ(mode.skin, want.skin);
        EXPECT_EQ(mode.area, want.area);
        // The camera area lies inside the window.
        EXPECT_GE(mode.areaLeft, 0);
        EXPECT_GE(mode.areaTop, 0);
        EXPECT_LE(mode.areaLeft + mode.areaWidth, mode.width);
        EXPECT_LE(mode.areaTop + mode.areaHeight, mode.height);
        EXPECT_TRUE(labels.insert(mode.label).second) << mode.label;
        EXPECT_EQ(&ViewModeForCode(want.code), &mode);
        EXPECT_EQ(ViewModeByName(want.name), &mode);
    }
}

TEST(ViewModesTest, LabelsAndAreasOfEachKind) {
    struct SCase {
        int code;
        const char* label;
        std::array<int, 4> area; // left, top, width, height
    };
    // Each area array holds left, top, width and height. Mode 13's area of 1024 x 745 fits its
    // 1024 x 748 window.
    const SCase cases[] = {
        {1, "1 Camera [Standard]", {30, 13, 585, 435}},
        {3, "3 Camera [Horizontal]", {22, 8, 701, 322}},
        {8, "16 Camera [800*600]", {26, 0, 752, 585}},
        {13, "1 Camera [1024*768]", {0, 0, 1024, 745}},
    };
    for (const SCase& want : cases) {
        SCOPED_TRACE(want.label);
        const SViewMode& mode = ViewModeForCode(want.code);
        EXPECT_STREQ(mode.label, want.label);
        EXPECT_EQ((std::array{mode.areaLeft, mode.areaTop, mode.areaWidth, mode.areaHeight}),
                  want.area);
    }
}

TEST(ViewModesTest, UnknownCodesAndNamesFallToStandard) {
    // Codes 16 and 2169 are unknown too. An unknown code maps to "st", falls back to "st" and
    // never needs the large screen.
    for (int code : {0, 99, -1, 16, 2169}) {
        EXPECT_STREQ(ViewModeForCode(code).name, "st") << code;
        EXPECT_STREQ(SmallScreenFallback(code).name, "st") << code;
        EXPECT_FALSE(NeedsLargeScreen(code)) << code;
    }
    // Names must match exactly: a change of case, a trailing space or a partial name all give
    // null.
    for (const char* name : {"", "ST", "mult800", "st ", "mult1024-2"})
        EXPECT_EQ(ViewModeByName(name), nullptr) << name;
}

// Each large mode falls back to the 800 x 600 mode with the same number of cameras, while every
// other mode falls back to itself. No fallback needs the large screen or exceeds 800 x 600.
TEST(ViewModesTest, LargeScreenModesFallBackQuietly) {
    struct SCase {
        int code;
        bool large;
        const char* fallback;
    };
    const SCase cases[] = {
        {9, true, "mult800-4"},  {10, true, "mult800-9"},  {11, true, "mult800-16"},
        {13, true, "mult800-1"}, {14, true, "st"},         {12, false, "mult800-1"},
        {6, false, "mult800-4"}, {8, false, "mult800-16"}, {15, false, "stmini"},
        {2, false, "3v"},        {5, false, "4h"},         {1, false, "st"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NeedsLargeScreen(c.code), c.large) << c.code;
        const SViewMode& fallback = SmallScreenFallback(c.code);
        EXPECT_STREQ(fallback.name, c.fallback) << c.code;
        EXPECT_FALSE(NeedsLargeScreen(fallback.code)) << c.code;
        EXPECT_LE(fallback.width, 800) << c.code;
        EXPECT_LE(fallback.height, 600) << c.code;
    }
    // Every mode that does not fit 800 x 600 is one that asks for the large screen.
    for (const auto& mode : ViewModeTable())
        EXPECT_EQ(mode.width > 800 || mode.height > 600, NeedsLargeScreen(mode.code)) << mode.name;
}

TEST(ViewModesTest, EverySelectionButtonSendsItsCode) {
    struct SCase {
        int button;
        const char* name;
        bool quiet;
    };
    // The buttons are listed in table order, so 2211 ("stmini") comes first. Only the
    // standard-mode button sends the quiet flag.
    const SCase cases[] = {
        {2211, "stmini", false},     {2200, "st", true},          {2201, "longl", false},
        {2202, "mult800-1", false},  {2203, "mult1024-1", false}, {2204, "3v", false},
        {2205, "3h", false},         {2206, "4v", false},         {2207, "4h", false},
        {2208, "mult800-4", false},  {2209, "mult1024-4", false}, {2210, "mult800-9", false},
        {2212, "mult1024-9", false}, {2213, "mult800-16", false}, {2214, "mult1024-16", false},
    };
    const auto& buttons = ViewSelectionButtons();
    ASSERT_EQ(buttons.size(), std::size(cases));
    std::set<int> codes;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(cases[i].button);
        EXPECT_EQ(buttons[i].buttonId, cases[i].button);
        EXPECT_STREQ(ViewModeForCode(buttons[i].code).name, cases[i].name);
        EXPECT_EQ(buttons[i].quiet, cases[i].quiet);
        codes.insert(buttons[i].code);
    }
    // Distinct codes equal in number to the table's modes mean that no two buttons share a mode.
    EXPECT_EQ(codes.size(), ViewModeTable().size()); // each mode has its button
}

// Each skin number maps to an outline .dat file and an SVG picture. Skin 839 has an outline file
// but is not shaped, and unknown skins such as 0 and 640 give empty names.
TEST(ViewModesTest, SkinFiles) {
    struct SCase {
        int skin;
        const char* outline;
        const char* picture;
        bool shaped;
    };
    const SCase cases[] = {
        {636, "3hf.dat", "skins/skin636.svg", true},
        {637, "3vf.dat", "skins/skin637.svg", true},
        {638, "4hf.dat", "skins/skin638.svg", true},
        {639, "4vf.dat", "skins/skin639.svg", true},
        {702, "LongStf.dat", "skins/skin702.svg", true},
        {838, "mult800.dat", "skins/skin838.svg", true},
        {839, "mult1024.dat", "skins/skin839.svg", false},
        {992, "Longlf.dat", "skins/skin992.svg", true},
        {1041, "stf.dat", "skins/skin1041.svg", true},
        {0, "", "", false},
        {640, "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(OutlineFileName(c.skin), c.outline) << c.skin;
        EXPECT_EQ(SkinFileName(c.skin), c.picture) << c.skin;
        EXPECT_EQ(SkinHasOutline(c.skin), c.shaped) << c.skin;
    }
    // Every mode in the table has a skin with an outline file name.
    for (const auto& mode : ViewModeTable())
        EXPECT_STRNE(OutlineFileName(mode.skin), "") << mode.name;
    // The colour key packs red into the low byte, green shifted by 8 and blue shifted by 16, and
    // the packed value must equal the fixed number.
    EXPECT_EQ(kColourKeyRed | kColourKeyGreen << 8 | kColourKeyBlue << 16, 14211035);
}

namespace {

// "longl" uses the standard period. The 16-camera grids and unknown names return 0, so those views
// do not cycle.
TEST(ViewCyclingTest, EachModeCyclesAtItsOwnPeriodAndTheSixteenGridsNever) {
    CGeneralData general;
    general.m_cycleStandard = 5;
    general.m_cycle3H = 6;
    general.m_cycle9x1024 = 7;
    EXPECT_EQ(CyclePeriodSeconds(general, "st"), 5);
    EXPECT_EQ(CyclePeriodSeconds(general, "longl"), 5);
    EXPECT_EQ(CyclePeriodSeconds(general, "3h"), 6);
    EXPECT_EQ(CyclePeriodSeconds(general, "mult1024-9"), 7);
    EXPECT_EQ(CyclePeriodSeconds(general, "mult800-16"), 0);
    EXPECT_EQ(CyclePeriodSeconds(general, "unknown"), 0);
}

// The arguments are the cells per page, the first slot of the current page, and which slots hold a
// camera. The result is an optional step naming a message and a target slot.
TEST(ViewCyclingTest, AStepGoesToTheNextPageThatShowsACamera) {
    const std::set<int> cameras = {0, 1, 2, 10};
    auto occupied = [&](int slot) { return cameras.count(slot) > 0; };
    // One view: the next slot, whatever it holds.
    ASSERT_TRUE(NextCycleStep(1, 0, occupied));
    // A single view always steps with kMsgNextSlot and does not look at occupancy.
    EXPECT_EQ(NextCycleStep(1, 0, occupied)->message, kMsgNextSlot);
    // Strips of three: slots 3..8 are empty, so from page 0 the next page
    // with a camera starts at 9 and shows slot 10; from there back to 0.
    const auto fromFirst = NextCycleStep(3, 0, occupied);
    ASSERT_TRUE(fromFirst);
    EXPECT_EQ(fromFirst->message, kMsgSetCurrentSlot);
    EXPECT_EQ(fromFirst->slot, 10);
    EXPECT_EQ(NextCycleStep(3, 9, occupied)->slot, 0);
    // Grids of nine: two pages, the second cut at the sixteenth slot.
    EXPECT_EQ(NextCycleStep(9, 0, occupied)->slot, 10);
    EXPECT_EQ(NextCycleStep(9, 9, occupied)->slot, 0);
    // When no slot holds a camera, no step is returned at all.
    EXPECT_FALSE(NextCycleStep(4, 0, [](int) { return false; }));
}

} // namespace
