/*
 * Builds the main menu from the controller's command messages. Each item stores its message as
 * data, is visible only if the controller handles that message, and when triggered posts the
 * message to the controller's loop. Items for the current camera pass its slot as lParam. The
 * snapshot item goes through the window so it behaves like the view's button. ActionFor finds an
 * item by its message, searching the top level and one submenu deep.
 */
#include "ui/MainMenu.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/MainWindow.h"

CMainMenu::CMainMenu(CMainDlg& dlg, QWidget* parent) : QMenu(parent), m_dlg(dlg) {
    setTitle("Menu");
    QMenu* cameras = addMenu("&Cameras");
    AddItem(cameras, "Add all attached cameras", kMsgAddAttachedCameras);
    AddItem(cameras, "Add a camera with the wizard...", kMsgAddCameraWizard);
    AddItem(cameras, "Camera manager...", kMsgCameraManager);
    AddItem(cameras, "Rescan the capture devices", kMsgRescanDevices);
    AddItem(cameras, "Device preview...", kMsgDevicePreview);
    cameras->addSeparator();
    AddItem(cameras, "Next camera", kMsgNextSlot);
    AddItem(cameras, "Previous camera", kMsgPreviousSlot);

    QMenu* camera = addMenu("Current c&amera");
    AddItem(camera, "Take a snapshot", kMsgSnapshotButton, true);
    AddItem(camera, "Start recording", kMsgStartManualRecording, true);
    AddItem(camera, "Stop recording", kMsgStopManualRecording, true);
    AddItem(camera, "Start the alert services", kMsgStartAlertServices, true);
    AddItem(camera, "Stop the alert services", kMsgStopAlertServices, true);
    AddItem(camera, "Start remote video monitoring", kMsgStartMonitoring, true);
    AddItem(camera, "Stop remote video monitoring", kMsgStopMonitoring, true);
    camera->addSeparator();
    AddItem(camera, "Basic settings...", kMsgCameraSettingsBasic);
    AddItem(camera, "Motion detection...", kMsgCameraSettingsMotion);
    AddItem(camera, "Alert types...", kMsgCameraSettingsAlertType);
    AddItem(camera, "Alert period...", kMsgCameraSettingsAlertPeriod);
    AddItem(camera, "Event scheduler...", kMsgCameraSettingsScheduler);
    AddItem(camera, "Caption text...", kMsgCameraSettingsText);

    // The View submenu is kept so that ViewMenu can hand it to the window, which adds its own
    // items to it.
    QMenu* view = m_view = addMenu("&View");
    AddItem(view, "Select the view mode...", kMsgViewSelection);
    AddItem(view, "Refresh all views", kMsgRefreshAllViews);
    AddItem(view, "Restart the display", kMsgRestartDisplayClock);

    QMenu* settings = addMenu("&Settings");
    AddItem(settings, "General settings...", kMsgGeneralSettings);
    AddItem(settings, "Remote video monitoring...", kMsgMonitoringSettings);
    AddItem(settings, "Remote report...", kMsgReportSettings);
    AddItem(settings, "Remote control...", kMsgControlSettings);
    AddItem(settings, "Remote client...", kMsgRemoteClientSettings);
    AddItem(settings, "Backup...", kMsgBackupSettings);

    QMenu* tools = addMenu("&Tools");
    AddItem(tools, "File manager...", kMsgFileManager);
    AddItem(tools, "Log manager...", kMsgLogManager);

    addSeparator();
    AddItem(this, "Welcome...", kMsgWelcomeDialog);
    AddItem(this, "Help", kMsgHelp);
    AddItem(this, "Minimize", kMsgMinimize);
    AddItem(this, "Exit", kMsgExit);

    // A submenu whose items are all hidden goes too.
    for (QMenu* sub : {cameras, camera, view, settings, tools}) {
        // A submenu made only of hidden items and separators counts as empty. For example, if all
        // seven camera items were hidden, only its separator would be left, and the Cameras entry
        // would be hidden too.
        bool any = false;
        for (QAction* action : sub->actions()) {
            any = any || (action->isVisible() && !action->isSeparator());
        }
        sub->menuAction()->setVisible(any);
    }
}

QAction* CMainMenu::AddItem(QMenu* menu, const QString& text, unsigned message, bool forSlot,
                            intptr_t wParam) {
    QAction* action = menu->addAction(text);
    action->setData(message);
    // Visibility is decided once, here, from HandlesMessage; nothing in this class changes it
    // later.
    action->setVisible(m_dlg.HandlesMessage(message));
    connect(action, &QAction::triggered, this, [this, message, forSlot, wParam] {
        // The slot is read when the item is triggered, not when the menu is built, so the item
        // follows later changes of the current camera.
        intptr_t lParam = 0;
        if (forSlot) {
            lParam = m_dlg.View().CurrentSlot();
        }
        if (message == kMsgSnapshotButton) {
            // As the view's button: with its log line and its flash.
            if (auto* window = dynamic_cast<CMainWindow*>(parentWidget())) {
                window->TakeSnapshot(static_cast<int>(lParam));
            } else {
                m_dlg.SnapshotButton(static_cast<int>(lParam));
            }
            return;
        }
        // Every other message is posted to the controller's loop rather than handled here, so it
        // runs after this handler returns.
        m_dlg.Loop().Post(message, wParam, lParam);
    });
    return action;
}

QAction* CMainMenu::ActionFor(unsigned message) const {
    for (QAction* top : actions()) {
        // A top-level item with no submenu is checked itself. One with a submenu is replaced by
        // that submenu's items, so a submenu's own entry is never returned.
        QList<QAction*> list{top};
        if (top->menu() != nullptr) {
            list = top->menu()->actions();
        }
        for (QAction* action : list) {
            if (!action->isSeparator() && action->data().toUInt() == message) {
                return action;
            }
        }
    }
    // Visibility is not checked, so hidden items are still found.
    return nullptr;
}
