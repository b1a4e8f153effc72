/*
 * Builds the monitoring server's home pages from the templates in the program folder's sysdata
 * directory. PageTemplateName picks a template by slot count and refresh way, and WriteWebFiles
 * reads it. FillPage then fills in camera names, the picture rate and the refresh period, using
 * FillBetween, EscapeHtml and PictureRateText. The result is written whole over default.htm, and
 * the two login pages are copied only when m_authEnabled is exactly 1.
 */
#include "monitor/WebFiles.h"

#include "base/Limits.h"
#include "base/PathJoin.h"
#include "config/RemoteMonitorData.h"
#include "files/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

// Out-of-range input falls back instead of failing: (0, 9) gives "camera1-1.htm", and a slot count
// above kSlotCount uses kSlotCount.
std::string PageTemplateName(int monitoredSlots, int browserWay) {
    const int cameras = std::clamp(monitoredSlots, 1, kSlotCount);
    const int way = browserWay < 1 || browserWay > 6 ? 1 : browserWay;
    return "camera" + std::to_string(cameras) + "-" + std::to_string(way) + ".htm";
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

int ClampFps(int fps) {
    return std::clamp(fps, 1, 5);
}

// Replaces what stands between `open` and `close`; false when the page has
// no such pair.
bool FillBetween(std::string& page, const std::string& open, const std::string& close,
                 const std::string& text) {
    // Only the first matching open mark is filled. The close mark is searched only after it, so
    // the text between the marks is replaced and both marks stay in the page.
    const size_t start = page.find(open);
    if (start == std::string::npos) {
        return false;
    }
    const size_t from = start + open.size();
    const size_t end = page.find(close, from);
    if (end == std::string::npos) {
        return false;
    }
    page.replace(from, end - from, text);
    return true;
}

} // namespace

// The shown rate is the slower of the page's polling and the publishing rate. For example, (2000,
// 3) gives min(3, 0.5) = 0.5, which rounds to "One picture every 2 seconds". (400, 5) gives 2.5,
// printed as "2.5 pictures per second".
std::string PictureRateText(int periodMs, int fps) {
    const double perSecond =
        std::min(static_cast<double>(ClampFps(fps)), 1000.0 / std::max(periodMs, 1));
    // Values from 0.99 up are rounded to tenths, so 1000/1010 ≈ 0.990 rounds to 1.0 and reads "One
    // picture per second".
    if (perSecond < 0.99) {
        const long seconds = std::lround(1.0 / perSecond);
        return seconds <= 1 ? "One picture per second"
                            : "One picture every " + std::to_string(seconds) + " seconds";
    }
    const double tenths = std::round(perSecond * 10) / 10;
    if (tenths == 1) {
        return "One picture per second";
    }
    char number[16];
    // Whole numbers print without a decimal, so 2.0 becomes "2".
    std::snprintf(number, sizeof number, tenths == std::floor(tenths) ? "%.0f" : "%.1f", tenths);
    return std::string(number) + " pictures per second";
}

std::string FillPage(const std::string& page, const std::vector<std::string>& cameraNames,
                     int fps) {
    std::string filled = page;
    // Names map to marks by position: index 0 fills "<!--name:1-->". An empty name leaves that
    // mark's template text in place.
    for (size_t k = 0; k < cameraNames.size(); ++k) {
        if (!cameraNames[k].empty()) {
            FillBetween(filled, "<!--name:" + std::to_string(k + 1) + "-->", "<!--/name-->",
                        EscapeHtml(cameraNames[k]));
        }
    }
    const std::string periodKey = "data-period=\"";
    const size_t at = filled.find(periodKey);
    if (at != std::string::npos) {
        const size_t from = at + periodKey.size();
        const size_t end = filled.find('"', from);
        int period = 0;
        if (end != std::string::npos) {
            period = std::atoi(filled.substr(from, end - from).c_str());
        }
        // A missing closing quote or a non-positive period leaves both the attribute and the rate
        // mark untouched.
        if (period > 0) {
            // Because fps is clamped to 1..5, this is 200 to 1000 ms. For example, period 200 with
            // fps 2 becomes 500, and the rate reads "2 pictures per second".
            const int published = 1000 / ClampFps(fps);
            const int asked = std::max(period, published);
            filled.replace(from, end - from, std::to_string(asked));
            FillBetween(filled, "<!--rate-->", "<!--/rate-->", PictureRateText(asked, fps));
        }
    }
    return filled;
}

bool WriteWebFiles(const std::string& programFolder, const CRemoteMonitorData& settings,
                   int monitoredSlots, const std::vector<std::string>& cameraNames) {
    const std::string templates = JoinPath(programFolder, "sysdata");
    const std::string& home = settings.m_homeDir;
    // The template is read as binary, so its line endings and bytes reach default.htm unchanged.
    std::ifstream in(JoinPath(templates, PageTemplateName(monitoredSlots, settings.m_browserWay)),
                     std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream read;
    read << in.rdbuf();
    if (in.bad()) {
        return false;
    }
    const std::string page = FillPage(read.str(), cameraNames, settings.m_fps);
    // default.htm is written before the login pages. A later copy failure returns false with the
    // new default.htm already in place.
    if (!WriteFileAtomically(JoinPath(home, "default.htm"), page.data(), page.size())) {
        return false;
    }
    if (settings.m_authEnabled == 1) {
        for (const char* page : {"auth_first.htm", "auth_again.htm"}) {
            if (!ReplaceFileWithCopy(JoinPath(templates, page), JoinPath(home, page))) {
                return false;
            }
        }
    }
    return true;
}
