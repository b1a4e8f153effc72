#include "log/LogJournal.h"

#include "base/PathJoin.h"
#include "log/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// "2011-03-05 09:07:02|..." gives 2011-03-05; false for anything else.
bool LineDate(const std::string& line, std::tm& date) {
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    if (std::sscanf(line.c_str(), "%4d%c%2d%c%2d", &year, &dash1, &month, &dash2, &day) != 5 ||
        dash1 != '-' || dash2 != '-' || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    date = std::tm{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return true;
}

} // namespace

CLogJournal::~CLogJournal() {
    CloseFile();
}

void CLogJournal::SetFolder(const std::string& folder) {
    if (folder != m_folder) {
        CloseFile();
        m_folder = folder;
    }
}

std::string CLogJournal::Path() const {
    return JoinPath(m_folder, kFileName);
}

void CLogJournal::CloseFile() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool CLogJournal::EnsureOpen() {
    // A log without a folder keeps its lines in memory only; a journal in
    // whatever the working folder happens to be would be found by no one.
    if (m_fd < 0 && !m_folder.empty()) {
        // No folder is made here: the daily save makes it, and until then the
        // lines are in memory anyway.
        m_fd = open(Path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    return m_fd >= 0;
}

bool CLogJournal::Append(const std::string& line) {
    if (!EnsureOpen()) {
        return false;
    }
    std::string data = line;
    data += '\n';
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(m_fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void CLogJournal::Clear() {
    if (m_fd >= 0) {
        [[maybe_unused]] int rc = ftruncate(m_fd, 0);
    } else if (!m_folder.empty()) {
        [[maybe_unused]] int rc = truncate(Path().c_str(), 0);
    }
}

int CLogJournal::Recover(const CLogFile& file, const std::tm& today) {
    if (m_folder.empty()) {
        return 0;
    }
    std::ifstream in(Path(), std::ios::binary);
    if (!in) {
        return 0;
    }
    // Lines grouped by their date, in the order they were written.
    std::map<std::tuple<int, int, int>, std::pair<std::tm, std::deque<std::string>>> days;
    std::vector<std::tuple<int, int, int>> order;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::tm date = today;
        LineDate(line, date);
        const auto key = std::make_tuple(date.tm_year, date.tm_mon, date.tm_mday);
        auto [it, added] = days.try_emplace(key, date, std::deque<std::string>{});
        if (added) {
            order.push_back(key);
        }
        it->second.second.push_back(line);
        ++count;
    }
    in.close();
    for (size_t i = 0; i < order.size(); ++i) {
        const auto& [date, lines] = days[order[i]];
        if (!file.Append(lines, date)) {
            // Keep only the days not written yet, so no line is saved twice.
            Clear();
            for (size_t j = i; j < order.size(); ++j) {
                for (const std::string& kept : days[order[j]].second) {
                    Append(kept);
                }
            }
            return -1;
        }
    }
    Clear();
    return count;
}
