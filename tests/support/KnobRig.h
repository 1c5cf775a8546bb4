#pragma once

#include "core/ORNqParamsManager.h"
#include "core/WfPluginInstance.h"
#include "support/ManualTimerService.h"
#include "support/RecordingListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace testing
{
/** What a host sees of one processor: values (normalised) and gestures, by parameter index. */
struct HostRecorder : public juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind
        {
            value,
            begin,
            end
        };

        Kind kind;
        int index;
        float normalised;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override { events.push_back ({ Event::value, index, newValue }); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ Event::begin, index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ Event::end, index, 0.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The events of one index, oldest first. */
    std::vector<Event> of (int index) const
    {
        std::vector<Event> result;

        for (auto& e : events)
            if (e.index == index)
                result.push_back (e);

        return result;
    }

    /** The kinds of one index's events as a compact text: "b v v e" for a begin, two values and an end. */
    std::string shapeOf (int index) const
    {
        std::string s;

        for (auto& e : of (index))
            s += std::string (s.empty() ? "" : " ") + (e.kind == Event::begin ? "b" : e.kind == Event::end ? "e" : "v");

        return s;
    }

    std::vector<Event> events;
};

/** The product's registry inside the least processor that hands its host parameters to JUCE,
    as a host would load it, with a host listener attached. */
class KnobHostProcessor : public WfPluginInstance
{
public:
    KnobHostProcessor()
        : WfPluginInstance (std::make_unique<ORNqParamsManager> (nullptr),
                            BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        addListener (&host);
    }

    ~KnobHostProcessor() override { removeListener (&host); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    ORNqParamsManager& getParams() const { return static_cast<ORNqParamsManager&> (getRegistry()); }

    HostRecorder host;
};

/** Builds the mouse events a knob receives, without a display. */
struct MouseEvents
{
    static juce::MouseEvent make (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                  juce::Point<float> downPosition, bool dragged,
                                  juce::Time time = juce::Time (1000), int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, time, downPosition, time, clicks, dragged);
    }

    static juce::ModifierKeys left (int keys = 0) { return juce::ModifierKeys (keys | juce::ModifierKeys::leftButtonModifier); }

    static juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f, bool reversed = false)
    {
        juce::MouseWheelDetails w;
        w.deltaX = deltaX;
        w.deltaY = deltaY;
        w.isReversed = reversed;
        w.isSmooth = false;
        w.isInertial = false;
        return w;
    }
};
} // namespace testing
