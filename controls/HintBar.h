#pragma once

#include "controls/wf_hint_bar.h"

/** The product's hint bar: turns the hint request of the control under the mouse
    ("AUTOMATABLE PARAM ID" or "NON AUTOMATABLE PARAM ID") into the hint text it publishes. */
class HintBar : public wf_hint_bar
{
public:
    explicit HintBar (WfParamsManager& registry);
    ~HintBar() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;

    void showAutomatableHint (int id);
    void showNonAutomatableHint (int id);

    /** The hint of an automatable or a non-automatable id; empty for an id without one. */
    static juce::String getAutomatableHintText (int id);
    static juce::String getNonAutomatableHintText (int id);

private:
    WfParamsManager& registry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
