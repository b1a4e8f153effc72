// Opening the log browser over a program folder that holds 30 days of
// 100,000-line logs, until its first screen of rows is drawn, beside simply
// reading all those files into memory, side by side in one run. The browser
// reads only the newest day, so the ratio stays far below one however many
// days the folder keeps.
#include "app/UserNotifier.h"
#include "log/EventLog.h"
#include "log/LogFile.h"
#include "ui/LogBrowserDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDays = 30;
constexpr int kLinesPerDay = 100000;
// Fewer than a screen, so the first screen needs the newest day as well.
constexpr int kUnsavedLines = 100;
constexpr int kRounds = 5;

const char* const kTexts[] = {
    "[Motion Detection] Start video recording of the camera - Front Door successfully.",
    "[Motion Detection] Take a snapshot of the camera - Garage successfully.",
    "Remote Video Monitoring: 192.168.1.20 requested /cam1.jpg",
    "[Period Fire] Send an e-mail of the camera - Yard successfully.",
    "Stop video recording of the camera - Front Door successfully.",
};

std::tm Stamp(int day, int second) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 10;
    when.tm_mday = day;
    when.tm_hour = second / 3600 % 24;
    when.tm_min = second / 60 % 60;
    when.tm_sec = second % 60;
    return when;
}

void MakeDays(const std::string& folder) {
    CLogFile file;
    file.SetFolder(folder);
    for (int day = 1; day <= kDays; ++day) {
        std::deque<std::string> lines;
        for (int i = 0; i < kLinesPerDay; ++i) {
            lines.push_back(CEventLog::FormatLine(
                Stamp(day, static_cast<int>(int64_t{i} * 86400 / kLinesPerDay)),
                kTexts[i % std::size(kTexts)]));
        }
        file.Append(lines, Stamp(day, 0));
    }
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// From nothing to the first screen of rows drawn.
double OpenBrowser(const std::string& folder, const std::vector<std::string>& unsaved) {
    CStderrNotifier notifier;
    const auto started = Clock::now();
    CLogBrowserDialog dialog(CLogView(folder, unsaved), folder, notifier, nullptr);
    dialog.show();
    // Drawing the list asks the model for every row on screen.
    const QPixmap screen = dialog.grab();
    const double seconds = Seconds(started);
    if (screen.isNull() || dialog.List()->model()->rowCount() < kUnsavedLines + kLinesPerDay) {
        std::fprintf(stderr, "the browser showed nothing\n");
        std::exit(1);
    }
    return seconds;
}

// A search for a text no line holds, through every day. The browser reads a
// day per turn of the event loop; the longest turn is what the window feels.
double SearchAll(const std::string& folder, double& longestTurnMs) {
    CStderrNotifier notifier;
    CLogBrowserDialog dialog(CLogView(folder, {}), folder, notifier, nullptr);
    dialog.show();
    const auto started = Clock::now();
    dialog.FilterBox()->setText("no line holds this");
    longestTurnMs = 0;
    while (dialog.Model()->canFetchMore({})) {
        const auto turn = Clock::now();
        QCoreApplication::processEvents();
        longestTurnMs = std::max(longestTurnMs, Seconds(turn) * 1000);
    }
    return Seconds(started);
}

// Every daily file read into memory: the least any reader of the whole log does.
double ReadAll(const std::string& folder, std::size_t& bytes) {
    const auto started = Clock::now();
    bytes = 0;
    for (const std::string& name : CLogView::DailyFiles(folder)) {
        std::string content;
        CLogView::ReadLogFile(folder + "/" + name, content);
        bytes += content.size();
    }
    return Seconds(started);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("vigilo-log-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    MakeDays(folder.string());
    std::vector<std::string> unsaved;
    for (int i = 0; i < kUnsavedLines; ++i) {
        unsaved.push_back(
            CEventLog::FormatLine(Stamp(kDays, 86399), kTexts[i % std::size(kTexts)]));
    }

    std::vector<double> open;
    std::vector<double> read;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        open.push_back(OpenBrowser(folder.string(), unsaved));
        read.push_back(ReadAll(folder.string(), bytes));
    }
    double longestTurnMs = 0;
    const double searchSeconds = SearchAll(folder.string(), longestTurnMs);
    const double openSeconds = Median(open);
    const double readSeconds = Median(read);
    std::printf(
        "log browser over %d days of %d lines (%.0f MB) and %d unsaved lines, median of %d\n",
        kDays, kLinesPerDay, static_cast<double>(bytes) / (1 << 20), kUnsavedLines, kRounds);
    std::printf("open to first screen %.1f ms | read every file %.1f ms | ratio %.3f (goal: open "
                "under 1 s)\n",
                openSeconds * 1000, readSeconds * 1000, openSeconds / readSeconds);
    std::printf("search of every day %.1f ms | longest turn of the event loop %.1f ms | ratio to "
                "reading every file %.1f\n",
                searchSeconds * 1000, longestTurnMs, searchSeconds / readSeconds);
    fs::remove_all(folder);
    return openSeconds < 1.0 ? 0 : 1;
}
