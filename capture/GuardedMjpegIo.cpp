#include "capture/GuardedMjpegIo.h"

#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferBytes = 32768;

} // namespace

CGuardedMjpegIo::~CGuardedMjpegIo() {
    if (m_outer != nullptr) {
        // The reader may have grown the buffer to look back in it.
        av_freep(&m_outer->buffer);
        avio_context_free(&m_outer);
    }
    avio_closep(&m_inner);
}

std::unique_ptr<CGuardedMjpegIo> CGuardedMjpegIo::Open(const std::string& url,
                                                       AVDictionary** options,
                                                       const AVIOInterruptCB& interrupt,
                                                       std::size_t maxPartBytes, int& error) {
    std::unique_ptr<CGuardedMjpegIo> io(new CGuardedMjpegIo(maxPartBytes));
    error = avio_open2(&io->m_inner, url.c_str(), AVIO_FLAG_READ, &interrupt, options);
    if (error < 0) {
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer != nullptr) {
        io->m_outer = avio_alloc_context(buffer, kBufferBytes, 0, io.get(), &CGuardedMjpegIo::Read,
                                         nullptr, nullptr);
    }
    if (io->m_outer == nullptr) {
        av_free(buffer);
        error = AVERROR(ENOMEM);
        return nullptr;
    }
    return io;
}

int CGuardedMjpegIo::Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* io = static_cast<CGuardedMjpegIo*>(opaque);
    if (io->m_guard.Refused()) {
        return AVERROR(EFBIG);
    }
    // What has come, not a full buffer: a small picture must not wait for
    // the next ones.
    const int got = avio_read_partial(io->m_inner, buffer, size);
    if (got <= 0) {
        return got == 0 ? AVERROR_EOF : got;
    }
    if (!io->m_guard.Take(buffer, static_cast<std::size_t>(got))) {
        return AVERROR(EFBIG);
    }
    return got;
}
