/*
 * Keeps editor-local values indexed by the order of the addEditorValue calls; a set stores the
 * value, then tells every listener except its source.
 */
#include "core/WfPluginEditor.h"

WfPluginEditor::WfPluginEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}

WfPluginEditor::~WfPluginEditor()
{
    while (! editorValues.isEmpty())
        editorValues.removeLast();
}

void WfPluginEditor::addEditorValue (const juce::var& initialValue)
{
    editorValues.add (new WfParamsManager::NonAutomatableParameter { initialValue, {} });
}

juce::var WfPluginEditor::getEditorValue (int index) const
{
    // OwnedArray gives null for an index out of range, so that reads as a void var.
    if (auto* entry = editorValues[index])
        return entry->value;

    return {};
}

void WfPluginEditor::setEditorValue (WfParamsManager::NonAutomatableParamListener* source, int index, juce::var value)
{
    auto* entry = editorValues[index];

    if (entry == nullptr)
        return;

    // Stored before the calls, so a listener that reads back gets the new value; an equal value is
    // announced too.
    entry->value = value;

    for (int i = 0; i < entry->listeners.size(); ++i)
        if (auto* listener = entry->listeners.getUnchecked (i); listener != source)
            listener->nonAutomatableParamChanged (index, value);
}

float WfPluginEditor::getUserScaleFactor() const
{
    if (scaleValueIndex < 0)
        return 1.0f;

    return (float) (double) getEditorValue (scaleValueIndex);
}
