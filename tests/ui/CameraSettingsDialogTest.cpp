/*
 * Drives the camera settings dialog and its basic, motion, alert period and scheduler pages
 * through GoogleTest cases built on CameraSettingsFixture. The fixture supplies the running
 * program (m_dlg, m_window), a notifier that records messages and answers questions, a sound
 * player that records what it played, and the stored configuration. Page cases load a CCameraData
 * record into a standalone page and save it into a fresh record, so any field the page drops or
 * changes shows up as a difference. Dialog cases click OK, Apply and Default, then compare the
 * program's in-memory camera table with the configuration read back from the file. Later cases
 * make pictures with DisplayTick and tick the motion preview or the camera loop, to check when
 * applied sensitivity, page switches and camera-table changes take effect.
 */
#include "CameraSettingsFixture.h"

#include "app/CameraSettingsCheck.h"
#include "detect/SchedulerRules.h"
#include "ui/CameraAlertPeriodPage.h"
#include "ui/CameraBasicPage.h"
#include "ui/CameraMotionPage.h"
#include "ui/CameraSchedulerPage.h"
#include "ui/CameraSettingsDialog.h"
#include "ui/EventDialog.h"
#include "ui/HourGrid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// Looks a child up by object name; when none matches, a non-fatal failure naming the object is
// recorded and null is returned.
template <class T> T* Find(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Builds a network camera record with the given name and a loopback snapshot URL; every other
// field keeps its default.
CCameraData NetworkCamera(const std::string& name) {
    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_name = name;
    camera.m_ipUrl = "http://127.0.0.1:9/snapshot.jpg";
    return camera;
}

// Loads `camera` into a page and saves the page into a default record.
template <class Page> CCameraData RoundTrip(Page& page, const CCameraData& camera) {
    page.Load(camera);
    // Only the type is carried over, so the saved record is of the same kind while every other
    // field starts at its default; a field the page does not write back therefore reads as the
    // default, not as the loaded value.
    CCameraData saved;
    saved.m_type = camera.m_type;
    page.Save(saved);
    return saved;
}

class CameraSettingsDialogTest : public CameraSettingsFixture {
protected:
    // Builds the program with two cameras: demo webcam "Door" as camera 0, with motion snapshots
    // off, and network camera "Gate" as camera 1. Later cases rely on this order, for example the
    // name clash with "Gate" and the swap that moves it to the top.
    void MakeTwo() {
        CCameraData door = DemoCamera("Door", 1);
        door.m_motionSnapshot = 0;
        Make({door, NetworkCamera("Gate")});
    }
};

} // namespace

TEST_F(CameraSettingsDialogTest, BasicPageShowsAndKeepsItsFields) {
    MakeTwo();
    // The page has no parent and is never shown, so visibility is checked with isVisibleTo(&page)
    // rather than isVisible().
    CCameraBasicPage page(nullptr);
    struct SCase {
        const char* what;
        CCameraData camera;
    };
    CCameraData webcam = DemoCamera("Door", 2);
    webcam.m_viewType = 6;
    webcam.m_enabled = 0;
    webcam.m_createdTime = "2009-03-07 08:05";
    CCameraData network = NetworkCamera("Gate");
    network.m_ipPort = 8080;
    network.m_ipUser = "admin";
    network.m_ipPassword = "s3cret";
    network.m_viewType = 2;
    CCameraData highlight = DemoCamera("Yard", 3);
    highlight.m_viewType = 4; // the outdoor view, not an orientation of this page
    for (const SCase& c :
         {SCase{"webcam", webcam}, SCase{"network", network}, SCase{"motion view", highlight}}) {
        // One page is reused for all three cases, so each Load must overwrite whatever the
        // previous record left in the widgets.
        const CCameraData saved = RoundTrip(page, c.camera);
        EXPECT_EQ(saved.m_name, c.camera.m_name) << c.what;
        EXPECT_EQ(saved.m_enabled, c.camera.m_enabled) << c.what;
        EXPECT_EQ(saved.m_viewType, c.camera.m_viewType) << c.what;
        // The IP fields are compared only for the network case; the webcam records leave them at
        // their defaults.
        if (c.camera.IsNetworkCamera()) {
            EXPECT_EQ(saved.m_ipUrl, c.camera.m_ipUrl) << c.what;
            EXPECT_EQ(saved.m_ipPort, c.camera.m_ipPort) << c.what;
            EXPECT_EQ(saved.m_ipUser, c.camera.m_ipUser) << c.what;
            EXPECT_EQ(saved.m_ipPassword, c.camera.m_ipPassword) << c.what;
        }
    }

    // What shows: the network camera's password masked, the webcam's device
    // read-only, the created time as stored.
    page.Load(network);
    EXPECT_EQ(Find<QLineEdit>(&page, "password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(&page, "password")->accessibleName(), "Password");
    // For a network camera the URL field is shown and the device field hidden; the webcam load
    // below checks the reverse.
    EXPECT_TRUE(Find<QLineEdit>(&page, "url")->isVisibleTo(&page));
    EXPECT_FALSE(Find<QLineEdit>(&page, "device")->isVisibleTo(&page));
    page.Load(webcam);
    EXPECT_TRUE(Find<QLineEdit>(&page, "device")->isReadOnly());
    EXPECT_EQ(Find<QLineEdit>(&page, "device")->text(), "Demo Camera 2");
    EXPECT_FALSE(Find<QLineEdit>(&page, "url")->isVisibleTo(&page));
    EXPECT_EQ(Find<QLabel>(&page, "createdTime")->text(), "2009-03-07 08:05");
    // Stored view type 6 shows as "TopDown Mirror", the fourth entry, so the stored value is not
    // the combo index.
    QComboBox* orientation = Find<QComboBox>(&page, "orientation");
    QStringList labels;
    for (int i = 0; i < orientation->count(); ++i) {
        labels << orientation->itemText(i);
    }
    EXPECT_EQ(labels,
              QStringList({"Normal", "Upside Down", "Mirror (Leftside right)", "TopDown Mirror"}));
    EXPECT_EQ(orientation->currentText(), "TopDown Mirror");

    // Choosing an orientation replaces a motion view.
    page.Load(highlight);
    // Index 2 is "Mirror (Leftside right)"; saving must give view type 2 in place of the loaded 4.
    orientation->setCurrentIndex(2);
    CCameraData saved;
    page.Save(saved);
    EXPECT_EQ(saved.m_viewType, 2);
}

TEST_F(CameraSettingsDialogTest, MotionPageKeepsSensitivityAndDelays) {
    MakeTwo();
    CCameraMotionPage page(*m_dlg, 0, nullptr);
    CCameraData camera = DemoCamera("Door", 1);
    struct SCase {
        int sensitivity;
        std::array<int32_t, 7> delays; // video, snapshot, sound, program, mail, FTP, URL
    };
    // The second case tests the ends of the lists: sensitivity 0 shows as "1%", and delays of 1
    // and 1200 are the first and last delay entries. The third uses the top sensitivity, 49, shown
    // as "50%".
    for (const SCase& c :
         {SCase{15, {20, 3, 2, 10, 10, 10, 4}}, SCase{0, {1, 1200, 900, 600, 300, 60, 5}},
          SCase{49, {45, 3, 2, 10, 10, 10, 4}}}) { // 45 is not offered: kept
        camera.m_sensitivity = c.sensitivity;
        // std::tuple_cat of a single array yields a tuple of its seven elements, and std::tie
        // assigns them to the seven delay fields in the order of the comment above.
        std::tie(camera.m_delayVideo, camera.m_delaySnapshot, camera.m_delaySound,
                 camera.m_delayRunExe, camera.m_delayEmail, camera.m_delayFtp, camera.m_delayUrl) =
            std::tuple_cat(c.delays);
        const CCameraData saved = RoundTrip(page, camera);
        EXPECT_EQ(saved.m_sensitivity, c.sensitivity);
        // Collects the saved delays in the same order, so one array comparison checks all seven.
        const std::array<int32_t, 7> delays = {
            saved.m_delayVideo, saved.m_delaySnapshot, saved.m_delaySound, saved.m_delayRunExe,
            saved.m_delayEmail, saved.m_delayFtp,      saved.m_delayUrl};
        EXPECT_EQ(delays, c.delays);
    }
    QComboBox* sensitivity = Find<QComboBox>(&page, "sensitivity");
    // The sensitivity list has fifty entries, and the index is the stored value: index 0 reads
    // "1%" and index 49 reads "50%", so a stored 29 means 30%.
    EXPECT_EQ(sensitivity->count(), 50);
    EXPECT_EQ(sensitivity->itemText(0), "1%");
    EXPECT_EQ(sensitivity->itemText(49), "50%");
    QComboBox* delay = Find<QComboBox>(&page, "delay1");
    EXPECT_EQ(delay->itemText(0), "1");
    EXPECT_EQ(delay->itemText(delay->count() - 1), "1200");

    // The alerts motion fires, and the switch above them, go through the page.
    for (int32_t on : {0, 1}) {
        // Each pass sets the email, FTP and URL alerts opposite to the rest. A page that writes
        // one value to every alert, or swaps two of them, fails one of the two passes.
        camera.m_fireByMotion = on;
        camera.m_motionSound = camera.m_motionSnapshot = camera.m_motionVideo = on;
        camera.m_motionEmail = camera.m_motionFtp = camera.m_motionUrl = 1 - on;
        camera.m_motionRunExe = camera.m_motionClient = on;
        const CCameraData saved = RoundTrip(page, camera);
        EXPECT_EQ(std::tie(saved.m_fireByMotion, saved.m_motionSound, saved.m_motionSnapshot,
                           saved.m_motionVideo, saved.m_motionEmail, saved.m_motionFtp,
                           saved.m_motionUrl, saved.m_motionRunExe, saved.m_motionClient),
                  std::tie(camera.m_fireByMotion, camera.m_motionSound, camera.m_motionSnapshot,
                           camera.m_motionVideo, camera.m_motionEmail, camera.m_motionFtp,
                           camera.m_motionUrl, camera.m_motionRunExe, camera.m_motionClient));
    }
}

TEST_F(CameraSettingsDialogTest, AlertPeriodPageEnablesWhatTheKindUsesAndKeepsTheGrid) {
    MakeTwo();
    CCameraAlertPeriodPage page(nullptr);
    struct SCase {
        int kind;
        int every;
        bool day, hour, minute, cycle; // enabled fields
    };
    // Each case gives a kind, its cycle value and which of the day, hour, minute and cycle fields
    // should be enabled. Kind 0 enables only minute, kind 1 hour and minute, kind 2 all three, and
    // kinds 3 and 4 only the cycle. Kind 4 is tried with 25 and 1, and both must be kept.
    for (const SCase& c :
         {SCase{0, 0, false, false, true, false}, SCase{1, 0, false, true, true, false},
          SCase{2, 0, true, true, true, false}, SCase{3, 7, false, false, false, true},
          SCase{4, 25, false, false, false, true}, SCase{4, 1, false, false, false, true}}) {
        CCameraData camera;
        camera.m_fireByPeriod = 1;
        camera.m_periodSnapshot = 1;
        camera.m_periodFtp = 1;
        camera.m_periodClient = 1;
        camera.m_periodKind = c.kind;
        camera.m_periodDay = 1;
        camera.m_periodHour = 8;
        camera.m_periodMinute = 30;
        camera.m_periodEvery = c.every;
        camera.m_checkedHoursOnly = 1;
        // Row 0 hour 0, row 6 hour 23, and hour 12 of the row named by the kind make each pass's
        // grid different; the whole array must come back unchanged.
        camera.m_alertHours[0][0] = 1;
        camera.m_alertHours[6][23] = 1;
        camera.m_alertHours[c.kind][12] = 1;
        const CCameraData saved = RoundTrip(page, camera);
        EXPECT_EQ(Find<QComboBox>(&page, "periodDay")->isEnabled(), c.day) << c.kind;
        EXPECT_EQ(Find<QSpinBox>(&page, "periodHour")->isEnabled(), c.hour) << c.kind;
        EXPECT_EQ(Find<QSpinBox>(&page, "periodMinute")->isEnabled(), c.minute) << c.kind;
        EXPECT_EQ(Find<QComboBox>(&page, "periodEvery")->isEnabled(), c.cycle) << c.kind;
        EXPECT_EQ(saved.m_periodKind, c.kind);
        EXPECT_EQ(saved.m_periodEvery, c.every) << c.kind;
        // Day, hour and minute are saved as loaded, even when the kind disables their fields.
        EXPECT_EQ(saved.m_periodDay, 1);
        EXPECT_EQ(saved.m_periodHour, 8);
        EXPECT_EQ(saved.m_periodMinute, 30);
        EXPECT_EQ(saved.m_fireByPeriod, 1);
        EXPECT_EQ(saved.m_periodSnapshot, 1);
        EXPECT_EQ(saved.m_periodFtp, 1);
        EXPECT_EQ(saved.m_periodClient, 1);
        // Sound and video were never set, so a saved zero shows that the page does not turn on
        // alerts the record left off.
        EXPECT_EQ(saved.m_periodSound, 0);
        EXPECT_EQ(saved.m_periodVideo, 0);
        EXPECT_EQ(saved.m_checkedHoursOnly, 1);
        EXPECT_EQ(saved.m_alertHours, camera.m_alertHours) << c.kind;
    }

    // The cycle list follows the kind: hours 2 to 12, minutes 1, 5 ... 55.
    QComboBox* kind = Find<QComboBox>(&page, "periodKind");
    QComboBox* every = Find<QComboBox>(&page, "periodEvery");
    // Changing the kind refills the cycle list. Kind 3 gives 11 entries starting at 2, and kind 4
    // gives 12 entries ending at 55.
    kind->setCurrentIndex(3);
    EXPECT_EQ(every->count(), 11);
    EXPECT_EQ(every->itemData(0).toInt(), 2);
    kind->setCurrentIndex(4);
    EXPECT_EQ(every->count(), 12);
    EXPECT_EQ(every->itemData(11).toInt(), 55);

    // The keyboard reaches the period's fields in reading order.
    EXPECT_EQ(kind->nextInFocusChain(), every);
    // nextInFocusChain follows the tab order, so Tab must reach kind, cycle and day one after
    // another.
    EXPECT_EQ(every->nextInFocusChain(), Find<QComboBox>(&page, "periodDay"));

    // The period's fields wait for its box; the grid for "only checked hours".
    CCameraData quiet;
    // With a default record, the period's alert boxes and the grid are disabled. Checking "only
    // checked hours" enables the grid at once, without another Load.
    page.Load(quiet);
    EXPECT_FALSE(Find<QCheckBox>(&page, "periodAlert0")->isEnabled());
    EXPECT_FALSE(page.Grid()->isEnabled());
    Find<QRadioButton>(&page, "checkedHoursOnly")->setChecked(true);
    EXPECT_TRUE(page.Grid()->isEnabled());
}

TEST_F(CameraSettingsDialogTest, HourGridPaintsByDragAndTogglesBySpace) {
    MakeTwo();
    CCameraAlertPeriodPage page(nullptr);
    page.Load(CCameraData{});
    CHourGrid* grid = page.Grid();
    // Loading a default record leaves the grid disabled, as the previous case shows, so it is
    // enabled by hand before mouse and key input.
    grid->setEnabled(true);
    // The page is shown so the view has real geometry for visualRect.
    page.show();
    // Returns the centre of a cell in viewport coordinates; rows are days and columns are hours.
    const auto centre = [grid](int day, int hour) {
        return grid->visualRect(grid->model()->index(day, hour)).center();
    };
    // A press on Monday 08:00 sets it; the drag paints the same over 09 to 11.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(1, 8));
    for (int hour = 9; hour <= 11; ++hour) {
        // Move events are sent directly, with the left button in their buttons state, because a
        // drag needs the button to be held.
        QMouseEvent move(QEvent::MouseMove, centre(1, hour),
                         grid->viewport()->mapToGlobal(centre(1, hour)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &move);
    }
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(1, 11));
    // Only hours 8 to 11 of row 1 become set; every other hour of that row stays clear.
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_EQ(grid->IsSet(1, hour), hour >= 8 && hour <= 11) << hour;
    }
    // A press on a set hour clears, and the drag clears too.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(1, 9));
    // Hour 9 is already set, so this press clears it and the drag to 10 clears that hour too.
    // Hours 8 and 11 lie outside the drag and keep their value.
    QMouseEvent move(QEvent::MouseMove, centre(1, 10), grid->viewport()->mapToGlobal(centre(1, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(1, 10));
    EXPECT_TRUE(grid->IsSet(1, 8));
    EXPECT_FALSE(grid->IsSet(1, 9));
    EXPECT_FALSE(grid->IsSet(1, 10));
    EXPECT_TRUE(grid->IsSet(1, 11));

    // The keyboard: the arrows move, Space toggles.
    grid->setCurrentCell(6, 22);
    // Starting from hour 22 of row 6, Right lands on hour 23, where two Space presses set the cell
    // and then clear it.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(grid->IsSet(6, 23));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(grid->IsSet(6, 23));

    // Saving copies the grid into m_alertHours, so row 1 keeps the result of both drags.
    CCameraData saved;
    page.Save(saved);
    EXPECT_EQ(saved.m_alertHours[1][8], 1);
    EXPECT_EQ(saved.m_alertHours[1][11], 1);
    EXPECT_EQ(saved.m_alertHours[1][9], 0);
}

TEST_F(CameraSettingsDialogTest, SchedulerPageAddsEditsDeletesAndCopies) {
    MakeTwo();
    CCameraSchedulerPage page(*m_dlg, nullptr);
    CCameraData camera;
    camera.m_schedulerEnabled = 1;
    // Entries are stored as date|time|event|state strings; the first has state "End" and the
    // second "Ready".
    camera.m_schedulerList = {"2009-03-07|08:05|Fire Sound Alert|End",
                              "2009-03-08|09:00|Enable Remote Report|Ready"};
    // The round trip leaves both the switch and the list unchanged.
    CCameraData saved = RoundTrip(page, camera);
    EXPECT_EQ(saved.m_schedulerEnabled, 1);
    EXPECT_EQ(saved.m_schedulerList, camera.m_schedulerList);
    QTreeWidget* list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The list shows a running number in column 0, the date and time joined by a space in column
    // 1, and the event in column 2.
    EXPECT_EQ(list->headerItem()->text(1), "Start Date-Time");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "2009-03-08 09:00");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "Enable Remote Report");

    // Add: the nine offered events; a fired entry may be added again, a
    // second "Ready" one is refused with its message and the dialog stays.
    std::unique_ptr<CEventDialog> add(page.MakeAddDialog());
    EXPECT_EQ(add->EventBox()->count(), 9);
    EXPECT_EQ(add->TimeEdit()->displayFormat(), "HH:mm");
    // Uses the same date, time and event as the "End" entry. The new entry is stored as "Ready"
    // and accepted, because only a duplicate "Ready" entry is refused.
    add->SetEvent({2009, 3, 7, 8, 5}, kEventSound);
    EXPECT_TRUE(add->Take());
    EXPECT_EQ(page.Entries().back(), "2009-03-07|08:05|Fire Sound Alert|Ready");
    EXPECT_EQ(list->topLevelItemCount(), 3) << "the list follows";
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2)) << "the new event is selected";
    // Taking the same dialog again would add a second identical "Ready" entry, so it is refused, a
    // message is shown and the count stays at three.
    EXPECT_FALSE(add->Take());
    EXPECT_EQ(m_notifier.m_shown.back(),
              std::string(kMessageBoxTitle) +
                  ": Failed to insert the new event.Already have the same one.");
    EXPECT_EQ(page.Entries().size(), 3u);

    // Edit: a service switch that is not offered is kept; the row is
    // "Ready" again; copying another "Ready" row is refused.
    std::unique_ptr<CEventDialog> edit(page.MakeEditDialog(1));
    // Row 1 is loaded into the dialog; moving its time to 09:30 and taking it rewrites the row
    // with state "Ready".
    EXPECT_EQ(edit->Event(), "Enable Remote Report");
    EXPECT_EQ(edit->DateEdit()->date(), QDate(2009, 3, 8));
    EXPECT_EQ(edit->TimeEdit()->time(), QTime(9, 0));
    edit->TimeEdit()->setTime(QTime(9, 30));
    EXPECT_TRUE(edit->Take());
    EXPECT_EQ(page.Entries()[1], "2009-03-08|09:30|Enable Remote Report|Ready");
    // Taking row 0 unchanged would set its state to "Ready" and make it equal to the entry added
    // above, so it is refused and row 0 keeps "End".
    std::unique_ptr<CEventDialog> copyOfAnother(page.MakeEditDialog(0));
    EXPECT_FALSE(copyOfAnother->Take()) << "row 0 would become the same as row 2";
    EXPECT_EQ(page.Entries()[0], "2009-03-07|08:05|Fire Sound Alert|End");
    // Only three rows exist, so no dialog is made for row 7.
    EXPECT_EQ(page.MakeEditDialog(7), nullptr);

    // Delete the selected row, then copy what is left.
    list->setCurrentItem(list->topLevelItem(0));
    // Deleting row 0 leaves the edited row and the added one, in that order.
    page.DeleteSelected();
    ASSERT_EQ(page.Entries().size(), 2u);
    // The clipboard text has a header line and one numbered line per entry, each ending in CR LF,
    // and a confirmation message follows.
    page.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "No.   Start Time     Event \r\n"
              "1   2009-03-08 09:30 Enable Remote Report\r\n"
              "2   2009-03-07 08:05 Fire Sound Alert\r\n");
    EXPECT_EQ(m_notifier.m_shown.back(),
              std::string(kMessageBoxTitle) +
                  ": The event scheduler information has been copied into the clipboard "
                  "successfully.");

    // Disabling the scheduler clears the switch on save but keeps the list.
    Find<QRadioButton>(&page, "disableScheduler")->setChecked(true);
    page.Save(saved);
    EXPECT_EQ(saved.m_schedulerEnabled, 0);
    EXPECT_EQ(saved.m_schedulerList.size(), 2u);
}

TEST_F(CameraSettingsDialogTest, OkStoresTheFileAndTheRunningProgramUsesIt) {
    MakeTwo();
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    Find<QLineEdit>(&dialog, "name")->setText("Front Door");
    // Index 29 is "30%" and is stored as 29; checking the fireByPeriod group box sets
    // m_fireByPeriod.
    Find<QComboBox>(&dialog, "sensitivity")->setCurrentIndex(29);
    Find<QGroupBox>(&dialog, "fireByPeriod")->setChecked(true);
    // OK applies the changes, then closes and accepts the dialog. The empty notifier shows that no
    // check failed, and both the program's table and the file read back must hold the change.
    QTest::mouseClick(Find<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_notifier.m_shown.empty());
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_name, "Front Door");
    const CSysData stored = StoredConfig();
    ASSERT_EQ(stored.GetCameraCount(), 2);
    EXPECT_EQ(stored.GetCamera(0).m_name, "Front Door");
    EXPECT_EQ(stored.GetCamera(0).m_sensitivity, 29);
    EXPECT_EQ(stored.GetCamera(0).m_fireByPeriod, 1);
    EXPECT_EQ(stored.GetCamera(1).m_name, "Gate") << "the other camera is untouched";
}

TEST_F(CameraSettingsDialogTest, ARefusedCheckShowsItsLinesAndChangesNothing) {
    MakeTwo();
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    // The first text is replaced at once. "GATE" differs from camera 1's "Gate" only in case, and
    // the check still treats it as a clash.
    Find<QLineEdit>(&dialog, "name")->setText(" gate");
    Find<QLineEdit>(&dialog, "name")->setText("GATE");
    // Apply runs the check, which refuses the name and shows one message ending in a newline.
    QTest::mouseClick(Find<QPushButton>(&dialog, "applyButton"), Qt::LeftButton);
    ASSERT_EQ(m_notifier.m_shown.size(), 1u);
    EXPECT_EQ(m_notifier.m_shown[0],
              "Please check your input again: Another camera already uses the same name. Please "
              "update Basic Tab -> Name field.\n");
    // OK runs the same check again: a second message appears, the dialog stays open, and neither
    // the program nor the file changes.
    QTest::mouseClick(Find<QPushButton>(&dialog, "okButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for the user to correct";
    EXPECT_EQ(m_notifier.m_shown.size(), 2u);
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_name, "Door");
    EXPECT_EQ(StoredConfig().GetCamera(0).m_name, "Door");
}

TEST_F(CameraSettingsDialogTest, DefaultAsksThenResetsTheCopyOnly) {
    CCameraData door = DemoCamera("Door", 1);
    door.m_sensitivity = 40;
    door.m_delayVideo = 600;
    door.m_schedulerList = {"2009-03-07|08:05|Fire Sound Alert|Ready"};
    Make({door});
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    QComboBox* sensitivity = Find<QComboBox>(&dialog, "sensitivity");

    // m_answer is the notifier's reply to the reset question; with false, nothing on the pages
    // changes.
    m_notifier.m_answer = false;
    QTest::mouseClick(Find<QPushButton>(&dialog, "defaultButton"), Qt::LeftButton);
    ASSERT_EQ(m_notifier.m_asked.size(), 1u);
    EXPECT_EQ(m_notifier.m_asked[0],
              std::string(kCameraResetTitle) + ": " + ResetQuestionText("Door"));
    EXPECT_EQ(sensitivity->currentIndex(), 40) << "Cancel keeps the page";

    m_notifier.m_answer = true;
    // With yes, the pages reset to a default record except the name, and the scheduler list
    // empties. The program still holds 40 until Apply.
    QTest::mouseClick(Find<QPushButton>(&dialog, "defaultButton"), Qt::LeftButton);
    EXPECT_EQ(sensitivity->currentIndex(), CCameraData{}.m_sensitivity);
    EXPECT_EQ(Find<QLineEdit>(&dialog, "name")->text(), "Door");
    EXPECT_EQ(Find<QTreeWidget>(&dialog, "eventList")->topLevelItemCount(), 0);
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_sensitivity, 40) << "nothing applied yet";

    // Apply writes the reset copy: defaults for sensitivity, delays and scheduler, while the name
    // and device id stay those of Door.
    EXPECT_TRUE(dialog.Apply());
    const CCameraData stored = StoredConfig().GetCamera(0);
    EXPECT_EQ(stored.m_sensitivity, CCameraData{}.m_sensitivity);
    EXPECT_EQ(stored.m_delayVideo, CCameraData{}.m_delayVideo);
    EXPECT_TRUE(stored.m_schedulerList.empty());
    EXPECT_EQ(stored.m_name, "Door");
    EXPECT_EQ(stored.m_deviceId, door.m_deviceId) << "what the camera is stays";
}

TEST_F(CameraSettingsDialogTest, TheWizardsRecordIsCheckedAndWrittenBackNotApplied) {
    MakeTwo();
    CCameraData record = DemoCamera("Yard", 2);
    {
        // Built on a record instead of a camera index, the dialog edits no camera in the table, so
        // Camera() is -1.
        CCameraSettingsDialog dialog(*m_dlg, record, nullptr);
        EXPECT_EQ(dialog.Camera(), -1);
        // The check still compares the name with the table's cameras. "door" clashes with "Door",
        // so Apply fails and the record stays as it was.
        Find<QLineEdit>(&dialog, "name")->setText("door");
        EXPECT_FALSE(dialog.Apply());
        EXPECT_EQ(m_notifier.m_shown.back(),
                  "Please check your input again: Another camera already uses the same name. "
                  "Please update Basic Tab -> Name field.\n");
        EXPECT_EQ(record.m_name, "Yard");
        Find<QLineEdit>(&dialog, "name")->setText("Back Yard");
        Find<QComboBox>(&dialog, "sensitivity")->setCurrentIndex(4);
        // A unique name passes, and Apply writes only into record.
        EXPECT_TRUE(dialog.Apply());
    }
    // Checked after the dialog's scope ends, so the record, not the dialog, holds the result;
    // neither the program nor the file gains a third camera.
    EXPECT_EQ(record.m_name, "Back Yard");
    EXPECT_EQ(record.m_sensitivity, 4);
    EXPECT_EQ(m_dlg->SysData().GetCameraCount(), 2);
    EXPECT_EQ(StoredConfig().GetCameraCount(), 2);
}

TEST_F(CameraSettingsDialogTest, TheMessagesOpenTheirPagesInOneDialog) {
    MakeTwo();
    // Sending the message through the program's event loop opens the dialog on camera 0 at the
    // Motion Detection page.
    m_dlg->Loop().Send(kMsgCameraSettingsMotion, 0, 0);
    CCameraSettingsDialog* dialog = m_window->CameraSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Camera(), 0);
    EXPECT_EQ(dialog->CurrentPage()->PageTitle(), "Motion Detection");
    for (const auto& [message, title] :
         std::vector<std::pair<unsigned, QString>>{{kMsgCameraSettingsAlertPeriod, "Alert Period"},
                                                   {kMsgCameraSettingsScheduler, "Event Scheduler"},
                                                   {kMsgCameraSettingsBasic, "Basic"}}) {
        // Each further message turns the same dialog to its page instead of opening another.
        m_dlg->Loop().Send(message, 0, 0);
        EXPECT_EQ(m_window->CameraSettingsDialog(), dialog) << "one dialog at a time";
        EXPECT_EQ(dialog->CurrentPage()->PageTitle(), title);
    }
    // The dialog is deleted after reject rather than at once, so events are processed until the
    // window no longer holds it.
    dialog->reject();
    ProcessEventsUntil([this] { return m_window->CameraSettingsDialog() == nullptr; });
    EXPECT_EQ(m_window->CameraSettingsDialog(), nullptr) << "deleted on close";
}

TEST_F(CameraSettingsDialogTest, TheMotionPagePreviewsTheCameraAndStopsWhenLeft) {
    MakeTwo();
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    dialog.OpenPage(kMsgCameraSettingsMotion);
    auto* page = dynamic_cast<CCameraMotionPage*>(dialog.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsPreviewing());
    Find<QComboBox>(&dialog, "sensitivity")->setCurrentIndex(9); // 10%

    // The first picture starts the count; the second is compared with it.
    DisplayTick();
    // DisplayTick makes a new picture, which PreviewTick takes as the first: it is shown, but
    // there is nothing to compare it with.
    page->PreviewTick();
    EXPECT_FALSE(page->PreviewPicture().isNull());
    // The block level and rows change part of the next picture. The resulting 47.917% change is
    // above the 10% chosen above, so the page beeps once. The sound is played later, hence the
    // wait for it.
    m_blockLevel = 200;
    m_blockRows = 24; // half of the picture, less the eroded edge row
    DisplayTick();
    page->PreviewTick();
    EXPECT_EQ(page->RatioText(), "47.917%");
    EXPECT_EQ(page->BeepCount(), 1);
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_sound->Played().empty(); }));
    EXPECT_EQ(m_sound->Played()[0], "tone:200/300");
    // The same picture again is not compared with itself.
    page->PreviewTick();
    EXPECT_EQ(page->BeepCount(), 1);

    // Leaving the motion page stops the preview, returning to it restarts the preview, and reject
    // stops it again.
    dialog.OpenPage(kMsgCameraSettingsBasic);
    EXPECT_FALSE(page->IsPreviewing());
    dialog.OpenPage(kMsgCameraSettingsMotion);
    EXPECT_TRUE(page->IsPreviewing());
    dialog.reject();
    EXPECT_FALSE(page->IsPreviewing());
}

TEST_F(CameraSettingsDialogTest, ADisabledCameraGetsNoPreview) {
    CCameraData door = DemoCamera("Door", 1);
    door.m_enabled = 0;
    Make({door});
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    dialog.OpenPage(kMsgCameraSettingsMotion);
    auto* page = dynamic_cast<CCameraMotionPage*>(dialog.CurrentPage());
    ASSERT_NE(page, nullptr);
    // A disabled camera gets no preview, and the page's text says so.
    EXPECT_FALSE(page->IsPreviewing());
    EXPECT_EQ(page->PreviewText(), "No preview");
}

TEST_F(CameraSettingsDialogTest, AnAppliedSensitivityDecidesTheNextCameraTick) {
    CCameraData door = DemoCamera("Door", 1);
    door.m_motionSnapshot = 0;
    door.m_motionSound = 1;
    door.m_sensitivity = 49; // 50%
    Make({door});
    CEventLoop& loop = m_dlg->Loop();
    // Alert services are started so that camera ticks run motion detection; the first display tick
    // and camera tick give the baseline picture.
    loop.Send(kMsgStartAlertServices, 0, 0);
    DisplayTick();
    loop.Send(kMsgCameraTick, 0, 0);
    // Counts log lines that start with "[Motion Detection] "; rfind from position 0 can only match
    // at the start.
    const auto motionLines = [this] {
        int n = 0;
        for (const std::string& line : LogTexts()) {
            n += line.rfind("[Motion Detection] ", 0) == 0;
        }
        return n;
    };

    // About 40% of the picture changes: below 50%, no motion.
    m_blockLevel = 200;
    // With 20 rows, about 40% of the picture changes, which is under the 50% threshold, so no
    // motion line is logged.
    m_blockRows = 20;
    DisplayTick();
    loop.Send(kMsgCameraTick, 0, 0);
    EXPECT_EQ(motionLines(), 0);

    // "20%", applied: the very next tick sees motion.
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    // Index 19 is "20%". Once it is applied, the same 40% change exceeds it on the very next tick,
    // and the file holds 19.
    Find<QComboBox>(&dialog, "sensitivity")->setCurrentIndex(19);
    ASSERT_TRUE(dialog.Apply());
    DisplayTick();
    loop.Send(kMsgCameraTick, 0, 0);
    EXPECT_EQ(motionLines(), 1);
    EXPECT_EQ(StoredConfig().GetCamera(0).m_sensitivity, 19);
}

TEST_F(CameraSettingsDialogTest, ACameraMovedOrDeletedWhileEditedIsNotConfusedWithAnother) {
    MakeTwo();
    // The dialog edits camera 1, "Gate".
    CCameraSettingsDialog dialog(*m_dlg, 1, nullptr);
    Find<QComboBox>(&dialog, "sensitivity")->setCurrentIndex(7);
    // The camera manager moves "Gate" to the top meanwhile.
    m_dlg->ChangeCameraTable([](CSysData& sys) { std::swap(sys.GetCamera(0), sys.GetCamera(1)); });
    // After the swap, Apply must follow Gate to index 0 rather than write to whatever now sits at
    // index 1, so Door keeps the default sensitivity.
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_name, "Gate");
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_sensitivity, 7);
    EXPECT_EQ(m_dlg->SysData().GetCamera(1).m_name, "Door");
    EXPECT_EQ(m_dlg->SysData().GetCamera(1).m_sensitivity, CCameraData{}.m_sensitivity);

    // Deleted meanwhile: refused, and no other camera takes the settings.
    m_dlg->ChangeCameraTable([](CSysData& sys) { sys.RemoveCamera(0); });
    // Gate, now at index 0, has been removed. Apply is refused with a message, and Door, now at
    // index 0, takes none of the settings in memory or in the file.
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(m_notifier.m_shown.back(),
              "Please check your input again: The camera is no longer in the camera manager.\n");
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_name, "Door");
    EXPECT_EQ(StoredConfig().GetCamera(0).m_sensitivity, CCameraData{}.m_sensitivity);
}

TEST_F(CameraSettingsDialogTest, TheWizardsDevicePreviewOutlivesTheMotionPages) {
    MakeTwo();
    // The wizard opened Demo Camera 2 for its own preview, then the user
    // chose to customise the new camera's settings.
    ASSERT_EQ(m_dlg->OpenForPreview(1), 1);
    CCameraData record = DemoCamera("Yard", 2);
    {
        // The wizard's preview of device 1 is already open when this dialog starts on a record for
        // the same demo device.
        CCameraSettingsDialog dialog(*m_dlg, record, nullptr);
        dialog.show();
        dialog.OpenPage(kMsgCameraSettingsMotion);
        auto* page = dialog.FindPage<CCameraMotionPage>();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsPreviewing());
        DisplayTick();
        page->PreviewTick();
        // The motion page shows pictures from the record's device while the wizard's preview is
        // still open.
        EXPECT_FALSE(page->PreviewPicture().isNull()) << "the new camera's device is shown";
        dialog.reject();
    }
    // After the dialog is gone and pending events are settled, device 1 must still be open, so
    // closing the motion page's preview does not close a device the wizard opened.
    Settle();
    ASSERT_NE(m_dlg->Devices().Source(1), nullptr);
    EXPECT_NE(m_dlg->Devices().Source(1)->IsOpened(), 0) << "still the wizard's to close";
}
