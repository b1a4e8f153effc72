#pragma once

#include <QToolButton>
#include <QWidget>

#include <vector>

class CMainDlg;
class CMainWindow;
class QAction;
class QMenu;

// The window's own buttons: the main menu, the view modes, previous and next
// camera, cycling, full screen, minimise and exit. They sit in the skin's
// margin where it is wide enough, else over the camera area. Where space is
// short the compact arrangement keeps the menu and an overflow button whose
// menu holds every other command, so each stays reachable in every mode.
class CWindowControls : public QWidget {
public:
    // The smallest button the arrangements use: a comfortable pointer target.
    static constexpr int kMinSide = 20;

    CWindowControls(CMainDlg& dlg, CMainWindow& window);

    // A row or a column of buttons `side` pixels square (at least kMinSide).
    void Arrange(bool vertical, int side, bool compact);
    // The extent an arrangement would take, without making it.
    static QSize ExtentFor(bool vertical, int side, bool compact);
    bool IsCompact() const { return m_compact; }
    QToolButton* MenuButton() const { return m_menu; }
    QToolButton* CycleButton() const { return m_cycle; }
    QToolButton* OverflowButton() const { return m_more; }
    QMenu* OverflowMenu() const { return m_moreMenu; }
    // Every button, the overflow button included.
    const std::vector<QToolButton*>& Buttons() const { return m_buttons; }
    QSize Extent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A menu button opens its menu (set by the window) when pressed.
    QToolButton* Add(const QIcon& icon, const QString& name, const QString& shortcutText,
                     bool opensMenu = false);

    QToolButton* m_menu = nullptr;
    QToolButton* m_cycle = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    bool m_vertical = false;
    bool m_compact = false;
    int m_side = 24;
    std::vector<QToolButton*> m_buttons;
    // Left out of the compact arrangement; the overflow menu has them.
    std::vector<QToolButton*> m_optional;
};
