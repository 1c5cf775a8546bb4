/*
 * Joins a lamp, a knob and two captions into one two-position switch on a single registry
 * parameter. The switch stores no position itself: a caption click goes through select() to the
 * registry, and the lamp and the knob each listen there on their own. The layout follows from the
 * width alone.
 */
#include "controls/VORN_MorvaSwitch.h"

#include "controls/PanelLettering.h"
#include "core/ORNqParamCatalogue.h"

void VORN_MorvaSwitch::ValueLabel::paint (juce::Graphics& g)
{
    if (fillBackground)
        g.fillAll (backgroundColour);

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void VORN_MorvaSwitch::ValueLabel::mouseDown (const juce::MouseEvent&)
{
    // Calling an empty std::function would throw.
    if (onClick)
        onClick();
}

//==============================================================================
VORN_MorvaSwitch::VORN_MorvaSwitch (WfParamsManager* registry)
    : manager (registry)
    , diode (registry)
    , toggle (registry)
{
    flatLabel.text = "FLAT";
    heatLabel.text = "HEAT";

    setHintParameter (manager, automatableParamId, valveEngage);

    // A caption always sends its setting, also the one already selected.
    flatLabel.onClick = [this] { select (0.0f); };
    heatLabel.onClick = [this] { select (1.0f); };

    for (auto* child : std::initializer_list<juce::Component*> { &flatLabel, &heatLabel, &diode, &toggle })
    {
        addAndMakeVisible (child);
        // Hovering a part counts as hovering the switch, for the hint.
        child->addMouseListener (this, false);
    }
}

VORN_MorvaSwitch::~VORN_MorvaSwitch()
{
    // The children are members, so they are still alive here and are destroyed after this body.
    for (auto* child : std::initializer_list<juce::Component*> { &flatLabel, &heatLabel, &diode, &toggle })
        child->removeMouseListener (this);
}

void VORN_MorvaSwitch::select (float value)
{
    if (manager == nullptr)
        return;

    // A caption acts on the press, so the whole gesture is sent at once, with the value inside it.
    manager->beginChangeGesture (nullptr, valveEngage);
    manager->setAutomatableValue (nullptr, valveEngage, value);
    manager->endChangeGesture (nullptr, valveEngage);
}

void VORN_MorvaSwitch::resized()
{
    // The layout is designed 85 units wide: a width of 170 gives s = 2 and puts the FLAT caption
    // at y = 132, 56 by 24 pixels.
    const auto s = (float) getWidth() / 85.0f;
    const auto scaled = [s] (float factor) { return juce::roundToInt (factor * s); };

    for (auto* label : { &flatLabel, &heatLabel })
        label->font = getPanelLetteringFont (12.0f * s);

    flatLabel.setBounds (scaled (0), scaled (66), scaled (28), scaled (12));
    heatLabel.setBounds (scaled (26), scaled (53), scaled (31), scaled (12));
    diode.setBounds (scaled (16), scaled (0), scaled (50), scaled (50));
    toggle.setBounds (scaled (14), scaled (65), scaled (54), scaled (54));
}
