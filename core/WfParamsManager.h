#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The one place through which every part of the plug-in reads, changes and follows
    parameters: automatable ids (a float each, mirrored to the host) and non-automatable
    ids (a var each, internal). Message thread, except the host's prepare and state calls. */
class WfParamsManager
{
public:
    class AutomatableParamListener
    {
    public:
        virtual ~AutomatableParamListener() = default;

        virtual void automatableParamChanged (int id, float value);
        /** The registry's entry point; ignores changes whose source is this listener. */
        virtual void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value);
        virtual void automatableParamGestureChanged (int id, bool gestureIsStarting);
        /** The registry's entry point; ignores gestures whose source is this listener. */
        virtual void automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool gestureIsStarting);
    };

    class NonAutomatableParamListener
    {
    public:
        virtual ~NonAutomatableParamListener() = default;
        virtual void nonAutomatableParamChanged (int id, juce::var value) = 0;
    };

    class AutomatableParameter : public juce::Timer
    {
    public:
        AutomatableParameter (WfParamsManager& owner, int id, juce::AudioProcessorParameter* hostParameter);

        void timerCallback() override;

        juce::AudioProcessorParameter* hostParameter;
        juce::Array<AutomatableParamListener*> listeners;
        WfParamsManager& owner;
        int id;
        std::atomic<float> value { 0.0f }; // written on the message thread, read anywhere
        int gestureCount = 0;
        bool timedGestureOpen = false;
    };

    struct NonAutomatableParameter
    {
        juce::var value;
        juce::Array<NonAutomatableParamListener*> listeners;
    };

    explicit WfParamsManager (juce::AudioProcessor* processor);
    virtual ~WfParamsManager();

    virtual void setAutomatableValue (AutomatableParamListener* source, int id, float value);
    virtual void beginChangeGesture (AutomatableParamListener* source, int id);
    virtual void endChangeGesture (AutomatableParamListener* source, int id);
    virtual void setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value);

    void addAutomatableParameter (juce::AudioProcessorParameter* hostParameter);
    void addNonAutomatableParameter (juce::var initialValue);

    int getNumAutomatableParameters() const noexcept { return automatableParams.size(); }
    int getNumNonAutomatableParameters() const noexcept { return nonAutomatableParams.size(); }
    juce::AudioProcessorParameter* getHostParameter (int id) const noexcept;

    float getAutomatableValue (int id) const noexcept;
    /** Any thread: a copy taken under the value lock. */
    juce::var getNonAutomatableValue (int id) const;

    /** Held by the message thread while it replaces a value that a saved state holds (the
        non-automatable values here, the snapshot rows of the product's set), and by a
        state writer on another thread while it copies them. Never held around a listener call. */
    const juce::CriticalSection& getValueLock() const noexcept { return valueLock; }

    void addAutomatableParamListener (AutomatableParamListener* listener, int id, bool skipInitialCallback);
    void removeAutomatableParamListener (AutomatableParamListener* listener, int id);
    void addNonAutomatableParamListener (NonAutomatableParamListener* listener, int id, bool skipInitialCallback);
    void removeNonAutomatableParamListener (NonAutomatableParamListener* listener, int id);

    juce::AudioProcessor* getProcessor() const noexcept { return processor; }

    /** Message thread: hands the host's changes that are due to the registry, in the order the
        host made them (see WfDawParameter). */
    void applyHostChangesInOrder();

    /** Called by the processor base once its AudioProcessor part exists. */
    void setProcessor (juce::AudioProcessor* p) noexcept { processor = p; }

protected:
    bool isAutomatableId (int id) const noexcept { return juce::isPositiveAndBelow (id, automatableParams.size()); }
    bool isNonAutomatableId (int id) const noexcept { return juce::isPositiveAndBelow (id, nonAutomatableParams.size()); }

private:
    void notifyGesture (AutomatableParamListener* source, int id, bool starting);

    juce::AudioProcessor* processor;
    juce::CriticalSection valueLock;
    juce::OwnedArray<AutomatableParameter> automatableParams;
    juce::OwnedArray<NonAutomatableParameter> nonAutomatableParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfParamsManager)
};

/** Sets one non-automatable value from any thread; the registry sees it on the message
    thread, and only when it differs from the stored value. */
class ThreadBarierNonAutomatableParameter : private juce::AsyncUpdater
{
public:
    ThreadBarierNonAutomatableParameter (WfParamsManager* manager, int id);
    ~ThreadBarierNonAutomatableParameter() override;

    /** Any thread. Several calls before the message thread runs apply only the last value. */
    void setValue (juce::var value);

private:
    void handleAsyncUpdate() override;

    void lock() noexcept;
    void unlock() noexcept;

    WfParamsManager* manager;
    int id;
    std::atomic<uint8_t> spin { 0 };
    juce::var pending;

    JUCE_DECLARE_NON_COPYABLE (ThreadBarierNonAutomatableParameter)
};
