// The engine against a plain model of what it must compute: per side and channel, JUCE's own
// state-variable stages, retuned with the exact tangent on every sample while a ramp runs and
// run stage by stage over the block at rest.
#include "dsp/VORN_DspFilterEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Side = VORN_DspFilterEngine::Side;
using JuceStage = juce::dsp::StateVariableTPTFilter<double>;

/** One side of one channel, written straight from the engine's rules with JUCE's stages. */
class ReferenceSide
{
public:
    ReferenceSide (juce::dsp::StateVariableTPTFilterType stageType, double initialCutoff)
        : type (stageType), cutoffSetting (initialCutoff)
    {
    }

    void prepare (double sampleRate, int blockSize)
    {
        const auto rampLength = (uint32_t) (sampleRate * 0.02);
        limit = sampleRate * 0.49;

        for (auto* ramp : { &cutoffRamp, &weight12, &weight24 })
            ramp->prepare (blockSize, rampLength);

        for (auto* stage : { &stage1, &stage2 })
        {
            stage->prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
            stage->setType (type);
            stage->setResonance (1.0 / std::sqrt (2.0));
            stage->setCutoffFrequency (juce::jlimit (5.0, limit, cutoffSetting));
        }
    }

    void setCutoff (double hz)
    {
        cutoffRamp.setTargetValue (hz < 5.0 ? 5.0 : juce::jmin (limit, hz));
        transition = true;
    }

    void setSlope (int index)
    {
        slope = index;
        weight12.setTargetValue (index == 1 ? 1.0 : 0.0);
        weight24.setTargetValue (index == 2 ? 1.0 : 0.0);
        transition = true;
    }

    void process (float* data, int n)
    {
        if (transition)
            processTransition (data, n);
        else if (slope == 1)
            processStages (data, n, { &stage1 });
        else if (slope == 2)
            processStages (data, n, { &stage1, &stage2 });
    }

private:
    static void processStages (float* data, int n, std::initializer_list<JuceStage*> stages)
    {
        juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);

        for (auto* stage : stages)
        {
            stage->process (juce::dsp::ProcessContextReplacing<float> (block));

            if (! std::isfinite (data[n - 1]))
                stage->reset();
        }
    }

    void processTransition (float* data, int n)
    {
        const auto isHeard = [] (const MultiplicativeRamp& w) { return w.isRamping() || w.getCurrentValue() > MultiplicativeRamp::floorValue; };
        const auto useSecond = isHeard (weight24);
        const auto useFirst = useSecond || isHeard (weight12);
        const auto firstShare = isHeard (weight12) ? 1.0 : 0.0;
        const auto secondShare = useSecond ? 1.0 : 0.0;
        double y1 = 0.0, y2 = 0.0;

        for (int i = 0; i < n; ++i)
        {
            if (! cutoffRamp.isRamping() && ! weight12.isRamping() && ! weight24.isRamping())
                transition = false;

            const auto fc = cutoffRamp.advance();
            const auto w12 = firstShare * weight12.advance();
            const auto w24 = secondShare * weight24.advance();
            const auto x = (double) data[i];

            if (useFirst)
            {
                stage1.setCutoffFrequency (fc);
                y1 = (double) (float) stage1.processSample (0, x);
            }

            if (useSecond)
            {
                stage2.setCutoffFrequency (fc);
                y2 = (double) (float) stage2.processSample (0, y1);
            }

            data[i] = (float) ((1.0 - (w24 + w12)) * x + w12 * y1 + w24 * y2);
        }

        for (auto* stage : { &stage1, &stage2 })
            stage->snapToZero();

        if (! std::isfinite (y1))
            stage1.reset();

        if (! std::isfinite (y2))
            stage2.reset();
    }

    const juce::dsp::StateVariableTPTFilterType type;
    double cutoffSetting;
    double limit = 0.0;
    int slope = 0;
    bool transition = false;
    MultiplicativeRamp cutoffRamp, weight12, weight24;
    JuceStage stage1, stage2;
};

/** The engine and the model side by side on the same noise, block by block. */
class GlideRig
{
public:
    GlideRig (double rate, int maxBlock) : fs (rate), blockSize (maxBlock)
    {
        engine.prepare (fs, 2, blockSize);

        for (auto& channel : reference)
            for (auto& side : channel)
                side.prepare (fs, blockSize);
    }

    void set (int ch, double hp, int hpSlope, double lp, int lpSlope)
    {
        engine.writeCutoff (Side::highPass, ch, hp);
        engine.writeSlope (Side::highPass, ch, hpSlope);
        engine.writeCutoff (Side::lowPass, ch, lp);
        engine.writeSlope (Side::lowPass, ch, lpSlope);
        engine.markPending (ch);

        auto& r = reference[(size_t) ch];
        r[0].setCutoff (hp);
        r[1].setCutoff (lp);
        r[0].setSlope (hpSlope);
        r[1].setSlope (lpSlope);
    }

    void setCutoffs (int ch, double hp, double lp)
    {
        engine.writeCutoff (Side::highPass, ch, hp);
        engine.writeCutoff (Side::lowPass, ch, lp);
        engine.markPending (ch);
        reference[(size_t) ch][0].setCutoff (hp);
        reference[(size_t) ch][1].setCutoff (lp);
    }

    /** n samples of noise through both; the largest difference relative to the model's
        largest output over the block, for the worse channel. */
    double run (int n)
    {
        juce::AudioBuffer<float> ours (2, n), theirs (2, n);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto x = random.nextFloat() - 0.5f;
                ours.setSample (ch, i, x);
                theirs.setSample (ch, i, x);
            }
        }

        engine.process (ours);
        double worst = 0.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (auto& side : reference[(size_t) ch])
                side.process (theirs.getWritePointer (ch), n);

            double difference = 0.0, peak = 0.0;

            for (int i = 0; i < n; ++i)
            {
                difference = juce::jmax (difference, std::abs ((double) ours.getSample (ch, i) - (double) theirs.getSample (ch, i)));
                peak = juce::jmax (peak, std::abs ((double) theirs.getSample (ch, i)));
            }

            if (difference > 0.0)
                worst = juce::jmax (worst, peak > 0.0 ? difference / peak : 1.0);
        }

        return worst;
    }

    const double fs;
    const int blockSize;
    juce::Random random { 5 };
    VORN_DspFilterEngine engine;
    std::array<std::array<ReferenceSide, 2>, 2> reference {
        std::array<ReferenceSide, 2> { ReferenceSide { juce::dsp::StateVariableTPTFilterType::highpass, 10.0 }, ReferenceSide { juce::dsp::StateVariableTPTFilterType::lowpass, 22000.0 } },
        std::array<ReferenceSide, 2> { ReferenceSide { juce::dsp::StateVariableTPTFilterType::highpass, 10.0 }, ReferenceSide { juce::dsp::StateVariableTPTFilterType::lowpass, 22000.0 } }
    };
};

constexpr double tolerance = 1.0e-6;

/** A cutoff spread evenly over the octaves between 5 Hz and just above the limit. */
double randomCutoff (juce::Random& random, double fs)
{
    return 5.0 * std::pow (0.5 * fs / 5.0, (double) random.nextFloat());
}
} // namespace

//==============================================================================
TEST (VORN_DspFilterEngineGlides, NewCutoffsEveryBlockMatchTheExactlyRetunedStages)
{
    // Linked channels (the same glide on both) and independent ones, at the slopes at rest,
    // over rates and block sizes that put the ramps' ends anywhere in a block.
    struct Case
    {
        double fs;
        int blockSize;
        int slope;
        bool linked;
    };

    for (const auto& c : { Case { 48000.0, 512, 1, true }, Case { 48000.0, 512, 2, true }, Case { 44100.0, 100, 2, false },
                           Case { 96000.0, 333, 1, false }, Case { 22050.0, 64, 2, true }, Case { 192000.0, 1024, 2, false } })
    {
        GlideRig rig (c.fs, c.blockSize);
        juce::Random cutoffs (11);
        double worst = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            rig.set (ch, 100.0, c.slope, 5000.0, c.slope);

        for (int block = 0; block < 120; ++block)
        {
            // Every third block lets a glide run on; the others start a new one.
            if (block % 3 != 2)
            {
                const auto hp = randomCutoff (cutoffs, c.fs), lp = randomCutoff (cutoffs, c.fs);

                for (int ch = 0; ch < 2; ++ch)
                    rig.setCutoffs (ch, c.linked || ch == 0 ? hp : randomCutoff (cutoffs, c.fs), c.linked || ch == 0 ? lp : randomCutoff (cutoffs, c.fs));
            }

            worst = juce::jmax (worst, rig.run (c.blockSize));
        }

        EXPECT_LT (worst, tolerance) << c.fs << " Hz, blocks of " << c.blockSize << ", slope " << c.slope << (c.linked ? ", linked" : "");
    }
}

TEST (VORN_DspFilterEngineGlides, SweepsAcrossTheWholeRangeMatch)
{
    // The fastest glides there are, up to the limit (where the tangent grows steepest) and down
    // to 5 Hz, and the limit held while the rest of the block runs at rest.
    GlideRig rig (44100.0, 256);

    for (int ch = 0; ch < 2; ++ch)
        rig.set (ch, 5.0, 2, 21609.0, 1);

    double worst = rig.run (2048);

    for (const auto& [hp, lp] : { std::pair { 21609.0, 5.0 }, std::pair { 5.0, 21609.0 }, std::pair { 1.0e6, 1.0e6 }, std::pair { 0.0, 20000.0 } })
    {
        rig.setCutoffs (0, hp, lp);
        rig.setCutoffs (1, lp, hp);

        for (int block = 0; block < 6; ++block)
            worst = juce::jmax (worst, rig.run (256));
    }

    EXPECT_LT (worst, tolerance);
}

TEST (VORN_DspFilterEngineGlides, SlopeCrossFadesMatch)
{
    // Slope changes on their own, mid-fade and together with cutoff glides, on one channel
    // or both, so that the channels take different paths through a block.
    GlideRig rig (48000.0, 200);
    juce::Random choices (3);
    double worst = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        rig.set (ch, 200.0, 0, 8000.0, 0);

    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            switch (choices.nextInt (5))
            {
                case 0:
                    rig.set (ch, 200.0, choices.nextInt (3), 8000.0, choices.nextInt (3));
                    break;
                case 1:
                    rig.set (ch, randomCutoff (choices, rig.fs), choices.nextInt (3), randomCutoff (choices, rig.fs), choices.nextInt (3));
                    break;
                case 2:
                    rig.setCutoffs (ch, randomCutoff (choices, rig.fs), randomCutoff (choices, rig.fs));
                    break;
                default:
                    break; // let it run
            }
        }

        worst = juce::jmax (worst, rig.run (1 + choices.nextInt (rig.blockSize)));
    }

    EXPECT_LT (worst, tolerance);
}
