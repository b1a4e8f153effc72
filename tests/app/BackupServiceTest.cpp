/*
 * Tests the backup service through the real controller in virtual time. A daily backup at its
 * minute copies the snapshot and video folders into a dated folder under the destination and logs
 * one line, and an exit backup runs when the setting asks for it.
 */
#include "support/ControllerFixture.h"
#include "support/WaitUntil.h"

#include <fstream>

namespace {

class BackupServiceTest : public ControllerFixture {
protected:
    BackupServiceTest() : ControllerFixture("backup-service") {}

    CMainDlg& MakeWithBackup(int onExit) {
        return MakeController(CCameraData{}, {}, {}, [this, onExit](CSysData& sysData) {
            sysData.m_backup.m_backupEnabled = 1;
            sysData.m_backup.m_onExit = onExit;
            sysData.m_backup.m_destination = (m_folder / "backup").string();
            sysData.m_general.m_alertOnStartup = 0;
        });
    }

    std::string Dated(const char* day) const { return (m_folder / "backup" / day).string(); }
};

TEST_F(BackupServiceTest, RunsAtItsMinuteOnAWorkerAndLogsOneLine) {
    // The clock starts at 23:58:30. The first minute reaches 23:59:30 and does nothing, and the
    // second passes midnight, so the copy lands in the next day's folder.
    m_clock.SetLocal(2026, 3, 5, 23, 58, 30);
    CMainDlg& dlg = MakeWithBackup(0);
    dlg.Initialize();
    EXPECT_TRUE(dlg.Backup().IsArmed());
    std::ofstream(dlg.SysData().m_general.m_snapshotDir + "/a.jpg") << "picture";

    // The minute before midnight does nothing; the tick at 00:00 copies.
    dlg.Loop().RunFor(60000);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "backup"));
    dlg.Loop().RunFor(60000);
    // The copy runs off the loop, and its log line arrives only when pending messages are
    // processed, so the test polls both together.
    ASSERT_TRUE(WaitUntil([&] {
        dlg.Loop().ProcessPending();
        return Logged("Backup to ");
    }));
    EXPECT_TRUE(std::filesystem::exists(Dated("2026-03-06") + "/a.jpg"));
    EXPECT_TRUE(Logged("Backup to " + Dated("2026-03-06") + " (")) << dlg.EventLog().Lines().back();
    EXPECT_FALSE(dlg.Backup().IsRunning());
    dlg.Exit(false);
}

// With on-exit set to 1, Exit itself copies the day's files into the current day's folder.
TEST_F(BackupServiceTest, ExitRunsTheExitBackupWhenAsked) {
    CMainDlg& dlg = MakeWithBackup(1);
    dlg.Initialize();
    std::ofstream(dlg.SysData().m_general.m_videoDir + "/v.avi") << "video";
    dlg.Exit(false);
    EXPECT_TRUE(std::filesystem::exists(Dated("2026-03-05") + "/v.avi"));
    // The exit saved the day's lines to its file.
    std::string saved;
    // Every file in the log folder is read, so the test does not depend on how the saved file is
    // named.
    for (const auto& entry : std::filesystem::directory_iterator(dlg.EventLog().Folder())) {
        std::ifstream file(entry.path());
        saved.append(std::istreambuf_iterator<char>(file), {});
    }
    EXPECT_NE(saved.find("Backup to " + Dated("2026-03-05") + " ("), std::string::npos) << saved;
}

} // namespace
