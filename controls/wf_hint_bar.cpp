/*
 * Mirrors one registry value, the hint text, into a formatted text view that fills the bar: the
 * constructor subscribes, each change of that value replaces the text, and the destructor
 * unsubscribes, so the registry must outlive the bar.
 */
#include "controls/wf_hint_bar.h"

#include "core/ORNqParamCatalogue.h"
#include "core/WfPluginEditor.h"

wf_hint_bar::wf_hint_bar (WfParamsManager& r)
    : hintRegistry (r), textId (hintDescription)
{
    setInterceptsMouseClicks (false, false);

    // A text published before the bar existed is shown at once.
    hintRegistry.addNonAutomatableParamListener (this, textId, false);

    textView.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    textView.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (textView);
}

wf_hint_bar::~wf_hint_bar()
{
    hintRegistry.removeNonAutomatableParamListener (this, textId);
}

void wf_hint_bar::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id != textId)
        return;

    textView.setText (value.toString());
    repaint();
}

void wf_hint_bar::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
}

float wf_hint_bar::findUserScaleFactor (const juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<WfPluginEditor>())
        return editor->getUserScaleFactor();

    return 1.0f;
}

void wf_hint_bar::resized()
{
    textView.setBounds (getLocalBounds());
    // Each resize sets the font anew and so replaces one given through setFont from outside; at a
    // window scale of 1.5 its height is 21.
    setFont (juce::Font (14.0f * findUserScaleFactor (*this)));
}

void wf_hint_bar::setFont (const juce::Font& font)
{
    textView.setFont (font);
}
