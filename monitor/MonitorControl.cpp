#include "monitor/MonitorControl.h"

#include "base/PathJoin.h"
#include "config/SysData.h"
#include "monitor/MonitorHost.h"
#include "monitor/MonitorView.h"
#include "monitor/WebFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

// The picture just written, for the live streams of a writer that made no
// lighter copy. Null when it cannot be read.
CStreamHub::Jpeg ReadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
    return in.bad() ? nullptr : std::move(bytes);
}

} // namespace

CMonitorControl::CMonitorControl(CMonitorHost& host, const CSysData& sysData, CClock& clock,
                                 std::string programFolder, CMonitorServer::LogFn threadLog)
    : m_host(host), m_sysData(sysData), m_clock(clock), m_programFolder(std::move(programFolder)),
      m_server(clock, std::move(threadLog)) {}

long long CMonitorControl::PicturePeriodMs() const {
    const int fps = m_sysData.m_remoteMonitor.m_fps;
    return 1000 / (fps < 1 ? 1 : (fps > 5 ? 5 : fps));
}

std::string CMonitorControl::CameraName(int slot) const {
    const CCameraData* camera = m_sysData.FindCamera(m_host.CameraAt(slot));
    return camera != nullptr ? camera->m_name : "";
}

std::vector<int> CMonitorControl::PublishedSlots() const {
    // Local cameras keep the numbers they have always had (camera1.jpg is the
    // first monitored local one); network cameras follow them, so that a site
    // with network cameras only can be watched too.
    std::vector<int> local;
    std::vector<int> network;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* data = m_sysData.FindCamera(m_host.CameraAt(slot));
        if (data == nullptr || !m_monitored[slot]) {
            continue;
        }
        if (data->IsWebcam() && data->m_captureIndex != -1) {
            local.push_back(slot);
        } else if (data->IsNetworkCamera()) {
            network.push_back(slot);
        }
    }
    local.insert(local.end(), network.begin(), network.end());
    return local;
}

void CMonitorControl::Recount() {
    m_monitoredCount = 0;
    for (int flag : m_monitored) {
        m_monitoredCount += flag ? 1 : 0;
    }
}

void CMonitorControl::UpdateServerView() {
    int available = 0;
    for (int i = 0; i < m_sysData.GetCameraCount(); ++i) {
        available += m_sysData.GetCamera(i).IsAvailable() ? 1 : 0;
    }
    m_server.SetView(SMonitorView::From(m_sysData.m_remoteMonitor, available, m_monitoredCount));
}

bool CMonitorControl::WriteFiles() {
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    std::error_code error;
    if (!settings.m_homeDir.empty()) {
        std::filesystem::create_directories(settings.m_homeDir, error);
    }
    // The page's pictures in the order they are published, then the
    // monitored slots that publish none.
    std::vector<std::string> names;
    const std::vector<int> published = PublishedSlots();
    for (const int slot : published) {
        names.push_back(CameraName(slot));
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_monitored[slot] &&
            std::find(published.begin(), published.end(), slot) == published.end()) {
            names.push_back(CameraName(slot));
        }
    }
    return WriteWebFiles(m_programFolder, settings, m_monitoredCount, names);
}

long CMonitorControl::StartMonitoring(int slot) {
    if (!IsValidSlot(slot)) {
        return -1;
    }
    m_monitored[slot] = 1;
    Recount();
    if (!WriteFiles()) {
        m_monitored[slot] = 0;
        Recount();
        m_host.Log(kWebFilesFailed);
        m_host.ShowMessage(kWebFilesFailed);
        return -1;
    }
    bool ok = true;
    if (!m_serverRunning) {
        const int written = m_monitoredCount;
        ok = StartServer();
        if (!ok) {
            m_monitored[slot] = 0;
        }
        Recount();
        // The server's start may have added the current slot: the page
        // then shows one picture more.
        if (ok && m_monitoredCount != written) {
            WriteFiles();
        }
    }
    m_host.Log("Start the Remote Video Monitoring for the camera - " + CameraName(slot) +
               (ok ? " successfully." : " failed."));
    UpdateServerView();
    return ok ? 0 : -1;
}

long CMonitorControl::StopMonitoring(int slot) {
    if (!IsMonitored(slot)) {
        return -1;
    }
    m_monitored[slot] = 0;
    Recount();
    const bool written = WriteFiles();
    // With no slot left the port is freed even when the page could not be
    // rewritten: nothing else could stop the server later.
    if (m_monitoredCount == 0) {
        StopServer();
    }
    UpdateServerView();
    if (!written) {
        m_host.Log(kWebFilesFailed);
        return -1;
    }
    m_host.Log("Stop the Remote Video Monitoring for the camera - " + CameraName(slot) +
               " successfully.");
    return 0;
}

bool CMonitorControl::StartServer() {
    UpdateServerView();
    const int port = m_sysData.m_remoteMonitor.m_port;
    // A number outside the range would be cut to some other port, or 0 to
    // one the system picks, and the start reported as a success.
    if (port < kLowestPort || port > kHighestPort) {
        const std::string text = "The web server port:" + std::to_string(port) +
                                 " is not a valid port.Please use a port from 1 to 65535 for "
                                 "remote video monitoring.";
        m_host.Log(text);
        if (m_portMessages < kPortMessageLimit) {
            ++m_portMessages;
            m_host.ShowMessage(text);
        }
        const int current = m_host.CurrentSlot();
        if (IsValidSlot(current)) {
            m_monitored[current] = 0;
        }
        return false;
    }
    if (!m_server.StartServer(port)) {
        if (m_portMessages < kPortMessageLimit) {
            ++m_portMessages;
            m_host.ShowMessage("The web server port:" + std::to_string(port) +
                               " may have been used.Please try to use another port for remote "
                               "video monitoring.");
        }
        const int current = m_host.CurrentSlot();
        if (IsValidSlot(current)) {
            m_monitored[current] = 0;
        }
        return false;
    }
    // The camera the user works with is served too; an empty slot is not
    // marked, or it would keep the server running with nothing to stop it.
    const int current = m_host.CurrentSlot();
    if (IsValidSlot(current) && m_host.CameraAt(current) != -1) {
        m_monitored[current] = 1;
    }
    m_host.StartPictureTimer(PicturePeriodMs());
    m_serverRunning = true;
    return true;
}

void CMonitorControl::StopServer() {
    if (!m_serverRunning) {
        return;
    }
    m_server.StopServer();
    m_host.StopPictureTimer();
    m_serverRunning = false;
}

long CMonitorControl::PublishPictures() {
    const std::string& home = m_sysData.m_remoteMonitor.m_homeDir;
    int published = 0;
    for (const int slot : PublishedSlots()) {
        ++published;
        const std::string name = "camera" + std::to_string(published) + ".jpg";
        // Written aside and renamed into place, so a request never reads a
        // picture that is half written.
        const std::string writing =
            JoinPath(home, ".camera" + std::to_string(published) + ".writing.jpg");
        // The streams' copy is encoded once per camera and tick, for every
        // stream of it.
        std::string stream;
        if (m_host.WritePicture(slot, writing, CStreamHub::kStreamJpegQuality, stream)) {
            m_server.Streams().Publish(
                published, stream.empty() ? ReadPicture(writing)
                                          : std::make_shared<const std::string>(std::move(stream)));
            if (std::rename(writing.c_str(), JoinPath(home, name).c_str()) != 0) {
                std::remove(writing.c_str());
            }
        } else {
            std::remove(writing.c_str());
        }
    }
    m_server.Streams().SetCameraCount(published);
    // The picture timer runs while the server does: the refusals counted in
    // a minute that has passed are written now, not only at the next one.
    m_server.Security().Flush();
    UpdateServerView();
    return 0;
}

bool CMonitorControl::ScheduledSlot(int slot) const {
    const CCameraData* camera = m_sysData.FindCamera(m_host.CameraAt(slot));
    if (camera == nullptr) {
        return false;
    }
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    if (settings.m_checkedCamerasOnly != 1) {
        return true;
    }
    const std::string& name = camera->m_name;
    for (const std::string& checked : settings.m_autoCameraNames) {
        if (!checked.empty() && checked == name) {
            return true;
        }
    }
    return false;
}

void CMonitorControl::ApplyHour(bool cellOn, bool start, bool stop) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!ScheduledSlot(slot)) {
            continue;
        }
        if (cellOn && start && !IsMonitored(slot)) {
            if (StartMonitoring(slot) == 0) {
                m_host.RefreshDisplay();
            }
        } else if (!cellOn && stop && IsMonitored(slot)) {
            if (StopMonitoring(slot) == 0) {
                m_host.RefreshDisplay();
            }
        }
    }
}

long CMonitorControl::AutoScheduleTick() {
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    if (settings.m_autoStart != 1) {
        return 0;
    }
    const std::tm now = m_clock.LocalTime();
    if (now.tm_min != 0) {
        return 0;
    }
    const bool cellOn = settings.m_hourTable[now.tm_wday % 7][now.tm_hour % 24] == 1;
    ApplyHour(cellOn, true, true);
    return 0;
}

bool CMonitorControl::SettingsAccepted() {
    const CRemoteMonitorData& settings = m_sysData.m_remoteMonitor;
    const bool written = WriteFiles();
    if (settings.m_monitoringEnabled != 1) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (IsMonitored(slot)) {
                StopMonitoring(slot);
            }
        }
    } else if (settings.m_autoStart == 1) {
        const std::tm now = m_clock.LocalTime();
        if (now.tm_min > 0 && settings.m_hourTable[now.tm_wday % 7][now.tm_hour % 24] == 1) {
            ApplyHour(true, true, false);
        }
    }
    UpdateServerView();
    return written;
}
