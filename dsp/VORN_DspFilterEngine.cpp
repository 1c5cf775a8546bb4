#include "dsp/VORN_DspFilterEngine.h"

#include <cmath>

namespace
{
constexpr double stageResonance = 0.70710678118654752440; // 1/sqrt(2): Butterworth

// A stage fed a non-finite sample keeps a non-finite state and would silence the channel
// for good: the denormal flush clears a not-a-number state, but not an infinite one.
template <typename Stage>
void resetIfNotFinite (Stage& stage, double lastOutput) noexcept
{
    if (! std::isfinite (lastOutput))
        stage.reset();
}
} // namespace

DspFilterSection::DspFilterSection (double initialCutoff, juce::dsp::StateVariableTPTFilterType stageType)
    : type (stageType)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        cutoff[ch].store (initialCutoff);
        slopeIndex[ch].store (VORN_DspFilterEngine::slopeOff);
        cutoffDirty[ch].store (0);
        slopeDirty[ch].store (0);
    }
}

//==============================================================================
VORN_DspFilterEngine::VORN_DspFilterEngine (const juce::AudioProcessor* ownerProcessor)
    : owner (ownerProcessor)
    , hpf (10.0, juce::dsp::StateVariableTPTFilterType::highpass)
    , lpf (22000.0, juce::dsp::StateVariableTPTFilterType::lowpass)
{
}

VORN_DspFilterEngine::~VORN_DspFilterEngine() = default;

void VORN_DspFilterEngine::prepare (double sampleRate, int numChannelsToUse, int maximumBlockSize)
{
    numChannels = juce::jmin (numChannelsToUse, 2);

    // Without a usable rate nothing can be tuned: the audio passes untouched.
    if (! (sampleRate > 0.0))
        numChannels = 0;

    if (numChannels < 1)
        return;

    preparedRate = sampleRate;
    blockSize = juce::jmax (0, maximumBlockSize);
    rampLength = (int) (sampleRate * rampSeconds);

    const auto limit = sampleRate * maxCutoffRatio;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), 1 };

    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        for (auto* s : { &hpf, &lpf })
        {
            for (auto* ramp : { &s->cutoffRamp[ch], &s->weight12Ramp[ch], &s->weight24Ramp[ch] })
                ramp->prepare (blockSize, (uint32_t) rampLength);

            // Settled glides stay where they were, but a cutoff kept from a higher rate may
            // now lie above Nyquist, where the stages turn unstable.
            auto& cutoffRamp = s->cutoffRamp[ch];

            if (cutoffRamp.getTargetValue() > limit)
                cutoffRamp.reset (limit);

            const auto applied = cutoffRamp.getTargetValue() > 0.0 ? cutoffRamp.getTargetValue()
                                                                   : s->cutoff[ch].load();

            for (auto* stage : { &s->stage1[ch], &s->stage2[ch] })
            {
                stage->prepare (spec);
                stage->setType (s->type);
                stage->setResonance (stageResonance);
                stage->setCutoffFrequency (juce::jlimit (minCutoff, limit, std::isnan (applied) ? minCutoff : applied));
            }
        }

        // A channel muted for an audition stays muted across a new prepare.
        gainRamp[ch].prepare (blockSize, (uint32_t) rampLength);
        gainRamp[ch].reset (mute[ch].load() != 0 ? muteGain : 1.0);

        updateHpfProcessor ((int) ch, false);
        updateLpfProcessor ((int) ch, false);
    }
}

//==============================================================================
void VORN_DspFilterEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (numChannels < 1 || blockSize < 1)
        return;

    const auto total = buffer.getNumSamples();

    if (total <= blockSize)
    {
        processBlockPart (buffer);
        return;
    }

    // The gain ramps hold one prepared block: a longer host block goes through in pieces.
    // A view of at most two channels uses the buffer's own pointer space, never the heap.
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels());

    for (int start = 0; start < total; start += blockSize)
    {
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (blockSize, total - start));
        processBlockPart (part);
    }
}

void VORN_DspFilterEngine::processBlockPart (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels());

    if (n < 1)
        return;

    for (int ch = 0; ch < channels; ++ch)
    {
        applyPendingChanges (ch);

        auto& gain = gainRamp[(size_t) ch];

        // At rest on exactly 1 the product would be the input itself.
        if (gain.isRamping() || gain.getCurrentValue() != 1.0)
        {
            gain.renderBlock (n);
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain.getBlockValues(), n);
        }
    }

    if (processSteadyCascade (buffer, channels))
        return;

    for (int ch = 0; ch < channels; ++ch)
    {
        hpf.processor[(size_t) ch](buffer, ch);
        lpf.processor[(size_t) ch](buffer, ch);
    }
}

//==============================================================================
namespace
{
/** The stages of one channel in the order the signal meets them (high-pass first), and what
    each gave for the last sample. */
struct ChannelCascade
{
    float* data = nullptr;
    std::array<DspFilterSection::Stage*, 4> stages {};
    std::array<double, 4> last {};
};

/** One sample through all of a channel's stages, then the next. Each stage's output is rounded
    to single precision, as when each stage runs over the block on its own, so the result is the
    same to the bit; but the processor can now overlap the stages' (and the channels')
    feedback paths instead of waiting on one stage's at a time. */
template <int numStages, int numChannels>
void runCascade (std::array<ChannelCascade, 2>& channels, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& cascade = channels[(size_t) c];
            auto y = (double) cascade.data[i];

            for (int k = 0; k < numStages; ++k)
            {
                y = (double) (float) cascade.stages[(size_t) k]->processSample (0, y);
                cascade.last[(size_t) k] = y;
            }

            cascade.data[i] = (float) y;
        }
    }
}

template <int numChannels>
void runCascade (std::array<ChannelCascade, 2>& channels, int numStages, int n) noexcept
{
    switch (numStages)
    {
        case 1: runCascade<1, numChannels> (channels, n); break;
        case 2: runCascade<2, numChannels> (channels, n); break;
        case 3: runCascade<3, numChannels> (channels, n); break;
        case 4: runCascade<4, numChannels> (channels, n); break;
        default: break;
    }
}
} // namespace

int VORN_DspFilterEngine::getSteadyStageCount (const DspFilterSection& s, int ch) const noexcept
{
    switch (s.appliedSlope[(size_t) ch])
    {
        case slope12: return 1;
        case slope24: return 2;
        default: return 0;
    }
}

bool VORN_DspFilterEngine::processSteadyCascade (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto n = buffer.getNumSamples();
    std::array<ChannelCascade, 2> cascades;
    std::array<int, 2> numStages {};

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto c = (size_t) ch;

        if (hpf.transition[c] != 0 || lpf.transition[c] != 0)
            return false;

        auto& cascade = cascades[c];
        cascade.data = buffer.getWritePointer (ch);
        int k = 0;

        for (auto* s : { &hpf, &lpf })
        {
            const auto count = getSteadyStageCount (*s, ch);

            if (count >= 1)
                cascade.stages[(size_t) k++] = &s->stage1[c];

            if (count >= 2)
                cascade.stages[(size_t) k++] = &s->stage2[c];
        }

        numStages[c] = k;
    }

    // The channels go side by side when their cascades are equally long, else one by one.
    if (channels == 2 && numStages[0] == numStages[1])
    {
        runCascade<2> (cascades, numStages[0], n);
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            std::array<ChannelCascade, 2> single { cascades[(size_t) ch], {} };
            runCascade<1> (single, numStages[(size_t) ch], n);
            cascades[(size_t) ch] = single[0];
        }
    }

    // As after a run over the block: denormal-prone states snapped, a blown-up stage reset.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& cascade = cascades[(size_t) ch];

        for (int k = 0; k < numStages[(size_t) ch]; ++k)
        {
            auto& stage = *cascade.stages[(size_t) k];
            stage.snapToZero();
            resetIfNotFinite (stage, cascade.last[(size_t) k]);
        }
    }

    return true;
}

void VORN_DspFilterEngine::applyPendingChanges (int channel) noexcept
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return;

    const auto ch = (size_t) channel;

    if (pending[ch].load (std::memory_order_relaxed) == 0)
        return;

    pending[ch].exchange (0);

    if (hpf.cutoffDirty[ch].exchange (0) != 0)
    {
        applyCutoff (hpf, channel);
        updateHpfProcessor (channel, true);
    }

    if (lpf.cutoffDirty[ch].exchange (0) != 0)
    {
        applyCutoff (lpf, channel);
        updateLpfProcessor (channel, true);
    }

    if (hpf.slopeDirty[ch].exchange (0) != 0)
    {
        applySlope (hpf, channel);
        updateHpfProcessor (channel, true);
    }

    if (lpf.slopeDirty[ch].exchange (0) != 0)
    {
        applySlope (lpf, channel);
        updateLpfProcessor (channel, true);
    }

    if (gainDirty[ch].exchange (0) != 0)
        gainRamp[ch].setTarget (mute[ch].load() != 0 ? muteGain : 1.0, false);
}

double VORN_DspFilterEngine::getCutoffLimit() const noexcept
{
    auto rate = preparedRate;

    // The stages were tuned for the prepared rate: a higher owner rate must not lift the
    // limit past their Nyquist frequency.
    if (owner != nullptr && owner->getSampleRate() > 0.0)
        rate = juce::jmin (rate, owner->getSampleRate());

    return rate * maxCutoffRatio;
}

double VORN_DspFilterEngine::clampCutoff (double hz) const noexcept
{
    if (! (hz >= minCutoff)) // not-a-number included
        return minCutoff;

    return juce::jmin (getCutoffLimit(), hz);
}

void VORN_DspFilterEngine::applyCutoff (DspFilterSection& s, int ch) noexcept
{
    s.cutoffRamp[(size_t) ch].setTargetValue (clampCutoff (s.cutoff[(size_t) ch].load()));
}

void VORN_DspFilterEngine::applySlope (DspFilterSection& s, int ch) noexcept
{
    const auto index = s.slopeIndex[(size_t) ch].load();
    s.appliedSlope[(size_t) ch] = juce::jlimit (0, 2, index);
    s.weight12Ramp[(size_t) ch].setTargetValue (index == slope12 ? 1.0 : 0.0);
    s.weight24Ramp[(size_t) ch].setTargetValue (index == slope24 ? 1.0 : 0.0);
}

//==============================================================================
void VORN_DspFilterEngine::updateHpfProcessor (int channel, bool transition) noexcept
{
    updateProcessor (hpf, channel, transition);
}

void VORN_DspFilterEngine::updateLpfProcessor (int channel, bool transition) noexcept
{
    updateProcessor (lpf, channel, transition);
}

void VORN_DspFilterEngine::updateProcessor (DspFilterSection& s, int channel, bool transition) noexcept
{
    const auto ch = (size_t) channel;
    auto& processor = s.processor[ch];

    if (transition)
    {
        s.transition[ch] = 1;

        if (&s == &hpf)
            processor = [this] (juce::AudioBuffer<float>& b, int c) { processHpfTransition (b, c); };
        else
            processor = [this] (juce::AudioBuffer<float>& b, int c) { processLpfTransition (b, c); };

        return;
    }

    s.transition[ch] = 0;

    // Chosen by the slope the weights were last sent to, not by the shared setting: a new
    // setting written while this block ran is not applied yet, and must not swap the
    // stages under a cross-fade that still heads for the old slope.
    switch (s.appliedSlope[ch])
    {
        case slope12:
            processor = [sp = &s] (juce::AudioBuffer<float>& b, int c) { processOneStage (*sp, b, c); };
            break;
        case slope24:
            processor = [sp = &s] (juce::AudioBuffer<float>& b, int c) { processTwoStages (*sp, b, c); };
            break;
        default:
            processor = [] (juce::AudioBuffer<float>&, int) {};
            break;
    }
}

void VORN_DspFilterEngine::processOneStage (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const auto n = buffer.getNumSamples();
    auto* data = buffer.getWritePointer (channel);
    juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
    auto& stage = s.stage1[(size_t) channel];

    stage.process (juce::dsp::ProcessContextReplacing<float> (block));
    resetIfNotFinite (stage, data[n - 1]);
}

void VORN_DspFilterEngine::processTwoStages (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const auto n = buffer.getNumSamples();
    auto* data = buffer.getWritePointer (channel);
    juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
    const juce::dsp::ProcessContextReplacing<float> context (block);
    auto& first = s.stage1[(size_t) channel];
    auto& second = s.stage2[(size_t) channel];

    first.process (context);
    resetIfNotFinite (first, data[n - 1]);
    second.process (context);
    resetIfNotFinite (second, data[n - 1]);
}

void VORN_DspFilterEngine::processHpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    processTransition (hpf, buffer, channel);
}

void VORN_DspFilterEngine::processLpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    processTransition (lpf, buffer, channel);
}

void VORN_DspFilterEngine::processTransition (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const auto ch = (size_t) channel;
    const auto n = buffer.getNumSamples();
    auto* data = buffer.getWritePointer (channel);

    auto& cutoffRamp = s.cutoffRamp[ch];
    auto& weight12 = s.weight12Ramp[ch];
    auto& weight24 = s.weight24Ramp[ch];
    auto& first = s.stage1[ch];
    auto& second = s.stage2[ch];

    // A weight at rest on its floor (a faded-out slope) stays there for the whole block: its
    // stage takes no part, exactly as in the steady processors, which leave it alone too.
    // This also spares the retuning of stages that are not heard.
    const auto isHeard = [] (const MultiplicativeRamp& w) { return w.isRamping() || w.getCurrentValue() > MultiplicativeRamp::floorValue; };
    const auto useSecond = isHeard (weight24);
    const auto useFirst = useSecond || isHeard (weight12);
    const auto firstShare = isHeard (weight12) ? 1.0 : 0.0;
    const auto secondShare = useSecond ? 1.0 : 0.0;

    double y1 = 0.0, y2 = 0.0;

    for (int i = 0; i < n; ++i)
    {
        if (! cutoffRamp.isRamping() && ! weight12.isRamping() && ! weight24.isRamping())
            s.transition[ch] = 0;

        const auto fc = cutoffRamp.advance();
        const auto w12 = firstShare * weight12.advance();
        const auto w24 = secondShare * weight24.advance();
        const auto x = (double) data[i];

        if (useFirst)
        {
            // Once the glide has ended the cutoff holds still: no need to retune.
            if (fc != first.getCutoffFrequency())
                first.setCutoffFrequency (fc);

            y1 = (double) (float) first.processSample (0, x);
        }

        if (useSecond)
        {
            if (fc != second.getCutoffFrequency())
                second.setCutoffFrequency (fc);

            y2 = (double) (float) second.processSample (0, y1);
        }

        data[i] = (float) ((1.0 - (w24 + w12)) * x + w12 * y1 + w24 * y2);
    }

    first.snapToZero();
    second.snapToZero();
    resetIfNotFinite (first, y1);
    resetIfNotFinite (second, y2);

    if (s.transition[ch] == 0)
        updateProcessor (s, channel, false);
}

//==============================================================================
void VORN_DspFilterEngine::writeCutoff (Side side, int channel, double hz) noexcept
{
    if (! juce::isPositiveAndBelow (channel, 2))
        return;

    auto& s = section (side);
    s.cutoff[(size_t) channel].exchange (hz);
    s.cutoffDirty[(size_t) channel].exchange (1);
}

void VORN_DspFilterEngine::writeSlope (Side side, int channel, int index) noexcept
{
    if (! juce::isPositiveAndBelow (channel, 2))
        return;

    auto& s = section (side);
    s.slopeIndex[(size_t) channel].exchange (index);
    s.slopeDirty[(size_t) channel].exchange (1);
}

void VORN_DspFilterEngine::writeMute (int channel, bool shouldMute) noexcept
{
    if (! juce::isPositiveAndBelow (channel, 2))
        return;

    mute[(size_t) channel].exchange (shouldMute ? 1 : 0);
    gainDirty[(size_t) channel].exchange (1);
}

void VORN_DspFilterEngine::markPending (int channel) noexcept
{
    if (juce::isPositiveAndBelow (channel, 2))
        pending[(size_t) channel].exchange (1);
}

double VORN_DspFilterEngine::getCutoff (Side side, int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? section (side).cutoff[(size_t) channel].load() : 0.0;
}

int VORN_DspFilterEngine::getSlope (Side side, int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) ? section (side).slopeIndex[(size_t) channel].load() : 0;
}

bool VORN_DspFilterEngine::isMuted (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, 2) && mute[(size_t) channel].load() != 0;
}
