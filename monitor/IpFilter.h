#pragma once

#include <string>
#include <vector>

enum class EIpVerdict {
    Allowed,
    // Mode 1: the address is on the list of refused addresses.
    Denied,
    // Mode 2: the address is not on the list of accepted addresses.
    NotAccepted,
};

// The monitoring server's address filter. Entries are "1|" + dotted-decimal
// address; empty entries, entries without "|" and entries whose number is not
// 1 take no part. Addresses are compared as exact text.
EIpVerdict CheckIpFilter(bool enabled, int mode, const std::vector<std::string>& list,
                         const std::string& address);

// "1|" + the address in dotted decimal without leading zeros, as the "Add IP
// Address" dialog stores it; "" when `text` is not an IPv4 address.
std::string IpFilterEntry(const std::string& text);
