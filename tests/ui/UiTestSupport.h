#pragma once

// What the window tests share: Qt's application on the offscreen platform, a
// way to let Qt handle its events until something happened, and a camera
// whose picture has four coloured quarters.
#include "capture/CaptureSource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <functional>

inline QApplication& TestApplication() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform says at every window that it cannot shape
        // or hint it; the tests check the window itself.
        static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.startsWith("This plugin does not support")) {
                    previous(type, context, message);
                }
            });
        static int argc = 1;
        static char name[] = "test-ui";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Handles Qt's events until `done` holds. The bound only ends a test whose
// event never comes; nothing here waits for a timer to run out.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int boundMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A picture whose quarters, as a viewer sees them, are red (top left),
// white (top right), blue (bottom left) and green (bottom right); stored
// like every frame: BGR, bottom row first. `live` false makes it a camera
// that lost its input.
class CQuarterSource : public CCaptureSource {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    explicit CQuarterSource(const std::atomic<bool>& live) : m_live(live) {}
    int Open(const std::string&) override {
        SetSize({kWidth, kHeight});
        SetOpened(1);
        return 1;
    }
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = {kWidth, kHeight};
        if (!IsOpened() || bytes < size.Bytes() || !m_live.load()) {
            return 0;
        }
        for (int row = 0; row < kHeight; ++row) {
            const bool bottom = row < kHeight / 2; // stored first
            for (int column = 0; column < kWidth; ++column) {
                const bool left = column < kWidth / 2;
                uint8_t* pixel = buffer + (row * kWidth + column) * 3;
                // B, G, R
                const uint8_t colours[4][3] = {
                    {0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
                const int quarter = (bottom ? 2 : 0) + (left ? 0 : 1);
                std::memcpy(pixel, colours[quarter], 3);
            }
        }
        return 1;
    }
    bool IsLive() const override { return IsOpened() != 0 && m_live.load(); }
    void Close() override { SetOpened(0); }

private:
    const std::atomic<bool>& m_live;
};
