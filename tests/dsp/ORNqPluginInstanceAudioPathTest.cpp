#include "dsp/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing::ProcessorRig;

void setFilters (ProcessorRig& rig, int ch, float hp, float lp, float slope)
{
    rig.set (dspHpfFrequencyCh1 + ch, hp);
    rig.set (dspHpfSlopeCh1 + ch, slope);
    rig.set (dspLpfFrequencyCh1 + ch, lp);
    rig.set (dspLpfSlopeCh1 + ch, slope);
}

/** Both sides of a channel: their stages are in series, so the dB add up. */
double expectedDecibels (double f, double hp, double lp, int slope, double fs)
{
    return testing::sideDecibels (true, slope, f, hp, fs) + testing::sideDecibels (false, slope, f, lp, fs);
}
} // namespace

// Measured with steady sines through processBlock against the closed form of the bilinear,
// prewarped Butterworth: the TPT stages at resonance 1/sqrt(2) must be exactly that.
TEST (ORNqPluginInstanceAudioPath, FrequencyResponseIsTheBilinearButterworth)
{
    struct Channel
    {
        float hp, lp;
    };

    const Channel channels[] = { { 200.0f, 5000.0f }, { 50.0f, 12000.0f } };

    for (auto fs : { 44100.0, 48000.0 })
    {
        for (auto slope : { 12, 24 })
        {
            ProcessorRig rig (fs);

            for (int ch = 0; ch < 2; ++ch)
                setFilters (rig, ch, channels[ch].hp, channels[ch].lp, (float) slope);

            for (auto f : { 30.0, 50.0, 120.0, 200.0, 400.0, 1000.0, 3000.0, 5000.0, 8000.0, 12000.0, 16000.0, 20000.0 })
            {
                const auto measured = rig.measureDecibels (f);

                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto expected = expectedDecibels (f, channels[ch].hp, channels[ch].lp, slope, fs);
                    EXPECT_NEAR (measured[(size_t) ch], expected, expected < -40.0 ? 0.1 : 0.02)
                        << fs << " Hz, " << slope << " dB/oct, channel " << ch << ", " << f << " Hz";
                }
            }
        }
    }
}

TEST (ORNqPluginInstanceAudioPath, AnalysisCopiesHoldTheBlockAsItCameInAndAsItWentOut)
{
    ProcessorRig rig (48000.0, 256);
    setFilters (rig, 0, 300.0f, 2000.0f, 24.0f);
    rig.runSine (1000.0, 0.5, 4800);

    const auto signal = [] (long long t, int ch) { return 0.3 * std::sin (0.01 * (double) t + ch); };
    const auto start = rig.clock;
    const auto out = rig.run (200, signal);
    const auto& copies = rig.processor->getAnalysisBuffers();

    ASSERT_EQ (copies.size(), 2u);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (copies[0].getNumChannels(), 2);
        EXPECT_EQ (copies[0].getNumSamples(), 256);

        for (int i = 0; i < 200; ++i)
        {
            ASSERT_EQ (copies[0].getSample (ch, i), (float) signal (start + i, ch)) << i;
            ASSERT_EQ (copies[1].getSample (ch, i), out[(size_t) ch][(size_t) i]) << i;
        }
    }
}

// Hosts may pass more than the prepared block size; the gain ramps and the copies hold one
// prepared block, so a long block must go through in pieces (without, the ramp is read
// past its end: AddressSanitizer stops the test).
TEST (ORNqPluginInstanceAudioPath, BlocksLongerThanPreparedSoundAsPreparedSizeBlocks)
{
    ProcessorRig big (44100.0, 256);
    ProcessorRig reference (44100.0, 256);

    for (auto* rig : { &big, &reference })
    {
        setFilters (*rig, 0, 100.0f, 3000.0f, 24.0f);
        rig->setValue (auditingOption, true);
        rig->setValue (filterAuditionRight, 5); // mutes channel 0 over the next 20 ms
    }

    const auto signal = [] (long long t, int ch) { return 0.5 * std::sin (0.02 * (double) t + ch); };

    // Whole multiples of the prepared size cut at the same places as the reference: the
    // same samples exactly.
    EXPECT_EQ (big.run (3 * 1024, signal, 1024), reference.run (3 * 1024, signal));

    // Elsewhere the cuts fall at other places, which only moves where a finished glide
    // hands over to the steady stages (a difference of the order of the weights' 1e-6 floor).
    const auto longBlocks = big.run (3 * 1100, signal, 1100);
    const auto preparedBlocks = reference.run (3 * 1100, signal);

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < longBlocks[(size_t) ch].size(); ++i)
            ASSERT_NEAR (longBlocks[(size_t) ch][i], preparedBlocks[(size_t) ch][i], 1e-5f) << "channel " << ch << " sample " << i;

    // The meter got every sample of the first FIFO's worth.
    EXPECT_EQ (big.processor->getLevelMeter().getNumReady(), big.processor->getLevelMeter().getFifoSize() - 1);
}

TEST (ORNqPluginInstanceAudioPath, UnpreparedOrUnfilteredAudioPassesBitIdentical)
{
    ORNqPluginInstance processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.25f * (float) (i - 7 * ch));

    const juce::AudioBuffer<float> before (buffer);
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), before.getSample (ch, i));

    // Prepared with both sides off (the defaults): still untouched, sample for sample.
    ProcessorRig rig (48000.0, 128);
    juce::Random random (3);
    std::vector<std::vector<float>> in (2);
    const auto out = rig.run (2000, [&] (long long, int ch)
                              {
                                  in[(size_t) ch].push_back (random.nextFloat() - 0.5f);
                                  return (double) in[(size_t) ch].back();
                              });

    EXPECT_EQ (out, in);
}

// Re-prepared at a lower rate, a low-pass kept at 20 kHz would lie above the new Nyquist
// frequency and make the stages unstable: its cutoff is pulled down to 0.49 x fs at once.
TEST (ORNqPluginInstanceAudioPath, RePrepareAtALowerRateKeepsTheFiltersStable)
{
    ProcessorRig rig (48000.0, 512);
    setFilters (rig, 0, 20.0f, 20000.0f, 24.0f);
    rig.runSine (1000.0, 0.5, 9600);

    rig.prepare (22050.0, 512);
    const auto y = rig.runSine (1000.0, 0.5, 2205);

    for (auto v : y[0])
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 0.6f) << v;

    const auto limit = 0.49 * 22050.0;

    for (auto f : { 3000.0, 8000.0 })
        EXPECT_NEAR (rig.measureDecibels (f)[0], expectedDecibels (f, 20.0, limit, 24, 22050.0), 0.02) << f;
}

TEST (ORNqPluginInstanceAudioPath, MonoInstanceFiltersItsOneChannel)
{
    auto processor = std::make_unique<ORNqPluginInstance>();
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor->setBusesLayout (layout));

    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->getDspManager().getEngine().getNumChannels(), 1);
    EXPECT_EQ (processor->getAnalysisBuffers()[0].getNumChannels(), 1);

    auto& params = processor->getParamsManager();
    params.setAutomatableValue (nullptr, dspLpfSlopeCh1, 24.0f);
    params.setAutomatableValue (nullptr, dspLpfFrequencyCh1, 1000.0f);

    juce::AudioBuffer<float> buffer (1, 256);
    juce::MidiBuffer midi;
    float last = 1.0f;

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * testing::pi * 10000.0 * (block * 256 + i) / 48000.0));

        processor->processBlock (buffer, midi);
        last = buffer.getMagnitude (0, 0, 256);
    }

    // 10 kHz through a 24 dB/oct low-pass at 1 kHz.
    EXPECT_LT (last, 0.5f * std::pow (10.0f, -70.0f / 20.0f));
}
