// The stack blur against the least work a blur of that image can be: one plain box-blur pass
// (a running sum along every row) over the same single-channel image.
#include "BenchSupport.h"
#include "controls/StackBlur.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int width = 2664;
constexpr int height = 600;
constexpr int radius = 20;

juce::Image makeImage()
{
    juce::Image image (juce::Image::SingleChannel, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillEllipse (200.0f, 100.0f, 1800.0f, 400.0f);
    return image;
}

/** Baseline: a box blur of the same radius along every row, in place, one pass. */
void BM_BoxBlurOnePass (benchmark::State& state)
{
    auto image = makeImage();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::vector<juce::uint8> line ((size_t) width);
    const auto window = 2 * radius + 1;

    for (auto _ : state)
    {
        for (int y = 0; y < height; ++y)
        {
            auto* row = pixels.getLinePointer (y);
            std::copy (row, row + width, line.begin());
            int sum = line[0] * (radius + 1);

            for (int i = 1; i <= radius; ++i)
                sum += line[(size_t) std::min (i, width - 1)];

            for (int x = 0; x < width; ++x)
            {
                row[x] = (juce::uint8) (sum / window);
                sum += line[(size_t) std::min (x + radius + 1, width - 1)] - line[(size_t) std::max (x - radius, 0)];
            }
        }

        benchmark::DoNotOptimize (pixels.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_BoxBlurOnePass)->Unit (benchmark::kMillisecond);

void BM_StackBlur (benchmark::State& state)
{
    auto image = makeImage();

    for (auto _ : state)
    {
        applyStackBlur (image, radius);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_StackBlur)->Unit (benchmark::kMillisecond);
} // namespace

BENCH_RATIO ("Stack blur 2664 x 600, radius 20, vs one box-blur pass", "BM_StackBlur", "BM_BoxBlurOnePass", 3.0);
