#include "capture/FfmpegCaptureSource.h"

#include "base/ThreadName.h"
#include "capture/BgrConverter.h"
#include "capture/CaptureErrors.h"
#include "capture/FrameAlloc.h"
#include "capture/FrameSizeChoice.h"
#include "capture/GuardedMjpegIo.h"
#include "capture/StreamLag.h"
#include "capture/V4l2Devices.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// The reader is named after its device ("video0-read", the by-id link
// resolved), or "stream-read" for a network stream.
std::string ReaderThreadName(const std::string& id, bool stream) {
    if (stream || id.rfind("/dev/", 0) != 0) {
        return "stream-read";
    }
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(id, error);
    return (error ? std::filesystem::path(id) : device).filename().string() + "-read";
}

int64_t ToNs(CClock::MonoTime t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// FFmpeg polls this during every blocking call: a stopping source or a
// passed deadline ends the call.
int InterruptCallback(void* opaque) {
    const auto* state = static_cast<const CFfmpegCaptureSource::Interrupt*>(opaque);
    return state->stop.load() || ToNs(state->clock->Monotonic()) > state->deadlineNs.load() ? 1 : 0;
}

void RegisterDevicesOnce() {
    static const bool registered = [] {
        avdevice_register_all();
        return true;
    }();
    (void)registered;
}

// Why an input whose streams could not be analysed gives no picture: a video
// stream without a decoder here, or no video stream at all.
EStreamFailure FailureOfStreams(const AVFormatContext* format) {
    bool video = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (avcodec_find_decoder(par->codec_id) == nullptr) {
                return EStreamFailure::CodecUnsupported;
            }
            video = true;
        }
    }
    return video ? EStreamFailure::Unreadable : EStreamFailure::NoVideoStream;
}

} // namespace

struct CFfmpegCaptureSource::InputTarget {
    std::string url;
    std::string format;
    std::map<std::string, std::string> options;
    // A V4L2 device: its frame size is negotiated at every open.
    bool v4l2 = false;
    // A network stream: opened by the reader, which drops frames when behind.
    bool stream = false;
};

struct CFfmpegCaptureSource::Input {
    // Our layer under an MJPEG stream's reader; outlives the format context.
    std::unique_ptr<CGuardedMjpegIo> io;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Shared with the pending frames it still has to develop.
    std::shared_ptr<CBgrConverter> converter = std::make_shared<CBgrConverter>();
    int stream = -1;
    bool nonBlocking = false;
    SFrameSize out{0, 0};
    CClock::MonoTime lastFrame;
    bool delivered = false;
    CStreamLag lag;
    // Behind the camera: packets are dropped up to the next key frame after
    // it has caught up, so no picture is decoded against a missing one.
    bool dropping = false;

    ~Input() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

CFfmpegCaptureSource::CFfmpegCaptureSource() : CFfmpegCaptureSource(Tuning{}) {}

CFfmpegCaptureSource::CFfmpegCaptureSource(const Tuning& tuning, CClock* clock)
    : m_tuning(tuning), m_clock(clock ? *clock : SystemClock()), m_waiter(m_clock) {
    m_interrupt.clock = &m_clock;
    RegisterDevicesOnce();
}

CFfmpegCaptureSource::~CFfmpegCaptureSource() {
    Close();
}

int CFfmpegCaptureSource::Open(const std::string& deviceId) {
    Close();
    SetLastError(0);
    const auto devices = EnumerateV4l2Devices();
    if (devices.empty()) {
        SetLastError(kCaptureErrNoDevice);
        return 0;
    }
    const bool present = std::any_of(devices.begin(), devices.end(),
                                     [&](const auto& d) { return d.deviceId == deviceId; });
    if (!present) {
        return 0; // not attached now: the camera is "Not Found", nothing to tell
    }
    auto target = std::make_unique<InputTarget>();
    target->url = deviceId;
    target->format = "video4linux2";
    target->v4l2 = true;
    return Start(std::move(target), deviceId);
}

int CFfmpegCaptureSource::OpenInput(const std::string& url, const std::string& format,
                                    const std::map<std::string, std::string>& options) {
    return OpenUrl(url, format, options, false);
}

int CFfmpegCaptureSource::OpenStream(const std::string& url, const std::string& format,
                                     const std::map<std::string, std::string>& options) {
    return OpenUrl(url, format, options, true);
}

int CFfmpegCaptureSource::OpenUrl(const std::string& url, const std::string& format,
                                  const std::map<std::string, std::string>& options, bool stream) {
    Close();
    SetLastError(0);
    auto target = std::make_unique<InputTarget>();
    target->url = url;
    target->format = format;
    target->options = options;
    target->stream = stream;
    return Start(std::move(target), url);
}

int CFfmpegCaptureSource::Start(std::unique_ptr<InputTarget> target, const std::string& openedId) {
    try {
        m_target = std::move(target);
        m_stop.store(false);
        m_waiter.Rearm();
        m_interrupt.stop.store(false);
        m_reconnects.store(0);
        m_reopenAttempts.store(0);
        m_openAttempts.store(0);
        m_failure.store(EStreamFailure::None);
        m_dropped.store(0);
        m_hadInput = false;
        m_latest.Reset();

        std::unique_ptr<Input> input;
        if (!m_target->stream) {
            int error = 0;
            input = OpenAndCount(error);
            if (!input) {
                SetLastError(error);
                return 0;
            }
            SetSize(input->out);
            m_hadInput = true;
        }
        try {
            m_reader = std::thread([this, name = ReaderThreadName(openedId, m_target->stream),
                                    in = std::move(input)]() mutable {
                SetThreadName(name);
                ReaderLoop(std::move(in));
            });
        } catch (const std::system_error&) {
            SetLastError(kCaptureErrReaderThread);
            return 0;
        }
        m_deviceId = openedId;
        SetOpened(1);
        return 1;
    } catch (const std::exception&) {
        SetLastError(kCaptureErrGeneral);
        return 0;
    }
}

std::unique_ptr<CFfmpegCaptureSource::Input> CFfmpegCaptureSource::OpenAndCount(int& errorCode) {
    EStreamFailure failure = EStreamFailure::None;
    std::unique_ptr<Input> input = OpenNow(errorCode, failure);
    if (!input && failure == EStreamFailure::None) {
        failure = EStreamFailure::Unreadable;
    }
    m_failure.store(failure);
    ++m_openAttempts;
    return input;
}

std::unique_ptr<CFfmpegCaptureSource::Input>
CFfmpegCaptureSource::OpenNow(int& errorCode, EStreamFailure& failure) {
    const InputTarget& target = *m_target;
    auto in = std::make_unique<Input>();
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : target.options) {
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    }
    struct DictGuard {
        AVDictionary** d;
        ~DictGuard() { av_dict_free(d); }
    } dictGuard{&options};

    if (target.v4l2) {
        // An unplugged device has no node; do not bother FFmpeg with it.
        if (access(target.url.c_str(), F_OK) != 0) {
            errorCode = kCaptureErrOpenDevice;
            return nullptr;
        }
        const auto caps = ListV4l2Capabilities(target.url);
        const SFrameSizeChoice choice = ChooseFrameSize(caps);
        if (choice.index >= 0) {
            const std::string size =
                std::to_string(choice.size.width) + "x" + std::to_string(choice.size.height);
            av_dict_set(&options, "video_size", size.c_str(), 0);
            av_dict_set(&options, "input_format",
                        FfmpegInputFormatOf(caps[choice.index].pixelFormat), 0);
        }
        // Frames come at the chosen size; should the driver pick another
        // one, the converter scales to it.
        in->out = choice.size;
    }

    const AVInputFormat* inputFormat = nullptr;
    if (!target.format.empty()) {
        inputFormat = av_find_input_format(target.format.c_str());
        if (inputFormat == nullptr) {
            errorCode = kCaptureErrInputFormat;
            return nullptr;
        }
    }
    in->format = avformat_alloc_context();
    if (in->format == nullptr) {
        errorCode = kCaptureErrFormatContext;
        return nullptr;
    }
    in->format->interrupt_callback.callback = InterruptCallback;
    in->format->interrupt_callback.opaque = &m_interrupt;
    if (target.v4l2) {
        // A device read must not block: a hung driver would hold Close.
        in->format->flags |= AVFMT_FLAG_NONBLOCK;
        in->nonBlocking = true;
    }

    m_interrupt.deadlineNs.store(ToNs(m_clock.Monotonic() + m_tuning.openTimeout));
    const CClock::MonoTime openBegan = SystemClock().Monotonic();
    int r = 0;
    if (target.stream && target.format == "mpjpeg" && m_tuning.maxPartBytes > 0) {
        in->io = CGuardedMjpegIo::Open(target.url, &options, in->format->interrupt_callback,
                                       m_tuning.maxPartBytes, r);
        if (in->io) {
            in->format->pb = in->io->Context();
            in->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else {
            avformat_free_context(in->format);
        }
    }
    if (r >= 0) {
        r = avformat_open_input(&in->format, target.url.c_str(), inputFormat, &options);
    }
    if (r < 0) {
        in->format = nullptr; // freed by FFmpeg
        errorCode = r == AVERROR(EBUSY) ? kCaptureErrNoDevice : kCaptureErrOpenDevice;
        failure = StreamFailureOfError(r);
        // FFmpeg reports a peer that stayed silent until its socket time-out
        // as bad data; the time it waited tells the two apart.
        const auto waited = SystemClock().Monotonic() - openBegan;
        if (failure == EStreamFailure::Unreadable && target.stream &&
            waited >= m_tuning.openTimeout * 9 / 10) {
            failure = EStreamFailure::NoAnswer;
        }
        if (in->io && in->io->Refused()) {
            failure = EStreamFailure::PictureTooLarge;
        }
        return nullptr;
    }
    // A V4L2 device describes its stream fully when opened; probing it would
    // spin on a non-blocking device.
    if (!target.v4l2) {
        r = avformat_find_stream_info(in->format, nullptr);
        if (r < 0) {
            errorCode = kCaptureErrVideoStream;
            failure = r == AVERROR_EXIT ? EStreamFailure::NoAnswer : FailureOfStreams(in->format);
            if (in->io && in->io->Refused()) {
                failure = EStreamFailure::PictureTooLarge;
            }
            return nullptr;
        }
    }
    in->stream = av_find_best_stream(in->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (in->stream < 0) {
        errorCode = kCaptureErrVideoStream;
        failure = EStreamFailure::NoVideoStream;
        return nullptr;
    }
    const AVCodecParameters* par = in->format->streams[in->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) {
        errorCode = kCaptureErrDecoder;
        failure = EStreamFailure::CodecUnsupported;
        return nullptr;
    }
    in->decoder = avcodec_alloc_context3(codec);
    if (in->decoder == nullptr || avcodec_parameters_to_context(in->decoder, par) < 0) {
        errorCode = kCaptureErrDecoder;
        failure = EStreamFailure::CodecUnsupported;
        return nullptr;
    }
    in->decoder->thread_count = m_tuning.decoderThreads == kDecoderThreadsBySize
                                    ? DecoderThreadsFor(par->width, par->height)
                                    : m_tuning.decoderThreads;
    if (avcodec_open2(in->decoder, codec, nullptr) < 0) {
        errorCode = kCaptureErrOpenDecoder;
        failure = EStreamFailure::CodecUnsupported;
        return nullptr;
    }
    in->packet = av_packet_alloc();
    in->frame = av_frame_alloc();
    if (in->packet == nullptr || in->frame == nullptr) {
        errorCode = kCaptureErrFrameAlloc;
        return nullptr;
    }
    if (in->out.width <= 0 || in->out.height <= 0) {
        in->out =
            par->width > 0 && par->height > 0 ? SFrameSize{par->width, par->height} : SFrameSize{};
    }
    // A stream or driver that claims an absurd size fails here, before a
    // buffer of that size is asked for.
    if (!FrameSizeAllowed(in->out)) {
        errorCode = kCaptureErrFrameMemory;
        return nullptr;
    }
    // Check now that the stream's pixels can be converted at all, where the
    // stream tells its pixel format before the first frame.
    if (par->format != AV_PIX_FMT_NONE && par->width > 0 && par->height > 0) {
        bool fullRange = false;
        const auto source = static_cast<AVPixelFormat>(PlainPixelFormat(par->format, fullRange));
        SwsContext* probe =
            sws_getContext(par->width, par->height, source, in->out.width, in->out.height,
                           AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (probe == nullptr) {
            errorCode = kCaptureErrConverter;
            return nullptr;
        }
        sws_freeContext(probe);
    }
    in->lastFrame = m_clock.Monotonic();
    return in;
}

int CFfmpegCaptureSource::DecoderThreadsFor(int width, int height) {
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= 1280LL * 720) {
        return 1; // also when the stream does not tell its size before the first frame
    }
    return pixels <= 1920LL * 1088 ? 2 : 4;
}

void CFfmpegCaptureSource::ReaderLoop(std::unique_ptr<Input> input) {
    std::chrono::milliseconds delay = m_tuning.reconnectMin;
    while (!m_stop.load()) {
        // Nothing may leave the reader thread as an exception: a step that
        // runs out of memory loses the input, which is opened again later.
        try {
            ReadOrReopen(input, delay);
        } catch (const std::exception& error) {
            const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
                                dynamic_cast<const std::length_error*>(&error) != nullptr;
            SetLastError(memory ? kCaptureErrFrameMemory : kCaptureErrGeneral);
            input.reset();
            m_latest.MarkLost();
            m_waiter.WaitFor(delay);
            delay = std::min(delay * 2, m_tuning.reconnectMax);
        }
    }
}

void CFfmpegCaptureSource::ReadOrReopen(std::unique_ptr<Input>& input,
                                        std::chrono::milliseconds& delay) {
    if (!input) {
        int error = 0;
        input = OpenAndCount(error);
        // The pause is fixed before the attempt is counted, so whoever
        // watches the count knows the pause has begun.
        const CClock::MonoTime resume = m_clock.Monotonic() + delay;
        if (m_hadInput) {
            ++m_reopenAttempts;
        }
        if (!input) {
            SetLastError(error);
            m_waiter.WaitUntil(resume);
            delay = std::min(delay * 2, m_tuning.reconnectMax);
            return;
        }
        if (m_hadInput) {
            ++m_reconnects;
        }
        m_hadInput = true;
        // A stream that comes back at another size is reported through
        // Size() and the size of the grabbed frames.
        if (!(input->out == Size())) {
            SetSize(input->out);
        }
    }
    if (ReadStep(*input) < 0) {
        const bool delivered = input->delivered;
        input.reset();
        m_latest.MarkLost();
        if (delivered) {
            // It was working: try again at once, then back off.
            delay = m_tuning.reconnectMin;
        } else {
            m_waiter.WaitFor(delay);
            delay = std::min(delay * 2, m_tuning.reconnectMax);
        }
    }
}

int CFfmpegCaptureSource::ReadStep(Input& in) {
    const auto stalledAt = in.lastFrame + m_tuning.stallTimeout;
    m_interrupt.deadlineNs.store(ToNs(stalledAt));
    const int r = av_read_frame(in.format, in.packet);
    if (r == AVERROR(EAGAIN)) {
        if (m_clock.Monotonic() > stalledAt) {
            return -1;
        }
        // A device poll, not a rule of time: it waits in real time whatever the clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }
    if (r >= 0 && in.io && in.io->Refused()) {
        // The part was cut at the cap: it is dropped, and the input with it.
        av_packet_unref(in.packet);
        m_failure.store(EStreamFailure::PictureTooLarge);
        return -1;
    }
    if (r < 0) {
        if (in.io && in.io->Refused()) {
            m_failure.store(EStreamFailure::PictureTooLarge);
        }
        return -1; // end of stream, device gone, or interrupted
    }
    bool got = false;
    if (in.packet->stream_index == in.stream && !DropWhenBehind(in) &&
        avcodec_send_packet(in.decoder, in.packet) >= 0) {
        while (avcodec_receive_frame(in.decoder, in.frame) >= 0) {
            got = Deliver(in) || got;
            av_frame_unref(in.frame);
        }
    }
    av_packet_unref(in.packet);
    if (got) {
        in.lastFrame = m_clock.Monotonic();
        in.delivered = true;
        return 1;
    }
    // Packets that never make a picture count as a stall too.
    return m_clock.Monotonic() > stalledAt ? -1 : 0;
}

bool CFfmpegCaptureSource::DropWhenBehind(Input& in) {
    const AVPacket* p = in.packet;
    if (!m_target->stream || p->pts == AV_NOPTS_VALUE) {
        return false;
    }
    const AVRational base = in.format->streams[in.stream]->time_base;
    const CStreamLag::Seconds streamTime(static_cast<double>(p->pts) * av_q2d(base));
    // Real time, whatever the source's clock: this measures how fast the
    // decoder really is against the camera, not a rule of time.
    const CStreamLag::Seconds readTime = std::chrono::duration_cast<CStreamLag::Seconds>(
        SystemClock().Monotonic().time_since_epoch());
    const bool behind = in.lag.Update(streamTime, readTime);
    const bool key = (p->flags & AV_PKT_FLAG_KEY) != 0;
    if (behind) {
        in.dropping = true;
    } else if (in.dropping && key) {
        in.dropping = false;
    }
    // While behind, key frames alone are decoded: they need no other picture.
    const bool drop = in.dropping && !(behind && key);
    if (drop) {
        ++m_dropped;
    }
    return drop;
}

bool CFfmpegCaptureSource::Deliver(Input& in) {
    const AVFrame* f = in.frame;
    if (f->width <= 0 || f->height <= 0 || f->format == AV_PIX_FMT_NONE) {
        return false;
    }
    // A stream sends more frames than the display grabs: only a frame that
    // someone asked for since the last one is converted, and the first after
    // a (re)connection, which tells that the camera is live. The picture a
    // grab gets is then at most one grab interval old.
    if (m_target->stream && m_latest.IsLive() && !m_wanted.exchange(false)) {
        return true;
    }
    // Detection reads only the luma, worked out from the decoder's planes: a
    // picture of the stream's own size stays in the decoder's form, and its
    // BGR is made only when a view, snapshot, recording or viewer asks for
    // it. While somebody takes the pictures, this thread makes them itself.
    const YuvLumaFn yuvLuma = YuvLuma();
    SYuvPicture yuv;
    if (yuvLuma != nullptr && !m_target->v4l2 && f->width == in.out.width &&
        f->height == in.out.height && DescribeYuv(f, yuv)) {
        const bool watched = m_latest.RecentlyRead();
        uint8_t* back = watched ? m_latest.BackBuffer(in.out) : nullptr;
        const bool ready = watched ? back != nullptr && in.converter->Convert(f, back, in.out)
                                   : m_latest.PrepareBack(in.out);
        uint8_t* plane = ready ? m_latest.BackLuma() : nullptr;
        std::unique_ptr<IFrameDeveloper> developer =
            plane != nullptr && !watched ? MakeFrameDeveloper(f, in.converter, in.out) : nullptr;
        if (plane != nullptr && (watched || developer)) {
            yuvLuma(yuv, plane);
            if (developer) {
                m_latest.SetBackPending(std::move(developer));
            }
            m_latest.Publish();
            return true;
        }
    }
    uint8_t* back = m_latest.BackBuffer(in.out);
    if (back == nullptr) {
        // No memory for this frame: drop it; should none fit, the stall
        // rule loses the input and the user sees why.
        SetLastError(kCaptureErrFrameMemory);
        return false;
    }
    if (!in.converter->Convert(f, back, in.out)) {
        return false;
    }
    // Worked out here while the picture is still in this core's cache; the
    // detector then reads a third of the bytes.
    const FrameLumaFn luma = FrameLuma();
    uint8_t* plane = luma ? m_latest.BackLuma() : nullptr;
    if (plane != nullptr) {
        luma(back, plane, static_cast<std::size_t>(in.out.width) * in.out.height);
    } else {
        m_latest.DropBackLuma();
    }
    m_latest.Publish();
    return true;
}

int CFfmpegCaptureSource::GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes,
                                            SFrameSize& size) {
    size = Size();
    if (!IsOpened()) {
        return 0;
    }
    m_wanted.store(true);
    return m_latest.CopyNewest(buffer, bufferBytes, size, m_tuning.firstFrameWait);
}

int CFfmpegCaptureSource::ShareNewest(SharedFrame& frame, SFrameSize& size) {
    size = Size();
    if (!IsOpened()) {
        return 0;
    }
    m_wanted.store(true);
    return m_latest.ShareNewest(frame, size, m_tuning.firstFrameWait);
}

void CFfmpegCaptureSource::Close() {
    m_stop.store(true);
    m_interrupt.stop.store(true);
    m_waiter.Interrupt();
    if (m_reader.joinable()) {
        m_reader.join();
    }
    m_latest.Reset();
    SetOpened(0);
}
