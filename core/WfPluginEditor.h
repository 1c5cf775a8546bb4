#pragma once

#include "core/WfParamsManager.h"

/** Framework editor base: a few editor-local values with listeners, one of which can hold
    the user's window scale for framework components that look for it among their parents. */
class WfPluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit WfPluginEditor (juce::AudioProcessor& processor);
    ~WfPluginEditor() override;

    void addEditorValue (const juce::var& initialValue);
    juce::var getEditorValue (int index) const;
    virtual void setEditorValue (WfParamsManager::NonAutomatableParamListener* source, int index, juce::var value);

    float getUserScaleFactor() const;

protected:
    int scaleValueIndex = -1;
    juce::OwnedArray<WfParamsManager::NonAutomatableParameter> editorValues;
};
