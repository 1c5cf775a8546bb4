#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace testing
{
/** What JUCE's VST3 wrapper (around the plug-in) and JUCE's VST3 host (around the module) do with
    the plug-in's reports and the host's state calls, for one processor of this process, written
    down from juce_VST3_Wrapper.cpp and juce_VST3PluginFormat.cpp (JUCE 7.0.5):

    - The wrapper's edit controller keeps a copy of every parameter. When that copy changes
      (Param::setNormalized) it hands the value to the plug-in's parameter, unless the parameter
      holds it already (setValueAndNotifyIfChanged), with the wrapper's own listener muted.
    - A report of the plug-in (a parameter's listeners told a value) is dropped while the host is
      inside the plug-in's setStateInformation; made on the plug-in's message thread, it goes
      into the edit controller's copy and then to the host (performEdit).
    - The host keeps a copy of every parameter, which is what it reads. What reaches it off its
      own message thread (every report: the plug-in's message thread is its own) also waits in
      its parameter dispatcher, which hands it to the edit controller on the host's 60 Hz timer
      and at the start of every state call; a change the host makes on its message thread goes
      to the edit controller at once.
    - A gesture's begin or end the plug-in reports is dropped while the host is inside the
      plug-in's setStateInformation, and off the plug-in's message thread; the host counts one
      out of turn (a begin while its gesture is open, an end while it is not: JUCE's assertions).
    - Setting a state: the dispatcher is flushed; the plug-in's setStateInformation runs with
      the wrapper's flag up; then the edit controller takes every parameter's value
      (setComponentState) and the host's copy takes the edit controller's (resetParameters).

    The host's calls here run on the calling thread, which plays the host's message thread. */
class Vst3HostModel : private juce::AudioProcessorListener
{
public:
    /** Moments of the host's set-state call at which a test may act. */
    enum class SetStep
    {
        flushed,       ///< the dispatcher has handed its copies over; the plug-in is not called yet
        pluginReturned ///< the plug-in's setStateInformation has returned; the copies are not synced
    };

    explicit Vst3HostModel (juce::AudioProcessor& p) : processor (p)
    {
        const auto& parameters = processor.getParameters();
        const auto n = (size_t) parameters.size();
        controller = std::make_unique<std::atomic<double>[]> (n);
        hostCopy = std::make_unique<std::atomic<float>[]> (n);
        dispatcherValue = std::make_unique<std::atomic<float>[]> (n);
        dispatcherFlag = std::make_unique<std::atomic<bool>[]> (n);
        gestureOpen = std::make_unique<std::atomic<bool>[]> (n);

        for (size_t i = 0; i < n; ++i)
        {
            const auto value = parameters[(int) i]->getValue();
            controller[i] = value;
            hostCopy[i] = value;
            dispatcherValue[i] = value;
            dispatcherFlag[i] = false;
            gestureOpen[i] = false;
        }

        processor.addListener (this);
    }

    ~Vst3HostModel() override { processor.removeListener (this); }

    /** What the host reads. */
    float hostReads (int index) const { return hostCopy[(size_t) index].load(); }

    /** The host's own change, made on its message thread (a click in its window). */
    void hostSets (int index, float value)
    {
        hostCopy[(size_t) index] = value;
        controllerSet (index, value);
    }

    /** The dispatcher's timer: what waits is handed to the edit controller. */
    void flush()
    {
        for (int i = 0; i < processor.getParameters().size(); ++i)
            if (dispatcherFlag[(size_t) i].exchange (false))
                controllerSet (i, dispatcherValue[(size_t) i].load());
    }

    void setState (const juce::MemoryBlock& state, const std::function<void (SetStep)>& step = {})
    {
        flush();

        if (step != nullptr)
            step (SetStep::flushed);

        inSetState = true;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        inSetState = false;

        if (step != nullptr)
            step (SetStep::pluginReturned);

        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            controllerSet (i, parameters[i]->getValue());

        for (int i = 0; i < parameters.size(); ++i)
            hostCopy[(size_t) i] = (float) controller[(size_t) i].load();
    }

    juce::MemoryBlock getState()
    {
        flush();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** How many values the plug-in's parameters were handed by the wrapper. */
    int handedToPlugin() const { return handed.load(); }

    /** The host's gesture of the parameter is open. */
    bool hostGestureOpen (int index) const { return gestureOpen[(size_t) index].load(); }

    /** How many gesture begins and ends reached the host out of turn. */
    int gesturesOutOfTurn() const { return outOfTurn.load(); }

private:
    void controllerSet (int index, double value)
    {
        auto& copy = controller[(size_t) index];

        if (copy.exchange (value) == value)
            return;

        auto* parameter = processor.getParameters()[index];

        if (parameter->getValue() == (float) value)
            return;

        const juce::ScopedValueSetter<bool> muted (inParameterChangedCallback(), true);
        ++handed;
        parameter->setValueNotifyingHost ((float) value);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (inParameterChangedCallback() || inSetState.load() || ! juce::MessageManager::existsAndIsCurrentThread())
            return;

        controllerSet (index, value);

        // performEdit: the host's copy, and its dispatcher (the plug-in's message thread is not
        // the host's); then the edit controller again, should it differ by now.
        hostCopy[(size_t) index] = value;
        dispatcherValue[(size_t) index] = value;
        dispatcherFlag[(size_t) index] = true;

        if (controller[(size_t) index].load() != (double) value)
            controllerSet (index, value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gesture (index, true); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gesture (index, false); }

    void gesture (int index, bool starting)
    {
        if (inSetState.load() || ! juce::MessageManager::existsAndIsCurrentThread())
            return;

        if (gestureOpen[(size_t) index].exchange (starting) == starting)
            ++outOfTurn;
    }

    static bool& inParameterChangedCallback()
    {
        static thread_local bool flag = false;
        return flag;
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<std::atomic<double>[]> controller;
    std::unique_ptr<std::atomic<float>[]> hostCopy, dispatcherValue;
    std::unique_ptr<std::atomic<bool>[]> dispatcherFlag, gestureOpen;
    std::atomic<bool> inSetState { false };
    std::atomic<int> handed { 0 }, outOfTurn { 0 };
};
} // namespace testing
