/*
 * Drives the general settings dialog of a window built by UiFixture and checks what OK, Apply, the
 * folder pickers, the log browse button and help do to the stored data file, the controller's copy
 * of it and the autostart entry under the test folder. A recording notifier stands in for message
 * boxes, so each test can assert exactly which texts the user would have been shown. Open reaches
 * the dialog the way a menu click would, by posting the settings message to the controller's loop
 * and settling. Stored reads the file back from disk, so it is checked apart from the controller's
 * in-memory data.
 */
#include "ui/GeneralSettingsDialog.h"

#include "app/GeneralSettingsCheck.h"
#include "app/UserNotifier.h"
#include "ui/CameraArea.h"
#include "ui/CameraView.h"
#include "ui/UiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Keeps the text of every message instead of showing it; title and icon are dropped, so the tests
// compare texts only.
class CBoxes : public CUserNotifier {
public:
    void Show(const std::string&, const std::string& text, EIcon) override {
        shown.push_back(text);
    }
    // Every question is answered yes, so no test can stop on one.
    bool Ask(const std::string&, const std::string&, bool) override { return true; }
    std::vector<std::string> shown;
};

class GeneralSettingsTest : public UiFixture {
protected:
    // Set in the constructor, so the notifier is already in place before any test calls Make.
    GeneralSettingsTest() { m_useNotifier = &m_boxes; }

    // Settle lets the posted message run; the window's pointer is null if no dialog was made,
    // which callers assert.
    CGeneralSettingsDialog* Open() {
        m_dlg->Loop().Post(kMsgGeneralSettings);
        Settle();
        return m_window->GeneralSettingsDialog();
    }

    // A fresh file object loads straight from m_folder; EXPECT_EQ flags a failed load without
    // ending the test, and the data it then returns is whatever the object held.
    CGeneralData Stored() const {
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        return file.m_sysData.m_general;
    }

    // The entry lives in the test folder's own config tree, so making and removing it stays inside
    // the test folder.
    fs::path Entry() const { return m_folder / "config" / "autostart" / "vigilo.desktop"; }

    CBoxes m_boxes;
};

TEST_F(GeneralSettingsTest, OkStoresTheFileAndTheStartEntryFollowsTheBox) {
    Make();
    CGeneralSettingsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->StartWithSystemBox()->setChecked(true);
    dialog->NotificationBox()->setChecked(true);
    dialog->VideoFreeSpaceBox()->setChecked(false);
    // Unticking the free-space check disables its list at once, before OK.
    EXPECT_FALSE(dialog->VideoFreeSpaceList()->isEnabled()) << "a value only matters while ticked";
    dialog->CycleList(0)->setCurrentText("30");
    dialog->VideoFormat(2)->setChecked(true);
    const fs::path videos = m_folder / "new" / "videos";
    dialog->VideoFolder()->setText(QString::fromStdString(videos.string()));
    // accept runs the same checks and saving as pressing OK.
    dialog->accept();
    Settle();
    // No message means every field passed the checks.
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_window->GeneralSettingsDialog(), nullptr) << "OK closes it";

    const CGeneralData stored = Stored();
    EXPECT_EQ(stored.m_startWithWindows, 1);
    EXPECT_EQ(stored.m_showNotification, 1);
    EXPECT_EQ(stored.m_videoFreeSpaceCheck, 0);
    // The test never touches the list, so the 50 it held stays stored even though the check itself
    // is now 0.
    EXPECT_EQ(stored.m_videoFreeSpaceMB, 50) << "the list keeps its value while unticked";
    EXPECT_EQ(stored.m_cycleStandard, 30);
    EXPECT_EQ(stored.m_videoNameFormat, "MMDD-HHMMSS");
    // The snapshot format was never chosen, so the stored value is the list's first entry.
    EXPECT_EQ(stored.m_snapshotNameFormat, "YYMMDD-HHMMSS") << "an empty format is the first";
    EXPECT_EQ(stored.m_videoDir, videos.string());
    // OK makes a missing video folder, including its parent "new", rather than refusing it.
    EXPECT_TRUE(fs::is_directory(videos)) << "the new folder is there for the next file";
    // The controller's copy equals the file, so later code sees the new values without reloading.
    EXPECT_EQ(m_dlg->SysData().m_general, stored);
    EXPECT_TRUE(fs::exists(Entry()));

    // Apply, without closing, takes the entry away again.
    dialog = Open();
    // OK destroyed the first dialog, so this is a new one loaded from the values just stored.
    dialog->StartWithSystemBox()->setChecked(false);
    dialog->ApplyButton()->click();
    // Unlike OK, Apply leaves the dialog open while still writing the file and removing the entry.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_EQ(Stored().m_startWithWindows, 0);
}

// The file says start with the system, but no entry exists; OK with the box untouched must still
// write it.
TEST_F(GeneralSettingsTest, AStoredOneMakesTheEntryWhereItIsMissing) {
    StoreConfig([](CSysData& sys) { sys.m_general.m_startWithWindows = 1; });
    Make();
    // Make alone does not create the entry; only saving the dialog does.
    ASSERT_FALSE(fs::exists(Entry()));
    CGeneralSettingsDialog* dialog = Open();
    ASSERT_TRUE(dialog->StartWithSystemBox()->isChecked());
    dialog->accept();
    EXPECT_TRUE(fs::exists(Entry()));
}

TEST_F(GeneralSettingsTest, RefusesFoldersItCannotUseAndChangesNothing) {
    Make();
    // A regular file, so any folder path below it can never be created.
    std::ofstream(m_folder / "plain-file") << "x";
    struct SCase {
        const char* name;
        std::function<void(CGeneralSettingsDialog&)> edit;
        std::string text;
    };
    // Each case pairs one bad edit with the one message expected for it, trailing newline
    // included.
    const std::vector<SCase> cases = {
        {"empty video folder", [](CGeneralSettingsDialog& d) { d.VideoFolder()->clear(); },
         "The folder for your video files is empty. Please choose a folder.\n"},
        {"relative snapshot folder",
         [](CGeneralSettingsDialog& d) { d.SnapshotFolder()->setText("shots"); },
         "The folder for your snapshot files must be a full path (beginning with \"/\"): "
         "shots\n"},
        {"log folder under a file",
         [this](CGeneralSettingsDialog& d) {
             d.LogFolder()->setText(QString::fromStdString((m_folder / "plain-file/log").string()));
         },
         "The folder for your log files cannot be created: " +
             (m_folder / "plain-file/log").string() + "\n"},
    };
    // Read once before the loop; every refused case must leave the file exactly like this.
    const CGeneralData before = Stored();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each turn so the size check counts only this case's message.
        m_boxes.shown.clear();
        CGeneralSettingsDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        // Ticking notifications next to the bad folder shows that a refusal drops every edit:
        // neither the file nor the controller's copy gets the 1.
        dialog->NotificationBox()->setChecked(true);
        c.edit(*dialog);
        dialog->accept();
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0], c.text);
        EXPECT_TRUE(dialog->isVisible()) << "a refused OK keeps the dialog open";
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(m_dlg->SysData().m_general.m_showNotification, 0);
        // reject closes this dialog so the next Open builds a fresh one; Settle lets the close
        // finish first.
        dialog->reject();
        Settle();
    }
}

TEST_F(GeneralSettingsTest, TheNextSnapshotGoesToTheNewFolder) {
    StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
    Make({1280, 1024}, true, true);
    DisplayTick();
    CGeneralSettingsDialog* dialog = Open();
    const fs::path shots = m_folder / "elsewhere" / "shots";
    dialog->SnapshotFolder()->setText(QString::fromStdString(shots.string()));
    dialog->accept();
    // The snapshot is taken straight after OK, with no reload, so the new folder must already be
    // in use.
    m_window->Area()->Views()[0]->SnapshotButton()->click();
    Settle();
    ASSERT_TRUE(fs::is_directory(shots));
    // Exactly one file lands in the new folder and none in the default snapshot_output folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "snapshot_output"),
                            fs::directory_iterator()),
              0);
}

TEST_F(GeneralSettingsTest, PickersAndBrowseUseTheFolders) {
    Make();
    CGeneralSettingsDialog* dialog = Open();
    std::vector<std::string> titles;
    // Returns a path for the first pick only; the empty string of the second stands for a
    // cancelled pick.
    dialog->SetFolderPicker([&](const std::string& title, const std::string&) {
        titles.push_back(title);
        return titles.size() == 1 ? std::string("/tmp/picked") : std::string();
    });
    std::string opened;
    // Records the folder and reports failure, so the log browse button must show its message.
    dialog->SetFolderOpener([&](const std::string& folder) {
        opened = folder;
        return false;
    });
    dialog->VideoFolderButton()->click();
    EXPECT_EQ(dialog->VideoFolder()->text(), "/tmp/picked");
    const QString snapshots = dialog->SnapshotFolder()->text();
    dialog->SnapshotFolderButton()->click();
    EXPECT_EQ(dialog->SnapshotFolder()->text(), snapshots) << "a cancelled pick changes nothing";
    // Each button passes its own title, in the order the buttons were clicked.
    EXPECT_EQ(titles, (std::vector<std::string>{kPickVideoFolderTitle, kPickSnapshotFolderTitle}));
    dialog->LogBrowseButton()->click();
    // The log browse button opens the stored log folder from the controller's data.
    EXPECT_EQ(opened, m_dlg->SysData().m_general.m_logDir);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], "The log folder could not be opened: " + opened);
    // Another page joins the tabs and applies with the dialog.
    bool applied = false;
    const int tabs = dialog->Tabs()->count();
    // The added page brings its own apply callback, which the dialog's Apply must call along with
    // its own saving.
    dialog->AddPage(new QWidget, "Other", [&] { applied = true; });
    EXPECT_EQ(dialog->Tabs()->count(), tabs + 1);
    // Apply saves like OK, which makes the video folder, so it is moved into the test folder
    // instead of "/tmp/picked".
    dialog->VideoFolder()->setText(QString::fromStdString((m_folder / "v").string()));
    dialog->ApplyButton()->click();
    EXPECT_TRUE(applied);
}

TEST_F(GeneralSettingsTest, HelpOpensTheShippedManualOrSaysWhereItIs) {
    Make();
    std::vector<std::string> opened;
    bool opens = true;
    // Records each path handed to the viewer and reports whatever opens holds at that moment.
    m_window->SetHelpOpener([&](const std::string& path) {
        opened.push_back(path);
        return opens;
    });
    m_dlg->Loop().Post(kMsgHelp);
    Settle();
    ASSERT_EQ(opened.size(), 1u);
    // With no path set, help hands over a real file named index.html.
    EXPECT_TRUE(fs::is_regular_file(opened[0])) << opened[0];
    EXPECT_EQ(fs::path(opened[0]).filename(), "index.html");
    EXPECT_TRUE(m_boxes.shown.empty());

    // A viewer that fails leads to one message naming the same path.
    opens = false;
    m_dlg->Loop().Post(kMsgHelp);
    Settle();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], "No program could open the manual. It is at " + opened[0] + ".");

    // A path that does not exist is reported without calling the viewer.
    m_window->SetManualPath((m_folder / "missing.html").string());
    m_dlg->Loop().Post(kMsgHelp);
    Settle();
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    // rfind from position 0 returns 0 only when the message begins with this text, so only its
    // start is checked.
    EXPECT_EQ(m_boxes.shown[1].rfind("The manual was not found. It is installed as ", 0), 0u);
    EXPECT_EQ(opened.size(), 2u) << "a missing manual is not handed to the viewer";
}

} // namespace
