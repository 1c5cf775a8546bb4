#pragma once

#include "controls/Wf_ComponentWithHint.h"
#include "core/WfParamsManager.h"

#include <array>

/** The front panel's "IN" meter: a column of 20 lamps per channel showing the unit's input
    level. A two-channel instance shown as one panel shows both channels side by side; with
    the double panel, or in a one-channel instance, a panel shows its own channel only. The
    background and the four lamp looks are rendered once and shared by every meter. */
class VORN_LevelMeter : public Wf_ComponentWithHint<juce::Component>,
                        public WfParamsManager::NonAutomatableParamListener
{
public:
    VORN_LevelMeter (WfParamsManager* registry, int channel);
    ~VORN_LevelMeter() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numLamps = 20;

    /** The lamps a level of v dB lights: none up to -16 dB, one more per 2 dB, all from +24 dB. */
    static int litCountForLevel (double v) noexcept;

    /** The cached image used by lamp i (0 at the bottom) when lit. */
    static juce::int64 litHashForLamp (int lamp) noexcept;

    int getLitCount (int meterChannel) const noexcept { return lit[(size_t) meterChannel]; }
    bool isChannelShown (int meterChannel) const noexcept { return shown[(size_t) meterChannel]; }
    /** Where lamp i of a channel is drawn, in the meter's coordinates. */
    juce::Rectangle<float> getLampArea (int meterChannel, int lamp) const;

    /** A plain dark area the size of one channel's column. */
    class SingleChannelMonitor : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff141414)); }
    };

    static constexpr juce::int64 backgroundHash = 22, lowLampHash = 23, middleLampHash = 24, topLampHash = 25, unlitLampHash = 26;

private:
    void showOwnChannelOnly();
    void showBothChannels();
    void relayout();

    WfParamsManager* registry;
    const int channel;
    juce::Image background, unlitLamp;
    std::array<std::array<juce::AffineTransform, numLamps>, 2> placements;
    std::array<std::array<juce::Image, numLamps>, 2> litLamps;
    std::array<int, 2> lit { 0, 0 };
    std::array<bool, 2> shown { true, true };
    float s = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_LevelMeter)
};
