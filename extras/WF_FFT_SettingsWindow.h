#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The second analyser's settings panel: its controls write non-automatable values of the
    registry (only when they differ from the stored value) and its on/off switch follows its
    value. */
class WF_FFT_SettingsComponent : public juce::Component,
                                 public WfParamsManager::NonAutomatableParamListener
{
public:
    /** The ids the controls write: on/off (bool), source selection (int), zoom, freeze (bool),
        tilt, speed (floats), resolution (int); 0 or less leaves a control unbound (except the
        resolution). `scaleParamId` (or -1) gives the layout scale, times 1.5. */
    struct Ids
    {
        int onOff = -1, sources = -1, zoom = -1, freeze = -1, tilt = -1, speed = -1, resolution = -1;
        int scale = -1;
    };

    WF_FFT_SettingsComponent (WfParamsManager& registry, Ids ids, bool withButtons);
    ~WF_FFT_SettingsComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    void handleParam1 (const bool& v) { write (paramId1, v); }
    void handleParam2 (const int& v) { write (paramId2, v); }
    void handleParam3 (const float& v) { write (paramId3, (double) v); }
    void handleParam4 (const bool& v) { write (paramId4, v); }
    void handleParam5 (const float& v) { write (paramId5, (double) v); }
    void handleParam6 (const float& v) { write (paramId6, (double) v); }
    void handleParam7 (const int& v);

    void setLayoutScale (float s) noexcept { scale = s; }

    juce::ToggleButton& getToggleButton() noexcept { return *toggleButton; }
    juce::Slider& getSlider (int index) noexcept;
    juce::ComboBox& getCentreControl() noexcept { return *centreControl; }
    juce::TextButton* getButton (int index) noexcept;

private:
    void write (int id, const juce::var& value);

    WfParamsManager& paramsManager;
    std::unique_ptr<juce::ToggleButton> toggleButton;
    std::unique_ptr<juce::Slider> slider1, slider2;
    std::unique_ptr<juce::ComboBox> centreControl;
    std::unique_ptr<juce::Slider> slider3, slider4;
    std::unique_ptr<juce::TextButton> button1, button2, button3;
    float scale = 1.0f;
    int paramId1, paramId2, paramId3, paramId4, paramId5, paramId6, paramId7;
    int scaleParamId;
    std::unique_ptr<juce::Component> extraComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_SettingsComponent)
};

/** A document window around the settings panel; its close button and Escape delete it, so
    owners hold it through a Component::SafePointer. */
class WF_FFT_SettingsWindow : public juce::DocumentWindow
{
public:
    WF_FFT_SettingsWindow (WfParamsManager& registry, WF_FFT_SettingsComponent::Ids ids, bool withButtons);
    ~WF_FFT_SettingsWindow() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    WF_FFT_SettingsComponent& getPanel() noexcept { return panel; }

private:
    WF_FFT_SettingsComponent panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_SettingsWindow)
};
