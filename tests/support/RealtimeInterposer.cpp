// The real-time interposer: counts heap and mutex calls made on a thread while it is marked
// as inside the audio callback. The main test executable's glob also picks this file up;
// there it must stay empty, since it would replace the process's global allocator.
#ifdef WFVORN_REALTIME_INTERPOSER

#include "support/RealtimeInterposer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <pthread.h>

namespace
{
// Constant-initialised and in the executable: reading it takes no allocation, so it is safe
// inside malloc itself.
thread_local int audioCallbackDepth = 0;

std::atomic<uint64_t> allocationCount { 0 };
std::atomic<uint64_t> freeCount { 0 };
std::atomic<uint64_t> lockCount { 0 };

inline bool inAudioCallback() noexcept
{
    return audioCallbackDepth > 0;
}

inline void countIf (std::atomic<uint64_t>& counter) noexcept
{
    if (inAudioCallback())
        counter.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// The linker turns every call to the wrapped names in the executable's objects (the test
// code, the product's shared code and JUCE, all linked statically) into a call to __wrap_x,
// and __real_x into the original. Under AddressSanitizer the original is its interceptor.
extern "C"
{
void* __real_malloc (size_t);
void* __real_calloc (size_t, size_t);
void* __real_realloc (void*, size_t);
void __real_free (void*);
int __real_posix_memalign (void**, size_t, size_t);
void* __real_aligned_alloc (size_t, size_t);
int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_mutex_trylock (pthread_mutex_t*);

void* __wrap_malloc (size_t size)
{
    countIf (allocationCount);
    return __real_malloc (size);
}

void* __wrap_calloc (size_t count, size_t size)
{
    countIf (allocationCount);
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* pointer, size_t size)
{
    countIf (allocationCount);
    return __real_realloc (pointer, size);
}

void __wrap_free (void* pointer)
{
    if (pointer != nullptr)
        countIf (freeCount);

    __real_free (pointer);
}

int __wrap_posix_memalign (void** result, size_t alignment, size_t size)
{
    countIf (allocationCount);
    return __real_posix_memalign (result, alignment, size);
}

void* __wrap_aligned_alloc (size_t alignment, size_t size)
{
    countIf (allocationCount);
    return __real_aligned_alloc (alignment, size);
}

int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countIf (lockCount);
    return __real_pthread_mutex_lock (mutex);
}

int __wrap_pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    countIf (lockCount);
    return __real_pthread_mutex_trylock (mutex);
}
}

//==============================================================================
// Operator new and delete of the whole process, the shared C++ runtime's included (its own
// calls to malloc are not wrapped, but it calls these).
namespace
{
void* allocate (std::size_t size)
{
    countIf (allocationCount);

    if (auto* p = __real_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countIf (allocationCount);
    void* p = nullptr;
    const auto a = std::max (sizeof (void*), static_cast<std::size_t> (alignment));

    if (__real_posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;

    countIf (freeCount);
    __real_free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept { return operator new (size, a, tag); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

//==============================================================================
namespace testing
{
RealtimeCounts getRealtimeCounts() noexcept
{
    RealtimeCounts counts;
    counts.allocations = allocationCount.load();
    counts.frees = freeCount.load();
    counts.locks = lockCount.load();
    return counts;
}

void resetRealtimeCounts() noexcept
{
    allocationCount.store (0);
    freeCount.store (0);
    lockCount.store (0);
}

ScopedAudioCallback::ScopedAudioCallback() noexcept { ++audioCallbackDepth; }
ScopedAudioCallback::~ScopedAudioCallback() { --audioCallbackDepth; }
} // namespace testing

#endif
