/*
 * Derives the icon's colour and blinking from two flags, connected and unitPresent. Both setters
 * ignore unchanged values and otherwise go through applyBlinkRule, which restarts from a known
 * phase.
 */
#include "controls/MenuBarUsbButton.h"

#include <BinaryData.h>

MenuBarUsbButton::MenuBarUsbButton()
{
    juce::Path icon;
    icon.loadPathFromData (WfResources::usb_path, (size_t) WfResources::usb_pathSize);
    setShape (icon);
}

MenuBarUsbButton::~MenuBarUsbButton()
{
    // The timer service must outlive the button.
    timerService->stopTimer (*this);
}

void MenuBarUsbButton::setTimerService (WfTimerService& service)
{
    // Read before stopping, so a blink in progress moves to the new service.
    const auto running = timerService->isTimerRunning (*this);
    timerService->stopTimer (*this);
    timerService = &service;

    if (running)
        timerService->startTimer (*this, blinkIntervalMs);
}

void MenuBarUsbButton::setDeviceAvailable (int unitCount)
{
    const auto present = unitCount > 0;

    // Only presence counts: going from 2 units to 1 does not restart the blink.
    if (present == unitPresent)
        return;

    unitPresent = present;
    applyBlinkRule();
}

void MenuBarUsbButton::setConnected (bool isConnected)
{
    if (isConnected == connected)
        return;

    connected = isConnected;
    applyBlinkRule();
}

void MenuBarUsbButton::applyBlinkRule()
{
    timerService->stopTimer (*this);
    // Blinking starts in the normal colour and turns blue at the first tick.
    blinkPhase = connected;

    // Blinking asks the user to pick the unit that is there but not in use.
    if (! connected && unitPresent)
        timerService->startTimer (*this, blinkIntervalMs);

    currentColour = connected ? activeColour : normalColour;
    repaint();
}

void MenuBarUsbButton::timerCallback()
{
    blinkPhase = ! blinkPhase;
    currentColour = blinkPhase ? activeColour : normalColour;
    repaint();
}

void MenuBarUsbButton::setColourScheme (const MenuBarColourScheme& scheme)
{
    normalColour = scheme[MenuBarColourScheme::normal];
    activeColour = scheme[MenuBarColourScheme::active];
    MenuBarShapeButton::setColourScheme (scheme);
    // Must follow the base call, which resets the current colour to normal.
    currentColour = blinkPhase ? activeColour : normalColour;
    repaint();
}
