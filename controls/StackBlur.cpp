/*
 * Blurs one byte channel in place at a cost per pixel that doesn't grow with the radius. The entry
 * point clamps the radius, looks up its divider, blurs each row and then blurs the columns of that
 * result. Both passes slide a triangular window, kept as a ring of 2 r + 1 values, and update
 * three running sums: the weighted total, the values about to gain weight and those about to lose
 * it. Since output overwrites input, they read from copies.
 */
#include "controls/StackBlur.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int minimumRadius = 2;
constexpr int maximumRadius = 254;

/** StackBlur's multiplier and shift for a radius: out = (weighted sum x mul) >> shift divides
    by the total weight (r + 1)^2, with mul in (256, 512] so that a constant stays constant.
    For every radius up to 254 the product stays below 2^32. */
struct Divider
{
    std::uint32_t mul;
    int shift;
};

struct DividerTable
{
    DividerTable()
    {
        // Radius 2 has weight 9: the first power of two above 2304 is 4096, so shift is 12 and mul
        // is 456. A constant 255 sums to 2295, and 2295 x 456 >> 12 is 255 again.
        for (int r = 0; r <= maximumRadius; ++r)
        {
            const auto weight = (std::uint64_t) (r + 1) * (std::uint64_t) (r + 1);
            int shift = 0;

            while (((std::uint64_t) 1 << shift) <= 256 * weight)
                ++shift;

            const auto power = (std::uint64_t) 1 << shift;
            // Rounds up; with 455 in the example above, a constant 255 would come out as 254.
            entries[r] = { (std::uint32_t) ((power + weight - 1) / weight), shift };
        }
    }

    Divider entries[maximumRadius + 1];
};

const DividerTable& dividers()
{
    // Built on first use and shared afterwards; C++ makes this initialisation thread-safe.
    static const DividerTable table;
    return table;
}

/** The horizontal pass over one row of count values that lie stride bytes apart, in place.
    line receives a copy of the row; stack holds 2 r + 1 values. */
void blurRow (std::uint8_t* data, int count, int stride, int radius, const Divider& divider, std::uint8_t* line,
              std::uint8_t* stack)
{
    // The window still needs unblurred values after their places in data have been overwritten.
    // The row must hold at least one value, as line[0] is read regardless.
    for (int i = 0; i < count; ++i)
        line[i] = data[i * stride];

    const auto last = count - 1;
    const auto stackSize = 2 * radius + 1;
    std::uint32_t sum = 0, sumIn = 0, sumOut = 0;

    // The stack starts filled as if the first pixel repeated to the left.
    for (int i = 0; i <= radius; ++i)
    {
        const auto v = line[0];
        stack[i] = v;
        // Weights rise from 1 to r + 1 at the centre, which is slot r. This half, centre included,
        // loses weight on the next move, hence sumOut.
        sum += v * (std::uint32_t) (i + 1);
        sumOut += v;
    }

    for (int i = 1; i <= radius; ++i)
    {
        // The right half has weights r down to 1. In a row shorter than the radius, the last pixel
        // repeats.
        const auto v = line[juce::jmin (i, last)];
        stack[i + radius] = v;
        sum += v * (std::uint32_t) (radius + 1 - i);
        sumIn += v;
    }

    auto stackPointer = radius;
    auto readIndex = juce::jmin (radius, last);
    auto* out = data;

    for (int x = 0; x < count; ++x, out += stride)
    {
        *out = (std::uint8_t) ((sum * divider.mul) >> divider.shift);
        // Must use sumOut before it changes: the left half and the centre each lose one unit of
        // weight as the window moves.
        sum -= sumOut;

        // Finds the oldest slot, r places behind the centre in the ring. For radius 2 and centre 2
        // this gives 5, which wraps to 0.
        auto stackStart = stackPointer + stackSize - radius;

        if (stackStart >= stackSize)
            stackStart -= stackSize;

        sumOut -= stack[stackStart];

        if (readIndex < last)
            ++readIndex;

        const auto incoming = line[readIndex];
        stack[stackStart] = incoming;
        sumIn += incoming;
        // Added after the incoming value joins sumIn, so that value enters with weight 1 and the
        // rest of the right half gains one. For 0, 90, 0, 0 at radius 2, sum goes from 180 to 270
        // and the output from 20 to 30.
        sum += sumIn;

        if (++stackPointer >= stackSize)
            stackPointer = 0;

        // The new centre was still gaining weight until now; from here on it loses weight, so it
        // changes sums.
        const auto outgoing = stack[stackPointer];
        sumOut += outgoing;
        sumIn -= outgoing;
    }
}

/** The vertical pass: the same stack per column, but all columns advance together a row at
    a time, so that every inner loop runs along a row. */
void blurColumns (const juce::Image::BitmapData& bitmap, int radius, const Divider& divider)
{
    const auto width = bitmap.width, height = bitmap.height, pixelStride = bitmap.pixelStride;
    const auto stackSize = 2 * radius + 1;
    const auto w = (size_t) width;

    // Each ring slot holds a whole row, and each column has its own three sums.
    std::vector<std::uint8_t> stack ((size_t) stackSize * w);
    std::vector<std::uint32_t> sum (w), sumIn (w), sumOut (w);
    std::vector<std::uint8_t> rowBuffer (w), lastRow (w);

    const auto readRow = [&] (int y, std::uint8_t* destination)
    {
        const auto* source = bitmap.getLinePointer (y);

        if (pixelStride == 1)
            std::copy (source, source + width, destination);
        else
            for (int x = 0; x < width; ++x)
                destination[x] = source[x * pixelStride];
    };

    const auto stackRow = [&] (int index) { return stack.data() + (size_t) index * w; };

    // Rows beyond the bottom repeat the last one, as it was before blurring.
    readRow (height - 1, lastRow.data());
    // The returned pointer may refer to the shared row buffer, so its contents must be used before
    // the next call.
    const auto sourceRow = [&] (int y) -> const std::uint8_t*
    {
        if (y >= height - 1)
            return lastRow.data();

        readRow (y, rowBuffer.data());
        return rowBuffer.data();
    };

    {
        const auto* first = sourceRow (0);

        for (int i = 0; i <= radius; ++i)
        {
            std::copy (first, first + width, stackRow (i));

            for (size_t x = 0; x < w; ++x)
            {
                sum[x] += first[x] * (std::uint32_t) (i + 1);
                sumOut[x] += first[x];
            }
        }
    }

    for (int i = 1; i <= radius; ++i)
    {
        // A radius larger than the image is covered here, since sourceRow answers indices past the
        // bottom with the saved last row.
        const auto* row = sourceRow (i);
        std::copy (row, row + width, stackRow (i + radius));

        for (size_t x = 0; x < w; ++x)
        {
            sum[x] += row[x] * (std::uint32_t) (radius + 1 - i);
            sumIn[x] += row[x];
        }
    }

    auto stackPointer = radius;
    auto readIndex = juce::jmin (radius, height - 1);
    auto* sums = sum.data();
    auto* ins = sumIn.data();
    auto* outs = sumOut.data();
    const auto mul = divider.mul;
    const auto shift = divider.shift;

    for (int y = 0; y < height; ++y)
    {
        auto* destination = bitmap.getLinePointer (y);

        if (pixelStride == 1)
            for (size_t x = 0; x < w; ++x)
                destination[x] = (std::uint8_t) ((sums[x] * mul) >> shift);
        else
            for (size_t x = 0; x < w; ++x)
                destination[x * (size_t) pixelStride] = (std::uint8_t) ((sums[x] * mul) >> shift);

        auto stackStart = stackPointer + stackSize - radius;

        if (stackStart >= stackSize)
            stackStart -= stackSize;

        // Until the last row is written, readIndex stays ahead of y, so the row fetched next has
        // not been blurred vertically yet.
        if (readIndex < height - 1)
            ++readIndex;

        const auto* incoming = sourceRow (readIndex);
        auto* replaced = stackRow (stackStart);

        for (size_t x = 0; x < w; ++x)
        {
            // The same order as in blurRow: the total drops by the old outs before the replaced
            // row leaves them, and gains ins once the incoming row is included.
            sums[x] -= outs[x];
            outs[x] -= replaced[x];
            replaced[x] = incoming[x];
            ins[x] += incoming[x];
            sums[x] += ins[x];
        }

        if (++stackPointer >= stackSize)
            stackPointer = 0;

        const auto* leaving = stackRow (stackPointer);

        for (size_t x = 0; x < w; ++x)
        {
            outs[x] += leaving[x];
            ins[x] -= leaving[x];
        }
    }
}
} // namespace

void applyStackBlur (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    // Also keeps the table index in range; a radius of 1 blurs like 2.
    radius = juce::jlimit (minimumRadius, maximumRadius, radius);
    const auto& divider = dividers().entries[radius];

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);

    // Scratch space allocated once and refilled by blurRow for each row.
    std::vector<std::uint8_t> line ((size_t) bitmap.width);
    std::vector<std::uint8_t> stack ((size_t) (2 * radius + 1));

    for (int y = 0; y < bitmap.height; ++y)
        blurRow (bitmap.getLinePointer (y), bitmap.width, bitmap.pixelStride, radius, divider, line.data(), stack.data());

    blurColumns (bitmap, radius, divider);
}
