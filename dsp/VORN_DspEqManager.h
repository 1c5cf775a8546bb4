#pragma once

#include "core/ORNqParamsManager.h"
#include "dsp/VORN_DspFilterEngine.h"

#include <array>
#include <atomic>

/** Connects the registry to the filter engine: follows the digital filter parameters of both
    channels and, while automatic audition is on, the audition values, turning every change
    into a pending engine setting. An audition replaces the channel's filters by a band
    filter for the held control's band and mutes the other channel unless they are linked. */
class VORN_DspEqManager : public WfParamsManager::AutomatableParamListener,
                          public WfParamsManager::NonAutomatableParamListener
{
public:
    /** The codes written to the audition values while a control is held. */
    enum AuditionBand
    {
        auditionNone = 0,
        auditionHighPass,
        auditionLowPass,
        auditionLoBoost,
        auditionLoCut,
        auditionHiBoost,
        auditionHiCut
    };

    /** Registers every listener with an immediate call. The owner bounds the engine's cutoffs. */
    VORN_DspEqManager (ORNqParamsManager& registry, const juce::AudioProcessor* owner);
    ~VORN_DspEqManager() override;

    /** Host thread. Prepares the engine, then hands it every current value again. */
    void prepareToPlay (double sampleRate, int numChannels, int blockSize);

    void addParameterListeners();
    void removeParameterListeners();
    /** The calls the listeners would get for every current value, without registering. */
    void pushCurrentValues();

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;

    /** The Hi Boost audition's band width in Hz, widened by the curve knob (0 to 10). */
    static float auditionBandWidth (float f, float curve) noexcept;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    int getAuditionMode (int channel) const noexcept;

    VORN_DspFilterEngine& getEngine() noexcept { return engine; }

private:
    using Side = VORN_DspFilterEngine::Side;

    void applyMode (int channel, int mode);
    void applyOwnFilters (int channel);
    void applyHiBoost (int channel, float frequency, float curve);
    void muteOtherChannelUnlessLinked (int channel);
    void muteChannel (int channel);

    void setFilter (Side side, int channel, double cutoff, int slopeIndex);
    void setOff (Side side, int channel);

    float getValue (int id) const noexcept { return registry.getAutomatableValue (id); }
    /** A stepped value ("LO Hz", "HI BOOST KHz", "HI CUT KHz") on its legal step. */
    float snap (int id, float value) const;
    float getSnapped (int id) const { return snap (id, getValue (id)); }
    int getSlopeIndex (int id, float value) const noexcept { return valueToChoiceIndex (id, value); }

    ORNqParamsManager& registry;
    VORN_DspFilterEngine engine;
    std::array<std::atomic<int>, 2> auditionMode {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_DspEqManager)
};
