#include "base/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Paints the picture one value, counting its calls and whether it is gone.
class CCountingDeveloper : public IFrameDeveloper {
public:
    CCountingDeveloper(uint8_t value, bool works, std::atomic<int>& calls, std::atomic<int>& alive)
        : m_value(value), m_works(works), m_calls(calls), m_alive(alive) {
        ++m_alive;
    }
    ~CCountingDeveloper() override { --m_alive; }

    bool Develop(uint8_t* bgr, SFrameSize size) override {
        ++m_calls;
        // Slow enough that readers arriving together really meet here.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!m_works) {
            bgr[0] = 99; // a failed picture may leave anything behind
            return false;
        }
        std::fill(bgr, bgr + size.Bytes(), m_value);
        return true;
    }

private:
    uint8_t m_value;
    bool m_works;
    std::atomic<int>& m_calls;
    std::atomic<int>& m_alive;
};

bool AllAre(const std::vector<uint8_t>& bytes, uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
}

} // namespace

// A pending picture is made once, by whichever reader comes first, and its
// source's planes are let go at once; every reader sees the same pixels.
TEST(PendingFrame, IsDevelopedOnceForReadersOnManyThreads) {
    std::atomic<int> calls{0};
    std::atomic<int> alive{0};
    auto frame = std::make_shared<SFramePixels>();
    frame->size = SFrameSize{8, 4};
    frame->WritableBytes().assign(frame->size.Bytes(), 7); // an older picture's pixels
    frame->SetPending(std::make_unique<CCountingDeveloper>(42, true, calls, alive));
    EXPECT_TRUE(frame->IsPending());
    const SharedFrame shared = frame;

    std::vector<std::thread> readers;
    std::atomic<int> right{0};
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back([&] {
            const std::vector<uint8_t>& bytes = shared->Bytes();
            if (bytes.size() == shared->size.Bytes() && AllAre(bytes, 42)) {
                ++right;
            }
        });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(right.load(), 6);
    EXPECT_EQ(alive.load(), 0) << "the source's planes are held no longer than needed";
    EXPECT_FALSE(shared->IsPending());
}

// A picture that cannot be made shows black, never the pixels of the
// picture the buffer held before; a frame filled again drops its pending
// picture unmade.
TEST(PendingFrame, FailsBlackAndIsDroppedByItsWriter) {
    std::atomic<int> calls{0};
    std::atomic<int> alive{0};
    SFramePixels failing;
    failing.size = SFrameSize{5, 3};
    failing.WritableBytes().assign(failing.size.Bytes(), 7);
    failing.SetPending(std::make_unique<CCountingDeveloper>(42, false, calls, alive));
    EXPECT_EQ(failing.Bytes().size(), failing.size.Bytes());
    EXPECT_TRUE(AllAre(failing.Bytes(), 0));
    EXPECT_EQ(calls.load(), 1);

    SFramePixels refilled;
    refilled.size = SFrameSize{5, 3};
    refilled.SetPending(std::make_unique<CCountingDeveloper>(42, true, calls, alive));
    EXPECT_EQ(alive.load(), 1);
    refilled.WritableBytes().assign(refilled.size.Bytes(), 9);
    EXPECT_EQ(alive.load(), 0);
    EXPECT_FALSE(refilled.IsPending());
    EXPECT_TRUE(AllAre(refilled.Bytes(), 9));
    EXPECT_EQ(calls.load(), 1) << "the dropped picture was never made";
}
