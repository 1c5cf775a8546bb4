#pragma once

#include "dsp/WfFftChartBuilder.h"
#include "dsp/WfFftProcessor.h"
#include "support/MessagePump.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace testing
{
/** An analyser processor with a chart builder of 1000 x 200 pixels showing -90..0 dB, whose
    clock the test moves by hand. */
struct AnalyserRig
{
    static constexpr int chartWidth = 1000;
    static constexpr int chartHeight = 200;

    WfFftProcessor processor;
    std::unique_ptr<WfFftChartBuilder> builder = std::make_unique<WfFftChartBuilder> (processor);
    double clockMs = 1000.0;
    std::vector<int> channels;
    int blockSize = 512;
    double sampleRate = 48000.0;

    AnalyserRig()
    {
        builder->setTimeSource ([this] { return clockMs; });
    }

    ~AnalyserRig()
    {
        builder.reset();
    }

    /** Prepares sources with these channel counts, attaches the chart and applies every
        setting at once (the prepare acknowledges the pause for all parties). */
    void prepare (std::vector<int> sourceChannels, int fftOrder, double rate = 48000.0, int block = 512, int overlapOrder = 1)
    {
        channels = std::move (sourceChannels);
        blockSize = block;
        sampleRate = rate;
        processor.setFftOrder (fftOrder);
        processor.setOverlapOrder (overlapOrder);

        FftSourceList list;

        for (auto c : channels)
            list.sources.push_back ({ list.sources.empty(), c, true });

        list.sampleRate = (int) rate;
        list.maximumBlockSize = block;
        processor.prepareToPlay (rate, list);
        builder->setSize (chartWidth, chartHeight);
        builder->setLevelRange (-90.0f, 0.0f);
        processor.timerCallback();
    }

    int fftSize() const { return processor.getAppliedFftSize(); }

    /** Output frame entries sized as the processor sizes them (2N per channel). */
    std::vector<juce::AudioBuffer<float>> makeFrame() const
    {
        std::vector<juce::AudioBuffer<float>> frame;

        for (auto c : channels)
        {
            frame.emplace_back (c, 2 * fftSize());
            frame.back().clear();
        }

        return frame;
    }

    /** Analysis input entries of N samples per channel, silent. */
    std::vector<juce::AudioBuffer<float>> makeInput() const
    {
        std::vector<juce::AudioBuffer<float>> input;

        for (auto c : channels)
        {
            input.emplace_back (c, fftSize());
            input.back().clear();
        }

        return input;
    }

    float clipY() const { return builder->getClipY(); }

    /** The level a y pixel of the chart stands for. */
    static double levelAtY (double y)
    {
        return -90.0 + (chartHeight - y) * 90.0 / chartHeight;
    }

    /** Switches the worker on and waits until the settings are applied and it runs. */
    bool startWorker()
    {
        processor.setAnalyserOn (true);
        return pumpUntil ([this] { return processor.isThreadRunning() && ! processor.isPauseRequested(); }, 10000);
    }

    /** Pushes blocks from the generator (block start sample -> buffers) and pulls frames
        until the predicate holds on a new frame. */
    bool pushUntilFrame (const std::function<void (std::vector<juce::AudioBuffer<float>>&, int64_t)>& generate,
                         const std::function<bool (const std::vector<juce::AudioBuffer<float>>&)>& accept,
                         int timeoutMs = 10000)
    {
        std::vector<juce::AudioBuffer<float>> blocks;

        for (auto c : channels)
            blocks.emplace_back (c, blockSize);

        return pumpUntil ([&]
                          {
                              generate (blocks, samplePosition);
                              samplePosition += blockSize;
                              processor.pushAudio (blocks, blockSize);

                              const auto fresh = processor.hasNewFrame();
                              clockMs += 1000.0 / 60.0;
                              builder->pullFrame();
                              return fresh && accept (processor.getPublishedFrame());
                          },
                          timeoutMs);
    }

    int64_t samplePosition = 0;
};

/** A sine of the given amplitude whose frequency sits on FFT bin `bin`. */
inline void fillBinSine (float* data, int numSamples, int64_t start, int bin, int fftSize, float amplitude)
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) bin * (double) (start + i) / (double) fftSize);
}
} // namespace testing
