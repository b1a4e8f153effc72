#include "ui/WindowControls.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QPainter>

namespace {
constexpr int kButtonSide = 24;
constexpr int kSpacing = 2;
} // namespace

CWindowControls::CWindowControls(CMainDlg& dlg, CMainWindow& window) : QWidget(&window) {
    CEventLoop& loop = dlg.Loop();
    m_menu = Add(VigiloIcon(EIcon::Menu), "Menu", "");
    m_menu->setPopupMode(QToolButton::InstantPopup);
    QToolButton* modes = Add(VigiloIcon(EIcon::ViewModes), "Select the view mode", "");
    connect(modes, &QToolButton::clicked, this, [&loop] { loop.Post(kMsgViewSelection); });
    QToolButton* previous = Add(VigiloIcon(EIcon::Previous), "Previous camera", "Page Up");
    connect(previous, &QToolButton::clicked, this, [&loop] { loop.Post(kMsgPreviousSlot); });
    QToolButton* next = Add(VigiloIcon(EIcon::Next), "Next camera", "Page Down");
    connect(next, &QToolButton::clicked, this, [&loop] { loop.Post(kMsgNextSlot); });
    m_cycle = Add(VigiloIcon(EIcon::Cycle), "Cycle through the cameras", "");
    m_cycle->setCheckable(true);
    QToolButton* full = Add(VigiloIcon(EIcon::FullScreen), "Full screen", "F11");
    connect(full, &QToolButton::clicked, this, [&window] { window.ToggleFullScreen(); });
    QToolButton* minimize = Add(VigiloIcon(EIcon::Minimize), "Minimize", "");
    connect(minimize, &QToolButton::clicked, this, [&loop] { loop.Post(kMsgMinimize); });
    QToolButton* exit = Add(VigiloIcon(EIcon::Exit), "Exit", "Ctrl+Q");
    connect(exit, &QToolButton::clicked, this, [&loop] { loop.Post(kMsgExit); });
    SetVertical(false);
}

QToolButton* CWindowControls::Add(const QIcon& icon, const QString& name,
                                  const QString& shortcutText) {
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setAutoRaise(true);
    button->setToolTip(shortcutText.isEmpty() ? name : name + " (" + shortcutText + ")");
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    m_buttons.push_back(button);
    return button;
}

QSize CWindowControls::Extent() const {
    const int count = static_cast<int>(m_buttons.size());
    const int length = count * kButtonSide + (count + 1) * kSpacing;
    const int breadth = kButtonSide + 2 * kSpacing;
    return m_vertical ? QSize(breadth, length) : QSize(length, breadth);
}

void CWindowControls::SetVertical(bool vertical) {
    m_vertical = vertical;
    int offset = kSpacing;
    for (QToolButton* button : m_buttons) {
        button->move(vertical ? QPoint(kSpacing, offset) : QPoint(offset, kSpacing));
        offset += kButtonSide + kSpacing;
    }
    resize(Extent());
}

void CWindowControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1c, 0x1c, 0x1c, 220));
    painter.drawRoundedRect(rect(), 4, 4);
}
