/*
 * Turns inner button presses, lens and caption clicks and registry changes into one selected
 * position, and sends user selections back to the registry. A press flips an inner button's toggle
 * state, whose callback runs clickInnerButton, handleToggle, step and sendPosition in that order;
 * a lens or caption click goes through selectPosition, bypassing the toggle check. Registry
 * changes call step alone, so they move the lit lens without being sent back. buttonStates holds
 * the last toggle state handled for each button, and clickedButton tells step and the repeat timer
 * which button acts.
 */
#include "controls/ORNq_Switch.h"

#include "controls/PanelLettering.h"
#include "core/ORNqParamCatalogue.h"

ORNq_Switch::ORNq_Switch (const int& numberOfButtons, const int& numberOfPositions)
{
    // A nonzero mode makes the inner buttons start the repeat timer on a press instead of acting
    // as plain toggles.
    pressMode = 1;
    position = 0;

    // The numbers stand 20.4 design units apart in boxes 30 wide: narrow lettering keeps "60"
    // and "100" apart, and borderless boxes keep the numbers whole on a small switch.
    captionFont = getPanelLetteringFont (captionFont.getHeight());
    caption.setBorderSize ({});

    auto* first = innerButtons.getFirst();
    first->setToggleState (false, juce::dontSendNotification);
    first->onClick = [this] { clickInnerButton (0); };
    buttonStates.add (false);

    // Any count other than 2 leaves the single existing button, and step then wraps instead of
    // stopping at the ends.
    if (numberOfButtons == 2)
    {
        auto* second = innerButtons.add (new ORNq_ToggleButton (this));
        second->onClick = [this] { clickInnerButton (1); };
        second->setToggleState (false, juce::dontSendNotification);
        addAndMakeVisible (second);
        buttonStates.add (false);
    }

    darkDiodes.getFirst()->onClick = [this] { selectPosition (0); };

    // Starts at 1 because the first lens already exists: three positions add two lenses here. Each
    // callback captures its own i by value.
    for (int i = 1; i < numberOfPositions; ++i)
    {
        auto* lens = darkDiodes.add (new ButtonDarkDiode());
        lens->colour = juce::Colour (0xffff3b5e);
        optionValues.push_back (0.0f);
        lens->onClick = [this, i] { selectPosition (i); };
        addAndMakeVisible (lens);
    }

    for (int i = 0; i < juce::jmax (1, numberOfPositions); ++i)
    {
        auto* positionCaption = positionCaptions.add (new DiodeLabel());
        positionCaption->setColour (juce::Label::textColourId, juce::Colour (0xffe8e8e8));
        positionCaption->setJustificationType (juce::Justification::centred);
        positionCaption->setEditable (false, false);
        positionCaption->setBorderSize ({});
        positionCaption->onClick = [this, i] { selectPosition (i); };
    }

    // A switch always shows its selected position.
    lightDiode->setVisible (true);
}

ORNq_Switch::~ORNq_Switch()
{
    buttonStates.clear();
}

//==============================================================================
void ORNq_Switch::step (const int& requested)
{
    // With no lenses this is 0, which keeps the modulo below at 1 rather than dividing by zero.
    const auto last = juce::jmax (0, darkDiodes.size() - 1);

    if (requested >= 0)
    {
        position = juce::jmin (requested, last);
    }
    else if (innerButtons.size() == 2)
    {
        if (clickedButton == 0)
            position = juce::jmax (0, position.load() - 1);
        else if (clickedButton == 1)
            position = juce::jmin (last, position.load() + 1);
    }
    else
    {
        // With four positions last is 3, so position 3 gives (3 + 1) % 4 = 0.
        position = (position.load() + 1) % (last + 1);
    }

    if (auto* lens = darkDiodes[position.load()])
        lightDiode->setCentrePosition ((int) ((float) lens->getX() + (float) lens->getWidth() * 0.5f),
                                       (int) ((float) lens->getY() + (float) lens->getHeight() * 0.5f));
}

void ORNq_Switch::sendPosition()
{
    if (registry == nullptr)
        return;

    const auto index = (size_t) position.load();

    // The value is set between begin and end so that each selection forms one complete change
    // gesture. A position without an option value sends 0.
    registry->beginChangeGesture (this, paramId);
    registry->setAutomatableValue (this, paramId, index < optionValues.size() ? optionValues[index] : 0.0f);
    registry->endChangeGesture (this, paramId);
}

void ORNq_Switch::selectPosition (int index)
{
    step (index);
    sendPosition();
}

void ORNq_Switch::clickInnerButton (int index)
{
    // Must be set before handleToggle, which uses it to index buttonStates and, through step, to
    // choose the direction.
    clickedButton = index;
    handleToggle (innerButtons[index]);
}

void ORNq_Switch::handleToggle (juce::Button* button)
{
    if (button == nullptr || ! juce::isPositiveAndBelow (clickedButton, buttonStates.size()))
        return;

    // JUCE calls back again when a press is completed; that call finds nothing new.
    if (buttonStates[clickedButton] == button->getToggleState())
        return;

    buttonStates.set (clickedButton, button->getToggleState());
    step (-1);

    // At an end of the range the position stays, but the value is still sent.
    sendPosition();
}

void ORNq_Switch::timerCallback()
{
    // The notification sends a repeat down the same path as a press, and the flipped state is what
    // lets handleToggle accept it.
    if (auto* inner = innerButtons[clickedButton])
        inner->setToggleState (! inner->getToggleState(), juce::sendNotification);
}

void ORNq_Switch::automatableParamChanged (int id, float value)
{
    if (id != paramId || registry == nullptr)
        return;

    const auto index = valueToChoiceIndex (id, value);

    // After the switch's own edit the position already matches, so an echoed value changes
    // nothing.
    if (index != position.load())
        step (index);
}

void ORNq_Switch::setPositionCaptions (const juce::StringArray& texts)
{
    for (int i = 0; i < positionCaptions.size(); ++i)
        positionCaptions[i]->setText (texts[i], juce::dontSendNotification);
}
