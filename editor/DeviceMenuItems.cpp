/*
 * Builds the custom lines of a device popup menu: connection lines whose button calls back into
 * the menu bar, and an information line whose button copies its text. What a connection line shows
 * and does is fixed when it is constructed, so a changed connection state needs a new line. Both
 * kinds share one highlight, painted first so that the text lies on top.
 */
#include "editor/DeviceMenuItems.h"

#include "editor/MenuBar.h"

DeviceMenuItem::DeviceMenuItem (MenuBar& o, juce::int64 serial, int ch, bool inUse, bool usable)
    : juce::PopupMenu::CustomComponent (false)
    , owner (o)
    , serialNumber (serial)
    , channel (ch)
    , connectedHere (inUse && usable)
    , button (inUse ? "DISCONNECT" : "CONNECT")
{
    // A line that is not usable never shows its button, and being in use elsewhere does not give
    // it the connected colour.
    if (usable)
        addAndMakeVisible (button);

    button.setEnabled (usable);

    // The owner outlives its lines: it dismisses its menus before it goes.
    button.onClick = [this, inUse]
    {
        // The captured flag is the one that chose the caption, so caption and action cannot
        // disagree. Channel 2 stands for the whole unit and takes the call without a channel.
        if (inUse)
            owner.disconnectDevice();
        else if (channel == 2)
            owner.connectDevice (serialNumber);
        else
            owner.connectDeviceChannel (serialNumber, channel);
    };
}

juce::String DeviceMenuItem::getText() const
{
    auto text = "WF vORN, connection ID: " + juce::String (serialNumber);

    // Only a half gets a suffix: channel 0 appends ", CHL" and channel 1 ", CHR".
    if (channel == 0 || channel == 1)
        text << ", CH" << (channel == 0 ? "L" : "R");

    return text;
}

void DeviceMenuItem::getIdealSize (int& w, int& h)
{
    // Lines for a single channel are 50 pixels wider, leaving room for that suffix beside the
    // button.
    w = channel == 2 ? 600 : 650;
    h = 50;
}

void paintDeviceMenuHighlight (juce::Graphics& g, int w, int h)
{
    juce::ColourGradient gradient (juce::Colour (0xff414141), 0.0f, 2.0f, juce::Colour (0xff1e1e1e), 0.0f, (float) h - 2.0f, false);
    gradient.addColour (0.5, juce::Colour (0xff282828));
    g.setGradientFill (gradient);
    // Leaves two pixels free above and below, matching the gradient's ends: a 50 pixel line is
    // filled from 2 to 48.
    g.fillRect (0, 2, w, h - 4);
}

void DeviceMenuItem::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        paintDeviceMenuHighlight (g, getWidth(), getHeight());

    g.setFont (28.0f);
    g.setColour (juce::Colour (connectedHere ? connectedTextColour : normalTextColour));
    g.drawText (getText(), 10, 0, getWidth() - 10, getHeight(), juce::Justification::centredLeft, true);
}

void DeviceMenuItem::resized()
{
    button.setBounds (getWidth() - 130, 5, 125, getHeight() - 10);
}

//==============================================================================
CopyDeviceInfoMenuItem::CopyDeviceInfoMenuItem (const juce::String& infoText)
    : juce::PopupMenu::CustomComponent (false)
    , text (infoText)
{
    addAndMakeVisible (button);
    button.onClick = [this] { juce::SystemClipboard::copyTextToClipboard (text); };
}

void CopyDeviceInfoMenuItem::getIdealSize (int& w, int& h)
{
    w = 600;
    h = 200;
}

void CopyDeviceInfoMenuItem::paint (juce::Graphics& g)
{
    if (isItemHighlighted())
        paintDeviceMenuHighlight (g, getWidth(), getHeight());

    g.setFont (28.0f);
    g.setColour (juce::Colour (DeviceMenuItem::normalTextColour));
    g.drawFittedText (text, 10, 10, getWidth() - 20, getHeight() - 20, juce::Justification::topLeft, 5);
}

void CopyDeviceInfoMenuItem::resized()
{
    // Anchored to the bottom right with a 5 pixel margin: at 600 by 200 the button spans 295 to
    // 595 across and 155 to 195 down.
    button.setBounds (getWidth() - 305, getHeight() - 45, 300, 40);
}
