#pragma once

#include <QToolButton>
#include <QWidget>

#include <vector>

class CMainDlg;
class CMainWindow;

// The window's own buttons: the main menu, the view modes, previous and next
// camera, cycling, full screen, minimise and exit. They sit in the skin's
// margin where it is wide enough, else over the camera area's corner.
class CWindowControls : public QWidget {
public:
    CWindowControls(CMainDlg& dlg, CMainWindow& window);

    // A row or a column of buttons `side` pixels square; `compact` keeps
    // only the menu, the view modes, minimise and exit (the rest is in the
    // menu and on the keyboard).
    void Arrange(bool vertical, int side, bool compact);
    QToolButton* MenuButton() const { return m_menu; }
    QToolButton* CycleButton() const { return m_cycle; }
    QSize Extent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* Add(const QIcon& icon, const QString& name, const QString& shortcutText);

    QToolButton* m_menu = nullptr;
    QToolButton* m_cycle = nullptr;
    bool m_vertical = false;
    int m_side = 24;
    std::vector<QToolButton*> m_buttons;
    // Left out of the compact arrangement.
    std::vector<QToolButton*> m_optional;
};
