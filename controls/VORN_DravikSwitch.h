#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The valve stage's round pointer knob: its nose points up to HEAT or, turned left, to FLAT;
    a click inside its circle toggles the stage. Rendered once per process at twice its size. */
class VORN_DravikSwitch : public juce::Component,
                          public WfParamsManager::AutomatableParamListener
{
public:
    explicit VORN_DravikSwitch (WfParamsManager* registry);
    ~VORN_DravikSwitch() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    void automatableParamChanged (int id, float value) override;

    bool isHeat() const noexcept { return heat; }
    const juce::Image& getFlatImage() const noexcept { return flatImage; }
    const juce::Image& getHeatImage() const noexcept { return heatImage; }
    juce::Point<int> getHitCentre() const noexcept { return { hitCentreX, hitCentreY }; }
    int getHitRadius() const noexcept { return hitRadius; }

    static constexpr juce::int64 flatHash = 19;
    static constexpr juce::int64 heatHash = 20;

private:
    void renderImages();
    static void renderKnob (juce::Image& image, bool isHeatImage);

    WfParamsManager* manager;
    juce::Image flatImage, heatImage;
    int hitCentreX = 0, hitCentreY = 0, hitRadius = 0;
    bool heat = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_DravikSwitch)
};
