#include "capture/V4l2Devices.h"

#include "base/UniqueFd.h"

#include "capture/FrameAlloc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

namespace {

// The links of a /dev/v4l folder, keyed by the node they point at; the first
// link in name order wins.
std::map<std::string, std::string> LinksByNode(const std::string& folder) {
    std::map<std::string, std::string> links;
    auto names = ListDir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& link : names) {
        if (link == "." || link == "..") {
            continue;
        }
        const std::string target = RealPath(folder + "/" + link);
        if (!target.empty()) {
            links.emplace(target, folder + "/" + link);
        }
    }
    return links;
}

std::string LinkOf(const std::map<std::string, std::string>& links, const std::string& node) {
    const auto it = links.find(node);
    return it != links.end() ? it->second : std::string();
}

} // namespace

std::vector<std::string> StableDeviceIds(const std::vector<SV4l2Node>& nodes) {
    std::vector<std::string> ids;
    for (const SV4l2Node& node : nodes) {
        // A twin of the same card without a by-id link of its own lost the
        // shared name to this one: the name would follow whichever came last.
        bool shared = node.byId.empty();
        for (const SV4l2Node& other : nodes) {
            if (&other != &node && other.card == node.card &&
                (other.byId.empty() || other.byId == node.byId)) {
                shared = true;
            }
        }
        ids.push_back(!shared ? node.byId : !node.byPath.empty() ? node.byPath : node.path);
    }
    return ids;
}

std::vector<SFoundCaptureDevice> EnumerateV4l2Devices(const std::string& devDir) {
    std::vector<std::pair<int, std::string>> numbered;
    for (const std::string& name : ListDir(devDir)) {
        const int n = NodeNumber(name);
        if (n >= 0) {
            numbered.emplace_back(n, devDir + "/" + name);
        }
    }
    std::sort(numbered.begin(), numbered.end());

    const auto byId = LinksByNode(devDir + "/v4l/by-id");
    const auto byPath = LinksByNode(devDir + "/v4l/by-path");
    std::vector<SV4l2Node> nodes;
    for (const auto& [number, path] : numbered) {
        CUniqueFd fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        std::string card;
        if (fd.Get() < 0 || !IsCaptureNode(fd.Get(), card)) {
            continue;
        }
        const std::string real = RealPath(path);
        nodes.push_back({path, card, LinkOf(byId, real), LinkOf(byPath, real)});
    }
    const std::vector<std::string> ids = StableDeviceIds(nodes);
    std::vector<SFoundCaptureDevice> found;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        found.push_back({nodes[i].card, ids[i]});
    }
    return found;
}

SFrameCapability CapabilityOfFrameSize(const v4l2_frmsizeenum& size, bool usable) {
    SFrameCapability c;
    c.pixelFormat = size.pixel_format;
    SFrameSize offered;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        offered.width = static_cast<int>(std::min<uint32_t>(size.discrete.width, INT_MAX));
        offered.height = static_cast<int>(std::min<uint32_t>(size.discrete.height, INT_MAX));
    } else {
        const v4l2_frmsize_stepwise& r = size.stepwise;
        const bool continuous = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
        offered = SizeInRange({r.min_width, r.max_width, continuous ? 1 : r.step_width,
                               r.min_height, r.max_height, continuous ? 1 : r.step_height});
    }
    c.width = offered.width;
    c.height = offered.height;
    c.usable = usable && FrameSizeAllowed(offered);
    return c;
}

std::vector<SFrameCapability> ListV4l2Capabilities(const std::string& devicePath) {
    std::vector<SFrameCapability> caps;
    CUniqueFd fd(open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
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
            caps.push_back(CapabilityOfFrameSize(size, usable));
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                break; // a range is the format's only answer
            }
        }
    }
    MeasureAgainstLargest(caps);
    return caps;
}
