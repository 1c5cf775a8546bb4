#pragma once

#include "extras/KWeightingFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

/** Loudness after BS.1770 / EBU R128 on a worker thread: momentary (400 ms) and short-term
    (3 s) loudness every 100 ms hop, the gated integrated loudness and the loudness range.
    The audio side K-weights and queues; the worker does the rest. At most five channels. */
class QT3_LufsCalculator : public juce::Thread
{
public:
    /** A gated histogram of block loudness in 0.1 LU bins, giving the integrated loudness. */
    class IntegratedLufsContainer
    {
    public:
        IntegratedLufsContainer (int histogramFloor, int absoluteGate, double relativeGateLu = 10.0);
        virtual ~IntegratedLufsContainer() = default;

        /** Takes one block's weighted mean square; returns the loudness so far (LUFS). */
        virtual double evaluate (double meanSquare);

        /** The block loudness in 0.1 LU units, -3000 at the floor. */
        static int blockLoudness (double meanSquare) noexcept;

        int getRelativeGate() const noexcept { return relativeGate; }
        int getMaxLoudness() const noexcept { return maxLoudness; }
        int getBlockCount() const noexcept { return blockCount; }
        const std::map<int, int>& getHistogram() const noexcept { return histogram; }

    protected:
        /** Gates, counts and files one block; returns its loudness bin. */
        int addBlock (double meanSquare);

        int histogramFloor;
        int maxLoudness = -3001;
        double energySum = 0.0;
        int blockCount = 0;
        std::map<int, int> histogram;
        int absoluteGate;
        int relativeGate;
        double relativeGateOffset;
    };

    /** The same histogram read as the loudness range (LU), gated 20 LU below the mean. */
    class LoudnessRangeContainer : public IntegratedLufsContainer
    {
    public:
        LoudnessRangeContainer (int histogramFloor, int absoluteGate);
        double evaluate (double meanSquare) override;
    };

    /** K hops of energy; yields their sum over a divisor (the mean square of the span). */
    struct MovingPower
    {
        void prepare (int numHops, double divisorToUse);
        double push (double energy) noexcept;

        int length = 0;
        std::vector<double> values;
        double divisor = 1.0;
    };

    static constexpr int maxChannels = 5;
    static constexpr int gateFloor = -700; // -70 LUFS, in 0.1 LU

    /** The clock gives milliseconds; the worker uses it to time how long no audio came. */
    explicit QT3_LufsCalculator (std::function<double()> clock = {});
    ~QT3_LufsCalculator() override;

    /** Message thread, while the worker is stopped: sizes and clears everything. */
    void prepare (double sampleRate, int numChannels, int maxBlockSize);

    /** Audio thread: K-weights the block into the FIFO (what does not fit is dropped) and
        wakes the worker. */
    void pushBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** Worker thread (or the owner while it is stopped): measures one hop; false when less
        than a hop is queued. */
    bool processBlock();

    void run() override;

    /** Counts short-term values below the lower and above the upper limit (LUFS). */
    void setTargetRange (bool countOutsideRange, double lower, double upper) noexcept;

    float getMomentaryLoudness() const noexcept { return momentaryLoudness.load(); }
    float getShortTermLoudness() const noexcept { return shortTermLoudness.load(); }
    float getIntegratedLoudness() const noexcept { return integratedLoudness.load(); }
    float getLoudnessRange() const noexcept { return loudnessRange.load(); }
    int getBelowCount() const noexcept { return belowCount.load(); }
    int getAboveCount() const noexcept { return aboveCount.load(); }
    double getMsWithoutBlock() const noexcept { return msWithoutBlock.load(); }
    int getHop() const noexcept { return hop; }
    /** Room in the FIFO, in samples per channel. */
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }
    /** Hops measured since preparing. */
    int getNumHopsMeasured() const noexcept { return hopsMeasured.load(); }
    int getWindowLength() const noexcept { return windowLength; }

    const IntegratedLufsContainer& getIntegratedContainer() const noexcept { return integratedContainer; }
    const LoudnessRangeContainer& getRangeContainer() const noexcept { return rangeContainer; }

private:
    std::vector<MovingPower> momentaryWindows, shortTermWindows;
    IntegratedLufsContainer integratedContainer { gateFloor, gateFloor };
    LoudnessRangeContainer rangeContainer { gateFloor, gateFloor };
    juce::WaitableEvent wakeEvent;
    juce::AbstractFifo fifo { 1 };
    juce::AudioBuffer<float> inputBuffer;
    std::vector<KWeightingFilter> filters;
    juce::AudioBuffer<float> hopBuffer;
    std::array<juce::AudioBuffer<float>, 4> windowBuffers;
    std::array<int, 4> writePositions {};

    std::atomic<bool> countOutside { false };
    std::atomic<double> lowerLimit { -24.0 }, upperLimit { -22.0 };
    std::atomic<int> belowCount { 0 }, aboveCount { 0 };

    int numChannels = 0;
    int hop = 0;
    int windowLength = 0;

    std::atomic<float> momentaryLoudness { -300.0f }, shortTermLoudness { -300.0f };
    std::atomic<float> integratedLoudness { -300.0f }, loudnessRange { -1.0f };

    std::atomic<int> hopsMeasured { 0 };
    std::function<double()> clock;
    double lastTickMs = 0.0;
    std::atomic<double> msWithoutBlock { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QT3_LufsCalculator)
};
