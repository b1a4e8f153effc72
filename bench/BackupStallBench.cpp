// How long the controller's loop stalls while a backup copies 1 GB: the
// backup on its worker thread against the same copy run on the loop's own
// thread, side by side in one run. The figure is the longest gap between two
// 100 ms ticks of the loop, which is what the display refresh and the camera
// tick would see.
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/Clock.h"
#include "config/SysDataFile.h"
#include "files/Backup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kProbeTimer = 9001;
constexpr int kFiles = 64;
constexpr std::size_t kFileBytes = 16u << 20; // 64 x 16 MB = 1 GB

void MakeSnapshots(const std::string& folder) {
    std::vector<char> bytes(kFileBytes);
    std::mt19937 random(7);
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    for (int i = 0; i < kFiles; ++i) {
        bytes[0] = static_cast<char>(i);
        std::ofstream(folder + "/" + std::to_string(i) + ".jpg", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

struct SResult {
    double seconds = 0;
    double longestGapMs = 0;
};

// Runs the loop with a 100 ms probe timer until the backup's log line came
// (or, on the loop's thread, until the copy returned).
SResult Measure(bool onTheLoop, const fs::path& root) {
    fs::remove_all(root / "backup");
    CRealClock clock;
    CStderrNotifier notifier;
    SMainDlgOptions options;
    options.programFolder = root.string();
    CMainDlg dlg(options, clock, notifier);
    dlg.Initialize();
    std::vector<Clock::time_point> ticks;
    dlg.Loop().StartTaskTimer(kProbeTimer, 100, [&] { ticks.push_back(Clock::now()); });
    const auto started = Clock::now();
    if (onTheLoop) {
        // The copy as one handler of the loop does it: nothing else runs meanwhile.
        dlg.Loop().PostTask([&] {
            SBackupSources sources;
            sources.snapshotDir = dlg.SysData().m_general.m_snapshotDir;
            RunBackup(dlg.SysData().m_backup, sources, clock.LocalTime());
            dlg.Loop().Quit();
        });
        dlg.Loop().RunFor(600000);
    } else {
        CBackupSetData settings = dlg.SysData().m_backup;
        settings.m_hourlyMinute = clock.LocalTime().tm_min;
        dlg.ApplyBackupSettings(settings);
        dlg.Loop().Post(kMsgBackupCheck);
        const auto logged = [&] {
            const auto& lines = dlg.EventLog().Lines();
            return !lines.empty() && lines.back().find("Backup to ") != std::string::npos;
        };
        while (!logged()) {
            dlg.Loop().RunFor(100);
        }
    }
    SResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ticks.insert(ticks.begin(), started);
    ticks.push_back(Clock::now());
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        result.longestGapMs =
            std::max(result.longestGapMs,
                     std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    }
    dlg.Loop().StopTimer(kProbeTimer);
    dlg.Exit(false);
    return result;
}

} // namespace

int main() {
    const fs::path root =
        fs::temp_directory_path() / ("vigilo-backup-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    {
        // Backup on, hourly; the run sets the minute to the current one.
        CSysDataFile file(root.string(), false);
        file.m_sysData.m_backup.m_backupEnabled = 1;
        file.m_sysData.m_backup.m_kind = 0;
        file.m_sysData.m_backup.m_destination = (root / "backup").string();
        file.m_sysData.m_backup.m_backupVideos = 0;
        file.m_sysData.m_backup.m_backupLogs = 0;
        file.Store();
        file.m_sysData.m_general.CreateFolders();
        MakeSnapshots(file.m_sysData.m_general.m_snapshotDir);
    }
    std::printf("backup of %d MB, longest gap between two 100 ms ticks of the loop\n",
                kFiles * static_cast<int>(kFileBytes >> 20));
    for (int round = 0; round < 2; ++round) {
        const SResult worker = Measure(false, root);
        const SResult loop = Measure(true, root);
        std::printf("round %d: worker thread %.1f ms gap (copy %.1f s) | on the loop %.1f ms gap "
                    "(copy %.1f s) | ratio %.1fx\n",
                    round + 1, worker.longestGapMs, worker.seconds, loop.longestGapMs, loop.seconds,
                    loop.longestGapMs / std::max(worker.longestGapMs, 1.0));
    }
    fs::remove_all(root);
    return 0;
}
