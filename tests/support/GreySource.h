#pragma once

// Test stand-ins for a camera whose picture is one grey level the test sets,
// and for message boxes that answer at once.
#include "app/UserNotifier.h"
#include "capture/CaptureSource.h"

#include <atomic>
#include <cstring>

class CGreySource : public CCaptureSource {
public:
    CGreySource(const std::atomic<int>& level, SFrameSize size) : m_level(level), m_size(size) {}
    int Open(const std::string&) override {
        SetSize(m_size);
        SetOpened(1);
        return 1;
    }
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = m_size;
        if (!IsOpened() || bytes < size.Bytes()) {
            return 0;
        }
        std::memset(buffer, m_level.load(), size.Bytes());
        return 1;
    }
    void Close() override { SetOpened(0); }

private:
    const std::atomic<int>& m_level;
    const SFrameSize m_size;
};

class CSilentNotifier : public CUserNotifier {
public:
    void Show(const std::string&, const std::string&, EIcon) override {}
    bool Ask(const std::string&, const std::string&, bool) override { return true; }
};
