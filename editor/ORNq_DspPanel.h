#pragma once

#include "controls/ORNq_FilterSlider.h"
#include "controls/ORNq_FilterSlider_LAF.h"
#include "controls/ORNq_Switch.h"
#include "core/WfParamsManager.h"

/** The channel's digital high-pass and low-pass filters: a frequency knob and an off/12/24
    slope switch for each, under the caption "DIGITAL" / "FILTER". A knob turns only while its
    filter's slope is not off. */
class ORNq_DspPanel : public juce::Component,
                      public WfParamsManager::AutomatableParamListener
{
public:
    ORNq_DspPanel (WfParamsManager* registry, int channel);
    ~ORNq_DspPanel() override;

    void automatableParamChanged (int id, float value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The automatable id a component of this panel edits, or -1. */
    int getParameterIndexOf (const juce::Component& component) const;

    ORNq_FilterSlider& getHpfSlider() noexcept { return hpfSlider; }
    ORNq_FilterSlider& getLpfSlider() noexcept { return lpfSlider; }
    ORNq_Switch& getHpfSwitch() noexcept { return hpfSwitch; }
    ORNq_Switch& getLpfSwitch() noexcept { return lpfSwitch; }

    int getHpfFrequencyId() const noexcept { return hpfFrequencyId; }
    int getHpfSlopeId() const noexcept { return hpfSlopeId; }
    int getLpfFrequencyId() const noexcept { return lpfFrequencyId; }
    int getLpfSlopeId() const noexcept { return lpfSlopeId; }

    /** Writes the modifier keys that reset a knob and that make its drag fine into both knobs. */
    void setModifierPair (int resetModifier, int fineModifier);

    /** The knob skew that puts centre at the middle of the travel over start..end. */
    static double skewForCentre (double start, double end, double centre);

    static constexpr juce::int64 backgroundHash = 1;

private:
    WfParamsManager* registry;
    const int hpfFrequencyId, hpfSlopeId, lpfFrequencyId, lpfSlopeId;
    ORNq_FilterSlider_LAF lookAndFeel;
    ORNq_FilterSlider hpfSlider;
    ORNq_Switch hpfSwitch { 1, 3 };
    ORNq_FilterSlider lpfSlider;
    ORNq_Switch lpfSwitch { 1, 3 };
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_DspPanel)
};
