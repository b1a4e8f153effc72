// Counts heap allocations made by this thread, to show that the motion
// ratio allocates nothing once the buffers exist. The replacement operators
// only count and forward to malloc/free.
#include "DetectTestFrames.h"

#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t g_allocations = 0;

} // namespace

// Not inlined: once inlined into a caller, GCC pairs the malloc inside with the
// free of the matching delete and reports them as mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(MotionRatioAllocation, AllocatesNothingPerCall) {
    const auto pair = RandomFramePair(97, 31, 5);
    for (EMotionKernel kernel : SupportedKernels()) {
        CDeviceFrames frames;
        LoadFrames(frames, 97, 31, pair.ref, pair.cur);
        MotionRatioWith(frames, kernel);
        const std::size_t before = g_allocations;
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            frames.CopyCurrentToReference(); // a changed reference re-fills the cache
            total += MotionRatioWith(frames, kernel);
        }
        EXPECT_EQ(g_allocations, before) << KernelName(kernel);
        EXPECT_EQ(total, 0.0);
    }
}

} // namespace
