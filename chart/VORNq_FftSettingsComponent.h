#pragma once

#include "chart/ORN_FFT_Button.h"
#include "chart/ORN_FFT_Slider.h"
#include "core/WfParamsManager.h"

#include <memory>

/** The content of the analyser settings window: power, resolution, speed, freeze, slope, zoom,
    the input and output sources and the panel height. Every control reads and writes one
    analyser value of the registry and follows it while the window is open (the height only
    when it opens). Tooltips explain the controls while hints are on. Message thread only. */
class VORNq_FftSettingsComponent : public juce::Component,
                                   public WfParamsManager::NonAutomatableParamListener
{
public:
    explicit VORNq_FftSettingsComponent (WfParamsManager* params);
    ~VORNq_FftSettingsComponent() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Sets the modifier keys that reset a knob and that make its drag fine. */
    void setSliderModifiers (int resetModifier, int fineModifier);

    /** The tooltips' look: sized by the window scale. */
    class ToolTipWindow_LAF : public juce::LookAndFeel_V4
    {
    public:
        explicit ToolTipWindow_LAF (const float* scale) : scale (scale) {}

        juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> mouse, juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    private:
        juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

        const float* scale;
    };

    // The controls, reachable so that the window's tests can drive them.
    juce::Label powerLabel;
    ORN_FFT_MainButton powerButton;
    ORN_FFT_RotarySlider resolution, speed, slope, zoom;
    ORN_FFT_TextButton freezeButton;
    ORN_FFT_InputFftButton inputButton, outputButton;
    ORN_FFT_ShapeButton heightButtons[3];

    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    float getScale() const noexcept { return scale; }

    /** The icon of a height button: a bar with a panel of one of three heights hanging from it. */
    void renderHeightIcon (int kind, juce::Image& image, int width, int height, juce::Colour colour) const;

private:
    void onPowerClicked();
    void onResolutionChanged();
    void onSpeedChanged();
    void onFreezeClicked();
    void onSlopeChanged();
    void onZoomChanged();
    void toggleInputSource();
    void toggleOutputSource();
    void heightButtonClicked();
    void installTextFunctions();
    void setTooltipsShown (bool shown);
    void write (int id, juce::var value);

    WfParamsManager* params;
    float scale = 1.0f;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<ToolTipWindow_LAF> tooltipLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORNq_FftSettingsComponent)
};
