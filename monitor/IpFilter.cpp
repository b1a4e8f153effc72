/*
 * Decides whether a peer address passes the monitoring filter and turns typed text into a stored
 * filter entry. Entries are matched as text, so IpFilterEntry's canonical form is what makes typed
 * and peer addresses compare equal.
 */
#include "monitor/IpFilter.h"

#include "base/StringUtil.h"

#include <algorithm>
#include <cstdlib>

#include <arpa/inet.h>

namespace {

bool Listed(const std::vector<std::string>& list, const std::string& address) {
    for (const std::string& entry : list) {
        const std::size_t bar = entry.find('|');
        if (entry.empty() || bar == std::string::npos) {
            continue;
        }
        if (std::atoi(entry.substr(0, bar).c_str()) != 1) {
            continue;
        }
        if (entry.compare(bar + 1, std::string::npos, address) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

EIpVerdict CheckIpFilter(bool enabled, int mode, const std::vector<std::string>& list,
                         const std::string& address) {
    if (!enabled) {
        return EIpVerdict::Allowed;
    }
    // A mode other than 1 or 2 lets every address through.
    if (mode == 1 && Listed(list, address)) {
        return EIpVerdict::Denied;
    }
    if (mode == 2 && !Listed(list, address)) {
        return EIpVerdict::NotAccepted;
    }
    return EIpVerdict::Allowed;
}

std::string IpFilterEntry(const std::string& text) {
    in_addr address{};
    const std::string trimmed = Trim(text);
    // inet_pton takes exactly four decimal fields; leading zeros it refuses
    // are dropped first, so "010.1.1.1" becomes "10.1.1.1".
    std::string fields;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth field runs to the end of the text, so "1.2.3.4.5" fails the digit check on
        // "4.5".
        const std::size_t dot = i < 3 ? trimmed.find('.', start) : trimmed.size();
        if (dot == std::string::npos || dot == start || dot - start > 3) {
            return "";
        }
        std::string field = trimmed.substr(start, dot - start);
        if (field.find_first_not_of("0123456789") != std::string::npos) {
            return "";
        }
        // All-zero fields keep one digit: for "000" find_first_not_of gives npos, capped at size-1
        // = 2, leaving "0".
        field.erase(0, std::min(field.find_first_not_of('0'), field.size() - 1));
        fields += (i ? "." : "") + field;
        start = dot + 1;
    }
    if (start != trimmed.size() + 1 || inet_pton(AF_INET, fields.c_str(), &address) != 1) {
        return "";
    }
    return "1|" + fields;
}
