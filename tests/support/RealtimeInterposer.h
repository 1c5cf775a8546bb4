#pragma once

#include <cstdint>

namespace testing
{
/** What the real-time interposer counted on threads marked as inside the audio callback.
    Only the real-time test executable has the interposer: it is linked with the allocation
    and mutex functions wrapped and with its own global operator new and delete. */
struct RealtimeCounts
{
    uint64_t allocations = 0; // malloc, calloc, realloc, aligned allocations, operator new
    uint64_t frees = 0;       // free and operator delete of a non-null pointer
    uint64_t locks = 0;       // pthread_mutex_lock and pthread_mutex_trylock

    bool isClean() const noexcept { return allocations == 0 && frees == 0 && locks == 0; }
};

/** The counts since the last reset, over every thread. */
RealtimeCounts getRealtimeCounts() noexcept;
void resetRealtimeCounts() noexcept;

/** Marks the calling thread as inside the audio callback for its lifetime; nests. */
class ScopedAudioCallback
{
public:
    ScopedAudioCallback() noexcept;
    ~ScopedAudioCallback();

    ScopedAudioCallback (const ScopedAudioCallback&) = delete;
    ScopedAudioCallback& operator= (const ScopedAudioCallback&) = delete;
};
} // namespace testing
