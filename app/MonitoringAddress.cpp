#include "app/MonitoringAddress.h"

#include "config/RemoteMonitorData.h"

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::vector<std::string> MonitoringUrls(const std::vector<std::string>& hosts, int port) {
    std::vector<std::string> others;
    std::vector<std::string> loopback;
    for (const std::string& host : hosts) {
        auto& list = host.rfind("127.", 0) == 0 ? loopback : others;
        const std::string url = "http://" + host + ":" + std::to_string(port) + "/";
        if (std::find(list.begin(), list.end(), url) == list.end()) {
            list.push_back(url);
        }
    }
    others.insert(others.end(), loopback.begin(), loopback.end());
    return others;
}

std::vector<std::string> MonitoringUrls(int port) {
    std::vector<std::string> hosts;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
                (entry->ifa_flags & IFF_UP) == 0) {
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
                hosts.emplace_back(text);
            }
        }
        freeifaddrs(list);
    }
    if (hosts.empty()) {
        hosts.emplace_back("127.0.0.1");
    }
    return MonitoringUrls(hosts, port);
}

bool IsOpenToEveryone(const CRemoteMonitorData& settings) {
    // Only an enabled filter in mode 2 limits who may ask; any other mode leaves the port open
    // unless login is enabled.
    const bool onlyListed = settings.m_ipFilterEnabled == 1 && settings.m_ipFilterMode == 2;
    return settings.m_authEnabled != 1 && !onlyListed;
}
