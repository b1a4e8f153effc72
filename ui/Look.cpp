/*
 * Sets up the application's dark look and places dialogs over their windows. ApplyDarkLook
 * switches to the Fusion style when it exists and sets one dark palette for the application and
 * for tool tips. CentreOnWindow sizes a dialog, centres it on a window's frame and keeps it inside
 * that window's screen.
 */
#include "ui/Look.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

void ApplyDarkLook(QApplication& app) {
    // create returns null when no such style exists, and the current style then stays.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        app.setStyle(fusion);
    }
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor button(0x2a, 0x2a, 0x2a);
    const QColor highlight(0x3d, 0x8e, 0xd8);
    const QColor dimText(0x80, 0x80, 0x80);
    QPalette palette;
    palette.setColor(QPalette::Window, kLookWindow);
    palette.setColor(QPalette::WindowText, kLookText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, button);
    palette.setColor(QPalette::Text, kLookText);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, kLookText);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::PlaceholderText, dimText);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight.lighter(120));
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles is dimmed to the placeholder grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimText);
    }
    app.setPalette(palette);
    // Tool tips keep a palette of their own, made before ours.
    QToolTip::setPalette(palette);
}

void CentreOnWindow(QWidget* dialog, const QWidget* window) {
    if (dialog == nullptr || window == nullptr) {
        return;
    }
    // The size is fixed before centring, so the centre uses the dialog's final size.
    dialog->adjustSize();
    const QRect frame = window->frameGeometry();
    QRect placed(QPoint(0, 0), dialog->frameGeometry().size());
    placed.moveCenter(frame.center());
    const QScreen* screen = window->screen();
    // Without a screen, the dialog is centred on the window with no limits.
    if (screen != nullptr) {
        const QRect free = screen->availableGeometry();
        // The highest left edge keeps the right edge on screen. For example, on 0 to 1919 a
        // 600-wide dialog may start from 0 up to 1320. The max keeps that bound no lower than
        // free.left(), so a dialog wider than the screen aligns to its left edge.
        placed.moveLeft(std::clamp(placed.left(), free.left(),
                                   std::max(free.left(), free.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), free.top(),
                                  std::max(free.top(), free.bottom() - placed.height() + 1)));
    }
    dialog->move(placed.topLeft());
}
