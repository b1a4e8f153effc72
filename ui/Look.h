#pragma once

#include <QColor>

class QApplication;
class QWidget;

// The window's colours, shared by everything the application opens.
inline const QColor kLookWindow(0x16, 0x16, 0x16);
inline const QColor kLookText(0xdd, 0xdd, 0xdd);

// One dark look for the whole application: Qt's Fusion style with the
// window's palette, set on the application so every menu, dialog, message
// box and tool tip opened later inherits it.
void ApplyDarkLook(QApplication& app);

// Places a dialog over the middle of `window`, kept on the window's screen.
// Done at every show: a dialog shown before keeps its old place otherwise,
// and the window may have moved or changed size since.
void CentreOnWindow(QWidget* dialog, const QWidget* window);
