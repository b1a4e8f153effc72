/*
 * Opens a network camera source for one look and polls it every 10 ms until a frame arrives, an
 * ended attempt reports a failure, or the limit passes. The result, a frame or a failure with its
 * sentence, is filled into an SNetworkPreview. The source closes itself when it goes out of scope
 * on return.
 */
#include "capture/NetworkCameraPreview.h"

#include "capture/NetworkCameraSource.h"

#include <thread>

SNetworkPreview PreviewNetworkCamera(const SIpCameraSettings& settings, SFrameSize jpegSize,
                                     std::chrono::milliseconds limit) {
    SNetworkPreview preview;
    CNetworkCameraSource::Tuning tuning;
    // Open waits no longer than the whole preview may take.
    tuning.stream.openTimeout = limit;
    tuning.stream.firstFrameWait = std::chrono::milliseconds(0);
    CNetworkCameraSource source(settings, jpegSize, nullptr, tuning);
    // Open gives 1 only once reading has started, and any other result ends the preview as
    // Unreadable.
    if (source.Open(settings.m_ipUrl) != 1) {
        preview.m_failure = EStreamFailure::Unreadable;
        preview.m_failureText = "The camera has no URL.";
        return preview;
    }
    // The network answers at its own pace: look every few milliseconds until
    // a frame comes, an attempt fails, or the limit passes.
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        SFrameSize size = source.Size();
        // The size is read again on each pass because a stream's size is known only once it is
        // open, and Size() follows the grabs.
        std::vector<std::uint8_t> frame(size.Bytes());
        if (source.GrabFrameWithSize(frame.data(), frame.size(), size) == 1) {
            // A frame smaller than the buffer fills only its front.
            frame.resize(size.Bytes());
            preview.m_ok = true;
            preview.m_frame = std::move(frame);
            preview.m_size = size;
            const SIpFetchResult fetched = source.LastResult();
            // For a stream, or a fetch that reported no width, the frame's own size is used;
            // otherwise it is the JPEG's own dimensions, which differ when jpegSize stretched it.
            preview.m_pictureSize =
                source.IsStream() || fetched.m_pictureWidth <= 0
                    ? size
                    : SFrameSize{fetched.m_pictureWidth, fetched.m_pictureHeight};
            return preview;
        }
        const EStreamFailure failure = source.Failure();
        // The failure is trusted only after some attempt has ended, so a source that is still
        // connecting is not reported as failed.
        if (source.Attempts() > 0 && failure != EStreamFailure::None) {
            preview.m_failure = failure;
            preview.m_failureText = source.FailureText();
            return preview;
        }
        if (std::chrono::steady_clock::now() >= end) {
            preview.m_failure = EStreamFailure::NoAnswer;
            preview.m_failureText = StreamFailureText(EStreamFailure::NoAnswer);
            return preview;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
