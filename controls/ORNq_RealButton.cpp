/*
 * Builds the on/off button from one dark lens, one inner toggle above it and a lit lens that
 * starts hidden, and routes a click on the lens through the inner toggle.
 */
#include "controls/ORNq_RealButton.h"

ORNq_RealButton::ORNq_RealButton()
{
    pressMode = 0;

    auto* lens = darkDiodes.add (new ButtonDarkDiode());
    addAndMakeVisible (lens);
    optionValues.push_back (0.0f);

    auto* inner = innerButtons.add (new ORNq_ToggleButton (this));
    inner->onClick = [this]
    {
        clickedButton = 0;
        handleToggle (innerButtons.getFirst());
    };
    addAndMakeVisible (inner);

    // Clicking the lens is pressing the button.
    lens->onClick = [this]
    {
        auto* first = innerButtons.getFirst();
        // The notification makes the inner button run its own onClick, so both routes end in
        // handleToggle.
        first->setToggleState (! first->getToggleState(), juce::sendNotification);
    };

    caption.setColour (juce::Label::textColourId, juce::Colour (0xffe8e8e8));
    caption.setJustificationType (juce::Justification::centred);

    lightDiode = std::make_unique<ButtonLightDiode>();
    lightDiode->applyLitColour();
    addChildComponent (lightDiode.get());
    lightDiode->setAlwaysOnTop (true);
}
