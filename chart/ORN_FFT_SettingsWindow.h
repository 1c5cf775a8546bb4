#pragma once

#include "chart/VORNq_FftSettingsComponent.h"

#include <functional>

/** The desktop window "WF vORN Analyser Settings". It deletes itself when closed by its close
    button or by Escape, after calling onClose. */
class ORN_FFT_SettingsWindow : public juce::DocumentWindow
{
public:
    explicit ORN_FFT_SettingsWindow (WfParamsManager* params);
    ~ORN_FFT_SettingsWindow() override;

    /** Called just before the window deletes itself. */
    std::function<void()> onClose = [] {};

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    VORNq_FftSettingsComponent& getContent() noexcept { return content; }

private:
    void closeAndDelete();

    VORNq_FftSettingsComponent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORN_FFT_SettingsWindow)
};
