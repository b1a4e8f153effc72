/*
 * Builds a dialog with one checkable button per entry of ViewSelectionButtons(), three to a row,
 * each holding its mode code in a "viewCode" property. Toggling a button sends the view-mode
 * switch through the main dialog's loop with that entry's quiet flag and code. It then marks the
 * buttons again from the mode the main dialog reports, and brings the dialog back to the front.
 * MarkCurrent runs at construction, after each switch and on each show, with m_marking set so that
 * its own setChecked calls switch nothing.
 */
#include "ui/ViewSelectionDialog.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "app/ViewModes.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

CViewSelectionDialog::CViewSelectionDialog(CMainDlg& dlg, QWidget* parent)
    : QDialog(parent), m_dlg(dlg) {
    setWindowTitle("Select the view mode");
    setObjectName("viewSelection");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int index = 0;
    for (const SViewButton& entry : ViewSelectionButtons()) {
        const SViewMode& mode = ViewModeForCode(entry.code);
        auto* button = new QPushButton(mode.label, this);
        button->setObjectName(QString("viewButton%1").arg(entry.buttonId));
        button->setAccessibleName(mode.label);
        button->setToolTip(QString("%1 x %2 window").arg(mode.width).arg(mode.height));
        button->setAutoDefault(false);
        button->setCheckable(true);
        button->setProperty("viewCode", entry.code);
        // Three columns: the fifth entry (index 4) lands in row 1, column 1.
        grid->addWidget(button, index / 3, index % 3);
        ++index;
        const int code = entry.code;
        const int quiet = entry.quiet ? 1 : 0;
        // On toggled, not clicked: a click toggles the button too, and the
        // accessible "Toggle" action does only that, so both switch.
        connect(button, &QPushButton::toggled, this, [this, &dlg, code, quiet] {
            // MarkCurrent's setChecked calls emit toggled too; this guard keeps them from sending
            // a switch. Unpressing the current mode's button still sends its own code, and
            // MarkCurrent then presses it back in.
            if (m_marking) {
                return;
            }
            // Sent, not posted: the dialog shows itself again above the
            // window once the switch is done.
            dlg.Loop().Send(kMsgSwitchViewMode, quiet, code);
            // The clicked button stays pressed until this runs, so the mode read back after the
            // send decides which button ends up pressed.
            MarkCurrent();
            show();
            raise();
            activateWindow();
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    MarkCurrent();
}

void CViewSelectionDialog::showEvent(QShowEvent* event) {
    MarkCurrent();
    QDialog::showEvent(event);
}

void CViewSelectionDialog::MarkCurrent() {
    // Marking is not choosing: the buttons' toggles switch nothing here.
    const bool wasMarking = m_marking;
    m_marking = true;
    const int current = m_dlg.ViewModes().Mode().code;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QVariant code = button->property("viewCode");
        // The dialog box's Close button is also a QPushButton but has no "viewCode", so it is
        // skipped.
        if (code.isValid()) {
            button->setChecked(code.toInt() == current);
        }
    }
    m_marking = wasMarking;
}

QPushButton* CViewSelectionDialog::Button(int buttonId) const {
    // Looks the button up by the "viewButton<id>" object name the constructor gives it.
    return findChild<QPushButton*>(QString("viewButton%1").arg(buttonId));
}
