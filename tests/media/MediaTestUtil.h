/*
 * Gives the media and alert tests a temporary folder per object, files with a chosen last-write
 * time, solid BGR frames, and JPEG files decoded back into BGR pixels. CScratchFolder creates its
 * folder in the constructor and removes it in the destructor, so paths built with operator/ are
 * valid only while the object lives. ReadJpeg returns an SPicture; its At method fetches one
 * pixel, and Near compares that pixel to a colour within a tolerance.
 */
#pragma once

// Helpers shared by the media and alert tests: a scratch folder, files with
// chosen ages, plain frames and JPEG pictures read back to pixels.
#include "base/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

// A fresh folder under the system's temporary folder, removed afterwards.
class CScratchFolder {
public:
    CScratchFolder() {
        // The process id, plus a counter shared by all instances, makes each name unique within a
        // run and across processes running at the same time.
        static std::atomic<int> counter{0};
        m_path =
            std::filesystem::temp_directory_path() / ("vigilo-test-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter.fetch_add(1)));
        // A leftover folder from an earlier process with the same id is removed first, so each
        // folder starts empty.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CScratchFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted because every copy would remove the same folder when destroyed.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    std::string Path() const { return m_path.string(); }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // Names of the entries, sorted.
    std::vector<std::string> Names(const std::string& sub = "") const {
        std::vector<std::string> names;
        // directory_iterator gives entries in no set order, hence the sort. A missing `sub` folder
        // makes it throw.
        for (const auto& entry : std::filesystem::directory_iterator(m_path / sub))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

// Writes a small file whose last-write time is `mtime`.
inline void WriteFileAt(const std::string& path, std::time_t mtime, const std::string& body = "x") {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the times are set.
    std::ofstream(path, std::ios::binary) << body;
    // Access and modification times are both set to `mtime`, in whole seconds.
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    // A failed ASSERT returns only from this void helper; the caller goes on unless it checks for
    // fatal failures.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// One colour everywhere, BGR frame layout.
inline std::vector<uint8_t> SolidFrame(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> frame(FrameBytes(width, height));
    for (std::size_t i = 0; i < frame.size(); i += 3) {
        frame[i] = b;
        frame[i + 1] = g;
        frame[i + 2] = r;
    }
    return frame;
}

struct SPixel {
    int b = 0, g = 0, r = 0;
};

// A JPEG file read back: top row first, BGR.
struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;

    SPixel At(int x, int y) const {
        // There is no bounds check, so x must be below width and y below height. Each pixel is 3
        // bytes, so (2, 1) in a 4-wide picture starts at byte 18.
        const uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

inline SPicture ReadJpeg(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    SPicture picture;
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    // An empty or unreadable file gives a picture with size 0 and no pixels. A readable header
    // whose body fails to decode also resets the picture to empty.
    if (!bytes.empty() && tjDecompressHeader3(handle, bytes.data(), bytes.size(), &picture.width,
                                              &picture.height, &subsampling, &colorspace) == 0) {
        picture.bgr.resize(FrameBytes(picture.width, picture.height));
        // A pitch of 0 tells TurboJPEG that rows are packed, width * 3 bytes each.
        if (tjDecompress2(handle, bytes.data(), bytes.size(), picture.bgr.data(), picture.width, 0,
                          picture.height, TJPF_BGR, 0) != 0)
            picture = {};
    }
    tjDestroy(handle);
    return picture;
}

// Each channel is judged on its own: (100, 50, 20) is near (110, 40, 30) at the default 14, since
// every channel differs by 10.
inline bool Near(const SPixel& p, int b, int g, int r, int tolerance = 14) {
    return std::abs(p.b - b) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.r - r) <= tolerance;
}
