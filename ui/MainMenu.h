#pragma once

#include <QMenu>

class CMainDlg;

// The main menu: one item per command of the controller. Items whose message
// no component handles yet (the settings dialogs, help) are hidden, so the
// menu never offers a dead item; they appear once their owner exists.
class CMainMenu : public QMenu {
public:
    CMainMenu(CMainDlg& dlg, QWidget* parent);

    // The item that posts `message`; null when the menu has none.
    QAction* ActionFor(unsigned message) const;
    // Where the window adds its own view items (full screen, cycling).
    QMenu* ViewMenu() const { return m_view; }

private:
    // An item for the current slot passes the slot as lParam.
    QAction* AddItem(QMenu* menu, const QString& text, unsigned message, bool forSlot = false,
                     intptr_t wParam = 0);

    CMainDlg& m_dlg;
    QMenu* m_view = nullptr;
};
