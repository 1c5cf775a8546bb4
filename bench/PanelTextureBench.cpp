#include "BenchSupport.h"

#include "editor/MainView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The channel panels' noise texture at the window's design size (made once per process, when the
// first window opens), against one solid fill of an image of the same size, and against making
// it with one rand call per channel and one pixel write per pixel. Three draws, three remainders
// and three table look-ups (the sheen blended in) per pixel: about a dozen plain fills.

namespace
{
constexpr int textureWidth = 5328;
constexpr int textureHeight = 788;

/** Left alive on purpose: JUCE's own shut-down lists are gone by the time static objects are
    destroyed. */
void ensureJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

void BM_PanelTexture (benchmark::State& state)
{
    ensureJuce();

    for (auto _ : state)
    {
        auto texture = MainView::createBackgroundTexture (textureWidth, textureHeight);
        benchmark::DoNotOptimize (texture.getPixelAt (1, 1));
    }
}

void BM_PanelTextureByRandCalls (benchmark::State& state)
{
    ensureJuce();

    for (auto _ : state)
    {
        juce::Image texture (juce::Image::ARGB, textureWidth, textureHeight, true);

        {
            juce::Image::BitmapData pixels (texture, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < textureHeight; ++y)
            {
                for (int x = 0; x < textureWidth; ++x)
                {
                    const auto r1 = std::rand();
                    const auto r2 = std::rand();
                    const auto r3 = std::rand();
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) (59 - r1 % 25), (juce::uint8) (75 - r2 % 25), (juce::uint8) (96 - r3 % 25)));
                }
            }
        }

        juce::Graphics g (texture);
        juce::ColourGradient sheen (juce::Colour (0x06ffffff), 0.0f, 0.0f, juce::Colour (0x06ffffff), 0.0f, (float) textureHeight, false);
        sheen.addColour (0.5, juce::Colour (0x00ffffff));
        g.setGradientFill (sheen);
        g.fillAll();
        benchmark::DoNotOptimize (texture.getPixelAt (1, 1));
    }
}

void BM_PanelTextureSizedFill (benchmark::State& state)
{
    ensureJuce();

    for (auto _ : state)
    {
        juce::Image image (juce::Image::ARGB, textureWidth, textureHeight, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff3b4b60));
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
} // namespace

BENCHMARK (BM_PanelTexture)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PanelTextureByRandCalls)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PanelTextureSizedFill)->Unit (benchmark::kMillisecond);

BENCH_RATIO ("Panel texture 5328 x 788, to making a cleared image of that size and filling it once", "BM_PanelTexture",
             "BM_PanelTextureSizedFill", 15.0);
BENCH_RATIO ("Panel texture, to making it with one rand call per channel and one pixel write per pixel", "BM_PanelTexture",
             "BM_PanelTextureByRandCalls", 0.5);
