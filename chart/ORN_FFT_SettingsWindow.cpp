/*
 * Shows the settings panel in a fixed-size window with a native title bar; the close button and
 * plain Escape share one path that ends in self-deletion.
 */
#include "chart/ORN_FFT_SettingsWindow.h"

ORN_FFT_SettingsWindow::ORN_FFT_SettingsWindow (WfParamsManager* params)
    : juce::DocumentWindow ("WF vORN Analyser Settings", juce::Colour (0xff36383d), juce::DocumentWindow::closeButton, true)
    , content (params)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (&content, true);
    setAlwaysOnTop (true);
}

ORN_FFT_SettingsWindow::~ORN_FFT_SettingsWindow()
{
    // The panel is a member, destroyed before the base class, so the base must let go of it first.
    clearContentComponent();
}

void ORN_FFT_SettingsWindow::closeAndDelete()
{
    if (onClose)
        onClose();

    // The window must therefore come from new, and callers may not touch members afterwards.
    delete this;
}

bool ORN_FFT_SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        closeAndDelete();
        return true;
    }

    return false;
}

void ORN_FFT_SettingsWindow::closeButtonPressed()
{
    closeAndDelete();
}
