#pragma once

#include "base/Clock.h"
#include "capture/CaptureSource.h"
#include "capture/LatestFrame.h"
#include "capture/StreamFailure.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A local capture device read through FFmpeg's video4linux2 input. A reader
// thread decodes the device's frames and keeps only the newest, converted to
// the frame layout; GrabFrame copies it. When the device stops delivering
// (unplugged, driver reset, a stream that ends) the reader opens it again in
// the background, waiting a little longer after every failed attempt. A
// stream larger than any frame may be (FrameAlloc.h) fails to open with
// kCaptureErrFrameMemory; a frame whose memory cannot be had while running
// is dropped, and LastError() then tells why frames stopped.
class CFfmpegCaptureSource : public CCaptureSource {
public:
    // One thread decodes up to 1280 x 720 in real time with the least CPU
    // time and memory; larger pictures get more, so that a 4K camera keeps up.
    static constexpr int kDecoderThreadsBySize = -1;
    static int DecoderThreadsFor(int width, int height);

    struct Tuning {
        // How long a grab waits for the first frame after Open.
        std::chrono::milliseconds firstFrameWait{100};
        // Pause before re-opening a lost input, doubled after each failure.
        std::chrono::milliseconds reconnectMin{500};
        std::chrono::milliseconds reconnectMax{5000};
        // An open that takes longer fails, so a dead peer cannot hang us.
        std::chrono::milliseconds openTimeout{10000};
        // No frame for this long: the input counts as lost.
        std::chrono::milliseconds stallTimeout{5000};
        // Decoder threads; 0 lets FFmpeg choose by the number of cores,
        // kDecoderThreadsBySize by the stream's picture size.
        int decoderThreads = 0;
        // A part of an MJPEG ("mpjpeg") stream larger than this fails the
        // input (0: no cap): FFmpeg's reader would hold the whole part, as
        // large as a camera declares it or keeps sending it.
        std::size_t maxPartBytes = 0;
    };

    CFfmpegCaptureSource();
    // Stall detection, open time-outs and the reconnection pauses follow
    // `clock` (the system's when null), so tests can run them in virtual time.
    explicit CFfmpegCaptureSource(const Tuning& tuning, CClock* clock = nullptr);
    ~CFfmpegCaptureSource() override;

    CFfmpegCaptureSource(const CFfmpegCaptureSource&) = delete;
    CFfmpegCaptureSource& operator=(const CFfmpegCaptureSource&) = delete;

    // Opens the V4L2 device with this id from the device scan, at the largest
    // frame size it offers (320 x 240 when it tells nothing). Returns 0 with
    // no error when no present device has the id, and 0 with error 67 when
    // the machine has no capture device at all.
    int Open(const std::string& deviceId) override;

    // Opens any FFmpeg input: a URL, an input format name (empty to probe)
    // and its options, e.g. lavfi "testsrc=size=640x480:rate=10" or a network
    // stream. Frames come at the stream's own size.
    int OpenInput(const std::string& url, const std::string& format,
                  const std::map<std::string, std::string>& options = {});

    // A network camera's stream: as OpenInput, but Open returns 1 at once and
    // the reader connects in the background, with the same pauses as after a
    // loss, so a camera that is down when the program starts is picked up
    // when it comes. LastFailure() tells why no frame has come. A reader that
    // falls behind the camera drops frames (whole pictures up to the next key
    // frame) instead of letting them queue, and a decoded frame is converted
    // to the frame layout only when a grab has asked for one since the last.
    int OpenStream(const std::string& url, const std::string& format,
                   const std::map<std::string, std::string>& options = {});

    int GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) override;
    int ShareNewest(SharedFrame& frame, SFrameSize& size) override;

    // Returns promptly, even while the reader waits on a dead input.
    void Close() override;

    // Frames are arriving (false before the first and while re-opening).
    bool IsLive() const override { return IsOpened() != 0 && m_latest.IsLive(); }
    // Times the input was opened again after it had been lost.
    int ReconnectCount() const { return m_reconnects.load(); }
    // Attempts to open the input again after it had been lost, failed ones too.
    int ReopenAttempts() const { return m_reopenAttempts.load(); }
    uint64_t FramesDelivered() const { return m_latest.Published(); }
    // Attempts to open the input, the first one included, that have ended.
    int OpenAttempts() const { return m_openAttempts.load(); }
    // Why the latest attempt to open or read the input failed; None once it
    // delivers.
    EStreamFailure LastFailure() const override { return m_failure.load(); }
    // Packets left undecoded because the reader had fallen behind.
    uint64_t PacketsDropped() const { return m_dropped.load(); }

    // Interrupt state shared with FFmpeg's blocking calls.
    struct Interrupt {
        const CClock* clock = nullptr;
        std::atomic<bool> stop{false};
        std::atomic<int64_t> deadlineNs{0};
    };

private:
    struct InputTarget;
    struct Input;

    // OpenInput and OpenStream: `stream` picks the network camera's reader.
    int OpenUrl(const std::string& url, const std::string& format,
                const std::map<std::string, std::string>& options, bool stream);
    int Start(std::unique_ptr<InputTarget> target, const std::string& openedId);
    std::unique_ptr<Input> OpenNow(int& errorCode, EStreamFailure& failure);
    std::unique_ptr<Input> OpenAndCount(int& errorCode);
    bool DropWhenBehind(Input& input);
    void ReaderLoop(std::unique_ptr<Input> input);
    // One step of the reader: open a lost input again, or read from it.
    void ReadOrReopen(std::unique_ptr<Input>& input, std::chrono::milliseconds& delay);
    int ReadStep(Input& input);
    bool Deliver(Input& input);

    const Tuning m_tuning;
    CClock& m_clock;
    std::unique_ptr<InputTarget> m_target;
    CLatestFrame m_latest;
    Interrupt m_interrupt;
    std::atomic<int> m_reconnects{0};
    std::atomic<int> m_reopenAttempts{0};
    std::atomic<int> m_openAttempts{0};
    std::atomic<EStreamFailure> m_failure{EStreamFailure::None};
    std::atomic<uint64_t> m_dropped{0};
    // A grab came since the reader last converted a stream's frame.
    std::atomic<bool> m_wanted{true};
    bool m_hadInput = false; // reader thread only: the input was open once
    std::atomic<bool> m_stop{false};
    CClockWaiter m_waiter;
    std::thread m_reader;
};
