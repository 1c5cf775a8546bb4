#include "dsp/VORN_DspFilterEngine.h"

#include <cmath>

namespace
{
constexpr double stageResonance = 0.70710678118654752440; // 1/sqrt(2): Butterworth

// A stage fed a non-finite sample keeps a non-finite state and would silence the channel
// for good: the denormal flush clears a not-a-number state, but not an infinite one.
void resetIfNotFinite (TptFilterStage& stage, double lastOutput) noexcept
{
    if (! std::isfinite (lastOutput))
        stage.reset();
}

int sideIndex (const DspFilterSection& s) noexcept
{
    return s.type == juce::dsp::StateVariableTPTFilterType::highpass ? 0 : 1;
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
                stage->prepare (sampleRate);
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

    if (n < 1 || channels < 1)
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

    // What each side's processor would do, with the sides (and the channels, when they are
    // alike) taken sample by sample together.
    if (channels == 1 || isSteady (0) == isSteady (1))
    {
        if (isSteady (0))
            processSteadyCascade (buffer, 0, channels);
        else
            processGlides (buffer, 0, channels, true, true);

        return;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        if (isSteady (ch))
            processSteadyCascade (buffer, ch, 1);
        else
            processGlides (buffer, ch, 1, true, true);
    }
}

//==============================================================================
int VORN_DspFilterEngine::getSteadyStageCount (const DspFilterSection& s, int ch) const noexcept
{
    switch (s.appliedSlope[(size_t) ch])
    {
        case slope12: return 1;
        case slope24: return 2;
        default: return 0;
    }
}

void VORN_DspFilterEngine::processSteadyCascade (juce::AudioBuffer<float>& buffer, int firstChannel, int channels) noexcept
{
    const auto n = buffer.getNumSamples();
    std::array<TptCascade::SteadyLane, 2> lanes;
    std::array<std::array<int, 2>, 2> stages {};

    for (int c = 0; c < channels; ++c)
    {
        const auto ch = (size_t) (firstChannel + c);
        auto& lane = lanes[(size_t) c];
        lane.data = buffer.getWritePointer ((int) ch);
        stages[(size_t) c] = { getSteadyStageCount (hpf, (int) ch), getSteadyStageCount (lpf, (int) ch) };
        lane.hp1.load (hpf.stage1[ch]);
        lane.hp2.load (hpf.stage2[ch]);
        lane.lp1.load (lpf.stage1[ch]);
        lane.lp2.load (lpf.stage2[ch]);
    }

    // The channels go side by side when their cascades are alike, else one by one.
    if (channels == 2 && stages[0] == stages[1])
    {
        if (stages[0][0] + stages[0][1] > 0)
            TptCascade::runSteady (lanes, 2, stages[0][0], stages[0][1], n);
    }
    else
    {
        for (int c = 0; c < channels; ++c)
        {
            if (stages[(size_t) c][0] + stages[(size_t) c][1] == 0)
                continue;

            std::array<TptCascade::SteadyLane, 2> single { lanes[(size_t) c], {} };
            TptCascade::runSteady (single, 1, stages[(size_t) c][0], stages[(size_t) c][1], n);
            lanes[(size_t) c] = single[0];
        }
    }

    // As after a run over the block: denormal-prone states snapped, a blown-up stage reset.
    // Stages that took no part keep their state untouched.
    for (int c = 0; c < channels; ++c)
    {
        auto& lane = lanes[(size_t) c];
        const auto& count = stages[(size_t) c];

        for (const auto* reg : { count[0] >= 1 ? &lane.hp1 : nullptr, count[0] >= 2 ? &lane.hp2 : nullptr,
                                 count[1] >= 1 ? &lane.lp1 : nullptr, count[1] >= 2 ? &lane.lp2 : nullptr })
        {
            if (reg == nullptr)
                continue;

            reg->store();
            reg->stage->snapToZero();
            resetIfNotFinite (*reg->stage, reg->last);
        }
    }
}

//==============================================================================
/** One side of one channel through a block of processGlides. */
struct VORN_DspFilterEngine::SidePlan
{
    DspFilterSection* section = nullptr;
    int channel = 0;
    /** The side's own values per sample of a run. */
    TptGlideRun* run = nullptr;
    /** Where the run's coefficients are: the own run, or the other channel's. */
    const TptGlideRun* coefficients = nullptr;
    /** Takes part in this block at all. */
    bool active = false;
    /** In transition at the block's start; otherwise the steady stages run. */
    bool gliding = false;
    TptCascade::GlideKind kind = TptCascade::glideNone;
    int numStages = 0;
    double firstShare = 0.0, secondShare = 0.0;
    double lastHz = 0.0;
    double last1 = 0.0, last2 = 0.0;
};

void VORN_DspFilterEngine::planSide (SidePlan& plan, DspFilterSection& s, int channel, bool active) noexcept
{
    const auto ch = (size_t) channel;
    plan.section = &s;
    plan.channel = channel;
    plan.run = &glideRuns[(size_t) sideIndex (s)][ch];
    plan.coefficients = plan.run;
    plan.active = active;
    plan.gliding = active && s.transition[ch] != 0;

    if (! active)
        return;

    if (plan.gliding)
    {
        // A weight at rest on its floor (a faded-out slope) stays there for the whole block:
        // its stage takes no part, exactly as in the steady processors, which leave it alone
        // too. This also spares the retuning of stages that are not heard.
        const auto& weight12 = s.weight12Ramp[ch];
        const auto& weight24 = s.weight24Ramp[ch];
        const auto isHeard = [] (const MultiplicativeRamp& w) { return w.isRamping() || w.getCurrentValue() > MultiplicativeRamp::floorValue; };
        const auto useSecond = isHeard (weight24);
        const auto useFirst = useSecond || isHeard (weight12);
        plan.firstShare = isHeard (weight12) ? 1.0 : 0.0;
        plan.secondShare = useSecond ? 1.0 : 0.0;
        plan.numStages = useSecond ? 2 : (useFirst ? 1 : 0);

        // With both weights at rest, one is exactly 1 and the other takes no part: the
        // cross-fade gives the last stage's output alone.
        const auto mixed = weight12.isRamping() || weight24.isRamping();
        plan.kind = (TptCascade::GlideKind) (plan.numStages == 0 ? 0 : plan.numStages + (mixed ? 2 : 0));
        return;
    }

    // At rest the side's processor runs its stages as they are: the same coefficients for
    // every sample.
    plan.numStages = getSteadyStageCount (s, channel);
    plan.kind = (TptCascade::GlideKind) plan.numStages;
    auto& run = *plan.run;
    const auto& c = s.stage1[ch].getCoefficients();
    run.g.fill (c.g);
    run.h.fill (c.h);
    run.gPlusR2.fill (c.gPlusR2);
}

void VORN_DspFilterEngine::advanceSide (SidePlan& plan, int n, const SidePlan* twin) noexcept
{
    if (! plan.gliding)
        return;

    auto& s = *plan.section;
    const auto ch = (size_t) plan.channel;
    auto& run = *plan.run;
    auto& cutoffRamp = s.cutoffRamp[ch];
    auto& weight12 = s.weight12Ramp[ch];
    auto& weight24 = s.weight24Ramp[ch];
    auto& first = s.stage1[ch];
    auto& second = s.stage2[ch];

    // The transition ends with this block once every ramp is idle before one of the run's
    // samples: the ramps' remaining steps say when.
    const auto busy = juce::jmax (cutoffRamp.getRemainingSteps(), weight12.getRemainingSteps(), weight24.getRemainingSteps());

    if (busy < n)
        s.transition[ch] = 0;

    if (plan.kind == TptCascade::glideOneStageMixed || plan.kind == TptCascade::glideTwoStagesMixed)
    {
        // A weight that takes no part is at rest on its floor: nothing to advance.
        if (plan.firstShare != 0.0)
            weight12.advance (run.wet1.data(), n);
        else
            std::fill_n (run.wet1.begin(), n, 0.0);

        if (plan.secondShare != 0.0)
            weight24.advance (run.wet2.data(), n);
        else
            std::fill_n (run.wet2.begin(), n, 0.0);

        for (int i = 0; i < n; ++i)
            run.dry[(size_t) i] = 1.0 - (run.wet2[(size_t) i] + run.wet1[(size_t) i]);
    }

    // A channel gliding in step with the other one (a linked pair) takes the other's cutoffs
    // and coefficients, to the bit: its ramp only follows.
    if (twin != nullptr)
    {
        cutoffRamp.followInStep (twin->section->cutoffRamp[(size_t) twin->channel]);
        plan.lastHz = twin->lastHz;
        plan.coefficients = twin->coefficients;
        return;
    }

    const auto cutoffMoves = cutoffRamp.isRamping();
    cutoffRamp.advance (run.hz.data(), n);
    plan.lastHz = run.hz[(size_t) n - 1];
    plan.coefficients = plan.run;

    if (plan.kind == TptCascade::glideNone)
        return;

    if (cutoffMoves)
    {
        TptFilterStage::makeCoefficients (run.hz.data(), n, first.getSampleRate(), first.getResonance(),
                                          run.g.data(), run.h.data(), run.gPlusR2.data());
        return;
    }

    // Exact coefficients while the cutoff holds still: the stages in use are retuned to it
    // once, as the steady processors will find them.
    if (first.getCutoffFrequency() != plan.lastHz)
        first.setCutoffFrequency (plan.lastHz);

    if (plan.numStages >= 2 && second.getCutoffFrequency() != plan.lastHz)
        second.setCutoffFrequency (plan.lastHz);

    const auto& c = first.getCoefficients();
    std::fill_n (run.g.begin(), n, c.g);
    std::fill_n (run.h.begin(), n, c.h);
    std::fill_n (run.gPlusR2.begin(), n, c.gPlusR2);
}

void VORN_DspFilterEngine::finishSide (SidePlan& plan) noexcept
{
    if (! plan.active)
        return;

    auto& s = *plan.section;
    const auto ch = (size_t) plan.channel;
    auto& first = s.stage1[ch];
    auto& second = s.stage2[ch];

    if (! plan.gliding)
    {
        if (plan.numStages >= 1)
        {
            first.snapToZero();
            resetIfNotFinite (first, plan.last1);
        }

        if (plan.numStages >= 2)
        {
            second.snapToZero();
            resetIfNotFinite (second, plan.last2);
        }

        return;
    }

    // The stages in use end tuned to the last cutoff of the glide, with the exact tangent.
    if (plan.numStages >= 1 && first.getCutoffFrequency() != plan.lastHz)
        first.setCutoffFrequency (plan.lastHz);

    if (plan.numStages >= 2 && second.getCutoffFrequency() != plan.lastHz)
        second.setCutoffFrequency (plan.lastHz);

    first.snapToZero();
    second.snapToZero();
    resetIfNotFinite (first, plan.last1);
    resetIfNotFinite (second, plan.last2);

    if (s.transition[ch] == 0)
        updateProcessor (s, plan.channel, false);
}

void VORN_DspFilterEngine::processGlides (juce::AudioBuffer<float>& buffer, int firstChannel, int channels, bool withHpf, bool withLpf) noexcept
{
    const auto n = buffer.getNumSamples();
    // [channel][side]: the high-pass side first, as the signal meets them.
    std::array<std::array<SidePlan, 2>, 2> plans;

    for (int c = 0; c < channels; ++c)
    {
        planSide (plans[(size_t) c][0], hpf, firstChannel + c, withHpf);
        planSide (plans[(size_t) c][1], lpf, firstChannel + c, withLpf);
    }

    const auto sideBySide = channels == 2 && plans[0][0].kind == plans[1][0].kind && plans[0][1].kind == plans[1][1].kind;

    for (int start = 0; start < n; start += TptGlideRun::length)
    {
        const auto len = juce::jmin (TptGlideRun::length, n - start);

        // Decided before either ramp moves on. The second channel can take the first one's
        // coefficients when they exist, or when it needs none.
        std::array<const SidePlan*, 2> twins {};

        for (size_t k = 0; k < 2 && channels == 2; ++k)
        {
            const auto& a = plans[0][k];
            const auto& b = plans[1][k];

            if (a.gliding && b.gliding && (a.kind != TptCascade::glideNone || b.kind == TptCascade::glideNone)
                && a.section->cutoffRamp[(size_t) a.channel].isInStepWith (b.section->cutoffRamp[(size_t) b.channel]))
                twins[k] = &a;
        }

        std::array<TptCascade::GlideLane, 2> lanes;

        for (int c = 0; c < channels; ++c)
        {
            auto& lane = lanes[(size_t) c];
            lane.data = buffer.getWritePointer (firstChannel + c) + start;

            for (size_t k = 0; k < 2; ++k)
            {
                auto& plan = plans[(size_t) c][k];

                if (! plan.active)
                    continue;

                advanceSide (plan, len, c == 1 ? twins[k] : nullptr);

                auto& side = k == 0 ? lane.hp : lane.lp;
                const auto ch = (size_t) plan.channel;
                side.first.load (plan.section->stage1[ch]);
                side.second.load (plan.section->stage2[ch]);
                side.first.last = plan.last1;
                side.second.last = plan.last2;
                side.coefficients = plan.coefficients;
                side.weights = plan.run;
            }
        }

        if (sideBySide)
        {
            TptCascade::runGlide (lanes, 2, plans[0][0].kind, plans[0][1].kind, len);
        }
        else
        {
            for (int c = 0; c < channels; ++c)
            {
                std::array<TptCascade::GlideLane, 2> single { lanes[(size_t) c], {} };
                TptCascade::runGlide (single, 1, plans[(size_t) c][0].kind, plans[(size_t) c][1].kind, len);
                lanes[(size_t) c] = single[0];
            }
        }

        // Only the stages in use ran; the others keep their state untouched.
        for (int c = 0; c < channels; ++c)
        {
            for (size_t k = 0; k < 2; ++k)
            {
                auto& plan = plans[(size_t) c][k];
                const auto& side = k == 0 ? lanes[(size_t) c].hp : lanes[(size_t) c].lp;

                if (plan.numStages >= 1 && plan.kind != TptCascade::glideNone)
                {
                    side.first.store();
                    plan.last1 = side.first.last;
                }

                if (plan.numStages >= 2 && plan.kind != TptCascade::glideNone)
                {
                    side.second.store();
                    plan.last2 = side.second.last;
                }
            }
        }
    }

    for (auto& channelPlans : plans)
        for (auto& plan : channelPlans)
            finishSide (plan);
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

    if (n < 1)
        return;

    auto* data = buffer.getWritePointer (channel);
    auto& stage = s.stage1[(size_t) channel];

    for (int i = 0; i < n; ++i)
        data[i] = (float) stage.processSample ((double) data[i]);

    stage.snapToZero();
    resetIfNotFinite (stage, data[n - 1]);
}

void VORN_DspFilterEngine::processTwoStages (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const auto n = buffer.getNumSamples();

    if (n < 1)
        return;

    auto* data = buffer.getWritePointer (channel);

    for (auto* stage : { &s.stage1[(size_t) channel], &s.stage2[(size_t) channel] })
    {
        for (int i = 0; i < n; ++i)
            data[i] = (float) stage->processSample ((double) data[i]);

        stage->snapToZero();
        resetIfNotFinite (*stage, data[n - 1]);
    }
}

void VORN_DspFilterEngine::processHpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (juce::isPositiveAndBelow (channel, numChannels))
        processGlides (buffer, channel, 1, true, false);
}

void VORN_DspFilterEngine::processLpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (juce::isPositiveAndBelow (channel, numChannels))
        processGlides (buffer, channel, 1, false, true);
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
