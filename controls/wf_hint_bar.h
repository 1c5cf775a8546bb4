#pragma once

#include "controls/WfFormattedText.h"
#include "core/WfParamsManager.h"

/** Shows the published hint text ("HINT DESCRIPTION") as formatted text on a black bar.
    Clicks pass through it to whatever lies behind. */
class wf_hint_bar : public juce::Component,
                    public WfParamsManager::NonAutomatableParamListener
{
public:
    explicit wf_hint_bar (WfParamsManager& registry);
    ~wf_hint_bar() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The base font of the text; the tag fonts follow it and the text is laid out again. */
    void setFont (const juce::Font& font);

    WfFormattedText& getTextView() noexcept { return textView; }

    /** The window scale of the nearest plug-in editor above the component, 1 without one. */
    static float findUserScaleFactor (const juce::Component& component);

protected:
    WfParamsManager& hintRegistry;
    const int textId;
    WfFormattedText textView;
    juce::Colour barColour { 0xff000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (wf_hint_bar)
};
