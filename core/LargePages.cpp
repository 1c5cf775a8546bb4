#include "core/LargePages.h"

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace
{
void prepareLargeBuffer (void* data, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (data == nullptr || bytes == 0)
        return;

    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto end = begin + bytes;

 #if defined(MADV_HUGEPAGE)
    // Only whole large pages can be given: the advice covers the aligned middle.
    constexpr std::uintptr_t largePage = 2u << 20;
    const auto firstLarge = (begin + largePage - 1) & ~(largePage - 1);
    const auto lastLarge = end & ~(largePage - 1);

    if (firstLarge < lastLarge)
        madvise (reinterpret_cast<void*> (firstLarge), lastLarge - firstLarge, MADV_HUGEPAGE);
 #endif

    // Mapping every page in one call is much cheaper than a fault per page (Linux 5.14 and
    // later; older kernels refuse the advice and the pages are mapped as they are written).
 #if defined(MADV_POPULATE_WRITE)
    constexpr int populateWrite = MADV_POPULATE_WRITE;
 #else
    constexpr int populateWrite = 23; // the same advice, for older headers
 #endif
    const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto firstPage = begin & ~(pageSize - 1);
    madvise (reinterpret_cast<void*> (firstPage), end - firstPage, populateWrite);
#else
    (void) data;
    (void) bytes;
#endif
}
} // namespace

void prepareLargeImage (const juce::Image& image)
{
    if (! image.isValid())
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    prepareLargeBuffer (pixels.data, (size_t) pixels.lineStride * (size_t) pixels.height);
}
