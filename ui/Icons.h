#pragma once

#include <QColor>
#include <QIcon>

// Vigilo's action icons: the icon theme's symbolic icon when the theme has
// it, else the SVG shipped in sysdata/icons. Symbolic icons are drawn in one
// colour, so they are tinted to stay readable on the window's dark ground.
enum class EIcon {
    Snapshot,
    Record,
    Stop,
    Alert,
    Monitor,
    Previous,
    Next,
    FullScreen,
    ViewModes,
    Exit,
    Motion,
    Menu,
    Minimize,
    Cycle,
    More,
    App,
    // The view types of a camera view.
    ViewNormal,
    ViewTopDown,
    ViewMirror,
    ViewIndoor,
    ViewOutdoor,
    ViewBirdview,
};

QIcon VigiloIcon(EIcon icon, QColor tint = QColor(0xd8, 0xd8, 0xd8));
