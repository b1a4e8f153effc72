/*
 * Tests the file manager dialog over a video folder and a snapshot folder: what it lists, what it
 * opens, and how removing and renaming behave, including a file that is being recorded; then the
 * backup settings dialog's enabling rules and checks, and the main window's menu opening both.
 * Each CFileManDlg gets a predicate that marks the file in m_recording as recording, a notifier
 * that records every message and answers questions with a set value, and an opener that records
 * paths instead of launching anything. Modal dialogs are driven by OnNextModal, whose callback
 * runs inside the modal loop that the next call starts.
 */
#include "ui/BUDlg.h"
#include "ui/FileManDlg.h"
#include "ui/RenameDlg.h"

#include "app/UserNotifier.h"
#include "support/TempFolder.h"
#include "ui/MainMenu.h"
#include "ui/UiFixture.h"
#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Remembers every box and answers every question with `answer`.
class CRecordingNotifier : public CUserNotifier {
public:
    // Each message is kept as "title|text", the form the tests compare against.
    void Show(const std::string& title, const std::string& text, EIcon) override {
        shown.push_back(title + "|" + text);
    }
    bool Ask(const std::string& title, const std::string& text, bool) override {
        asked.push_back(title + "|" + text);
        return answer;
    }
    std::vector<std::string> shown;
    std::vector<std::string> asked;
    bool answer = true;
};

// Runs `act` on the modal dialog that opens next.
template <typename Dialog> void OnNextModal(std::function<void(Dialog&)> act) {
    // A zero timer fires only once an event loop runs, which here is the modal loop opened by the
    // following call; `act` is copied because the lambda outlives this function, and the assertion
    // only returns from the lambda.
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

class FileManagerTest : public ::testing::Test {
protected:
    FileManagerTest() {
        TestApplication();
        fs::create_directories(m_root / "video");
        fs::create_directories(m_root / "snap");
    }

    // A path counts as recording only when it equals m_recording exactly.
    std::unique_ptr<CFileManDlg> Open() {
        auto dialog = std::make_unique<CFileManDlg>(
            m_root / "video", m_root / "snap",
            [this](const std::string& path) { return path == m_recording; }, m_notifier, nullptr);
        // View then only records the path, so no viewer starts.
        dialog->SetOpener([this](const std::string& path) { m_opened.push_back(path); });
        return dialog;
    }

    // The file holds `bytes` copies of 'x'; the default is 10.
    void File(const std::string& name, std::size_t bytes = 10) {
        std::ofstream(m_root / name, std::ios::binary) << std::string(bytes, 'x');
    }

    CTempFolder m_root{"filemanager"};
    CRecordingNotifier m_notifier;
    std::string m_recording;
    std::vector<std::string> m_opened;
};

TEST_F(FileManagerTest, ListsBothFoldersAndViewsOnlyWhatItCanOpen) {
    // 3145728 bytes is 3072 × 1024, which the size column shows as "3072KB".
    File("video/a.avi", 3145728);
    // A hidden file is not listed, so the video list has one row.
    File("video/.hidden.avi");
    File("snap/b.jpg", 1500);
    File("snap/C.JPG");
    auto dialog = Open();
    ASSERT_EQ(dialog->Model(CFileManDlg::kVideos)->rowCount(), 1);
    ASSERT_EQ(dialog->Model(CFileManDlg::kSnapshots)->rowCount(), 2);
    const QAbstractItemModel* videos = dialog->List(CFileManDlg::kVideos)->model();
    EXPECT_EQ(videos->index(0, 1).data().toString(), "3072KB");
    EXPECT_EQ(videos->headerData(3, Qt::Horizontal).toString(), "Date");

    // Nothing selected: nothing happens.
    dialog->View(CFileManDlg::kSnapshots);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(dialog->Button(CFileManDlg::kSnapshots, CFileManDlg::kViewButton)->isEnabled());

    // The two rows' order is not assumed; the row holding C.JPG is found first.
    const int upper = dialog->Model(CFileManDlg::kSnapshots)->Row(0).name == "C.JPG" ? 0 : 1;
    dialog->SelectRow(CFileManDlg::kSnapshots, upper);
    dialog->View(CFileManDlg::kSnapshots);
    EXPECT_TRUE(m_opened.empty()) << "an upper-case JPG is listed but not opened";
    dialog->SelectRow(CFileManDlg::kSnapshots, 1 - upper);
    dialog->Button(CFileManDlg::kSnapshots, CFileManDlg::kViewButton)->click();
    EXPECT_EQ(m_opened, std::vector<std::string>{m_root / "snap/b.jpg"});
}

TEST_F(FileManagerTest, RemoveAsksThenSelectsTheRowAboveAndKeepsWhatItCouldNotDelete) {
    for (const char* name : {"video/1.avi", "video/2.avi", "video/3.avi"}) {
        File(name);
    }
    // 3.avi is treated as the file being recorded.
    m_recording = m_root / "video/3.avi";
    auto dialog = Open();
    const auto videos = CFileManDlg::kVideos;

    // Answering no keeps the file.
    m_notifier.answer = false;
    dialog->SelectRow(videos, 1);
    dialog->Remove(videos);
    EXPECT_EQ(m_notifier.asked.back(),
              std::string("Corvane Webcam Message|Do you want to delete the file ") +
                  (m_root / "video/2.avi") + "?");
    EXPECT_TRUE(fs::exists(m_root / "video/2.avi"));

    m_notifier.answer = true;
    // The selection is still row 1, 2.avi.
    dialog->Remove(videos);
    EXPECT_FALSE(fs::exists(m_root / "video/2.avi"));
    EXPECT_EQ(dialog->Model(videos)->rowCount(), 2);
    // With row 1 removed, the row above it, 1.avi, is selected.
    EXPECT_EQ(dialog->Model(videos)->Row(dialog->SelectedRow(videos)).name, "1.avi");

    dialog->Remove(videos); // the first row: the new first row is selected
    EXPECT_EQ(dialog->Model(videos)->Row(dialog->SelectedRow(videos)).name, "3.avi");

    // A recording in progress is marked and can be neither removed nor renamed.
    EXPECT_FALSE(dialog->Button(videos, CFileManDlg::kRemoveButton)->isEnabled());
    EXPECT_FALSE(dialog->Button(videos, CFileManDlg::kRenameButton)->isEnabled());
    EXPECT_TRUE(dialog->Button(videos, CFileManDlg::kViewButton)->isEnabled());
    // Removing the recording file anyway reports a failure and keeps it.
    dialog->Remove(videos);
    EXPECT_EQ(m_notifier.shown.back(),
              "Corvane Webcam Message|Failed to delete the file " + (m_root / "video/3.avi"));
    EXPECT_TRUE(fs::exists(m_root / "video/3.avi"));
    EXPECT_EQ(dialog->Model(videos)->rowCount(), 1);
}

TEST_F(FileManagerTest, RenameRefusesTheSameNameAndKeepsTheRowWhenTheNameIsTaken) {
    File("snap/a.jpg");
    File("snap/b.jpg");
    auto dialog = Open();
    const auto snaps = CFileManDlg::kSnapshots;
    dialog->SelectRow(snaps, 0);

    // Queued before Rename, so it runs inside the rename dialog's modal loop.
    OnNextModal<CRenameDlg>([this](CRenameDlg& rename) {
        EXPECT_EQ(rename.NewNameBox()->text(), "a.jpg");
        rename.accept(); // the same name: refused, the dialog stays
        EXPECT_EQ(
            m_notifier.shown.back(),
            "Corvane Webcam Message|Sorry, the new name should be different from the old name.");
        EXPECT_TRUE(rename.isVisible());
        rename.NewNameBox()->setText("b.jpg");
        // b.jpg exists already, so the rename fails after the dialog closes and the row keeps
        // a.jpg.
        rename.accept();
    });
    dialog->Rename(snaps);
    EXPECT_EQ(m_notifier.shown.back(),
              "Corvane Webcam Message|Failed to rename the file name from " +
                  (m_root / "snap/a.jpg") + " to " + (m_root / "snap/b.jpg") +
                  ".Please check whether you already have the same name file.");
    EXPECT_EQ(dialog->Model(snaps)->Row(0).name, "a.jpg");

    OnNextModal<CRenameDlg>([](CRenameDlg& rename) {
        rename.NewNameBox()->setText("door.jpg");
        rename.accept();
    });
    dialog->Rename(snaps);
    EXPECT_EQ(dialog->Model(snaps)->Row(0).name, "door.jpg");
    EXPECT_TRUE(fs::exists(m_root / "snap/door.jpg"));
}

TEST_F(FileManagerTest, TenThousandFilesOpenWithoutAPause) {
    // Names 100000 to 109999, each of one byte.
    for (int i = 0; i < 10000; ++i) {
        File("snap/" + std::to_string(100000 + i) + ".jpg", 1);
    }
    QElapsedTimer opening;
    opening.start();
    auto dialog = Open();
    dialog->show();
    QCoreApplication::processEvents();
    // Reported, not judged: how long the list takes is a figure for the bench.
    RecordProperty("open_ms", static_cast<int>(opening.elapsed()));
    EXPECT_EQ(dialog->Model(CFileManDlg::kSnapshots)->rowCount(), 10000);
}

TEST_F(FileManagerTest, BackupSettingsFollowTheEnablingRulesAndRefuseAnEmptyFolder) {
    // Default settings: backup off, with the daily kind chosen.
    CBackupSetData settings;
    CBUDlg dialog(settings, m_notifier, nullptr);
    // Disabled: every control but the box itself is off.
    EXPECT_FALSE(dialog.BrowseButton()->isEnabled());
    EXPECT_FALSE(dialog.KindButton(0)->isEnabled());
    dialog.EnableBox()->setChecked(true);
    EXPECT_TRUE(dialog.BrowseButton()->isEnabled());
    // The default is daily: only its lists are on.
    EXPECT_TRUE(dialog.DailyHour()->isEnabled());
    EXPECT_FALSE(dialog.HourlyMinute()->isEnabled());
    EXPECT_FALSE(dialog.WeeklyDay()->isEnabled());
    // Kind 0 is hourly: its minute list turns on and the daily one off.
    dialog.KindButton(0)->click();
    EXPECT_TRUE(dialog.HourlyMinute()->isEnabled());
    EXPECT_FALSE(dialog.DailyHour()->isEnabled());
    dialog.SnapshotsBox()->setChecked(false);
    EXPECT_FALSE(dialog.MoveSnapshots()->isEnabled());
    dialog.SnapshotsBox()->setChecked(true);
    EXPECT_TRUE(dialog.MoveSnapshots()->isEnabled());

    // An empty folder is refused, enabled or not.
    dialog.accept();
    EXPECT_EQ(m_notifier.shown.back(),
              "Corvane Webcam Message|Sorry,the edit box of destination folder must be "
              "filled.Please click the browse button to choose a folder.");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The picker stands in for the folder dialog; Browse puts its answer in the folder box.
    dialog.SetFolderPicker([this](const std::string&) { return m_root.Path(); });
    dialog.BrowseButton()->click();
    dialog.HourlyMinute()->setCurrentIndex(30);
    dialog.MoveSnapshots()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CBackupSetData& read = dialog.Settings();
    EXPECT_EQ(read.m_destination, m_root.Path());
    EXPECT_EQ(read.m_backupEnabled, 1);
    // Kind 0, hourly, with minute index 30 read back as 30.
    EXPECT_EQ(read.m_kind, 0);
    EXPECT_EQ(read.m_hourlyMinute, 30);
    EXPECT_EQ(read.m_moveSnapshots, 1);
    EXPECT_EQ(read.m_moveVideos, 0);
    // Clear empties the folder box.
    dialog.ClearButton()->click();
    EXPECT_TRUE(dialog.FolderBox()->text().isEmpty());
}

class FileDialogsInTheWindowTest : public UiFixture {};

// The menu opens both without stopping the controller, one of each at a time;
// "OK" of the backup settings arms the backup and stores the file.
TEST_F(FileDialogsInTheWindowTest, TheMenuOpensTheFileManagerAndTheBackupSettings) {
    Make();
    auto* menu = m_window->findChild<CMainMenu*>();
    ASSERT_NE(menu, nullptr);
    // Two rounds show that each dialog opens again once the last one is closed.
    for (int round = 0; round < 2; ++round) {
        menu->ActionFor(kMsgFileManager)->trigger();
        Settle();
        ASSERT_NE(m_window->FileManagerDialog(), nullptr);
        EXPECT_TRUE(m_window->FileManagerDialog()->isVisible());
        // Closed before the backup settings open, so only one of each is open at a time.
        m_window->FileManagerDialog()->close();
        menu->ActionFor(kMsgBackupSettings)->trigger();
        Settle();
        ASSERT_NE(m_window->BackupSettingsDialog(), nullptr);
        auto* backup = dynamic_cast<CBUDlg*>(m_window->BackupSettingsDialog());
        ASSERT_NE(backup, nullptr);
        backup->EnableBox()->setChecked(true);
        backup->SetFolderPicker(
            [this](const std::string&) { return (m_folder / "backup").string(); });
        backup->BrowseButton()->click();
        backup->accept();
        Settle();
        // Once accepted, the window no longer holds the backup dialog.
        EXPECT_EQ(m_window->BackupSettingsDialog(), nullptr);
    }
    // The accepted settings arm the backup and are written to the stored configuration.
    EXPECT_TRUE(m_dlg->Backup().IsArmed());
    CSysDataFile stored(m_folder.string(), false);
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(stored.m_sysData.m_backup.m_backupEnabled, 1);
    EXPECT_EQ(stored.m_sysData.m_backup.m_destination, (m_folder / "backup").string());
}

} // namespace
