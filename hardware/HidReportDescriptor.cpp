/*
 * Walks a HID report descriptor item by item and adds up the bits of each report, separately for
 * input and output and per report id. Global items set the size, count and id that later input and
 * output items use, so their order matters. The largest total in each direction becomes a byte
 * length. A truncated short item, a pop without a push or a push beyond 16 levels gives zero
 * lengths.
 */
#include "hardware/HidReportDescriptor.h"

#include <algorithm>
#include <array>

namespace
{
struct GlobalItems
{
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

enum ItemType
{
    mainItem = 0,
    globalItem = 1
};

enum Tag
{
    inputTag = 0x8,
    outputTag = 0x9,
    reportSizeTag = 0x7,
    reportIdTag = 0x8,
    reportCountTag = 0x9,
    pushTag = 0xA,
    popTag = 0xB
};

// Far beyond any real report; keeps hostile descriptors from overflowing the sums.
constexpr uint64_t maxBits = uint64_t (1) << 24;

// 12 bits round up to 2 bytes and the id byte makes 3; no bits at all stays 0.
int lengthFromBits (const std::array<uint64_t, 256>& bitsPerReport)
{
    const auto longest = *std::max_element (bitsPerReport.begin(), bitsPerReport.end());
    return longest == 0 ? 0 : (int) ((longest + 7) / 8 + 1);
}
} // namespace

HidReportLengths parseHidReportLengths (const uint8_t* descriptor, size_t size)
{
    std::array<uint64_t, 256> inputBits {};
    std::array<uint64_t, 256> outputBits {};
    std::array<GlobalItems, 16> stack {};
    size_t stackDepth = 0;
    GlobalItems globals;
    bool usesReportIds = false;

    for (size_t i = 0; i < size;)
    {
        const auto prefix = descriptor[i];

        if (prefix == 0xFE) // a long item: its size follows, and nothing in it concerns us
        {
            if (i + 1 >= size)
                return {};

            // Prefix, size byte and tag byte make 3, then the data: a size of 5 advances by 8.
            i += 3 + descriptor[i + 1];
            continue;
        }

        // The two low bits give 0, 1 or 2 data bytes, but 3 stands for 4.
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);

        if (i + 1 + dataSize > size)
            return {};

        uint32_t value = 0;

        for (size_t b = 0; b < dataSize; ++b)
            value |= (uint32_t) descriptor[i + 1 + b] << (8 * b);

        const auto type = (prefix >> 2) & 3;
        const auto tag = prefix >> 4;

        if (type == mainItem && (tag == inputTag || tag == outputTag))
        {
            auto& bits = tag == inputTag ? inputBits : outputBits;
            auto& total = bits[globals.reportId & 0xFF];
            // Items of one report accumulate: 8 fields of 1 bit, then 2 of 8 bits, total 24. The
            // product is widened first because two 32-bit factors could wrap.
            total = std::min (total + std::min ((uint64_t) globals.reportSize * globals.reportCount, maxBits), maxBits);
        }
        else if (type == globalItem)
        {
            switch (tag)
            {
                case reportSizeTag:
                    globals.reportSize = value;
                    break;
                case reportIdTag:
                    globals.reportId = value;
                    usesReportIds = true;
                    break;
                case reportCountTag:
                    globals.reportCount = value;
                    break;
                case pushTag:
                    if (stackDepth == stack.size())
                        return {};
                    // Saves a copy; the current values stay in force until changed.
                    stack[stackDepth++] = globals;
                    break;
                case popTag:
                    if (stackDepth == 0)
                        return {};
                    globals = stack[--stackDepth];
                    break;
                default:
                    break;
            }
        }

        i += 1 + dataSize;
    }

    HidReportLengths lengths;
    lengths.inputReportLength = lengthFromBits (inputBits);
    lengths.outputReportLength = lengthFromBits (outputBits);
    lengths.usesReportIds = usesReportIds;
    return lengths;
}
