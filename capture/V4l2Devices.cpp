#include "capture/V4l2Devices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (dirent* e = readdir(d)) {
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// "video12" -> 12, anything else -> -1.
int NodeNumber(const std::string& name) {
    if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 12) {
        return -1;
    }
    int n = 0;
    for (std::size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return -1;
        }
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool IsCaptureNode(int fd, std::string& card) {
    v4l2_capability cap{};
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
        return false;
    }
    // One driver may expose several nodes; the node's own caps tell what it is.
    const uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
        return false;
    }
    card.assign(reinterpret_cast<const char*>(cap.card),
                strnlen(reinterpret_cast<const char*>(cap.card), sizeof(cap.card)));
    return true;
}

} // namespace

const char* FfmpegInputFormatOf(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return "mjpeg";
    case V4L2_PIX_FMT_YUYV:
        return "yuyv422";
    case V4L2_PIX_FMT_UYVY:
        return "uyvy422";
    case V4L2_PIX_FMT_YUV420:
        return "yuv420p";
    case V4L2_PIX_FMT_NV12:
        return "nv12";
    case V4L2_PIX_FMT_RGB24:
        return "rgb24";
    case V4L2_PIX_FMT_BGR24:
        return "bgr24";
    case V4L2_PIX_FMT_GREY:
        return "gray";
    default:
        return nullptr;
    }
}

std::vector<SFoundCaptureDevice> EnumerateV4l2Devices(const std::string& devDir) {
    std::vector<std::pair<int, std::string>> nodes;
    for (const std::string& name : ListDir(devDir)) {
        const int n = NodeNumber(name);
        if (n >= 0) {
            nodes.emplace_back(n, devDir + "/" + name);
        }
    }
    std::sort(nodes.begin(), nodes.end());

    // Stable names: the by-id links, keyed by the node they point at.
    std::map<std::string, std::string> stableIds;
    const std::string byId = devDir + "/v4l/by-id";
    auto links = ListDir(byId);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        if (link == "." || link == "..") {
            continue;
        }
        const std::string target = RealPath(byId + "/" + link);
        if (!target.empty()) {
            stableIds.emplace(target, byId + "/" + link);
        }
    }

    std::vector<SFoundCaptureDevice> found;
    for (const auto& [number, path] : nodes) {
        CFd fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        std::string card;
        if (fd.Get() < 0 || !IsCaptureNode(fd.Get(), card)) {
            continue;
        }
        const auto it = stableIds.find(RealPath(path));
        found.push_back({card, it != stableIds.end() ? it->second : path});
    }
    return found;
}

std::vector<SFrameCapability> ListV4l2Capabilities(const std::string& devicePath) {
    std::vector<SFrameCapability> caps;
    CFd fd(open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        return caps;
    }
    for (uint32_t fi = 0;; ++fi) {
        v4l2_fmtdesc fmt{};
        fmt.index = fi;
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd.Get(), VIDIOC_ENUM_FMT, &fmt) != 0) {
            break;
        }
        const bool usable = FfmpegInputFormatOf(fmt.pixelformat) != nullptr;
        for (uint32_t si = 0;; ++si) {
            v4l2_frmsizeenum size{};
            size.index = si;
            size.pixel_format = fmt.pixelformat;
            if (Ioctl(fd.Get(), VIDIOC_ENUM_FRAMESIZES, &size) != 0) {
                break;
            }
            SFrameCapability c;
            c.pixelFormat = fmt.pixelformat;
            c.usable = usable;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                c.width = static_cast<int>(size.discrete.width);
                c.height = static_cast<int>(size.discrete.height);
                caps.push_back(c);
            } else {
                // A stepwise range: its largest size stands for it.
                c.width = static_cast<int>(size.stepwise.max_width);
                c.height = static_cast<int>(size.stepwise.max_height);
                caps.push_back(c);
                break;
            }
        }
    }
    MeasureAgainstLargest(caps);
    return caps;
}
