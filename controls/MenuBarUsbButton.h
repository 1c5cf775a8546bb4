#pragma once

#include "controls/MenuBarShapeButton.h"
#include "controls/WfTimerService.h"

/** The USB icon of the menu strip: blue while connected, blinking every 500 ms while a unit
    is present but not connected, in the normal colour otherwise. */
class MenuBarUsbButton : public MenuBarShapeButton, private juce::Timer
{
public:
    MenuBarUsbButton();
    ~MenuBarUsbButton() override;

    /** The number of units present (a bool reads as 0 or 1). */
    void setDeviceAvailable (int unitCount);
    void setConnected (bool isConnected);

    void setColourScheme (const MenuBarColourScheme& scheme) override;

    /** Where the blink timer runs; the message loop's timers unless set. */
    void setTimerService (WfTimerService& service);

    bool isConnected() const noexcept { return connected; }
    bool isUnitPresent() const noexcept { return unitPresent; }
    bool isBlinkOn() const noexcept { return blinkPhase; }
    bool isBlinking() const { return timerService->isTimerRunning (*this); }
    int getBlinkIntervalMs() const noexcept { return blinkIntervalMs; }

    /** One blink step; the timer calls it every 500 ms. */
    void timerCallback() override;

private:
    void applyBlinkRule();

    bool connected = false;
    bool unitPresent = false;
    juce::Colour normalColour { 0xffb3b6bd };
    juce::Colour activeColour { 0xff0092ff };
    bool blinkPhase = false;
    int blinkIntervalMs = 500;
    WfTimerService* timerService = &WfTimerService::getMessageLoopService();
};
