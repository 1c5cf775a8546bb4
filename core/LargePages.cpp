#include "core/LargePages.h"

#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

void adviseLargePages (void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages can be given: the advice covers the aligned middle of the buffer.
    constexpr std::uintptr_t largePage = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto first = (begin + largePage - 1) & ~(largePage - 1);
    const auto last = (begin + bytes) & ~(largePage - 1);

    if (data != nullptr && first < last)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#else
    (void) data;
    (void) bytes;
#endif
}
