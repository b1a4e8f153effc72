#pragma once

#include <QDialog>

class CMainDlg;
class QPushButton;

// "Select the view mode": one button per mode, in the table's order. A
// button sends the switch (2169) with its code and quiet flag; the dialog
// then comes back above the main window.
class CViewSelectionDialog : public QDialog {
public:
    CViewSelectionDialog(CMainDlg& dlg, QWidget* parent);

    // The button with the selection dialog's id (2200..2214); null if none.
    QPushButton* Button(int buttonId) const;
};
