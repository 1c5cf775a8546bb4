#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MenuBar;

/** One line of the device menu for a whole unit, with its connect or disconnect button. A
    click beside the button neither chooses nor closes anything. */
class DeviceMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    DeviceMenuItem (MenuBar& menuBar, juce::int64 serial, bool inUse, bool usable)
        : DeviceMenuItem (menuBar, serial, 2, inUse, usable)
    {
    }

    juce::String getText() const;
    bool isConnectedHere() const noexcept { return connectedHere; }
    juce::TextButton& getButton() noexcept { return button; }
    juce::int64 getSerialNumber() const noexcept { return serialNumber; }
    int getChannel() const noexcept { return channel; }

    static constexpr juce::uint32 normalTextColour = 0xffb3b6bd;
    static constexpr juce::uint32 connectedTextColour = 0xff0092ff;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    /** channel: 0 or 1 for a half, 2 for the whole unit. */
    DeviceMenuItem (MenuBar& menuBar, juce::int64 serial, int channelIndex, bool inUse, bool usable);

private:
    MenuBar& owner;
    juce::int64 serialNumber;
    int channel;
    bool connectedHere;
    juce::TextButton button;
};

/** A line for one channel (0 left, 1 right) of a unit. */
class DeviceChannelMenuItem : public DeviceMenuItem
{
public:
    DeviceChannelMenuItem (MenuBar& menuBar, juce::int64 serial, int channelIndex, bool inUse, bool usable)
        : DeviceMenuItem (menuBar, serial, channelIndex, inUse, usable)
    {
    }
};

/** The last line while connected: the unit information and a button that copies it. */
class CopyDeviceInfoMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    explicit CopyDeviceInfoMenuItem (const juce::String& infoText);

    const juce::String& getText() const noexcept { return text; }
    juce::TextButton& getButton() noexcept { return button; }

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String text;
    juce::TextButton button { "COPY TO CLIPBOARD" };
};

/** The highlight behind a line under the mouse. */
void paintDeviceMenuHighlight (juce::Graphics& g, int width, int height);
