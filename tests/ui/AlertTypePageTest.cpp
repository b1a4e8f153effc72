#include "ui/AlertTypePage.h"
#include "config/CameraData.h"
#include "support/ProtocolPeers.h"
#include "ui/PageFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

// The page's control whose accessible name is `name`; of two alike (the
// e-mail and FTP passwords), the one on the sub-page shown.
template <typename T> T* Control(QWidget& page, const QString& name) {
    QList<T*> found;
    for (T* widget : page.findChildren<T*>()) {
        if (widget->accessibleName() == name) {
            found << widget;
        }
    }
    for (T* widget : found) {
        if (found.size() == 1 || widget->isVisibleTo(&page)) {
            return widget;
        }
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

CAlertType EveryFieldSet() {
    CAlertType alert;
    alert.m_soundSource = 1;
    alert.m_wavFile = "/sounds/bell.wav";
    alert.m_soundName = "kept";
    alert.m_mailServer = "mail.example.test";
    alert.m_mailPort = 587;
    alert.m_mailSender = "cam@example.test";
    alert.m_mailPassword = "p\xC3\xA4ss";
    alert.m_mailReserved = 7;
    alert.m_mailAuthType = 3;
    alert.m_mailRecipient = "a@example.test; b@example.test";
    alert.m_mailAttachment = 1;
    alert.m_mailMessage = "Two lines\nof text";
    alert.m_url = "http://example.test/door";
    alert.m_exePath = "/usr/bin/notify-send";
    alert.m_exeParams = "\"Motion\" now";
    alert.m_ftpServer = "ftp.example.test";
    alert.m_ftpUser = "uploader";
    alert.m_ftpPassword = "secret";
    alert.m_ftpFileType = 1;
    alert.m_ftpDir = "/cam";
    alert.m_ftpPort = 2121;
    alert.m_ftpPrefix = "Door";
    alert.m_ftpUsePrefix = 1;
    alert.m_videoDuration = 600;
    alert.m_ftpVideoDuration = 60;
    alert.m_mailVideoDuration = 40;
    return alert;
}

// Values no control offers, as a hand-edited file may hold them.
CAlertType OutOfRange() {
    CAlertType alert;
    alert.m_soundSource = 5;
    alert.m_mailAuthType = 9;
    alert.m_mailAttachment = -1;
    alert.m_mailPort = 0;
    alert.m_ftpPort = 70000;
    alert.m_ftpFileType = 4;
    alert.m_videoDuration = 45;
    alert.m_ftpVideoDuration = 0;
    alert.m_mailVideoDuration = 1000;
    return alert;
}

} // namespace

using AlertTypePageTest = PageFixture;

TEST_F(AlertTypePageTest, SavesWhatItLoaded) {
    Make();
    CAlertTypePage page(*m_dlg, nullptr);
    const struct {
        const char* name;
        CAlertType alert;
    } cases[] = {{"defaults", CAlertType()},
                 {"every field set", EveryFieldSet()},
                 {"values no control offers", OutOfRange()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCameraData camera;
        camera.m_alertType = c.alert;
        page.Load(camera);
        // The page writes its own record only.
        CCameraData other;
        other.m_name = "other";
        other.m_motionEmail = 1;
        page.Save(other);
        EXPECT_EQ(other.m_alertType, c.alert);
        EXPECT_EQ(other.m_name, "other");
        EXPECT_EQ(other.m_motionEmail, 1);
    }
}

TEST_F(AlertTypePageTest, SavesWhatTheUserChanged) {
    Make();
    CAlertTypePage page(*m_dlg, nullptr);
    page.Load(CCameraData());
    EXPECT_FALSE(Control<QLineEdit>(page, "WAV file path")->isEnabled());
    Control<QRadioButton>(page, "WAV file")->click();
    EXPECT_TRUE(Control<QLineEdit>(page, "WAV file path")->isEnabled());
    Control<QLineEdit>(page, "WAV file path")->setText("/a.wav");
    Control<QLineEdit>(page, "Mail Server Address")->setText("smtp.example.test");
    Control<QSpinBox>(page, "Port")->setValue(465);
    Control<QComboBox>(page, "Mail Authorization Type")->setCurrentText("MD5");
    Control<QComboBox>(page, "Email Atachment Content")->setCurrentText("Video");
    Control<QPlainTextEdit>(page, "Message")->setPlainText("Hello");
    Control<QLineEdit>(page, "Url Address")->setText("example.test");
    Control<QLineEdit>(page, "Parameters of the file")->setText("-x");
    EXPECT_FALSE(Control<QLineEdit>(page, "Prefix")->isEnabled());
    Control<QCheckBox>(page, "Using the following prefix when uploading the snapshot file")
        ->click();
    EXPECT_TRUE(Control<QLineEdit>(page, "Prefix")->isEnabled());
    Control<QComboBox>(page, "Video Clip Duration")->setCurrentText("120");

    CCameraData saved;
    page.Save(saved);
    const CAlertType& alert = saved.m_alertType;
    EXPECT_EQ(alert.m_soundSource, 1);
    EXPECT_EQ(alert.m_wavFile, "/a.wav");
    EXPECT_EQ(alert.m_mailServer, "smtp.example.test");
    EXPECT_EQ(alert.m_mailPort, 465);
    EXPECT_EQ(alert.m_mailAuthType, 1);
    EXPECT_EQ(alert.m_mailAttachment, 1);
    EXPECT_EQ(alert.m_mailMessage, "Hello");
    // Stored as typed; only the URL test puts "http://" in front.
    EXPECT_EQ(alert.m_url, "example.test");
    EXPECT_EQ(alert.m_exeParams, "-x");
    EXPECT_EQ(alert.m_ftpUsePrefix, 1);
    EXPECT_EQ(alert.m_videoDuration, 120);
}

TEST_F(AlertTypePageTest, BrowseFillsTheBoxWithThePickedFile) {
    Make();
    CAlertTypePage page(*m_dlg, nullptr);
    page.Load(CCameraData());
    QStringList filters;
    page.SetFilePicker([&](const QString&, const QString&, const QString& filter) {
        filters << filter;
        return filters.size() == 1 ? QString("/sounds/door.wav") : QString();
    });
    Control<QRadioButton>(page, "WAV file")->click();
    Control<QPushButton>(page, "Browse for the WAV file")->click();
    EXPECT_EQ(Control<QLineEdit>(page, "WAV file path")->text(), "/sounds/door.wav");
    // A cancelled picker leaves the box alone.
    Control<QLineEdit>(page, "File Path")->setText("/bin/true");
    Control<QPushButton>(page, "Browse for the program")->click();
    EXPECT_EQ(Control<QLineEdit>(page, "File Path")->text(), "/bin/true");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Execute Files (*.wav)");
    EXPECT_TRUE(filters[1].startsWith("Execute Files (*.exe *.com *.bat)"));
}

TEST_F(AlertTypePageTest, LocalTestsShowTheirOutcomeInTheBoxAndBesideTheButton) {
    Make();
    const std::filesystem::path snapshots = m_folder / "data-directory";
    std::filesystem::create_directories(snapshots);
    struct SCase {
        const char* name;
        CAlertTypePage::ESubPage page;
        std::function<void(QWidget&)> fill;
        std::string text;
        std::function<void()> check;
    };
    const SCase cases[] = {
        {"sound with an empty box", CAlertTypePage::kSound, [](QWidget&) {},
         "Fire the Sound alert successfully.",
         [this] {
             EXPECT_TRUE(Logged("Test service - Play the computer alarm"));
             m_sound->WaitStarted(1);
             EXPECT_EQ(m_sound->Played().back(), "tone:200/300");
         }},
        {"sound with a file", CAlertTypePage::kSound,
         [](QWidget& page) {
             Control<QRadioButton>(page, "WAV file")->click();
             Control<QLineEdit>(page, "WAV file path")->setText("/sounds/door.wav");
         },
         "Fire the Sound alert successfully.",
         [this] { EXPECT_TRUE(Logged("Test service - Play the sound file:/sounds/door.wav")); }},
        {"run program with an empty path", CAlertTypePage::kRunExe, [](QWidget&) {},
         "Please input the exe path first.",
         [this] { EXPECT_TRUE(m_launcher->m_started.empty()); }},
        {"run program", CAlertTypePage::kRunExe,
         [](QWidget& page) {
             Control<QLineEdit>(page, "File Path")->setText("/usr/bin/logger");
             Control<QLineEdit>(page, "Parameters of the file")->setText("-t \"cam one\"");
         },
         "Fire the Run Exe alert successfully.",
         [this] {
             ASSERT_EQ(m_launcher->m_started.size(), 1u);
             EXPECT_EQ(m_launcher->m_started[0].program, "/usr/bin/logger");
             EXPECT_EQ(m_launcher->m_started[0].args, std::vector<std::string>({"-t", "cam one"}));
         }},
        {"run program that cannot start", CAlertTypePage::kRunExe,
         [this](QWidget& page) {
             m_launcher->m_succeeds = false;
             Control<QLineEdit>(page, "File Path")->setText("/nowhere/program");
         },
         "Failed to fire the Run Exe alert.", [] {}},
        {"URL without a scheme", CAlertTypePage::kUrl,
         [](QWidget& page) { Control<QLineEdit>(page, "Url Address")->setText("example.test/a"); },
         "Fire the URL alert successfully.",
         [this] {
             ASSERT_EQ(m_opener->m_opened.size(), 1u);
             EXPECT_EQ(m_opener->m_opened[0], "http://example.test/a");
             EXPECT_EQ(m_dlg->SysData().m_cameras[0].m_alertType.m_url, "http://example.test/a");
         }},
        {"snapshot into the data directory", CAlertTypePage::kSnapshot,
         [&snapshots](QWidget& page) {
             Control<QLineEdit>(page, "Data Directory")->setText(QString::fromStdString(snapshots));
         },
         "Fire the Snapshot alert successfully.",
         [&snapshots] { EXPECT_FALSE(std::filesystem::is_empty(snapshots)); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.m_boxes.clear();
        CAlertTypePage page(*m_dlg, nullptr);
        page.Load(m_dlg->SysData().m_cameras[0]);
        page.ShowSubPage(c.page);
        c.fill(page);
        page.TestButton(c.page)->click();
        ASSERT_EQ(m_notifier.m_boxes.size(), 1u);
        EXPECT_EQ(m_notifier.m_boxes[0].title, "Corvane Webcam Message");
        EXPECT_EQ(m_notifier.m_boxes[0].text, c.text);
        EXPECT_EQ(m_notifier.m_boxes[0].icon, CUserNotifier::EIcon::Information);
        EXPECT_EQ(page.ResultLabel(c.page)->text().toStdString(), c.text);
        c.check();
    }
    // The URL test showed the completed address in its box.
    CAlertTypePage page(*m_dlg, nullptr);
    Control<QLineEdit>(page, "Url Address")->setText("example.test");
    page.TestButton(CAlertTypePage::kUrl)->click();
    EXPECT_EQ(Control<QLineEdit>(page, "Url Address")->text(), "http://example.test");
}

TEST_F(AlertTypePageTest, TheAccessibleActionOfATestButtonRunsTheTest) {
    Make();
    CAlertTypePage page(*m_dlg, nullptr);
    page.ShowSubPage(CAlertTypePage::kRunExe);
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(page.TestButton(CAlertTypePage::kRunExe));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "Test Run EXE Alert");
    // A pressed button animates its click before it clicks.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(ProcessEventsUntil([this] { return !m_notifier.m_boxes.empty(); }));
    ASSERT_EQ(m_notifier.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifier.m_boxes[0].text, "Please input the exe path first.");
}

TEST_F(AlertTypePageTest, TheClientAlertTestDoesNothing) {
    Make();
    CAlertTypePage page(*m_dlg, nullptr);
    page.ShowSubPage(CAlertTypePage::kClient);
    EXPECT_NE(page.findChild<QLabel*>(), nullptr);
    page.TestButton(CAlertTypePage::kClient)->click();
    Settle();
    EXPECT_TRUE(m_notifier.m_boxes.empty());
    EXPECT_TRUE(page.ResultLabel(CAlertTypePage::kClient)->text().isEmpty());
    EXPECT_EQ(page.TestButton(CAlertTypePage::kVideo), nullptr);
}

TEST_F(AlertTypePageTest, MailTestReachesTheServerAndReportsTheOutcome) {
    Make();
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    CAlertTypePage page(*m_dlg, nullptr);
    page.Load(m_dlg->SysData().m_cameras[0]);
    page.ShowSubPage(CAlertTypePage::kEmail);
    QPushButton* test = page.TestButton(CAlertTypePage::kEmail);
    QLabel* result = page.ResultLabel(CAlertTypePage::kEmail);

    // An incomplete page is refused at once, and nothing is sent.
    test->click();
    ASSERT_EQ(m_notifier.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifier.m_boxes[0].text, "Please fill the Mail Server Address.");
    EXPECT_EQ(result->text(), "Please fill the Mail Server Address.");

    Control<QLineEdit>(page, "Mail Server Address")->setText("127.0.0.1");
    Control<QSpinBox>(page, "Port")->setValue(peer.Port());
    Control<QLineEdit>(page, "Sender Email Address")->setText("cam@vigilo.test");
    Control<QLineEdit>(page, "Password")->setText("secret");
    Control<QComboBox>(page, "Mail Authorization Type")->setCurrentText("Auth");
    Control<QLineEdit>(page, "Recipient Email Address")->setText("alice@example.test");
    test->click();
    // The page waits without blocking; the button comes back with the outcome.
    EXPECT_FALSE(test->isEnabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return test->isEnabled(); }));
    EXPECT_EQ(result->text(), "Send the email successfully.");
    ASSERT_EQ(m_notifier.m_boxes.size(), 2u);
    EXPECT_EQ(m_notifier.m_boxes[1].title, "Corvane Webcam Message");
    EXPECT_EQ(m_notifier.m_boxes[1].text, "Send the email successfully.");
    EXPECT_EQ(peer.Message(1)["rcpt_tos"][0], "alice@example.test");
    EXPECT_TRUE(Logged("Test service - Send the email with the snapshot file "));
}

TEST_F(AlertTypePageTest, FtpTestUploadsASnapshot) {
    Make();
    CFtpPeer peer;
    CAlertTypePage page(*m_dlg, nullptr);
    page.ShowSubPage(CAlertTypePage::kFtp);
    Control<QLineEdit>(page, "Ftp Server Address")->setText("127.0.0.1");
    Control<QSpinBox>(page, "Ftp Port")->setValue(peer.Port());
    Control<QLineEdit>(page, "Ftp User Name")->setText("vigilo");
    Control<QLineEdit>(page, "Password")->setText("secret");
    Control<QCheckBox>(page, "Using the following prefix when uploading the snapshot file")
        ->click();
    page.TestButton(CAlertTypePage::kFtp)->click();
    QLabel* result = page.ResultLabel(CAlertTypePage::kFtp);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return page.TestButton(CAlertTypePage::kFtp)->isEnabled(); }));
    EXPECT_EQ(result->text(), "FTP Upload successfully.");
    ASSERT_EQ(m_notifier.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifier.m_boxes[0].text, "FTP Upload successfully.");
    // The page's prefix, for the camera of slot 0.
    EXPECT_TRUE(std::filesystem::exists(peer.Root("Webcam1.jpg")));
}

TEST_F(AlertTypePageTest, AnOutcomeAfterThePageClosedStillShowsItsBox) {
    Make();
    CFtpPeer peer;
    auto page = std::make_unique<CAlertTypePage>(*m_dlg, nullptr);
    page->ShowSubPage(CAlertTypePage::kFtp);
    Control<QLineEdit>(*page, "Ftp Server Address")->setText("127.0.0.1");
    Control<QSpinBox>(*page, "Ftp Port")->setValue(peer.Port());
    Control<QLineEdit>(*page, "Ftp User Name")->setText("vigilo");
    Control<QLineEdit>(*page, "Password")->setText("wrong");
    page->TestButton(CAlertTypePage::kFtp)->click();
    page.reset();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_notifier.m_boxes.empty(); }));
    EXPECT_EQ(m_notifier.m_boxes[0].text, "Log to the FTP server failed.");
}
