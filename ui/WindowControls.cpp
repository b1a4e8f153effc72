#include "ui/WindowControls.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QPainter>

namespace {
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
    m_optional = {previous, next, m_cycle, full};
    Arrange(false, 24, false);
}

QToolButton* CWindowControls::Add(const QIcon& icon, const QString& name,
                                  const QString& shortcutText) {
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(shortcutText.isEmpty() ? name : name + " (" + shortcutText + ")");
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    m_buttons.push_back(button);
    return button;
}

QSize CWindowControls::Extent() const {
    int count = 0;
    for (QToolButton* button : m_buttons) {
        count += button->isHidden() ? 0 : 1;
    }
    const int length = count * m_side + (count + 1) * kSpacing;
    const int breadth = m_side + 2 * kSpacing;
    return m_vertical ? QSize(breadth, length) : QSize(length, breadth);
}

void CWindowControls::Arrange(bool vertical, int side, bool compact) {
    m_vertical = vertical;
    m_side = side;
    for (QToolButton* button : m_optional) {
        button->setVisible(!compact);
    }
    const int icon = side >= 22 ? 16 : side - 4;
    int offset = kSpacing;
    for (QToolButton* button : m_buttons) {
        if (button->isHidden()) {
            continue;
        }
        button->setFixedSize(side, side);
        button->setIconSize(QSize(icon, icon));
        button->move(vertical ? QPoint(kSpacing, offset) : QPoint(offset, kSpacing));
        offset += side + kSpacing;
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
