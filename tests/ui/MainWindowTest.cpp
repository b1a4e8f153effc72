/*
 * Exercises the main window built by UiFixture from a stored configuration, driving it either
 * through the controller's message loop or by clicking its widgets and checking both the widgets
 * and the controller's state. Switch sends a view-mode message synchronously and returns the
 * controller's answer, which these tests expect to be 0 for a switch and -1 for a refusal. Notices
 * are found by object name among the top-level widgets, and modal questions are answered by a
 * short polling timer, so no test waits for a user. Tests that need a second controller tear down
 * the fixture's objects in a fixed order, controller told to exit and detached from its host
 * first, before calling Make again.
 */
#include "app/OutlineFile.h"
#include "app/ViewModes.h"
#include "ui/CameraArea.h"
#include "ui/CameraView.h"
#include "ui/DevicePreviewDialog.h"
#include "ui/MainMenu.h"
#include "ui/UiFixture.h"
#include "ui/ViewSelectionDialog.h"
#include "ui/WelcomeDialog.h"
#include "ui/WindowControls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

#include <vector>

namespace {

using MainWindowTest = UiFixture;

// Returns the first visible notice box, or null when none is open.
QMessageBox* OpenNotice() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible() && box->objectName() == "vigiloNotice") {
            return box;
        }
    }
    return nullptr;
}

// Send rather than Post, so the mode switch has finished and its result is known when this
// returns; quiet and code go as the message's two parameters.
long Switch(CMainDlg& dlg, int quiet, int code) {
    return dlg.Loop().Send(kMsgSwitchViewMode, quiet, code);
}

TEST_F(MainWindowTest, EveryModeGivesTheWindowItsSizeSkinOutlineAndArea) {
    Make();
    // Every mode in the table is switched to in turn, in table order.
    for (const SViewMode& mode : ViewModeTable()) {
        SCOPED_TRACE(mode.name);
        ASSERT_EQ(Switch(*m_dlg, 0, mode.code), 0);
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_window->size(), QSize(mode.width, mode.height));
        EXPECT_EQ(m_window->Area()->geometry(),
                  QRect(mode.areaLeft, mode.areaTop, mode.areaWidth, mode.areaHeight));
        EXPECT_EQ(m_window->Area()->Kind(), mode.area);
        EXPECT_EQ(static_cast<int>(m_window->Area()->Views().size()), ViewCellCount(mode));
        EXPECT_TRUE(m_window->HasSkin());
        // An outlined skin cuts the window to a mask that leaves out the top-left corner but keeps
        // the middle of the camera area; any other skin leaves the mask empty.
        if (SkinHasOutline(mode.skin)) {
            // Cut to the outline: the corner is gone, the camera area stays.
            EXPECT_FALSE(m_window->mask().isEmpty());
            EXPECT_FALSE(m_window->mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(m_window->mask().contains(m_window->Area()->geometry().center()));
        } else {
            EXPECT_TRUE(m_window->mask().isEmpty());
        }
        // The window's own buttons stay inside it.
        EXPECT_TRUE(m_window->rect().contains(m_window->Controls()->geometry()));
    }
}

// An 800×600 screen; code 5 switches to the "4h" mode, which fits it.
TEST_F(MainWindowTest, ASmallScreenRefusesTheLargeModesWithAMessageOrFallsBack) {
    Make({800, 600});
    ASSERT_EQ(Switch(*m_dlg, 0, 5), 0);
    const QSize before = m_window->size();
    // Not quiet: each of these codes is refused with the same notice and leaves size and mode as
    // they were.
    for (int code : {9, 10, 11, 13, 14}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Switch(*m_dlg, 0, code), -1);
        QMessageBox* box = OpenNotice();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Corvane Webcam Message");
        EXPECT_EQ(box->text(), "The resolution of the screen should be 1024*768 or better.");
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        box->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_window->size(), before);
        EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "4h");
    }
    // Quiet: the same code falls back to an 800-wide mode instead of refusing; code 11 gives
    // "mult800-16" at 800×600 and code 14 gives 650×470.
    ASSERT_EQ(Switch(*m_dlg, 1, 11), 0);
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "mult800-16");
    EXPECT_EQ(m_window->size(), QSize(800, 600));
    ASSERT_EQ(Switch(*m_dlg, 1, 14), 0);
    EXPECT_EQ(m_window->size(), QSize(650, 470));
}

TEST_F(MainWindowTest, ExitAsksThroughAQtMessageBoxNamingWhatStops) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make();
    // Recording and alerts are both running on camera 0, so the exit question has both to name.
    m_dlg->Loop().Post(kMsgStartManualRecording, 0, 0);
    m_dlg->Loop().Post(kMsgStartAlertServices, 0, 0);
    Settle();
    ASSERT_TRUE(m_dlg->Recording().IsRunning(EVideoKind::Video, 0));
    ASSERT_TRUE(m_dlg->Alerts().IsOn(0));

    // Cancel first leaves the controller running, so the following Ok still has something to
    // close.
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        QString title;
        QString text;
        // Answers the question once its box is up.
        QTimer answerer;
        // The timer fires every 5 until a message box is the active modal widget, then stops
        // itself, records the box's texts and clicks the chosen answer.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            answerer.stop();
            title = box->windowTitle();
            text = box->text();
            box->button(answer)->click();
        });
        // Started before close, so it is already running when the question box appears.
        answerer.start(5);
        // The window's close button asks the controller.
        m_window->close();
        // Captured text means the question was asked and answered.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !text.isEmpty(); }));
        Settle();
        EXPECT_EQ(title, "Corvane Webcam Message");
        EXPECT_EQ(text.toStdString(), "If you exits,the video record job,and the alert services "
                                      "will be stopped,do you want to exit?");
        // Only Ok closes the controller.
        EXPECT_EQ(m_dlg->IsClosed(), answer == QMessageBox::Ok);
    }
    // After Ok the recording is stopped.
    EXPECT_FALSE(m_dlg->Recording().IsRunning(EVideoKind::Video, 0));
}

TEST_F(MainWindowTest, ViewsSayWhyTheyHaveNoPicture) {
    StoreConfig([](CSysData& sys) {
        sys.AddCamera(Camera("Door", 0));
        // Its device is not in the scan.
        CCameraData gone = Camera("Gone", 0);
        gone.m_deviceId = "demo://9";
        gone.m_deviceDisplayName = "Demo Camera 9";
        gone.m_captureIndex = -1;
        sys.AddCamera(gone);
        CCameraData off = Camera("Off", 2);
        off.m_enabled = 0;
        sys.AddCamera(off);
    });
    Make({1280, 1024}, true, true);
    // Code 6 gives four views: the three cameras in slots 0 to 2 and an empty slot 3.
    ASSERT_EQ(Switch(*m_dlg, 0, 6), 0);
    DisplayTick();
    const auto& views = m_window->Area()->Views();
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(CCameraView::NoPictureText(*m_dlg, 0), "");
    EXPECT_FALSE(views[0]->Picture().isNull());
    EXPECT_EQ(CCameraView::NoPictureText(*m_dlg, 1), "Not Found");
    EXPECT_EQ(CCameraView::NoPictureText(*m_dlg, 2), "Disabled");
    EXPECT_EQ(CCameraView::NoPictureText(*m_dlg, 3), "No camera");
    EXPECT_TRUE(views[3]->Picture().isNull());
    // No buttons where there is no camera.
    EXPECT_FALSE(views[3]->SnapshotButton()->isVisibleTo(views[3]));
    EXPECT_TRUE(views[0]->SnapshotButton()->isVisibleTo(views[0]));

    // A camera that lost its input shows no frozen picture.
    m_live = false;
    DisplayTick();
    EXPECT_EQ(CCameraView::NoPictureText(*m_dlg, 0), "Reconnecting\u2026");
    EXPECT_TRUE(views[0]->Picture().isNull());
    m_live = true;
    DisplayTick();
    EXPECT_FALSE(views[0]->Picture().isNull());
}

TEST_F(MainWindowTest, PicturesAreOrientedByTheCamerasViewType) {
    struct SCase {
        int viewType;
        QColor topLeft;
        QColor bottomRight;
    };
    const SCase cases[] = {{0, Qt::red, Qt::green},
                           {1, Qt::blue, Qt::white},
                           {2, Qt::white, Qt::blue},
                           {6, Qt::green, Qt::red}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.viewType);
        // Each case after the first tears down the previous controller in the same order as the
        // saved-position test.
        if (m_dlg) {
            m_dlg->Exit(false);
            m_dlg->SetWindowHost(nullptr);
            m_adapter.reset();
            m_window.reset();
            m_dlg.reset();
        }
        // The folder is emptied so each case starts with only its own configuration.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        StoreConfig([&](CSysData& sys) {
            CCameraData camera = Camera("Door", 0);
            camera.m_viewType = c.viewType;
            sys.AddCamera(camera);
        });
        Make({1280, 1024}, true, true);
        DisplayTick();
        const QImage picture = m_window->Area()->Views()[0]->Picture();
        ASSERT_FALSE(picture.isNull());
        // The middle of each quarter, clear of the caption and the brand mark.
        const QPoint topLeft(picture.width() / 4, picture.height() * 3 / 8);
        const QPoint bottomRight(picture.width() * 3 / 4, picture.height() * 5 / 8);
        // Type 6 swaps the corner colours of type 0, and types 1 and 2 swap each other's.
        EXPECT_EQ(picture.pixelColor(topLeft).rgb(), c.topLeft.rgb());
        EXPECT_EQ(picture.pixelColor(bottomRight).rgb(), c.bottomRight.rgb());
    }
}

TEST_F(MainWindowTest, TheViewButtonsPostTheirMessagesAndTheMarksFollow) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make({1280, 1024}, true, true);
    CCameraView* view = m_window->Area()->Views()[0];
    view->AlertButton()->click();
    Settle();
    EXPECT_TRUE(m_dlg->Alerts().IsOn(0));
    view->RecordButton()->click();
    Settle();
    EXPECT_TRUE(m_dlg->Recording().IsRunning(EVideoKind::Video, 0));
    // Sent directly rather than posted, so the marks reflect it when the views refresh.
    m_dlg->Loop().Send(kMsgStatusIconFirst, 0, 0);
    m_window->RefreshViews();
    // With alert and recording on, three of the four marks are set.
    EXPECT_EQ(view->Marks(), (CCameraView::SMarks{true, true, false, true}));
    EXPECT_TRUE(view->RecordButton()->isChecked());
    EXPECT_EQ(view->RecordButton()->toolTip(), "Stop recording video");
    // Both buttons are clicked again to turn recording and alerts off.
    view->RecordButton()->click();
    view->AlertButton()->click();
    Settle();
    // Timer 1026 counts the lit icon down second by second.
    for (int second = 0; second < 10; ++second) {
        // The test clock advances ten times by 1000, settling each time, so the counting timer
        // fires once per step.
        m_clock.Advance(1000);
        Settle();
    }
    m_window->RefreshViews();
    // Once the count runs out, every mark is cleared.
    EXPECT_EQ(view->Marks(), CCameraView::SMarks{});
    EXPECT_FALSE(view->AlertButton()->isChecked());
}

TEST_F(MainWindowTest, EveryButtonHasATooltipAndANameAndTakesTheKeyboard) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make();
    // Every button anywhere in the window, the camera view's included.
    const auto buttons = m_window->findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton* button : buttons) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->accessibleName().toStdString();
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->toolTip().toStdString();
        // The focus policy must include the tab bit; click focus alone would fail.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->toolTip().toStdString();
    }
}

TEST_F(MainWindowTest, TheMenuOffersWhatTheControllerHandlesAndHidesTheRest) {
    Make();
    auto* menu = m_window->findChild<CMainMenu*>();
    ASSERT_NE(menu, nullptr);
    // Each message the controller handles must have a visible menu action.
    for (unsigned message :
         {kMsgAddAttachedCameras, kMsgViewSelection, kMsgNextSlot, kMsgSnapshotButton,
          kMsgStartMonitoring, kMsgExit, kMsgCameraManager, kMsgAddCameraWizard,
          kMsgCameraSettingsMotion, kMsgFileManager, kMsgBackupSettings, kMsgGeneralSettings,
          kMsgHelp, kMsgMonitoringSettings, kMsgReportSettings, kMsgControlSettings,
          kMsgRemoteClientSettings, kMsgLogManager}) {
        ASSERT_NE(menu->ActionFor(message), nullptr) << message;
        EXPECT_TRUE(menu->ActionFor(message)->isVisible()) << message;
    }
    menu->ActionFor(kMsgViewSelection)->trigger();
    Settle();
    ASSERT_NE(m_window->ViewSelectionDialog(), nullptr);
    EXPECT_TRUE(m_window->ViewSelectionDialog()->isVisible());
}

// On an 800×600 screen some buttons lead to modes that do not fit.
TEST_F(MainWindowTest, TheSelectionDialogsButtonsSwitchAndComeBack) {
    Make({800, 600});
    m_dlg->Loop().Post(kMsgViewSelection);
    Settle();
    auto* dialog = static_cast<CViewSelectionDialog*>(m_window->ViewSelectionDialog());
    ASSERT_NE(dialog, nullptr);
    for (const SViewButton& entry : ViewSelectionButtons()) {
        ASSERT_NE(dialog->Button(entry.buttonId), nullptr) << entry.buttonId;
    }
    EXPECT_EQ(dialog->Button(2202)->text(), "1 Camera [800*600]");
    // The current mode's button is the one pressed in.
    const auto pressed = [dialog] {
        std::vector<int> ids;
        for (const SViewButton& entry : ViewSelectionButtons()) {
            if (dialog->Button(entry.buttonId)->isChecked()) {
                ids.push_back(entry.buttonId);
            }
        }
        return ids;
    };
    // The starting mode "st" has button 2200 pressed.
    EXPECT_EQ(pressed(), std::vector<int>{2200});
    dialog->Button(2204)->click();
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "3v");
    // Switching to "3v" gives a 200×480 window, and the dialog stays open for another choice.
    EXPECT_EQ(m_window->size(), QSize(200, 480));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(pressed(), std::vector<int>{2204});
    // "1 Camera [Large]" does not fit: refused with the message.
    dialog->Button(2201)->click();
    // A refused button changes neither the mode nor which button is pressed.
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "3v");
    EXPECT_EQ(pressed(), std::vector<int>{2204});
    ASSERT_NE(OpenNotice(), nullptr);
    OpenNotice()->close();
    dialog->Button(2200)->click();
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "st");
}

TEST_F(MainWindowTest, AFirstStartWithoutCamerasWelcomesTheUser) {
    // The welcome is shown even though the stored setting says not to.
    StoreConfig([](CSysData& sys) { sys.m_general.m_showWelcome = 0; });
    Make({1280, 1024}, false);
    // Advancing the clock lets the start-up timer fire, after which the dialog is waited for.
    m_clock.Advance(5);
    ASSERT_TRUE(ProcessEventsUntil([this] {
        return m_window->WelcomeDialog() != nullptr && m_window->WelcomeDialog()->isVisible();
    }));
    auto* welcome = static_cast<CWelcomeDialog*>(m_window->WelcomeDialog());
    EXPECT_EQ(welcome->ShowAtStartup()->text(), "Show this dialog at startup");
    EXPECT_FALSE(welcome->ShowAtStartup()->isChecked());
    // The wizard is offered once the controller has it.
    EXPECT_EQ(welcome->WizardButton()->isVisibleTo(welcome),
              m_dlg->HandlesMessage(kMsgAddCameraWizard));
    welcome->ShowAtStartup()->setChecked(true);
    // Ticking the box writes straight into the controller's data, with no OK needed.
    EXPECT_EQ(m_dlg->SysData().m_general.m_showWelcome, 1);
    welcome->AddAllButton()->click();
    Settle();
    // The button closes or hides the welcome.
    EXPECT_TRUE(m_window->WelcomeDialog() == nullptr || !m_window->WelcomeDialog()->isVisible());
}

TEST_F(MainWindowTest, MinimisingWithoutANotificationAreaKeepsTheWindowReachable) {
    Make();
    // The test's display has no notification area, which this test depends on.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    m_window->MinimizeWindow(true);
    // With nowhere to put an icon, minimising leaves the window minimised or still shown, never
    // hidden.
    EXPECT_TRUE(m_window->isMinimized() || m_window->isVisible());
    // The tray message brings the window back on screen.
    m_dlg->Loop().Post(kMsgTrayIcon);
    Settle();
    EXPECT_TRUE(m_window->isVisible());
}

// Without a window manager to hand the move to, the window follows the
// pointer itself.
TEST_F(MainWindowTest, TheWindowIsDraggedByItsSkin) {
    Make();
    m_window->move(100, 100);
    // A press at (4, 4) lands on the skin; moving 30 right and 20 down with the left button held
    // moves the window from (100, 100) to (130, 120).
    const QPointF inside(4, 4);
    const QPointF global = m_window->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &press);
    const QPointF step(30, 20);
    QMouseEvent drag(QEvent::MouseMove, inside + step, global + step, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drag);
    EXPECT_EQ(m_window->pos(), QPoint(130, 120));
}

TEST_F(MainWindowTest, TheWindowReopensWhereItWasLeft) {
    Make();
    m_window->move(40, 50);
    m_dlg->Exit(false);
    // Once the controller has closed, window.ini in the test folder holds the position, which is
    // then read back directly.
    m_window->ControllerClosed();
    QSettings settings(QString::fromStdString((m_folder / "window.ini").string()),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("window/pos").toPoint(), QPoint(40, 50));
    // Teardown order: the window host is detached, then the adapter, the window and the controller
    // are released.
    m_dlg->SetWindowHost(nullptr);
    m_adapter.reset();
    m_window.reset();
    m_dlg.reset();

    Make();
    // A new controller and window built on the same folder reopen at the saved position.
    EXPECT_EQ(m_window->pos(), QPoint(40, 50));
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheDevicePreviewShowsADeviceNoSlotShowsAndFreesItAfter) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make({1280, 1024}, true, true);
    m_dlg->Loop().Post(kMsgDevicePreview);
    Settle();
    auto* preview = static_cast<CDevicePreviewDialog*>(m_window->PreviewDialog());
    ASSERT_NE(preview, nullptr);
    // The preview starts on device 0, the one slot 0's camera uses.
    EXPECT_EQ(preview->Device(), 0);
    // Device 2 is in no slot: the preview opens it and has it refreshed.
    preview->Select(2);
    ASSERT_EQ(preview->Device(), 2);
    // Selecting a device that no slot uses opens its source for the preview.
    EXPECT_TRUE(m_dlg->Devices().Source(2)->IsOpened());
    DisplayTick();
    preview->Refresh();
    EXPECT_TRUE(preview->ShowsPicture());
    preview->close();
    QCoreApplication::processEvents();
    Settle();
    // After closing and settling, the device opened for the preview is closed again and no longer
    // refreshed.
    EXPECT_FALSE(m_dlg->Devices().Source(2)->IsOpened());
    EXPECT_FALSE(m_dlg->Devices().IsRefreshed(2));
    // The camera's own device stays as it was.
    EXPECT_TRUE(m_dlg->Devices().Source(0)->IsOpened());
    EXPECT_TRUE(m_dlg->Devices().IsRefreshed(0));
}

} // namespace

namespace {

TEST_F(MainWindowTest, FullScreenGivesTheCamerasTheScreenAndComesBackToTheMode) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make();
    // Code 6 here gives "mult800-4", which full screen must come back to.
    ASSERT_EQ(Switch(*m_dlg, 0, 6), 0);
    m_window->ToggleFullScreen();
    QCoreApplication::processEvents();
    m_window->RefreshViews();
    // Full screen drops the outline mask and gives the camera area the whole window.
    EXPECT_TRUE(m_window->mask().isEmpty());
    EXPECT_EQ(m_window->Area()->geometry(), m_window->rect());
    m_window->ToggleFullScreen();
    Settle();
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "mult800-4");
    EXPECT_EQ(m_window->size(), QSize(800, 600));
    // Leaving full screen restores the mode's size, area rectangle and mask.
    EXPECT_EQ(m_window->Area()->geometry(), QRect(26, 0, 752, 585));
    EXPECT_FALSE(m_window->mask().isEmpty());
}

TEST_F(MainWindowTest, CyclingMovesToTheNextPageThatShowsACamera) {
    StoreConfig([](CSysData& sys) {
        for (int device = 0; device < 4; ++device) {
            sys.AddCamera(Camera("Camera " + std::to_string(device), device));
        }
    });
    Make();
    // Code 2 shows slots 0 to 2, which hold the first three cameras.
    ASSERT_EQ(Switch(*m_dlg, 0, 2), 0);
    const int before = m_dlg->View().CurrentSlot();
    m_window->CycleOnce();
    Settle();
    // Slots 3..5 hold the fourth camera.
    EXPECT_EQ(m_dlg->View().FirstShownSlot(), 3);
    // One cycle moves to slot 3 and shows it as the first slot of the new page.
    EXPECT_EQ(m_dlg->View().CurrentSlot(), 3);
    m_window->CycleOnce();
    Settle();
    // A second cycle finds no further camera and returns to the slot held before.
    EXPECT_EQ(m_dlg->View().CurrentSlot(), before);
    ASSERT_EQ(Switch(*m_dlg, 0, 1), 0);
    m_window->CycleOnce();
    Settle();
    // In mode 1 a single cycle moves to slot 1.
    EXPECT_EQ(m_dlg->View().CurrentSlot(), 1);
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheSnapshotButtonTakesOneAndLogsItsLine) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make({1280, 1024}, true, true);
    DisplayTick();
    m_window->Area()->Views()[0]->SnapshotButton()->click();
    Settle();
    bool logged = false;
    // Every logged line is scanned, since other lines may come before or after the snapshot's.
    for (const std::string& line : m_dlg->EventLog().Lines()) {
        logged = logged || line.find("Take the snapshot for the camera - Door successfully.") !=
                               std::string::npos;
    }
    EXPECT_TRUE(logged);
    const auto files = std::filesystem::directory_iterator(m_folder / "snapshot_output");
    // Exactly one snapshot file is written to the default snapshot_output folder.
    EXPECT_EQ(std::distance(std::filesystem::begin(files), std::filesystem::end(files)), 1);
}

} // namespace
