#pragma once

#include "support/PluginStateFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace testing
{
/** Counts the change gestures that reach the host through its parameter objects. */
struct HostGestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& c = counts[index];
        (starting ? c.first : c.second)++;
    }

    /** Begins and ends seen for a host index. */
    std::pair<int, int> of (int index) const
    {
        auto it = counts.find (index);
        return it == counts.end() ? std::pair<int, int> {} : it->second;
    }

    std::map<int, std::pair<int, int>> counts;
};

/** A mouse event as JUCE would deliver it to component, at a point in its own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, dragged);
}

inline juce::MouseEvent mouseAtCentre (juce::Component& component)
{
    return mouseAt (component, component.getLocalBounds().getCentre().toFloat());
}

/** A real processor (so a real registry with its host parameters) and a panel to put
    controls on. */
class ControlTest : public PluginStateTest
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();

        for (auto* parameter : processor->getParameters())
            parameter->addListener (&gestures);

        panel.setBounds (0, 0, 400, 300);
    }

    void TearDown() override
    {
        for (auto* parameter : processor->getParameters())
            parameter->removeListener (&gestures);

        PluginStateTest::TearDown();
    }

    WfParamsManager& registry() { return processor->getParamsManager(); }

    /** Sets a value as the host or the unit would: from no control. */
    void setFromOutside (int id, float value)
    {
        registry().beginChangeGesture (nullptr, id);
        registry().setAutomatableValue (nullptr, id, value);
        registry().endChangeGesture (nullptr, id);
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    HostGestureCounter gestures;
    juce::Component panel;
};
} // namespace testing
