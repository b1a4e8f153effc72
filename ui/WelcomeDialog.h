#pragma once

#include <QDialog>

class CMainDlg;
class QCheckBox;
class QPushButton;

// The welcome dialog: adds every attached camera (2237) or starts the
// add-camera wizard (2207, offered once the controller handles it), and
// keeps "Show this dialog at startup".
class CWelcomeDialog : public QDialog {
public:
    CWelcomeDialog(CMainDlg& dlg, QWidget* parent);

    QCheckBox* ShowAtStartup() const { return m_showAtStartup; }
    QPushButton* AddAllButton() const { return m_addAll; }
    QPushButton* WizardButton() const { return m_wizard; }

private:
    QCheckBox* m_showAtStartup = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_wizard = nullptr;
};
