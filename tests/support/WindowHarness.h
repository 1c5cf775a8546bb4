#pragma once

#include "controls/WfTimerService.h"
#include "editor/ORNqAudioProcessorEditor.h"
#include "hardware/ORNqHidManager.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <memory>

namespace testing
{
/** A timer service whose timers only run when the test fires them: the test is the clock. */
class SteppedTimerService : public WfTimerService
{
public:
    void startTimer (juce::Timer& timer, int intervalMs) override { running[&timer] = intervalMs; }
    void stopTimer (juce::Timer& timer) override { running.erase (&timer); }
    bool isTimerRunning (const juce::Timer& timer) const override { return running.count (const_cast<juce::Timer*> (&timer)) > 0; }

    /** The interval the timer was last started with, or -1 when it is not running. */
    int getInterval (const juce::Timer& timer) const
    {
        auto it = running.find (const_cast<juce::Timer*> (&timer));
        return it != running.end() ? it->second : -1;
    }

    /** Lets the interval pass: a running timer fires once. Returns whether it ran. */
    bool fire (juce::Timer& timer)
    {
        if (! isTimerRunning (timer))
            return false;

        timer.timerCallback();
        return true;
    }

    /** Lets the longest interval pass: every running timer fires once. Returns how many did. */
    int fireAll()
    {
        std::vector<juce::Timer*> due;

        for (auto& entry : running)
            due.push_back (entry.first);

        for (auto* timer : due)
            if (running.count (timer) > 0)
                timer->timerCallback();

        return (int) due.size();
    }

    /** Lets one interval of that length pass: every timer running with it fires once. */
    int fireEvery (int intervalMs)
    {
        std::vector<juce::Timer*> due;

        for (auto& [timer, interval] : running)
            if (interval == intervalMs)
                due.push_back (timer);

        for (auto* timer : due)
            if (running.count (timer) > 0)
                timer->timerCallback();

        return (int) due.size();
    }

private:
    std::map<juce::Timer*, int> running;
};

/** The component drawn with its children, one pixel per unit of its own coordinates. */
inline juce::Image renderComponent (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** A mouse event from the main mouse source, at a position in target's coordinates. */
inline juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                        juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false);
}

/** A processor on an empty simulated bus (or one a test plugs units into) with its window,
    whose one-shot timers the test steps. */
struct EditorHarness
{
    explicit EditorHarness (int channels = 2)
    {
        ORNqHidManager::setPlatformFactory ([this] { return bus.createPlatform(); });
        processor = std::make_unique<ORNqPluginInstance>();

        if (channels == 1)
            setOneChannel();
    }

    ~EditorHarness()
    {
        editor.reset();
        processor.reset();
        ORNqHidManager::setPlatformFactory ({});
    }

    void setOneChannel()
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor->setBusesLayout (mono));
        EXPECT_TRUE (pumpUntil ([this] { return (int) get (processorBusCount) == 1; }));
    }

    ORNqAudioProcessorEditor& open()
    {
        editor = std::make_unique<ORNqAudioProcessorEditor> (*processor, processor->getParamsManager(), &timers,
                                                             [this] { return now; });
        return *editor;
    }

    /** The animation clock, in ms; tests move it forward. */
    juce::uint32 now = 1000;

    ORNqParamsManager& registry() { return processor->getParamsManager(); }
    juce::var get (int id) { return registry().getNonAutomatableValue (id); }
    void set (int id, const juce::var& v) { registry().setNonAutomatableValue (nullptr, id, v); }
    void setAutomatable (int id, float v) { registry().setAutomatableValue (nullptr, id, v); }

    /** Sets the five settings that choose the layout, and the scale. */
    void setLayoutSettings (bool doubleOn, bool snapshotsOn, bool analyserOn, int analyserHeightIndex, bool hintsOn, double scale = 1.0)
    {
        set (doubleWindow, doubleOn);
        set (snapshotVisible, snapshotsOn);
        set (analyserOnOff, analyserOn);
        set (analyserHeight, analyserHeightIndex);
        set (hintsVisible, hintsOn);
        set (scaleFactor, scale);
    }

    SimulatedUnitBus bus;
    std::unique_ptr<ORNqPluginInstance> processor;
    SteppedTimerService timers;
    std::unique_ptr<ORNqAudioProcessorEditor> editor;
};
} // namespace testing
