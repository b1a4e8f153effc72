#pragma once

#include "base/Frame.h"
#include "config/ClassId.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The one lock of every AVI frame write, open and close in the process.
// Recursive, so that the recording clock can hold it across a write and the
// close that follows a failed one.
std::recursive_mutex& AviWriteLock();

// Frames per second declared in the stream header: a local camera's frames
// and a network camera's pictures.
constexpr int kLocalCameraFrameRate = 9;
constexpr int kNetworkCameraFrameRate = 1;

// The 40-byte bitmap header that describes the frames handed in.
struct SBitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // positive: bottom row first
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
};

// An AVI file of one video stream, written frame by frame through the chosen
// encoder (FFmpeg's AVI muxer and encoders). Every frame is a key frame.
// Each packet reaches the file as soon as it is encoded, so a process that
// dies while recording leaves a file readable up to its last whole frame.
// All operations take AviWriteLock().
class CAviWriter {
public:
    CAviWriter();
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    void SetRate(int framesPerSecond) { m_frameRate = framesPerSecond; }
    void SetFrameSize(int width, int height);
    void SetPath(const std::string& path) { m_filePath = path; }
    // The compressor by its handler code (the camera's m_codecHandler).
    void SetCodec(const std::string& name, uint32_t handler, uint32_t type);
    // A media-object encoder class instead of a compressor.
    void SetDmo(const std::string& name, const SClassId& classId);

    // Creates the file and its stream. 0 on success; negative on failure (a
    // disk too full for the header too), with m_statusText saying why and no
    // file left behind.
    int OpenFile();
    // Appends one frame of `size` pixels, BGR, bottom row first (a frame of
    // another size than the stream's is scaled to it). >= 0 on success; -1 at
    // once when the file is not open; negative when encoding or writing
    // failed.
    int WriteFrame(const uint8_t* frame, SFrameSize size);
    // The same for a frame stored top row first, `stride` bytes a row.
    int WriteFrameTopDown(const uint8_t* frame, SFrameSize size, int stride);
    // Finishes and closes the file when open (`merging` changes nothing).
    // 0, or the error of draining the encoder or writing the file's end. A
    // file that writing failed on before any frame reached it (a full disk)
    // is removed.
    int CloseFile(bool merging = false);

    const std::string& GetFileName() const { return m_filePath; }
    bool IsOpen() const { return m_isOpen; }
    int FrameRate() const { return m_frameRate; }
    SFrameSize FrameSize() const { return {m_frameWidth, m_frameHeight}; }
    int FrameIndex() const { return m_frameIndex; }

    std::string m_statusText;
    std::string m_codecName;
    uint32_t m_codecHandler = 0;
    uint32_t m_codecType = 0;
    bool m_useDmo = false;
    SClassId m_dmoClsid;
    uint32_t m_dmoFourcc = 0;
    SBitmapInfoHeader m_bitmapInfo;
    // Stamped when the file name was made (seconds since 1970).
    int64_t m_startTime = 0;

private:
    struct SState;
    int WriteRows(const uint8_t* firstRow, int stride, SFrameSize size);
    int WriteOwnPicture();
    // Writes the packet in hand to the file and lets it go.
    int WritePacket();
    int Drain();
    void Release(bool removeFile);

    int m_frameRate = kLocalCameraFrameRate;
    std::string m_filePath;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_frameIndex = 0;
    bool m_isOpen = false;
    std::unique_ptr<SState> m_state;
};
