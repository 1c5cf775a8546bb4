#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The place of one channel's front panel in the window: its 2664 x 394 design area and the
    overlay that dims it when it is not the selected channel. The controls themselves are not
    in it yet. */
class EmptyChannelPanel : public juce::Component
{
public:
    explicit EmptyChannelPanel (int channelIndex)
        : channel (channelIndex)
    {
        setComponentID ("ChannelPanel" + juce::String (channel + 1));
        setOpaque (true);
        overlay.setInterceptsMouseClicks (false, false);
        addChildComponent (overlay);
    }

    int getChannel() const noexcept { return channel; }

    /** The automatable id a control of this panel edits, or -1 for anything else. */
    int getParameterIndexOf (const juce::Component&) const { return -1; }

    void setModifierPair (int resetModifier, int fineModifier)
    {
        resetModifierKeys = resetModifier;
        fineModifierKeys = fineModifier;
    }

    int getResetModifier() const noexcept { return resetModifierKeys; }
    int getFineModifier() const noexcept { return fineModifierKeys; }

    void setOverlayVisible (bool shouldBeVisible)
    {
        overlay.setVisible (shouldBeVisible);

        if (shouldBeVisible)
            overlay.toFront (false);
    }

    bool isOverlayVisible() const { return overlay.isVisible(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff181419)); }
    void resized() override { overlay.setBounds (getLocalBounds()); }

    /** Black at half opacity over the whole panel. */
    static constexpr juce::uint32 overlayColour = 0x80000000;

private:
    struct Overlay : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (overlayColour)); }
    };

    int channel;
    int resetModifierKeys = 0;
    int fineModifierKeys = 0;
    Overlay overlay;

    JUCE_DECLARE_NON_COPYABLE (EmptyChannelPanel)
};
