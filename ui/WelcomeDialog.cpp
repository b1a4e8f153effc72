/*
 * Builds the welcome dialog from the main dialog's state: a heading with the app icon and name, a
 * text that depends on how many cameras are set up, two action buttons and the startup check box.
 * Each action button posts its message to the main dialog's loop and accepts, so the work runs
 * from the loop once the click handler has returned. The check box writes through to the main
 * dialog on every toggle, however the dialog is closed.
 */
#include "ui/WelcomeDialog.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/Icons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CWelcomeDialog::CWelcomeDialog(CMainDlg& dlg, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString("Welcome to %1").arg(CMainDlg::kAppName));
    setObjectName("welcome");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(VigiloIcon(EIcon::App).pixmap(48, 48));
    heading->addWidget(logo);
    auto* title = new QLabel(QString("<h2>Welcome to %1</h2>").arg(CMainDlg::kAppName), this);
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    const int cameraCount = dlg.SysData().GetCameraCount();
    // Offer the step-by-step way only where a wizard answers its button.
    const bool wizard = dlg.HandlesMessage(kMsgAddCameraWizard);
    QString intro = "No camera is set up yet. Add the cameras attached to this computer now";
    intro += wizard ? ", or set one up step by step." : ".";
    // The camera count picks the text. With 0 cameras it is the intro. With 1 it is "One camera is
    // set up. Cameras attached since can be added now." With 3 the count appears as "3 cameras are
    // set up." followed by the same sentence. The appended sentence belongs only to the non-zero
    // branch.
    auto* text = new QLabel(
        cameraCount == 0 ? intro
                         : (cameraCount == 1 ? QString("One camera is set up.")
                                             : QString("%1 cameras are set up.").arg(cameraCount)) +
                               " Cameras attached since can be added now.",
        this);
    text->setWordWrap(true);
    layout->addWidget(text);

    m_addAll = new QPushButton("Add all attached cameras", this);
    m_addAll->setAccessibleName("Add all attached cameras");
    m_addAll->setToolTip("Adds every capture device that is not yet in the camera table");
    layout->addWidget(m_addAll);
    connect(m_addAll, &QPushButton::clicked, this, [this, &dlg] {
        // Posted, not sent: the adding runs from the loop after this handler returns and accept()
        // has closed the dialog.
        dlg.Loop().Post(kMsgAddAttachedCameras);
        accept();
    });
    m_wizard = new QPushButton("Add a camera with the wizard...", this);
    m_wizard->setAccessibleName("Add a camera with the wizard");
    // Hidden rather than left out, so WizardButton() always returns a button.
    m_wizard->setVisible(wizard);
    layout->addWidget(m_wizard);
    connect(m_wizard, &QPushButton::clicked, this, [this, &dlg] {
        dlg.Loop().Post(kMsgAddCameraWizard);
        accept();
    });

    m_showAtStartup = new QCheckBox("Show this dialog at startup", this);
    // The box is set before its toggled signal is connected, so this initial state writes nothing
    // back.
    m_showAtStartup->setChecked(dlg.Shell().ShowWelcomeAtStart());
    connect(m_showAtStartup, &QCheckBox::toggled, this,
            [&dlg](bool on) { dlg.SetShowWelcomeAtStart(on); });
    layout->addWidget(m_showAtStartup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
