/*
 * Writes an AVI file of one video stream through FFmpeg. OpenFile picks an encoder for the set
 * handler or media-object class, opens an FFmpeg codec context, the AVI muxer and the file, writes
 * the header, and allocates the frame and packet that every later write reuses. Each frame is
 * scaled and converted from BGR24 into the codec's pixel format, encoded by FFmpeg or by the own
 * Microsoft Video 1 encoder, and written packet by packet. CloseFile drains the encoder, writes
 * the trailer when the file took every write, and frees the state through Release. SState exists
 * only from OpenFile until Release; opening, writing and closing all hold AviWriteLock().
 */
#include "media/AviWriter.h"

#include "media/Codec.h"
#include "media/MsVideo1Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char* kTextNoCompressor = "Cannot find the indicted video compressor.";
constexpr const char* kTextCompressedStream = "Failed to create AVI Compressed Stream.";
constexpr const char* kTextNotSupported =
    "Failed to make the compression stream. The compression type is not supported.";
constexpr const char* kTextNoMemory = "Failed to make the compression stream. No enough memory.";
constexpr const char* kTextStream = "Failed to create AVI stream. Bitmap info. Error";
constexpr const char* kTextInitialize = "Failed to initialize.";
constexpr const char* kTextFormat = "Failed to set the Compressed Stream format.";
constexpr const char* kTextNoDmo = "The media-object encoder of this camera is not available.";

// Why a file could not be created, in the words of the status table.
const char* FileOpenText(int error) {
    switch (error) {
    case AVERROR(ENOMEM):
        return "Insufficient memory,failed to open the file.";
    case AVERROR(EROFS):
        return "Failed to create AVI stream.Read only file.";
    default:
        return "A disk error,failed to open the file.";
    }
}

// Runs once per process however many writers open files; after it, only errors are logged.
void QuietLibraries() {
    static std::once_flag once;
    // Encoders and the scaler warn on stderr about what we chose on purpose.
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

} // namespace

// Created on first use and shared by every writer, so opens, frame writes and closes of all files
// run one at a time.
std::recursive_mutex& AviWriteLock() {
    static std::recursive_mutex lock;
    return lock;
}

struct CAviWriter::SState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Set once avio_open has made the file; only from then on may Release remove it.
    bool fileCreated = false;
    bool headerWritten = false;
    // "Microsoft Video 1" pictures are encoded by our own encoder, many
    // times faster than FFmpeg's; FFmpeg's context still describes the
    // stream to the muxer.
    std::unique_ptr<CMsVideo1Encoder> ownEncoder;
    // Output of the own encoder for one picture, reused between frames and copied into a packet.
    std::vector<uint8_t> ownBytes;
    // Frames that reached the file.
    int packetsWritten = 0;
};

CAviWriter::CAviWriter() = default;

CAviWriter::~CAviWriter() {
    CloseFile();
}

// Resets the bitmap header to a 24-bit one of this size, its image size taken from FrameBytes.
void CAviWriter::SetFrameSize(int width, int height) {
    m_frameWidth = width;
    m_frameHeight = height;
    m_bitmapInfo = {};
    m_bitmapInfo.width = width;
    m_bitmapInfo.height = height;
    m_bitmapInfo.imageSize = static_cast<uint32_t>(FrameBytes(width, height));
}

void CAviWriter::SetCodec(const std::string& name, uint32_t handler, uint32_t type) {
    m_codecName = name;
    m_codecHandler = handler;
    m_codecType = type;
    // Choosing a compressor turns the media-object encoder off; SetDmo turns it on.
    m_useDmo = false;
}

void CAviWriter::SetDmo(const std::string& name, const SClassId& classId) {
    m_codecName = name;
    m_useDmo = true;
    m_dmoClsid = classId;
    // A class that gives no code (0) keeps the code set earlier.
    const uint32_t fourcc = DmoFourccOf(classId);
    if (fourcc != 0)
        m_dmoFourcc = fourcc;
}

// Builds encoder, muxer and file in that order. Each failure sets m_statusText, frees what was
// made through Release and returns a negative FFmpeg error. Failures before avio_open leave
// nothing on disk, and later ones pass true so that Release removes the file. An open file is
// closed first, so one writer can go on to the next file.
int CAviWriter::OpenFile() {
    std::lock_guard lock(AviWriteLock());
    QuietLibraries();
    if (m_isOpen)
        CloseFile();
    m_statusText = "Ok";
    SEncoderChoice choice;
    if (m_useDmo ? !FindEncoderForDmo(m_dmoClsid, choice)
                 : !FindEncoderForHandler(m_codecHandler, choice)) {
        m_statusText =
            m_useDmo ? kTextNoDmo : std::string(kTextCompressedStream) + kTextNoCompressor;
        return AVERROR_ENCODER_NOT_FOUND;
    }
    // Checked after the encoder choice, so a missing encoder is reported even for a bad size.
    if (m_frameWidth <= 0 || m_frameHeight <= 0 || m_frameRate <= 0) {
        m_statusText = kTextStream;
        return AVERROR(EINVAL);
    }
    m_state = std::make_unique<SState>();
    SState& s = *m_state;

    const AVCodec* codec = avcodec_find_encoder_by_name(choice.encoder.c_str());
    s.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (s.codec == nullptr) {
        m_statusText = std::string(kTextCompressedStream) + kTextNoCompressor;
        Release(false);
        return AVERROR_ENCODER_NOT_FOUND;
    }
    s.codec->width = m_frameWidth;
    s.codec->height = m_frameHeight;
    s.codec->time_base = {1, m_frameRate};
    s.codec->framerate = {m_frameRate, 1};
    s.codec->pix_fmt = av_get_pix_fmt(choice.pixelFormat.c_str());
    // Every frame is an intra picture and there are no B-frames, so each frame is encoded on its
    // own as a key frame.
    s.codec->gop_size = 1;
    s.codec->max_b_frames = 0;
    s.codec->thread_count = 1;
    // The handler code is also what the AVI stream header carries; it is set again on the stream's
    // parameters below.
    s.codec->codec_tag = choice.handler;
    // A positive quantiser turns on fixed-quality mode with lambda FF_QP2LAMBDA times it;
    // WriteRows copies the value into each frame.
    if (choice.quantiser > 0) {
        s.codec->flags |= AV_CODEC_FLAG_QSCALE;
        s.codec->global_quality = FF_QP2LAMBDA * choice.quantiser;
    }
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : choice.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    int result = avcodec_open2(s.codec, codec, &options);
    // Freed whether or not the encoder took every option, since it leaves the unused entries in
    // the dictionary.
    av_dict_free(&options);
    if (result < 0) {
        m_statusText = std::string(kTextCompressedStream) +
                       (result == AVERROR(ENOMEM) ? kTextNoMemory : kTextNotSupported);
        Release(false);
        return result;
    }

    result = avformat_alloc_output_context2(&s.format, nullptr, "avi", m_filePath.c_str());
    // A failed context allocation returns its own error; a context without a stream is reported as
    // out of memory.
    s.stream = s.format ? avformat_new_stream(s.format, nullptr) : nullptr;
    if (s.stream == nullptr) {
        m_statusText = kTextStream;
        Release(false);
        return result < 0 ? result : AVERROR(ENOMEM);
    }
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;
    avcodec_parameters_from_context(s.stream->codecpar, s.codec);
    s.stream->codecpar->codec_tag = choice.handler;

    // On failure no file was made, so Release is told not to remove one.
    result = avio_open(&s.format->pb, m_filePath.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        m_statusText = std::string(kTextInitialize) + FileOpenText(result);
        Release(false);
        return result;
    }
    s.fileCreated = true;
    // Every packet goes to the file at once: what was recorded survives a
    // process that dies before the file's end is written.
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "flush_packets", "1", 0);
    result = avformat_write_header(s.format, &muxOptions);
    av_dict_free(&muxOptions);
    if (result < 0) {
        m_statusText = kTextFormat;
        Release(true);
        return result;
    }
    // A full disk takes no header: the muxer reports that only in its file
    // context, and the empty file would pass for a recording.
    if (s.format->pb->error < 0) {
        result = s.format->pb->error;
        m_statusText = std::string(kTextInitialize) + FileOpenText(result);
        Release(true);
        return result;
    }
    s.headerWritten = true;

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    // The frame is sized to the stream and in the codec's pixel format; the scaler writes every
    // picture into its buffer.
    if (s.frame != nullptr) {
        s.frame->format = s.codec->pix_fmt;
        s.frame->width = m_frameWidth;
        s.frame->height = m_frameHeight;
    }
    if (s.frame == nullptr || s.packet == nullptr || av_frame_get_buffer(s.frame, 0) < 0) {
        m_statusText = std::string(kTextCompressedStream) + kTextNoMemory;
        Release(true);
        return AVERROR(ENOMEM);
    }
    // The own encoder is used only for msvideo1 at sizes it accepts; otherwise FFmpeg's encoder
    // does the work.
    if (choice.encoder == "msvideo1" && CMsVideo1Encoder::Fits(m_frameWidth, m_frameHeight))
        s.ownEncoder = std::make_unique<CMsVideo1Encoder>();
    // Frame numbers restart at 0 for each file and serve as presentation times in units of 1/rate.
    m_frameIndex = 0;
    m_isOpen = true;
    return 0;
}

// A bottom-up frame is read top-down by starting at its last row and stepping back one row at a
// time: 640 by 480 gives a stride of 1920, a start 919680 bytes in and a step of -1920. A null
// frame stays null and is rejected below.
int CAviWriter::WriteFrame(const uint8_t* frame, SFrameSize size) {
    const int stride = size.width * 3;
    const uint8_t* lastRow =
        frame ? frame + static_cast<std::size_t>(stride) * (size.height > 0 ? size.height - 1 : 0)
              : nullptr;
    return WriteFrameTopDown(lastRow, size, -stride);
}

int CAviWriter::WriteFrameTopDown(const uint8_t* frame, SFrameSize size, int stride) {
    std::lock_guard lock(AviWriteLock());
    if (!m_isOpen)
        return -1;
    // Tested only after the open check, so a closed writer returns -1 even for bad input.
    if (frame == nullptr || size.Bytes() == 0)
        return AVERROR(EINVAL);
    return WriteRows(frame, stride, size);
}

int CAviWriter::WriteRows(const uint8_t* firstRow, int stride, SFrameSize size) {
    SState& s = *m_state;
    // Reused while the sizes and formats stay the same, otherwise remade; it converts BGR24 into
    // the codec's format and scales bicubically to the stream size.
    s.scaler = sws_getCachedContext(s.scaler, size.width, size.height, AV_PIX_FMT_BGR24,
                                    m_frameWidth, m_frameHeight, s.codec->pix_fmt, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr);
    // The encoder may still hold the previous picture's buffer; making the frame writable gives it
    // a buffer of its own before the scaler overwrites it.
    if (s.scaler == nullptr || av_frame_make_writable(s.frame) < 0)
        return AVERROR(ENOMEM);
    const uint8_t* planes[1] = {firstRow};
    const int strides[1] = {stride};
    sws_scale(s.scaler, planes, strides, 0, size.height, s.frame->data, s.frame->linesize);
    if (s.ownEncoder)
        return WriteOwnPicture();
    s.frame->pts = m_frameIndex;
    s.frame->pict_type = AV_PICTURE_TYPE_I;
    // The MPEG-style encoders take a fixed quantiser from each frame.
    s.frame->quality = s.codec->global_quality;
    // Advanced before sending, so a frame the encoder refuses still uses up its number.
    ++m_frameIndex;
    const int result = avcodec_send_frame(s.codec, s.frame);
    return result < 0 ? result : Drain();
}

// Encodes the scaled picture's first plane into ownBytes and wraps it in a key-frame packet of
// duration 1 whose times are the frame number.
int CAviWriter::WriteOwnPicture() {
    SState& s = *m_state;
    s.ownEncoder->Encode(s.frame->data[0], s.frame->linesize[0], m_frameWidth, m_frameHeight,
                         s.ownBytes);
    int result = av_new_packet(s.packet, static_cast<int>(s.ownBytes.size()));
    if (result < 0)
        return result;
    std::memcpy(s.packet->data, s.ownBytes.data(), s.ownBytes.size());
    s.packet->pts = s.packet->dts = m_frameIndex++;
    s.packet->duration = 1;
    s.packet->flags |= AV_PKT_FLAG_KEY;
    return WritePacket();
}

// Times go from the codec's time base to the stream's, which the muxer may have changed while
// writing the header. With flush_packets the write goes to the file at once, and a failed disk
// write shows only as the I/O context's error, which is checked too. Only successful writes are
// counted.
int CAviWriter::WritePacket() {
    SState& s = *m_state;
    s.packet->stream_index = 0;
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    int result = av_write_frame(s.format, s.packet);
    av_packet_unref(s.packet);
    if (result >= 0 && s.format->pb->error < 0)
        result = s.format->pb->error;
    if (result < 0)
        return result;
    ++s.packetsWritten;
    return 0;
}

// Takes every packet the encoder has ready; EAGAIN means it needs more input and EOF that it has
// been flushed, and both count as success.
int CAviWriter::Drain() {
    SState& s = *m_state;
    for (;;) {
        int result = avcodec_receive_packet(s.codec, s.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        result = WritePacket();
        if (result < 0)
            return result;
    }
}

// Sending a null frame puts the encoder into flush mode, so Drain collects its last packets; the
// first error met is the one returned.
int CAviWriter::CloseFile(bool /*merging*/) {
    std::lock_guard lock(AviWriteLock());
    if (!m_isOpen)
        return 0;
    SState& s = *m_state;
    int result = 0;
    if (avcodec_send_frame(s.codec, nullptr) >= 0)
        result = Drain();
    // After a failed write the file ends at its last whole frame; the end
    // and index are written only to a file that took everything before.
    if (s.format->pb->error >= 0) {
        const int trailer = av_write_trailer(s.format);
        if (result == 0)
            result = trailer;
    } else if (result == 0) {
        result = s.format->pb->error;
    }
    s.headerWritten = false;
    // Read before avio_closep frees the I/O context.
    const bool writeFailed = s.format->pb->error < 0;
    const int closed = avio_closep(&s.format->pb);
    if (result == 0 && closed < 0)
        result = closed;
    // A file that the disk took no frame of (it filled up) is not a
    // recording: it goes, instead of lying about as an empty video.
    Release((writeFailed || closed < 0) && s.packetsWritten == 0);
    m_isOpen = false;
    return result;
}

// Works on a partly built state: each free function takes a null pointer, and the I/O context is
// closed only if it is still open.
void CAviWriter::Release(bool removeFile) {
    if (!m_state)
        return;
    SState& s = *m_state;
    sws_freeContext(s.scaler);
    av_frame_free(&s.frame);
    av_packet_free(&s.packet);
    avcodec_free_context(&s.codec);
    if (s.format != nullptr) {
        if (s.format->pb != nullptr)
            avio_closep(&s.format->pb);
        avformat_free_context(s.format);
    }
    // Only a file this writer created is removed.
    if (removeFile && s.fileCreated)
        ::unlink(m_filePath.c_str());
    // m_state is empty afterwards; m_isOpen keeps writes from reaching it until the next OpenFile.
    m_state.reset();
}
