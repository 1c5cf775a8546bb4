#include "support/RealtimeInterposer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from dropping an allocation whose result is never used.
template <typename T>
void keep (T* pointer)
{
    asm volatile ("" : : "g"(pointer) : "memory");
}

class RealtimeInterposerTest : public ::testing::Test
{
protected:
    void SetUp() override { testing::resetRealtimeCounts(); }
};
} // namespace

// If the wrapping were lost (a build change, a sanitizer's interceptor taking the calls
// first) every real-time scenario would pass for the wrong reason: each kind of call must
// be seen here, in the plain and in the sanitizer build alike.
TEST_F (RealtimeInterposerTest, SeesEveryKindOfCallInsideTheCallback)
{
    {
        const testing::ScopedAudioCallback inCallback;

        void* p = std::malloc (64);
        keep (p);
        p = std::realloc (p, 4096);
        keep (p);
        std::free (p);

        void* q = std::calloc (4, 16);
        keep (q);
        std::free (q);
    }

    auto counts = testing::getRealtimeCounts();
    EXPECT_EQ (counts.allocations, 3u);
    EXPECT_EQ (counts.frees, 2u);
    EXPECT_EQ (counts.locks, 0u);

    testing::resetRealtimeCounts();
    {
        const testing::ScopedAudioCallback inCallback;

        auto* i = new int (3);
        keep (i);
        delete i;

        std::vector<float> v;
        v.push_back (1.0f);
        keep (v.data());

        juce::HeapBlock<float> block (256);
        keep (block.get());
    }

    counts = testing::getRealtimeCounts();
    EXPECT_EQ (counts.allocations, 3u);
    EXPECT_EQ (counts.frees, 3u);

    testing::resetRealtimeCounts();
    {
        std::mutex mutex;
        juce::CriticalSection section;
        const testing::ScopedAudioCallback inCallback;

        mutex.lock();
        mutex.unlock();
        const juce::ScopedLock lock (section);
    }

    EXPECT_EQ (testing::getRealtimeCounts().locks, 2u);
}

TEST_F (RealtimeInterposerTest, CountsOnlyOnMarkedThreads)
{
    {
        void* p = std::malloc (64);
        keep (p);
        std::free (p);
        std::mutex mutex;
        const std::lock_guard<std::mutex> lock (mutex);
    }

    // Another thread allocates and locks while this one is marked: not this callback's.
    std::atomic<int> stage { 0 };
    std::thread other ([&stage]
                       {
                           while (stage.load() != 1)
                               std::this_thread::yield();

                           auto v = std::make_unique<std::vector<int>> (100);
                           keep (v.get());
                           std::mutex mutex;
                           const std::lock_guard<std::mutex> lock (mutex);
                           stage.store (2);
                       });

    {
        const testing::ScopedAudioCallback inCallback;
        stage.store (1);

        while (stage.load() != 2)
        {
        }
    }

    other.join();
    EXPECT_TRUE (testing::getRealtimeCounts().isClean());
}
