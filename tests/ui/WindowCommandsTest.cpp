#include "app/ViewModes.h"
#include "ui/CameraArea.h"
#include "ui/CameraView.h"
#include "ui/StatusLine.h"
#include "ui/UiFixture.h"
#include "ui/ViewCaption.h"
#include "ui/WindowControls.h"

#include "media/Overlay.h"
#include "support/TestHttpServer.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QShortcut>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <set>

namespace {

using WindowCommandsTest = UiFixture;

long Switch(CMainDlg& dlg, int code) {
    return dlg.Loop().Send(kMsgSwitchViewMode, 0, code);
}

// Every key sequence the window and its menus hold, with how many hold it.
std::map<QString, int> HeldKeys(QWidget& window) {
    std::map<QString, int> held;
    for (const QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            ++held[key.toString()];
        }
    }
    for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
        ++held[shortcut->key().toString()];
    }
    return held;
}

TEST_F(WindowCommandsTest, EveryKeyIsHeldOnceAndF11TogglesFullScreen) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make();
    const std::map<QString, int> held = HeldKeys(*m_window);
    for (const auto& [key, count] : held) {
        EXPECT_EQ(count, 1) << key.toStdString() << " is held more than once";
    }
    for (const char* key : {"F11", "F10", "Ctrl+P", "Ctrl+R", "PgUp", "PgDown", "Ctrl+Q"}) {
        EXPECT_EQ(held.count(key), 1u) << key;
    }

    // The key does what it says: an ambiguous key does nothing at all.
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_window->isActiveWindow(); }));
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    EXPECT_TRUE(ProcessEventsUntil([this] { return m_window->isFullScreen(); }, 2000));
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    Settle();
    EXPECT_TRUE(ProcessEventsUntil([this] { return !m_window->isFullScreen(); }, 2000));
}

// In every mode each window command has a button of a comfortable size or,
// where space is short, an item in the overflow menu beside the main menu.
TEST_F(WindowCommandsTest, EveryCommandIsReachableInEveryModeWithLargeEnoughButtons) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make();
    const std::set<QString> commands = {"Menu",
                                        "Select the view mode",
                                        "Previous camera",
                                        "Next camera",
                                        "Cycle through the cameras",
                                        "Full screen",
                                        "Minimize",
                                        "Exit"};
    for (const SViewMode& mode : ViewModeTable()) {
        ASSERT_EQ(Switch(*m_dlg, mode.code), 0) << mode.name;
        const CWindowControls* controls = m_window->Controls();
        std::set<QString> reachable;
        for (QToolButton* button : controls->Buttons()) {
            if (!button->isVisibleTo(m_window.get())) {
                continue;
            }
            EXPECT_GE(button->width(), CWindowControls::kMinSide) << mode.name;
            EXPECT_GE(button->height(), CWindowControls::kMinSide) << mode.name;
            reachable.insert(button->accessibleName());
        }
        if (controls->OverflowButton()->isVisibleTo(m_window.get())) {
            for (const QAction* item : controls->OverflowMenu()->actions()) {
                reachable.insert(item->text());
            }
        }
        for (const QString& command : commands) {
            EXPECT_TRUE(reachable.count(command)) << mode.name << ": " << command.toStdString();
        }
        EXPECT_TRUE(m_window->rect().contains(controls->geometry())) << mode.name;
    }
}

// A caption wider than its view is cut with an ellipsis on one line, so it
// never wraps out of the view's top; one that fits is drawn as it is.
TEST(ViewCaptionTest, ACaptionStaysOnOneLineWithinTheView) {
    TestApplication();
    std::tm now{};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 13;
    now.tm_hour = 10;
    CCameraData camera;
    camera.m_name = "Back garden by the shed";
    camera.m_showCameraName = 1;
    camera.m_showDate = 1;
    camera.m_showTime = 1;
    camera.m_fontSize = 14;
    const std::string full = CaptionText(camera, now);
    const auto fits = [](const CCameraData& fitted, const std::string& text, int width) {
        QFont font(QString::fromStdString(fitted.m_fontName));
        font.setPixelSize(fitted.m_fontSize);
        return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)) <= width;
    };

    const CCameraData narrow = FitCaption(camera, now, 250);
    EXPECT_EQ(CaptionText(narrow, now), narrow.m_name);
    EXPECT_TRUE(fits(narrow, narrow.m_name, 250)) << narrow.m_name;
    EXPECT_EQ(QString::fromStdString(narrow.m_name).right(1), QString(QChar(0x2026)));
    EXPECT_TRUE(
        QString::fromStdString(full).startsWith(QString::fromStdString(narrow.m_name).chopped(1)));

    const CCameraData wide = FitCaption(camera, now, 2000);
    EXPECT_EQ(CaptionText(wide, now), full);

    // A message in the caption's place joins its line; one elsewhere is cut
    // on its own.
    camera.m_showMessage = 1;
    camera.m_message = "Delivery door, keep clear at all hours of the day";
    camera.m_messagePos = camera.m_dateTimePos;
    const CCameraData joined = FitCaption(camera, now, 2000);
    EXPECT_EQ(joined.m_showMessage, 0);
    EXPECT_EQ(joined.m_name, full + " " + camera.m_message);
    camera.m_messagePos = camera.m_dateTimePos + 1;
    const CCameraData apart = FitCaption(camera, now, 200);
    EXPECT_EQ(apart.m_showMessage, 1);
    EXPECT_TRUE(fits(apart, apart.m_message, 200)) << apart.m_message;

    // Nothing to show stays nothing.
    camera.m_showCameraName = camera.m_showDate = camera.m_showTime = camera.m_showMessage = 0;
    EXPECT_EQ(CaptionText(FitCaption(camera, now, 100), now), "");
}

// A network camera that never answered says why in its view, not
// "Connecting..." for ever, and the log tells the reason once.
TEST_F(WindowCommandsTest, ACameraThatCannotBeReachedSaysSoOnceInTheLog) {
    const int port = ClosedTestPort();
    StoreConfig([port](CSysData& sys) {
        CCameraData camera;
        camera.m_type = CCameraData::kTypeNetworkCamera;
        camera.m_name = "Gate";
        camera.m_ipUrl = "http://127.0.0.1:" + std::to_string(port) + "/snapshot.jpg";
        camera.SetAvailable();
        sys.AddCamera(camera);
    });
    Make();
    ASSERT_TRUE(ProcessEventsUntil([this] {
        DisplayTick();
        return CCameraView::NoPictureText(*m_dlg, 0) == "Cannot reach the camera";
    })) << CCameraView::NoPictureText(*m_dlg, 0).toStdString();
    for (int i = 0; i < 5; ++i) {
        DisplayTick();
    }
    const std::string line =
        "No picture from the camera - Gate: The camera's address cannot be reached.";
    int count = 0;
    for (const std::string& logged : m_dlg->EventLog().Lines()) {
        count += logged.find(line) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
}

// A snapshot shows that it happened: the view flashes and the status line
// names the file. Each state mark says what it stands for.
TEST_F(WindowCommandsTest, ASnapshotFlashesAndNamesItsFileAndMarksSayWhatTheyMean) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make({1280, 1024}, true, true);
    DisplayTick();
    CCameraView* view = m_window->Area()->Views().at(0);
    view->SnapshotButton()->click();
    Settle();
    EXPECT_TRUE(view->IsFlashing());
    EXPECT_TRUE(m_window->StatusLine()->isVisibleTo(m_window.get()));
    EXPECT_TRUE(m_window->StatusLine()->text().startsWith("Snapshot saved: "))
        << m_window->StatusLine()->text().toStdString();
    EXPECT_TRUE(m_window->StatusLine()->text().endsWith(".jpg"));

    std::vector<QString> names;
    for (QWidget* mark : view->MarkWidgets()) {
        names.push_back(mark->accessibleName());
        EXPECT_TRUE(mark->toolTip().startsWith(mark->accessibleName()));
    }
    EXPECT_EQ(names, (std::vector<QString>{"Recording", "Alert services armed",
                                           "Remote monitoring on", "Motion detected"}));
    m_dlg->Loop().Send(kMsgStartAlertServices, 0, 0);
    m_window->RefreshViews(true);
    EXPECT_EQ(view->MarkWidgets()[1]->toolTip(), "Alert services armed");
    EXPECT_EQ(view->MarkWidgets()[0]->toolTip(), "Recording (off)");
}

} // namespace
