#pragma once

#include "controls/VORN_DravikDiode.h"
#include "controls/VORN_DravikSwitch.h"
#include "controls/Wf_ComponentWithHint.h"

#include <functional>

/** The valve stage's FLAT/HEAT control bound to "VALVE ENGAGE": the lamp, the pointer knob
    and the two captions. Hovering any of them asks for the stage's hint. */
class VORN_MorvaSwitch : public Wf_ComponentWithHint<juce::Component>
{
public:
    /** A caption that selects its setting when clicked. */
    class ValueLabel : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void()> onClick;
        juce::Font font;
        juce::String text;
        juce::Colour textColour { 0xffe8e8e8 };
        juce::Colour backgroundColour { 0x00000000 };
        bool fillBackground = false;
    };

    explicit VORN_MorvaSwitch (WfParamsManager* registry);
    ~VORN_MorvaSwitch() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    VORN_DravikDiode& getDiode() noexcept { return diode; }
    VORN_DravikSwitch& getToggle() noexcept { return toggle; }
    ValueLabel& getFlatLabel() noexcept { return flatLabel; }
    ValueLabel& getHeatLabel() noexcept { return heatLabel; }

private:
    void select (float value);

    WfParamsManager* manager;
    VORN_DravikDiode diode;
    VORN_DravikSwitch toggle;
    ValueLabel flatLabel, heatLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_MorvaSwitch)
};
