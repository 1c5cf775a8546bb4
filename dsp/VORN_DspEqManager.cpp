/*
 * Turns parameter changes into cutoff, slope and mute writes for a two-channel filter engine, and
 * replaces a channel's own filters with an audition band while one is selected. Changes arrive
 * through the two listener callbacks, and a prepare replays the stored values through the same
 * callbacks. The state they share is the audition mode per channel: the non-automatable callback
 * sets it, and the automatable one reads it to decide whether a changed value affects what the
 * channel now plays. Filter and mute writes for a channel are followed by markPending for that
 * channel.
 */
#include "dsp/VORN_DspEqManager.h"

#include <cmath>

namespace
{
// Registration order: the digital filters, then the audition bands' sources, then the link.
constexpr int automatableIds[] = {
    dspHpfFrequencyCh1, dspHpfFrequencyCh2, dspHpfSlopeCh1, dspHpfSlopeCh2,
    dspLpfFrequencyCh1, dspLpfFrequencyCh2, dspLpfSlopeCh1, dspLpfSlopeCh2,
    loHzCh1, loHzCh2, hiBoostCurveCh1, hiBoostCurveCh2,
    hiBoostKHzCh1, hiBoostKHzCh2, hiCutKHzCh1, hiCutKHzCh2,
    channelLinked
};

int roundToInt (float x) noexcept
{
    return (int) std::nearbyint (x);
}
} // namespace

VORN_DspEqManager::VORN_DspEqManager (ORNqParamsManager& r, const juce::AudioProcessor* owner)
    : registry (r), engine (owner)
{
    // Set before the listeners go in, so that a callback finds a defined mode from the start.
    for (auto& mode : auditionMode)
        mode.store (auditionNone);

    // Registered here, on the thread that builds the instance, and never from the host's
    // prepare call: the registry's listener lists are walked by the message thread and must
    // not grow under it.
    addParameterListeners();
}

VORN_DspEqManager::~VORN_DspEqManager()
{
    // The registry is held by reference and must outlive this object, whose pointer would
    // otherwise stay in its lists.
    removeParameterListeners();
}

void VORN_DspEqManager::prepareToPlay (double sampleRate, int numChannels, int blockSize)
{
    engine.prepare (sampleRate, numChannels, blockSize);
    pushCurrentValues();
}

void VORN_DspEqManager::pushCurrentValues()
{
    // Every current value reaches the engine again, in registration order, without touching
    // the registry's lists. A running audition is passed on; only the message thread starts or
    // ends one.
    if ((bool) registry.getNonAutomatableValue (auditingOption))
        for (auto id : { filterAuditionLeft, filterAuditionRight })
            nonAutomatableParamChanged (id, registry.getNonAutomatableValue (id));

    // Runs after the auditions, so the modes are current and a value that the running audition
    // doesn't use is skipped. The link comes last in the list and mutes the other channel again if
    // an audition runs unlinked.
    for (auto id : automatableIds)
        automatableParamChanged (id, registry.getAutomatableValue (id));
}

void VORN_DspEqManager::addParameterListeners()
{
    // The two audition ids are not added here; they follow auditingOption and are added when it
    // turns on.
    registry.addNonAutomatableParamListener (this, auditingOption, false);

    for (auto id : automatableIds)
        registry.addAutomatableParamListener (this, id, false);
}

void VORN_DspEqManager::removeParameterListeners()
{
    for (auto id : { auditingOption, filterAuditionLeft, filterAuditionRight })
        registry.removeNonAutomatableParamListener (this, id);

    for (auto id : automatableIds)
        registry.removeAutomatableParamListener (this, id);
}

void VORN_DspEqManager::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    engine.process (buffer);
}

int VORN_DspEqManager::getAuditionMode (int channel) const noexcept
{
    // A channel other than 0 or 1 reads as no audition instead of indexing past the array.
    return juce::isPositiveAndBelow (channel, 2) ? auditionMode[(size_t) channel].load() : auditionNone;
}

float VORN_DspEqManager::auditionBandWidth (float f, float curve) noexcept
{
    // The width grows linearly with the frequency, and the curve widens it by up to 75 % at 10.
    // For f = 8000, a is about 4309: curve 0 returns 4309, curve 10 returns about 7541.
    const auto a = f * 0.5345455f + 32.727264f;
    return ((curve - 0.0f) / 10.0f) * 7.5f / 10.0f * a + a;
}

float VORN_DspEqManager::snap (int id, float value) const
{
    return (float) registry.getRange (id).snapToLegalValue ((double) value);
}

//==============================================================================
void VORN_DspEqManager::setFilter (Side side, int channel, double cutoff, int slopeIndex)
{
    // Leaves markPending to the caller, so that several writes can be followed by a single mark.
    engine.writeCutoff (side, channel, cutoff);
    engine.writeSlope (side, channel, slopeIndex);
}

void VORN_DspEqManager::setOff (Side side, int channel)
{
    // Only the slope is written; the cutoff stays at its last value, so turning the side on again
    // for another use needs setFilter with both.
    engine.writeSlope (side, channel, VORN_DspFilterEngine::slopeOff);
}

void VORN_DspEqManager::muteChannel (int channel)
{
    // Marks the channel itself, unlike setFilter and setOff, because the muted channel is usually
    // not the one its caller marks.
    engine.writeMute (channel, true);
    engine.markPending (channel);
}

void VORN_DspEqManager::muteOtherChannelUnlessLinked (int channel)
{
    if (roundToInt (getValue (channelLinked)) == 0)
        muteChannel (1 - channel);
}

void VORN_DspEqManager::applyOwnFilters (int ch)
{
    // Adding ch to a first-channel id relies on the second channel's id following it directly; the
    // whole class depends on that numbering.
    setFilter (Side::highPass, ch, getValue (dspHpfFrequencyCh1 + ch),
               getSlopeIndex (dspHpfSlopeCh1 + ch, getValue (dspHpfSlopeCh1 + ch)));
    setFilter (Side::lowPass, ch, getValue (dspLpfFrequencyCh1 + ch),
               getSlopeIndex (dspLpfSlopeCh1 + ch, getValue (dspLpfSlopeCh1 + ch)));
}

void VORN_DspEqManager::applyHiBoost (int ch, float f, float curve)
{
    const auto w = auditionBandWidth (f, curve);
    // The band is lopsided around f: at f = 8000 and curve 0 the high-pass sits near 4808 and the
    // low-pass near 15541.
    setFilter (Side::highPass, ch, f - w / 1.35f, VORN_DspFilterEngine::slope24);
    setFilter (Side::lowPass, ch, w * 1.75f + f, VORN_DspFilterEngine::slope24);
}

void VORN_DspEqManager::applyMode (int ch, int mode)
{
    // The auditioned slope index is at least 1: a 0 from the parameter becomes 1, while a 2 stays
    // 2.
    const auto hpfSlope = juce::jmax (getSlopeIndex (dspHpfSlopeCh1 + ch, getValue (dspHpfSlopeCh1 + ch)), 1);
    const auto lpfSlope = juce::jmax (getSlopeIndex (dspLpfSlopeCh1 + ch, getValue (dspLpfSlopeCh1 + ch)), 1);

    // Each audition mode sets both sides, so switching straight from one mode to another leaves
    // nothing of the former band behind.
    switch (mode)
    {
        case auditionHighPass:
            // What the high-pass removes: a low-pass at its frequency.
            setOff (Side::highPass, ch);
            setFilter (Side::lowPass, ch, getValue (dspHpfFrequencyCh1 + ch), hpfSlope);
            break;
        case auditionLowPass:
            // The mirror of the case above: what the low-pass removes, heard through a high-pass
            // at its frequency.
            setFilter (Side::highPass, ch, getValue (dspLpfFrequencyCh1 + ch), lpfSlope);
            setOff (Side::lowPass, ch);
            break;
        case auditionLoBoost:
        case auditionLoCut:
            setOff (Side::highPass, ch);
            // Boost and cut share one band, reaching 50 Hz above the snapped frequency: 60 gives a
            // low-pass at 110.
            setFilter (Side::lowPass, ch, getSnapped (loHzCh1 + ch) + 50.0f, VORN_DspFilterEngine::slope12);
            break;
        case auditionHiBoost:
            applyHiBoost (ch, getSnapped (hiBoostKHzCh1 + ch), getValue (hiBoostCurveCh1 + ch));
            break;
        case auditionHiCut:
            setFilter (Side::highPass, ch, getSnapped (hiCutKHzCh1 + ch) - 200.0f, VORN_DspFilterEngine::slope12);
            setOff (Side::lowPass, ch);
            break;
        default:
            break;
    }
}

//==============================================================================
void VORN_DspEqManager::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id == auditingOption)
    {
        if ((bool) value)
        {
            // This grows the registry's lists, which is why pushCurrentValues forwards the
            // audition values but never auditingOption itself.
            registry.addNonAutomatableParamListener (this, filterAuditionLeft, false);
            registry.addNonAutomatableParamListener (this, filterAuditionRight, false);
            return;
        }

        // Ends a running audition exactly as a release of the control would: every
        // follower of the value, this one included, is told.
        for (auto auditionId : { filterAuditionLeft, filterAuditionRight })
        {
            if ((int) registry.getNonAutomatableValue (auditionId) != 0)
                registry.setNonAutomatableValue (nullptr, auditionId, 0);

            // Must come after the reset to 0: that notification is what brings this object back to
            // the channel's own filters.
            registry.removeNonAutomatableParamListener (this, auditionId);
        }

        return;
    }

    if (id != filterAuditionLeft && id != filterAuditionRight)
        return;

    const auto ch = id == filterAuditionLeft ? 0 : 1;
    const auto mode = (int) value;

    // The exchange stores the new mode and returns the old one in one step; a repeated value ends
    // here without rewriting the filters.
    if (auditionMode[(size_t) ch].exchange (mode) == mode)
        return;

    if (mode < auditionNone || mode > auditionHiCut)
        return;

    if (mode == auditionNone)
    {
        applyOwnFilters (ch);

        // The mute was placed on the opposite channel, so both are cleared and both marked,
        // although only this channel's filters were rewritten.
        for (int c = 0; c < 2; ++c)
            engine.writeMute (c, false);

        engine.markPending (0);
        engine.markPending (1);
        return;
    }

    applyMode (ch, mode);
    engine.markPending (ch);
    muteOtherChannelUnlessLinked (ch);
}

void VORN_DspEqManager::automatableParamChanged (int id, float value)
{
    if (id == channelLinked)
    {
        if (roundToInt (value) != 0)
            return;

        // The link was released during an audition, so the other channel falls silent now, as it
        // would have at an unlinked start. Channel 0 is tested first and decides if both are
        // auditioning.
        if (auditionMode[0].load() != auditionNone)
            muteChannel (1);
        else if (auditionMode[1].load() != auditionNone)
            muteChannel (0);

        return;
    }

    int ch = 0;
    int base = -1;

    // Splits the id into a parameter and a channel: hiCutKHzCh2 gives base hiCutKHzCh1 and ch 1.
    // An id outside these pairs leaves base at -1.
    for (auto ch1Id : { loHzCh1, hiBoostCurveCh1, hiBoostKHzCh1, hiCutKHzCh1,
                        dspHpfFrequencyCh1, dspHpfSlopeCh1, dspLpfFrequencyCh1, dspLpfSlopeCh1 })
    {
        if (id == ch1Id || id == ch1Id + 1)
        {
            base = ch1Id;
            ch = id - ch1Id;
            break;
        }
    }

    if (base < 0)
        return;

    const auto mode = auditionMode[(size_t) ch].load();
    // A case clears this when the value plays no part in the channel's current mode. Writing it
    // then would disturb the audition band; applyOwnFilters reads the filter values from the
    // registry when the audition ends.
    bool changed = true;

    switch (base)
    {
        case loHzCh1:
            if (mode == auditionLoBoost || mode == auditionLoCut)
            {
                setOff (Side::highPass, ch);
                setFilter (Side::lowPass, ch, snap (id, value) + 50.0f, VORN_DspFilterEngine::slope12);
            }
            else
                changed = false;
            break;

        case hiBoostCurveCh1:
            // The changed value is taken from the argument and its partner from the registry, so
            // the result doesn't depend on whether the registry already holds the new value.
            if (mode == auditionHiBoost)
                applyHiBoost (ch, getSnapped (hiBoostKHzCh1 + ch), value);
            else
                changed = false;
            break;

        case hiBoostKHzCh1:
            if (mode == auditionHiBoost)
                applyHiBoost (ch, snap (id, value), getValue (hiBoostCurveCh1 + ch));
            else
                changed = false;
            break;

        case hiCutKHzCh1:
            if (mode == auditionHiCut)
            {
                // 2000 Hz below the new frequency here, 200 Hz when the audition starts.
                setOff (Side::lowPass, ch);
                setFilter (Side::highPass, ch, snap (id, value) - 2000.0f, VORN_DspFilterEngine::slope12);
            }
            else
                changed = false;
            break;

        case dspHpfFrequencyCh1:
            // Without an audition only the cutoff is written and the slope stays. While the
            // high-pass is auditioned, its frequency drives the low-pass side instead, as in
            // applyMode.
            if (mode == auditionNone)
                engine.writeCutoff (Side::highPass, ch, value);
            else if (mode == auditionHighPass)
            {
                setOff (Side::highPass, ch);
                setFilter (Side::lowPass, ch, value,
                           juce::jmax (getSlopeIndex (dspHpfSlopeCh1 + ch, getValue (dspHpfSlopeCh1 + ch)), 1));
            }
            else
                changed = false;
            break;

        case dspHpfSlopeCh1:
            if (mode == auditionNone)
                engine.writeSlope (Side::highPass, ch, getSlopeIndex (id, value));
            else if (mode == auditionHighPass)
            {
                setOff (Side::highPass, ch);
                setFilter (Side::lowPass, ch, getValue (dspHpfFrequencyCh1 + ch), juce::jmax (getSlopeIndex (id, value), 1));
            }
            else
                changed = false;
            break;

        case dspLpfFrequencyCh1:
            // The same scheme with the sides exchanged: an auditioned low-pass is heard through
            // the high-pass side.
            if (mode == auditionNone)
                engine.writeCutoff (Side::lowPass, ch, value);
            else if (mode == auditionLowPass)
            {
                setOff (Side::lowPass, ch);
                setFilter (Side::highPass, ch, value,
                           juce::jmax (getSlopeIndex (dspLpfSlopeCh1 + ch, getValue (dspLpfSlopeCh1 + ch)), 1));
            }
            else
                changed = false;
            break;

        case dspLpfSlopeCh1:
            if (mode == auditionNone)
                engine.writeSlope (Side::lowPass, ch, getSlopeIndex (id, value));
            else if (mode == auditionLowPass)
            {
                setOff (Side::lowPass, ch);
                setFilter (Side::highPass, ch, getValue (dspLpfFrequencyCh1 + ch), juce::jmax (getSlopeIndex (id, value), 1));
            }
            else
                changed = false;
            break;

        default:
            changed = false;
            break;
    }

    // Only the channel whose parameter changed is marked; the link has returned earlier, with
    // muteChannel doing its own marking.
    if (changed)
        engine.markPending (ch);
}
