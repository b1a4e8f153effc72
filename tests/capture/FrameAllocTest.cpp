#include "capture/FrameAlloc.h"
#include "capture/CaptureErrors.h"
#include "capture/FrameBuffer.h"
#include "capture/IpCameraSource.h"
#include "capture/LatestFrame.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

TEST(FrameAlloc, RefusesSizesBeyondTheBoundsBeforeAsking) {
    const struct {
        SFrameSize size;
        bool allowed;
    } cases[] = {
        {{1, 1}, true},        {{7680, 4320}, true}, // 8K video
        {{16384, 4096}, true}, {{8192, 8192}, true},    {{16385, 1}, false}, {{1, 16385}, false},
        {{8192, 8193}, false}, {{65535, 65535}, false}, {{0, 240}, false},   {{-320, -240}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        EXPECT_EQ(FrameSizeAllowed(c.size), c.allowed);
        if (!c.allowed) {
            std::vector<uint8_t> buffer(12, 7);
            EXPECT_FALSE(TryResizeFrame(buffer, c.size));
            EXPECT_EQ(buffer, std::vector<uint8_t>(12, 7)) << "the buffer changed";
        }
    }
    std::vector<uint8_t> buffer;
    ASSERT_TRUE(TryResizeFrame(buffer, {4, 2}));
    EXPECT_EQ(buffer, std::vector<uint8_t>(FrameBytes(4, 2), 0));
}

// The process's address space as it stands, in bytes.
long long AddressSpaceInUse() {
    long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

// Sizes within the bounds can still fail when memory runs out. Run in a
// child process with little address space left: every frame buffer must
// report the failure, none may throw. Returns the number of faults.
int FaultsWithLittleMemory() {
    const long long inUse = AddressSpaceInUse();
    const rlim_t cap = static_cast<rlim_t>(inUse + (64LL << 20));
    const rlimit limit{cap, cap};
    if (inUse <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return 100;
    const SFrameSize big{8192, 4096}; // 100 MB, more than is left
    int faults = 0;
    std::vector<uint8_t> buffer;
    faults += TryResizeFrame(buffer, big) ? 1 : 0;
    CLatestFrame latest;
    faults += latest.BackBuffer(big) != nullptr ? 1 : 0;
    CFrameBuffer frameBuffer;
    faults += frameBuffer.Resize(big) ? 1 : 0;
    SIpCameraSettings camera;
    camera.m_ipUrl = "127.0.0.1";
    CIpCameraSource source(camera, big);
    faults += source.Open("camera") != 0 ? 1 : 0;
    faults += source.LastError() != kCaptureErrFrameMemory ? 1 : 0;
    // What fits still works.
    faults += frameBuffer.Resize({640, 480}) ? 0 : 1;
    return faults;
}

TEST(FrameAlloc, MemoryThatRunsOutCostsTheFrameNotTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process when memory runs out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(FaultsWithLittleMemory()), testing::ExitedWithCode(0), "");
}

} // namespace
