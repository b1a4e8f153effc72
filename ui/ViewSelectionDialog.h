#pragma once

#include <QDialog>

class CMainDlg;
class QPushButton;

// "Select the view mode": one button per mode, in the table's order, the
// current mode's pressed in. A button sends the switch (2169) with its code
// and quiet flag; the dialog then comes back above the main window.
class CViewSelectionDialog : public QDialog {
public:
    CViewSelectionDialog(CMainDlg& dlg, QWidget* parent);

    // The button with the selection dialog's id (2200..2214); null if none.
    QPushButton* Button(int buttonId) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Presses in the current mode's button only (a refused switch leaves the
    // mode, and so the mark, where it was).
    void MarkCurrent();

    CMainDlg& m_dlg;
    bool m_marking = false;
};
