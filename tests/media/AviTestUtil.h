#pragma once

// Helpers of the recording tests: the real ffprobe and ffmpeg read back what
// Vigilo wrote, and AVI bytes are read at their offsets.
#include "base/Frame.h"
#include "media/AviWriter.h"
#include "media/RiffFile.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Runs a shell command; its standard output (and error, when `withErrors`).
inline std::string RunCommand(const std::string& command, bool withErrors = false) {
    std::string full = command + (withErrors ? " 2>&1" : " 2>/dev/null");
    std::string out;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// The first video stream as ffprobe sees it, frames counted by decoding.
struct SProbe {
    std::map<std::string, std::string> fields;
    std::string Get(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? "" : it->second;
    }
    int Frames() const {
        return Get("nb_read_frames").empty() ? -1 : std::stoi(Get("nb_read_frames"));
    }
};

inline SProbe Probe(const std::string& path) {
    const std::string out =
        RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames "
                   "-of default=noprint_wrappers=1 " +
                   ShellQuote(path));
    SProbe probe;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            probe.fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return probe;
}

// What a full decode complains about: empty for a sound file.
inline std::string DecodeErrors(const std::string& path) {
    return RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f null -", true);
}

// Every frame decoded to BGR, top row first.
inline std::vector<std::vector<uint8_t>> DecodeFrames(const std::string& path, SFrameSize size) {
    const std::string raw = RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                                       " -f rawvideo -pix_fmt bgr24 -");
    std::vector<std::vector<uint8_t>> frames;
    const std::size_t bytes = size.Bytes();
    for (std::size_t at = 0; bytes > 0 && at + bytes <= raw.size(); at += bytes)
        frames.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                            raw.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    return frames;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t Le32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size())
        return 0;
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

inline std::string CodeAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size())
        return "";
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// A frame whose pixels differ by position and by `seed`, BGR bottom row first.
inline std::vector<uint8_t> PatternFrame(SFrameSize size, int seed) {
    std::vector<uint8_t> frame(size.Bytes());
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            uint8_t* p = &frame[(static_cast<std::size_t>(y) * size.width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 4 + seed * 16);
            p[1] = static_cast<uint8_t>(y * 4 + seed * 8);
            p[2] = static_cast<uint8_t>((x + y) * 2 + seed * 32);
        }
    }
    return frame;
}

// Writes `frames` pattern frames to a new AVI with the given handler.
inline bool WriteTestAvi(const std::string& path, SFrameSize size, int frames,
                         const char* handler = "FFV1", int seed = 0, int rate = 9) {
    CAviWriter writer;
    writer.SetRate(rate);
    writer.SetFrameSize(size.width, size.height);
    writer.SetPath(path);
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(handler[i])) << (8 * i);
    writer.SetCodec(handler, code, code);
    if (writer.OpenFile() != 0)
        return false;
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> frame = PatternFrame(size, seed + i);
        if (writer.WriteFrame(frame.data(), size) < 0)
            return false;
    }
    return writer.CloseFile() == 0;
}

// A recorder process that writes each file's frames (default compressor,
// every file open at once, as the recording clock keeps them) and is then
// killed with SIGKILL, as a crash or the OOM killer ends it: the files have
// no index and no sizes.
inline void RecordAndKill(const std::vector<std::pair<std::string, int>>& files, SFrameSize size) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        std::vector<std::unique_ptr<CAviWriter>> writers;
        for (const auto& [path, frames] : files) {
            auto writer = std::make_unique<CAviWriter>();
            writer->SetRate(kLocalCameraFrameRate);
            writer->SetFrameSize(size.width, size.height);
            writer->SetPath(path);
            writer->SetCodec("Microsoft Video 1", RiffCode("MSVC"), RiffCode("vidc"));
            if (writer->OpenFile() != 0)
                ::_exit(1);
            for (int i = 0; i < frames; ++i) {
                const std::vector<uint8_t> frame = PatternFrame(size, i);
                if (writer->WriteFrame(frame.data(), size) < 0)
                    ::_exit(1);
            }
            writers.push_back(std::move(writer));
        }
        const char done = 1;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const ssize_t n = ::read(ready[0], &done, 1);
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(n, 1) << "the recorder failed before it was killed";
    ASSERT_TRUE(WIFSIGNALED(status));
}
