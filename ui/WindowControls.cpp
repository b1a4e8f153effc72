#include "ui/WindowControls.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace {
constexpr int kSpacing = 2;
// The buttons of each arrangement: all but the overflow one, or the menu
// and the overflow one.
constexpr int kFullCount = 8;
constexpr int kCompactCount = 2;

// What a screen reader sees of a button that opens a menu. Qt's own does
// nothing on "ShowMenu" for an instant popup, and for any other kind runs
// the menu inside the action, so that the reader waits until the menu
// closes. Here "ShowMenu" and "Press" open it as a click does, from the
// event loop, once the action has returned.
class CMenuButtonAccessible : public QAccessibleWidget {
public:
    static constexpr const char* kMarker = "vigiloMenuButton";

    explicit CMenuButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    static QAccessibleInterface* Factory(const QString&, QObject* object) {
        auto* button = qobject_cast<QToolButton*>(object);
        if (button != nullptr && button->property(kMarker).toBool()) {
            return new CMenuButtonAccessible(button);
        }
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        return state;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << showMenuAction() << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (!widget()->isEnabled()) {
            return;
        }
        if (action == showMenuAction() || action == pressAction()) {
            QPointer<QToolButton> button = static_cast<QToolButton*>(widget());
            QMetaObject::invokeMethod(
                button,
                [button] {
                    if (button != nullptr) {
                        button->showMenu();
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A button that opens its menu on a press, and on its accessible actions.
void MakeMenuButton(QToolButton* button) {
    static const bool installed = [] {
        QAccessible::installFactory(&CMenuButtonAccessible::Factory);
        return true;
    }();
    (void)installed;
    button->setPopupMode(QToolButton::InstantPopup);
    button->setProperty(CMenuButtonAccessible::kMarker, true);
}
} // namespace

CWindowControls::CWindowControls(CMainDlg& dlg, CMainWindow& window) : QWidget(&window) {
    setAccessibleName("Window controls");
    CEventLoop& loop = dlg.Loop();
    m_menu = Add(VigiloIcon(EIcon::Menu), "Menu", "F10", true);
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
    m_more = Add(VigiloIcon(EIcon::More), "More commands", "", true);
    // The overflow menu offers what the hidden buttons do, each as a click
    // on its button, so both ways stay one.
    m_moreMenu = new QMenu(this);
    m_more->setMenu(m_moreMenu);
    m_optional = {modes, previous, next, m_cycle, full, minimize, exit};
    for (QToolButton* button : m_optional) {
        QAction* item = m_moreMenu->addAction(button->icon(), button->accessibleName());
        if (button->isCheckable()) {
            item->setCheckable(true);
            connect(button, &QToolButton::toggled, item, &QAction::setChecked);
        }
        connect(item, &QAction::triggered, button, &QToolButton::click);
    }
    Arrange(false, 24, false);
}

QToolButton* CWindowControls::Add(const QIcon& icon, const QString& name,
                                  const QString& shortcutText, bool opensMenu) {
    auto* button = new QToolButton(this);
    // Before anything names it: that makes Qt settle its accessible form.
    if (opensMenu) {
        MakeMenuButton(button);
    }
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(shortcutText.isEmpty() ? name : name + " (" + shortcutText + ")");
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    m_buttons.push_back(button);
    return button;
}

QSize CWindowControls::ExtentFor(bool vertical, int side, bool compact) {
    const int count = compact ? kCompactCount : kFullCount;
    const int length = count * side + (count + 1) * kSpacing;
    const int breadth = side + 2 * kSpacing;
    return vertical ? QSize(breadth, length) : QSize(length, breadth);
}

QSize CWindowControls::Extent() const {
    return ExtentFor(m_vertical, m_side, m_compact);
}

void CWindowControls::Arrange(bool vertical, int side, bool compact) {
    m_vertical = vertical;
    m_side = std::max(side, kMinSide);
    m_compact = compact;
    for (QToolButton* button : m_optional) {
        button->setVisible(!compact);
    }
    m_more->setVisible(compact);
    const int icon = m_side >= 22 ? 16 : m_side - 4;
    int offset = kSpacing;
    for (QToolButton* button : m_buttons) {
        if (button->isHidden()) {
            continue;
        }
        button->setFixedSize(m_side, m_side);
        button->setIconSize(QSize(icon, icon));
        button->move(vertical ? QPoint(kSpacing, offset) : QPoint(offset, kSpacing));
        offset += m_side + kSpacing;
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
