#pragma once

#include "plugin/ORNqPluginInstance.h"
#include "dsp/SineFit.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace testing
{
/** A processor instance prepared as a host would (rate details, then prepare), driven
    block by block through processBlock with a running sample clock. */
struct ProcessorRig
{
    explicit ProcessorRig (double rate = 48000.0, int block = 512, bool linked = false)
        : processor (std::make_unique<ORNqPluginInstance>())
    {
        set (channelLinked, linked ? 1.0f : 0.0f);
        prepare (rate, block);
    }

    void prepare (double rate, int block)
    {
        fs = rate;
        blockSize = block;
        processor->setRateAndBufferSizeDetails (fs, blockSize);
        processor->prepareToPlay (fs, blockSize);
    }

    ORNqParamsManager& params() { return processor->getParamsManager(); }
    VORN_DspFilterEngine& engine() { return processor->getDspManager().getEngine(); }

    void set (int id, float value) { params().setAutomatableValue (nullptr, id, value); }
    void setValue (int id, juce::var value) { params().setNonAutomatableValue (nullptr, id, value); }

    /** Runs n samples of signal(t, channel) through processBlock in host blocks of the
        given size (the prepared size by default); returns both output channels. */
    std::vector<std::vector<float>> run (int n, const std::function<double (long long, int)>& signal, int hostBlock = 0)
    {
        const auto size = hostBlock > 0 ? hostBlock : blockSize;
        std::vector<std::vector<float>> out (2);
        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;

        while (n > 0)
        {
            const auto count = juce::jmin (n, size);
            buffer.setSize (2, count, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                    buffer.setSample (ch, i, (float) signal (clock + i, ch));

            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + count);

            clock += count;
            n -= count;
        }

        return out;
    }

    std::vector<std::vector<float>> runSine (double f, double a, int n)
    {
        return run (n, [this, f, a] (long long t, int) { return a * std::sin (2.0 * pi * f * (double) t / fs); });
    }

    /** Gain in dB of each channel at f, after settling. */
    std::vector<double> measureDecibels (double f, double settleSeconds = 0.3, double measureSeconds = 0.3)
    {
        runSine (f, 0.5, (int) (settleSeconds * fs));
        const auto start = clock;
        const auto y = runSine (f, 0.5, (int) (measureSeconds * fs));
        std::vector<double> result;

        for (const auto& channel : y)
            result.push_back (toDecibels (fitSineAmplitude (channel.data(), (int) channel.size(), 2.0 * pi * f / fs, start) / 0.5));

        return result;
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    double fs = 0.0;
    int blockSize = 0;
    long long clock = 0;
};
} // namespace testing
