/*
 * Measures loudness in two stages joined by a FIFO. The audio thread filters samples into it
 * through pushBlock() and signals an event; the worker loop in run() takes out one 100 ms hop at a
 * time with processBlock(). A hop's energy feeds two sliding sums per channel, whose weighted
 * totals become the momentary and short-term values and then enter two histograms for the
 * integrated loudness and the range. Results reach other threads as atomics. prepare() resizes the
 * shared buffers without a lock, so neither side may be working then.
 */
#include "extras/QT3_LufsCalculator.h"

#include <cmath>

namespace
{
// Keeps log10 away from zero: 10 * log10 of it is -299.309, so digital silence reads -300 instead
// of minus infinity.
constexpr double powerFloor = 1.1724653045822945e-30; // -300 LUFS after the -0.691 offset
constexpr float channelWeights[QT3_LufsCalculator::maxChannels] { 1.0f, 1.0f, 1.0f, 1.41f, 1.41f };

double toLufs (double meanSquare) noexcept
{
    return 10.0 * std::log10 (juce::jmax (meanSquare, powerFloor)) - 0.691;
}

double defaultClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
QT3_LufsCalculator::IntegratedLufsContainer::IntegratedLufsContainer (int floor, int gate, double relativeGateLu)
    : histogramFloor (floor), absoluteGate (gate), relativeGate (gate), relativeGateOffset (relativeGateLu + 0.691)
{
}

// A mean square of 0.01 gives -20.691 LUFS and lands in bin -207.
int QT3_LufsCalculator::IntegratedLufsContainer::blockLoudness (double meanSquare) noexcept
{
    return (int) std::lround (10.0 * toLufs (meanSquare));
}

// Blocks under the relative gate are still filed, since the gate moves with the mean and may later
// drop far enough to let them in.
int QT3_LufsCalculator::IntegratedLufsContainer::addBlock (double meanSquare)
{
    const auto loudness = blockLoudness (meanSquare);

    if (loudness > absoluteGate)
    {
        maxLoudness = juce::jmax (maxLoudness, loudness);
        energySum += meanSquare;
        ++blockCount;
        // Averages energies, not decibels. With a mean of 0.01 and a 10 LU gate, 10 * (-20 -
        // 10.691) rounds to -307.
        relativeGate = (int) std::lround (10.0 * (10.0 * std::log10 (energySum / blockCount) - relativeGateOffset));
    }

    if (loudness > histogramFloor)
        ++histogram[loudness];

    return loudness;
}

double QT3_LufsCalculator::IntegratedLufsContainer::evaluate (double meanSquare)
{
    addBlock (meanSquare);

    // Until a block passes the absolute gate, maxLoudness is still -3001 and this reports the
    // floor.
    if (relativeGate >= maxLoudness)
        return -300.0;

    double power = 0.0;
    int count = 0;

    for (auto it = histogram.lower_bound (relativeGate); it != histogram.end(); ++it)
    {
        // Undoes toLufs() on the bin value, so precision is that of a bin: -207 gives back about
        // 0.00998, not 0.01.
        power += (double) it->second * (double) std::pow (10.0f, ((float) it->first / 10.0f + 0.691f) * 0.1f);
        count += it->second;
    }

    if (count == 0)
        return -300.0;

    return juce::jmax (-300.0, toLufs (power / count));
}

//==============================================================================
QT3_LufsCalculator::LoudnessRangeContainer::LoudnessRangeContainer (int floor, int gate)
    : IntegratedLufsContainer (floor, gate, 20.0)
{
}

double QT3_LufsCalculator::LoudnessRangeContainer::evaluate (double meanSquare)
{
    addBlock (meanSquare);

    // A negative result marks that no block has passed the gate yet; a measured range is zero or
    // more.
    if (relativeGate >= maxLoudness)
        return -1.0;

    const auto first = histogram.lower_bound (relativeGate);
    int n = 0;

    for (auto it = first; it != histogram.end(); ++it)
        n += it->second;

    // 10th percentile walking up, 95th walking down, over the blocks above the gate.
    auto low = -300.0;
    int running = 0;

    for (auto it = first; it != histogram.end(); ++it)
    {
        running += it->second;

        // With 20 blocks the limit is 2, so the third-quietest block sets the low end.
        if (running > 0.1 * n)
        {
            low = it->first * 0.1;
            break;
        }
    }

    running = 0;

    for (auto it = histogram.end(); it != first;)
    {
        --it;
        running += it->second;

        // With the same 20 blocks the limit is 1, so the second-loudest sets the high end; bins
        // -180 and -250 give -18 + 25 = 7 LU.
        if (running > 0.05 * n)
            return it->first * 0.1 - low;
    }

    return -301.0 - low;
}

//==============================================================================
void QT3_LufsCalculator::MovingPower::prepare (int numHops, double divisorToUse)
{
    length = juce::jmax (1, numHops) - 1;
    values.assign ((size_t) length + 1, 0.0);
    divisor = divisorToUse > 0.0 ? divisorToUse : 1.0;
}

// With four hops, a b c d becomes b c d e, and their sum is taken afresh so no rounding error
// builds up. Until the span has filled, the zeros from prepare() count as silence: one hop of
// steady sound reads about 6 dB low.
double QT3_LufsCalculator::MovingPower::push (double energy) noexcept
{
    double sum = energy;

    for (int i = 0; i < length; ++i)
    {
        values[(size_t) i] = values[(size_t) i + 1];
        sum += values[(size_t) i];
    }

    values[(size_t) length] = energy;
    return sum / divisor;
}

//==============================================================================
QT3_LufsCalculator::QT3_LufsCalculator (std::function<double()> clockToUse)
    : juce::Thread ("WF LUFS thread"), clock (clockToUse != nullptr ? std::move (clockToUse) : defaultClock)
{
    prepare (48000.0, 2, 512);
}

QT3_LufsCalculator::~QT3_LufsCalculator()
{
    // The flag must be set before the signal, or the worker could wake, see no request to leave
    // and wait again.
    signalThreadShouldExit();
    wakeEvent.signal();
    // Woken, the worker leaves within a hop, but a busy machine may not run it for a while; a
    // kill would abort the host, so it is waited for without a limit.
    stopThread (-1);
}

void QT3_LufsCalculator::prepare (double sampleRate, int channels, int maxBlockSize)
{
    jassert (! isThreadRunning());
    numChannels = juce::jlimit (1, maxChannels, channels);

    // 100 ms hops: four make a 400 ms gating block (75 % overlap), thirty a 3 s short-term span.
    hop = juce::jmax (1, juce::roundToInt (sampleRate * 0.1));
    windowLength = 4 * hop;

    momentaryWindows.resize ((size_t) numChannels);
    shortTermWindows.resize ((size_t) numChannels);

    for (auto& w : momentaryWindows)
        w.prepare (4, 4.0 * hop);

    for (auto& w : shortTermWindows)
        w.prepare (30, 30.0 * hop);

    // AbstractFifo keeps one slot empty, hence the extra one: at 48 kHz with blocks of 512 this is
    // 19201, room for four hops of 4800.
    const auto fifoSize = 4 * juce::jmax (hop, maxBlockSize) + 1;
    fifo.setTotalSize (fifoSize);
    fifo.reset();
    inputBuffer.setSize (numChannels, fifoSize);
    inputBuffer.clear();

    filters.assign ((size_t) numChannels, KWeightingFilter());

    for (auto& f : filters)
        f.setSampleRate (sampleRate);

    hopBuffer.setSize (numChannels, hop);
    hopBuffer.clear();

    // Starting one hop apart, the windows reach their ends in turn, exactly one per hop.
    for (size_t i = 0; i < windowBuffers.size(); ++i)
    {
        windowBuffers[i].setSize (numChannels, windowLength);
        windowBuffers[i].clear();
        writePositions[i] = (int) i * hop;
    }

    hopsMeasured = 0;
    lastTickMs = clock();
}

void QT3_LufsCalculator::pushBlock (const juce::AudioBuffer<float>& block) noexcept
{
    if (block.getNumChannels() <= 0)
        return;

    int start1, size1, start2, size2;
    // A write that wraps round the ring comes as two regions. When they add up to less than the
    // block, its tail is dropped.
    fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // A channel the block lacks is silence.
        const auto* source = ch < block.getNumChannels() ? block.getReadPointer (ch) : nullptr;
        auto* region1 = inputBuffer.getWritePointer (ch, start1);
        auto* region2 = inputBuffer.getWritePointer (ch, start2);

        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (region1, source, size1);
            juce::FloatVectorOperations::copy (region2, source + size1, size2);
        }
        else
        {
            juce::FloatVectorOperations::clear (region1, size1);
            juce::FloatVectorOperations::clear (region2, size2);
        }

        // The filter carries state from sample to sample, so region1 must go before region2.
        auto& filter = filters[(size_t) ch];
        filter.processCascade (region1, size1);
        filter.processCascade (region2, size2);
    }

    // Publishes the samples to the worker, so it must follow the filtering of every channel.
    fifo.finishedWrite (size1 + size2);
    wakeEvent.signal();
}

bool QT3_LufsCalculator::processBlock()
{
    if (fifo.getNumReady() < hop)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (hop, start1, size1, start2, size2);

    for (size_t w = 0; w < windowBuffers.size(); ++w)
    {
        auto& window = windowBuffers[w];
        auto& position = writePositions[w];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* dest = window.getWritePointer (ch, position);
            juce::FloatVectorOperations::copy (dest, inputBuffer.getReadPointer (ch, start1), size1);

            if (size2 > 0)
                juce::FloatVectorOperations::copy (dest + size1, inputBuffer.getReadPointer (ch, start2), size2);
        }

        position = (position + hop) % windowLength;
    }

    // If none of the first three windows has just wrapped to 0, the fourth has.
    size_t completed = 3;

    for (size_t w = 0; w < 3; ++w)
    {
        if (writePositions[w] == 0)
        {
            completed = w;
            break;
        }
    }

    hopBuffer.clear();
    const auto samples = juce::jmin (hopBuffer.getNumSamples(), hop);
    double zM = 0.0, zS = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The completed window ends with the hop copied in above, so only new samples are
        // measured; the overlap comes from the sliding sums.
        hopBuffer.copyFrom (ch, 0, windowBuffers[completed], ch, windowLength - hop, samples);
        const auto* x = hopBuffer.getReadPointer (ch);

        // Four running sums, as in a vectorised loop.
        float e0 = 0.0f, e1 = 0.0f, e2 = 0.0f, e3 = 0.0f;
        int i = 0;

        for (; i + 4 <= samples; i += 4)
        {
            e0 += x[i] * x[i];
            e1 += x[i + 1] * x[i + 1];
            e2 += x[i + 2] * x[i + 2];
            e3 += x[i + 3] * x[i + 3];
        }

        for (; i < samples; ++i)
            e0 += x[i] * x[i];

        const auto energy = (double) ((e0 + e1) + (e2 + e3));
        zM += channelWeights[ch] * momentaryWindows[(size_t) ch].push (energy);
        zS += channelWeights[ch] * shortTermWindows[(size_t) ch].push (energy);
    }

    const auto momentary = (float) toLufs (zM);
    const auto shortTerm = (float) toLufs (zS);
    momentaryLoudness = momentary;
    shortTermLoudness = shortTerm;

    // Runs before evaluate(), so the gate is that of earlier hops. The integer division cuts the
    // tenths: a gate of -307 counts as -30 LUFS.
    if (countOutside.load() && shortTerm > (float) (integratedContainer.getRelativeGate() / 10))
    {
        if (lowerLimit.load() > shortTerm)
            ++belowCount;

        if (shortTerm > upperLimit.load())
            ++aboveCount;
    }

    integratedLoudness = (float) integratedContainer.evaluate (zM);
    loudnessRange = (float) rangeContainer.evaluate (zS);

    fifo.finishedRead (size1 + size2);
    // Raised after the results are stored, so a reader that sees the new count finds values at
    // least that recent.
    ++hopsMeasured;
    return true;
}

void QT3_LufsCalculator::run()
{
    while (! threadShouldExit())
    {
        const auto now = clock();
        const auto elapsed = now - lastTickMs;
        lastTickMs = now;

        if (processBlock())
        {
            msWithoutBlock = 0.0;

            // A backlog is worked off before sleeping again.
            if (fifo.getNumReady() >= hop)
                continue;
        }
        else
        {
            // Wakes that find less than a hop add up here, so even in steady audio the value
            // climbs between hops before returning to 0.
            msWithoutBlock = msWithoutBlock.load() + elapsed;
        }

        // The timeout lets the idle time grow even when pushBlock() is no longer called.
        wakeEvent.wait (100);
    }
}

void QT3_LufsCalculator::setTargetRange (bool countOutsideRange, double lower, double upper) noexcept
{
    lowerLimit = lower;
    upperLimit = upper;
    // Stored last, so a worker that sees counting switched on also sees the new limits.
    countOutside = countOutsideRange;
}
