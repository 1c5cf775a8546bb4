#pragma once

#include "dsp/MultiplicativeRamp.h"
#include "dsp/TptCascade.h"
#include "dsp/TptFilterStage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>

/** One side of the digital filters (high-pass or low-pass) for two channels: a cutoff and a
    slope (off, 12 or 24 dB/oct as one or two cascaded stages) per channel, with the glides
    that make every change click-free. */
struct DspFilterSection
{
    using Stage = TptFilterStage;
    /** Filters one channel of the buffer in place. Holds only a pointer to the engine, so
        installing one on the audio thread never allocates. */
    using Processor = juce::dsp::FixedSizeFunction<2 * sizeof (void*), void (juce::AudioBuffer<float>&, int)>;

    explicit DspFilterSection (double initialCutoff, juce::dsp::StateVariableTPTFilterType stageType);

    std::array<std::atomic<double>, 2> cutoff;
    std::array<std::atomic<int32_t>, 2> slopeIndex;
    std::array<MultiplicativeRamp, 2> cutoffRamp, weight12Ramp, weight24Ramp;
    std::array<Stage, 2> stage1, stage2;
    std::array<Processor, 2> processor;
    std::array<std::atomic<uint8_t>, 2> cutoffDirty, slopeDirty;
    std::array<uint8_t, 2> transition {};
    /** The slope the weights were last sent to; audio thread only. */
    std::array<int32_t, 2> appliedSlope {};
    const juce::dsp::StateVariableTPTFilterType type;
};

/** The only processing the plug-in applies to the host's audio: per channel (at most two)
    a gain that mutes the channel while the other one is auditioned, a high-pass side and a
    low-pass side. Settings arrive from the message thread as atomic values with dirty flags
    and are taken up at the start of the next block; cutoffs, slope cross-fades and the gain
    glide over 20 ms. Knows no parameter ids. */
class VORN_DspFilterEngine
{
public:
    enum class Side
    {
        highPass,
        lowPass
    };

    /** Slope index of a side: off, one stage (12 dB/oct) or two stages (24 dB/oct). */
    enum Slope
    {
        slopeOff = 0,
        slope12 = 1,
        slope24 = 2
    };

    static constexpr double minCutoff = 5.0;
    static constexpr double maxCutoffRatio = 0.49;
    static constexpr double muteGain = 1.0e-4;
    static constexpr double rampSeconds = 0.02;

    /** The owner's current sample rate bounds the cutoffs; without an owner the prepared
        rate does. */
    explicit VORN_DspFilterEngine (const juce::AudioProcessor* owner = nullptr);
    ~VORN_DspFilterEngine();

    /** Host thread, while no block is processed. Keeps at most two channels and every
        setting; a lower rate than before pulls the cutoffs below its Nyquist limit. */
    void prepare (double sampleRate, int numChannels, int blockSize);

    /** Audio thread. The per-block steps for every engine channel of the buffer; a buffer
        longer than the prepared block size is processed in pieces of at most that size. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Audio thread, once per channel at the start of each block. */
    void applyPendingChanges (int channel) noexcept;

    /** Audio thread (or prepare): installs the steady or the transition processor. */
    void updateHpfProcessor (int channel, bool transition) noexcept;
    void updateLpfProcessor (int channel, bool transition) noexcept;

    /** The transition processors: retune every sample while the side's ramps run. */
    void processHpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept;
    void processLpfTransition (juce::AudioBuffer<float>& buffer, int channel) noexcept;

    //==============================================================================
    // Settings, from the message thread (or the host's thread during prepare). A channel's
    // writes are taken up by the audio thread once markPending is called for it.

    void writeCutoff (Side side, int channel, double hz) noexcept;
    void writeSlope (Side side, int channel, int slopeIndex) noexcept;
    void writeMute (int channel, bool shouldMute) noexcept;
    void markPending (int channel) noexcept;

    double getCutoff (Side side, int channel) const noexcept;
    int getSlope (Side side, int channel) const noexcept;
    bool isMuted (int channel) const noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getBlockSize() const noexcept { return blockSize; }
    /** The ramp length in samples: 20 ms, truncated. */
    int getRampLength() const noexcept { return rampLength; }

private:
    DspFilterSection& section (Side side) noexcept { return side == Side::highPass ? hpf : lpf; }
    const DspFilterSection& section (Side side) const noexcept { return side == Side::highPass ? hpf : lpf; }

    void processBlockPart (juce::AudioBuffer<float>& buffer) noexcept;
    void applyCutoff (DspFilterSection& s, int ch) noexcept;
    void applySlope (DspFilterSection& s, int ch) noexcept;
    void updateProcessor (DspFilterSection& s, int ch, bool transition) noexcept;
    void processTransition (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int ch) noexcept;
    double getCutoffLimit() const noexcept;
    double clampCutoff (double hz) const noexcept;

    /** Both sides of the channels at rest: each sample goes through all of a channel's stages
        at once, the channels side by side. */
    void processSteadyCascade (juce::AudioBuffer<float>& buffer, int firstChannel, int channels) noexcept;
    int getSteadyStageCount (const DspFilterSection& s, int ch) const noexcept;
    bool isSteady (int ch) const noexcept { return hpf.transition[(size_t) ch] == 0 && lpf.transition[(size_t) ch] == 0; }

    /** The given sides of the channels, any of them gliding: per run of samples, the ramps
        are advanced and the coefficients computed for the whole run, then each sample goes
        through all the sides' stages and cross-fades at once, the channels side by side. */
    void processGlides (juce::AudioBuffer<float>& buffer, int firstChannel, int channels, bool withHpf, bool withLpf) noexcept;

    struct SidePlan;
    void planSide (SidePlan& plan, DspFilterSection& s, int ch, bool active) noexcept;
    void advanceSide (SidePlan& plan, int n, const SidePlan* twin) noexcept;
    void finishSide (SidePlan& plan) noexcept;

    static void processOneStage (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int ch) noexcept;
    static void processTwoStages (DspFilterSection& s, juce::AudioBuffer<float>& buffer, int ch) noexcept;

    int numChannels = -1;
    const juce::AudioProcessor* owner;
    std::array<std::atomic<uint8_t>, 2> pending {};
    std::array<std::atomic<uint8_t>, 2> mute {};
    std::array<MultiplicativeRamp, 2> gainRamp;
    std::array<std::atomic<uint8_t>, 2> gainDirty {};
    DspFilterSection hpf;
    DspFilterSection lpf;
    /** Audio thread: one run per side (high-pass, low-pass) and channel. */
    std::array<std::array<TptGlideRun, 2>, 2> glideRuns {};

    double preparedRate = 0.0;
    int blockSize = 0;
    int rampLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_DspFilterEngine)
};
