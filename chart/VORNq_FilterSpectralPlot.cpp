/*
 * Turns the unit's knob and switch values into component values of a passive network and plots
 * that network's inverted response for each channel. automatableParamChanged converts one
 * parameter at a time, stores the result in settings under settingsLock and calls markDirty.
 * computeCurve has to run first, to size the arrays and tie each ResponseCurve to its channel's
 * storage; updateCurves then copies the settings, brings the channel's model up to date and fills
 * in the values. Leaf numbers start at 1, while the leaves arrays start at 0.
 */
#include "chart/VORNq_FilterSpectralPlot.h"

#include "core/ORNqParamCatalogue.h"

#include <cmath>

namespace
{
// Taper values for indices 80 to 100. Below 80 the index is its own value; from here the values
// climb faster than the index and end at 255.
constexpr int taperTail[] = { 84, 89, 94, 99, 108, 111, 117, 124, 131, 138, 146, 155, 164, 173, 183, 193, 204, 216, 228, 241, 255 };

// "LO Hz" 20, 30, 60, 100 Hz.
constexpr float loHzC12[] = { 47e-9f, 22e-9f, 10e-9f, 7.8e-9f };
// Read with the same index as loHzC12, so both tables must keep the same length and order.
constexpr float loHzC14[] = { 1e-6f, 470e-9f, 220e-9f, 150e-9f };

// "HI BOOST KHz" 3k .. 28k.
constexpr float hiBoostC3[] = { 15e-9f, 11.5e-9f, 8.9e-9f, 6.9e-9f, 4.31e-9f, 2.858e-9f, 2.04e-9f, 1.322e-9f, 1.095e-9f, 1.0e-9f };
// Paired by index with hiBoostC3: one switch position selects an entry from each.
constexpr float hiBoostL4[] = { 0.185f, 0.136f, 0.113f, 0.102f, 0.092f, 0.089f, 0.087f, 0.075f, 0.058f, 0.032f };

// "HI CUT KHz" 5k, 10k, 20k.
constexpr float hiCutC10[] = { 127e-9f, 44e-9f, 22e-9f };

// Ascending but unevenly spaced. hiCutResistance covers exactly these 34 step numbers, so adding
// or removing a step here needs a matching change there.
constexpr float hiCutSteps[] = { 0.0f, 0.3f, 0.7f, 1.1f, 1.4f, 1.8f, 2.2f, 2.5f, 2.9f, 3.3f, 3.7f, 4.0f,
                                 4.4f, 4.8f, 5.1f, 5.5f, 5.9f, 6.2f, 6.6f, 7.0f, 7.4f, 7.7f, 7.9f, 8.1f,
                                 8.3f, 8.5f, 8.7f, 8.8f, 9.0f, 9.2f, 9.4f, 9.6f, 9.8f, 10.0f };
constexpr int numHiCutSteps = (int) (sizeof (hiCutSteps) / sizeof (hiCutSteps[0]));

int knobIndex (float value) noexcept
{
    // Clamping before scaling keeps the result within 0 to 100: 3.14 gives 31 and 12 gives 100.
    return juce::roundToInt (10.0f * juce::jlimit (0.0f, 10.0f, value));
}

// Clamps the index, so a choice outside the table takes its nearest end: index 4 in a four-entry
// table reads entry 3.
template <typename T, size_t N>
T pick (const T (&table)[N], int index) noexcept
{
    return table[juce::jlimit (0, (int) N - 1, index)];
}
} // namespace

//==============================================================================
int VORNq_FilterSpectralPlot::taperEntry (int i) noexcept
{
    i = juce::jlimit (0, 100, i);
    // Index 79 gives 79, index 80 gives 84 and index 100 gives 255.
    return i < 80 ? i : taperTail[i - 80];
}

int VORNq_FilterSpectralPlot::curveTaperEntry (int i) noexcept
{
    i = juce::jlimit (0, 100, i);
    // Adding 0.5 before the floor rounds to the nearest integer: index 33 gives 55.11, so 55, and
    // index 100 gives 167.
    return (int) std::floor (1.67 * i + 0.5);
}

int VORNq_FilterSpectralPlot::nearestHiCutStep (float value) noexcept
{
    // Written as a negated test so that NaN also ends at step 0, along with zero and negative
    // values.
    if (! (value > hiCutSteps[0]))
        return 0;

    if (value >= hiCutSteps[numHiCutSteps - 1])
        return numHiCutSteps - 1;

    int best = 0;
    float bestDistance = std::abs (value - hiCutSteps[0]);

    for (int i = 1; i < numHiCutSteps; ++i)
    {
        const float d = std::abs (value - hiCutSteps[i]);

        // Using <= lets the later, higher step win a tie: 0.15 is equally far from 0.0 and 0.3 and
        // gives step 1.
        if (d <= bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

float VORNq_FilterSpectralPlot::hiCutResistance (int step) noexcept
{
    constexpr float tail[] = { 430, 391, 352, 313, 261, 235, 196, 157, 118, 79, 40, 1 };
    step = juce::jlimit (0, numHiCutSteps - 1, step);
    // Steps 0 to 21 fall by 78 each, from 2107 to 469. Step 22 starts the tail at 430, and step 33
    // ends it at 1, so the resistance never reaches zero.
    return step <= 21 ? (float) (2107 - 78 * step) : tail[step - 22];
}

//==============================================================================
VORNq_FilterSpectralPlot::VORNq_FilterSpectralPlot (WfParamsManager* p)
    : params (p)
{
    // Seeds both the settings and the applied values from the models' initial components, so the
    // first updateCurves changes just the leaves that a callback has altered. The value sits in a
    // different coefficient per kind: 1/(sC) keeps C in the denominator, sL keeps L in the
    // numerator, and a resistor is the constant term.
    for (int c = 0; c < numChannels; ++c)
        for (int n = 1; n <= numLeaves; ++n)
        {
            const auto& leaf = models[c].getLeaf (n);
            const float v = leaf.kind == ImpedanceNode::capacitor ? leaf.denominator[1]
                          : leaf.kind == ImpedanceNode::inductor  ? leaf.numerator[1]
                                                                  : leaf.numerator[0];
            settings[(size_t) c].leaves[(size_t) n - 1] = v;
            appliedLeaves[(size_t) c][(size_t) n - 1] = v;
        }

    if (params != nullptr)
        for (int id = engageCh1; id <= gainCh2; ++id)
            params->addAutomatableParamListener (this, id, false);
}

VORNq_FilterSpectralPlot::~VORNq_FilterSpectralPlot()
{
    // Covers the same id range as the constructor, so no registration outlives this object.
    if (params != nullptr)
        for (int id = engageCh1; id <= gainCh2; ++id)
            params->removeAutomatableParamListener (this, id);
}

VORNq_FilterSpectralPlot::ChannelSettings VORNq_FilterSpectralPlot::getSettings (int channel) const
{
    const juce::SpinLock::ScopedLockType sl (settingsLock);
    return settings[(size_t) juce::jlimit (0, numChannels - 1, channel)];
}

// Takes settingsLock itself, and a SpinLock is not re-entrant, so never call this with the lock
// held. The channel and the 1-based leaf number are not checked here.
void VORNq_FilterSpectralPlot::setLeaf (int channel, int leafNumber, float value)
{
    const juce::SpinLock::ScopedLockType sl (settingsLock);
    settings[(size_t) channel].leaves[(size_t) leafNumber - 1] = value;
}

void VORNq_FilterSpectralPlot::automatableParamChanged (int id, float value)
{
    if (id < engageCh1 || id > gainCh2)
        return;

    // Relies on CH1 ids being even with the CH2 id directly after, so the remainder is the channel
    // index.
    const int c = id % 2;
    auto& lastValues = last[(size_t) c];
    const int pair = id - c; // the CH1 id of the pair

    switch (pair)
    {
        case engageCh1:
        {
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            settings[(size_t) c].enabled = value > 0.5f;
            break;
        }

        case loBoostCh1:
        {
            // Knob 8.0 gives index 80, taper 84 and 84 * 78 + 1 = 6553. Comparing the resistance
            // rather than the knob value ignores movements too small to change the taper index.
            const auto r = (float) (taperEntry (knobIndex (value)) * 78 + 1);
            if (r == lastValues.loBoost) return;
            lastValues.loBoost = r;
            setLeaf (c, 15, r);
            break;
        }

        case loCutCh1:
        {
            // The same taper as Lo Boost with ten times the scale: knob 8.0 gives 84 * 780 + 1 =
            // 65521.
            const auto r = (float) (taperEntry (knobIndex (value)) * 780 + 1);
            if (r == lastValues.loCut) return;
            lastValues.loCut = r;
            setLeaf (c, 11, r);
            break;
        }

        case loHzCh1:
        {
            if (value == lastValues.loHz) return;
            lastValues.loHz = value;
            const int i = valueToChoiceIndex (id, value);
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            // Both capacitors change under one lock, so the worker cannot copy one from the old
            // position and one from the new. Index 2 sets 10 nF and 220 nF.
            settings[(size_t) c].leaves[11] = pick (loHzC12, i);
            settings[(size_t) c].leaves[13] = pick (loHzC14, i);
            break;
        }

        case hiBoostCurveCh1:
        {
            const auto r = (float) (curveTaperEntry (knobIndex (value)) * 78 + 1);
            if (r == lastValues.hiBoostCurve) return;
            lastValues.hiBoostCurve = r;
            setLeaf (c, 5, r);
            break;
        }

        case hiBoostCh1:
        {
            // Linear and not rounded to knob steps, unlike the tapered controls. The two leaves
            // are the halves of a divider whose sum stays 20002: knob 5 gives 9946 and 10056.
            const float r = value * 255.0f / 10.0f * 78.0f + 1.0f;
            if (r == lastValues.hiBoost) return;
            lastValues.hiBoost = r;
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            settings[(size_t) c].leaves[0] = 20002.0f - r;
            settings[(size_t) c].leaves[1] = r;
            break;
        }

        case hiBoostKHzCh1:
        {
            if (value == lastValues.hiBoostKHz) return;
            lastValues.hiBoostKHz = value;
            const int i = valueToChoiceIndex (id, value);
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            settings[(size_t) c].leaves[2] = pick (hiBoostC3, i);
            settings[(size_t) c].leaves[3] = pick (hiBoostL4, i);
            break;
        }

        case hiCutCh1:
        {
            // Knob values that fall on the same step give the same resistance and stop at the next
            // test. The two leaves add up to 2108, so step 0 gives 2107 and 1.
            const float r = hiCutResistance (nearestHiCutStep (value));
            if (r == lastValues.hiCut) return;
            lastValues.hiCut = r;
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            settings[(size_t) c].leaves[6] = r;
            settings[(size_t) c].leaves[7] = 2108.0f - r;
            break;
        }

        case hiCutKHzCh1:
        {
            if (value == lastValues.hiCutKHz) return;
            lastValues.hiCutKHz = value;
            setLeaf (c, 10, pick (hiCutC10, valueToChoiceIndex (id, value)));
            break;
        }

        case gainCh1:
        {
            const juce::SpinLock::ScopedLockType sl (settingsLock);
            // Gain has no entry in LastValues; the stored setting serves for the comparison, which
            // is why it is read under the lock.
            if (value == settings[(size_t) c].gain) return;
            settings[(size_t) c].gain = value;
            break;
        }

        default:
            return;
    }

    markDirty();
}

//==============================================================================
int VORNq_FilterSpectralPlot::computeCurve (double newSampleRate, int count, Curves& curvesPerChannel, Curves& extraPerChannel)
{
    sampleRate = newSampleRate;
    pointCount = count;

    // Returning 0 leaves the arrays and the responses as they were.
    if (juce::roundToInt (newSampleRate) < 1 || count < 1)
        return 0;

    const auto channels = juce::jmin ((int) curvesPerChannel.size(), (int) extraPerChannel.size(), numChannels);

    for (int c = 0; c < channels; ++c)
    {
        auto& values = curvesPerChannel[(size_t) c];
        auto& omega = extraPerChannel[(size_t) c];
        values.resize ((size_t) count);
        omega.resize ((size_t) count);
        // Must follow the resizing, because the response keeps using this storage and a later
        // reallocation would leave it on an old address.
        responses[(size_t) c].initLinearGrid (newSampleRate, count, values.data(), omega.data());
    }

    return count;
}

void VORNq_FilterSpectralPlot::updateCurves (Curves& curvesPerChannel, Curves&)
{
    const auto channels = juce::jmin ((int) curvesPerChannel.size(), numChannels);

    for (int c = 0; c < channels; ++c)
    {
        auto& values = curvesPerChannel[(size_t) c];

        if (values.empty())
            continue;

        const auto s = getSettings (c);

        // The leaves are not applied while the channel is off. They still differ from the applied
        // values, so the model catches up once it is enabled again.
        if (! s.enabled)
        {
            std::fill (values.begin(), values.end(), 0.0f);
            continue;
        }

        // Bring this worker-owned model up to the copied settings, leaf by leaf.
        auto& applied = appliedLeaves[(size_t) c];

        for (int n = 0; n < numLeaves; ++n)
        {
            // Exact comparison is enough because the applied value is a plain copy of the setting.
            if (applied[(size_t) n] != s.leaves[(size_t) n])
            {
                applied[(size_t) n] = s.leaves[(size_t) n];
                models[c].getLeaf (n + 1).setComponentValue (s.leaves[(size_t) n]);
            }
        }

        auto& curve = responses[(size_t) c];

        if (curve.values != values.data())
            continue; // not laid out on this array: wait for the next prepare

        // The order matters: the model multiplies linear magnitudes, so the curve starts at 1, and
        // the gain is in dB, so it is added after the conversion. A response of 6 dB with a gain
        // of 2 dB is plotted as -8 dB.
        curve.fillWithUnity();
        models[c].multiplyMagnitudeInto (curve);
        curve.convertToDecibels();
        curve.addConstant (s.gain);

        for (auto& v : values)
            v = -v;
    }
}
