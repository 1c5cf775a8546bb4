#pragma once

#include "core/WfParamsManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

/** Shows one automatable id to the host: host changes become registry changes (source: this
    object) on the message thread, every other change of the id is reported to the host. */
class WfDawParameter : public juce::AudioProcessorParameter,
                       private juce::AsyncUpdater,
                       public WfParamsManager::AutomatableParamListener
{
public:
    WfDawParameter (WfParamsManager* registry, int id, const juce::String& name,
                    juce::NormalisableRange<double> range, float defaultValue, const juce::String& label);
    ~WfDawParameter() override;

    /** Any thread: swaps in the host's name without a lock. */
    void setName (const juce::String& newName);

    /** Any thread: the value the host reads from now on, ahead of the registry, which a state
        load will set on the message thread. Until finishStateLoad, the registry's news of this
        id (older than the load, or the load's own, which the host already reads) no longer
        reach the host, and host changes still on their way to the registry are dropped; a host
        change made after this call wins over the load, unless it only hands back what this
        object reported to the host before the call. */
    void showValueAhead (float plainValue);

    /** Any thread, as a host's state call comes in, before its values are shown. JUCE's VST3
        wrapper drops what the plug-in reports while the host sets a state, so the report the
        host may still hand back after the show is one made before this call. */
    void noteStateCallStarted();

    /** Message thread, once the newest shown state has been applied: the registry's news reach
        the host again, and the host's value set since the show goes to the registry. */
    void finishStateLoad();

    /** Any thread: the plain value the host has set that has not reached the registry yet (a
        state saved now must hold it), or nothing. */
    std::optional<float> getHostChangeOnItsWay() const;

    int getId() const noexcept { return id; }
    const juce::NormalisableRange<double>& getRange() const noexcept { return range; }

    // Any thread (host).
    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return label; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    Category getCategory() const override { return (Category) category; }

    // Message thread (registry).
    void automatableParamChanged (int id, float value) override;
    void automatableParamGestureChanged (int id, bool gestureIsStarting) override;

protected:
    float normalise (double plainValue) const;

    /** What a host's normalised number becomes here: on a stepped parameter the step it lands
        on, since that is what the registry keeps, a save writes and a load restores. */
    float toKeptValue (float hostNumber) const;
    float toPlainValue (float keptValue) const;

    WfParamsManager* registry;
    const int id;
    const juce::NormalisableRange<double> range;
    std::atomic<float> value;
    const float defaultValue;
    const juce::String label;
    const int category = 0;
    const int decimals = 2;

private:
    void handleAsyncUpdate() override;

    /** Message thread: tells the host the value it reads, again if a state is shown meanwhile. */
    void tellHost();

    // Between showValueAhead and finishStateLoad. The lock orders the show against the
    // message thread's decision to store a registry value; the host's setValue never takes it.
    juce::SpinLock holdLock;
    std::atomic<bool> holdingShownValue { false };

    // The host's copy of the value. The last two values reported to it (with the hold lock;
    // the last may have been dropped by a state call that had just begun), the two as a state
    // call came in, and, after a show, the reports the host may still hand back as its own
    // change (never a normalised value when unset).
    static constexpr float noValue = -1.0f;
    using Reports = std::array<float, 2>;
    Reports reported { noValue, noValue };
    Reports reportedAtStateCall { noValue, noValue };
    bool stateCallStarted = false;
    std::array<std::atomic<float>, 2> echoCandidates { noValue, noValue };
    std::atomic<bool> hostToBeToldAgain { false };

    // Message thread: the registry's gesture of this id has been opened with the host (the
    // registry nests its sources' gestures into one).
    bool gestureOpenWithHost = false;

    /** With the hold lock held. */
    void noteReport (float n) noexcept;

    // Host changes made and handed to the registry (or dropped as older than a shown state),
    // counted, so that a save on another thread knows whether the registry has the host's value.
    std::atomic<uint64_t> hostChangesMade { 0 };
    std::atomic<uint64_t> hostChangesSettled { 0 };
    std::atomic<uint64_t> showsMade { 0 };

    // Names are only ever added, so a reader holding an old pointer stays valid; a rename
    // re-uses an entry with the same text (there are just two sets of names).
    juce::OwnedArray<juce::String> names;
    std::atomic<const juce::String*> name { nullptr };
    juce::SpinLock renameLock;
};

class WfDawParameterChoice : public WfDawParameter
{
public:
    WfDawParameterChoice (WfParamsManager* registry, int id, const juce::String& name,
                          const juce::StringArray& labels, float defaultIndex, const juce::String& label);

    int getNumSteps() const override { return labels.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray& getLabels() const noexcept { return labels; }

protected:
    const juce::StringArray labels;
};

class WfDawParameterBool : public WfDawParameterChoice
{
public:
    WfDawParameterBool (WfParamsManager* registry, int id, const juce::String& name, bool defaultValue, const juce::String& label);

    bool isBoolean() const override { return true; }
};

/** "SNAPSHOT": choosing one recalls other parameters, so the host is told it is a meta parameter. */
class WfSnapshotParameter : public WfDawParameterChoice
{
public:
    using WfDawParameterChoice::WfDawParameterChoice;

    bool isMetaParameter() const override { return true; }
};

/** A choice over the legal values of a stepped range (frequencies, slopes). */
class WfDawParameterRangedChoice : public WfDawParameter
{
public:
    WfDawParameterRangedChoice (WfParamsManager* registry, int id, const juce::String& name,
                                juce::NormalisableRange<double> range, float defaultValue,
                                const juce::StringArray& labels, const juce::String& label);

    int getNumSteps() const override { return labels.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray& getLabels() const noexcept { return labels; }

private:
    const juce::StringArray labels;
};

std::unique_ptr<WfDawParameterRangedChoice> makeRangedChoiceParameter (WfParamsManager* registry, int id, const juce::String& name,
                                                                       juce::NormalisableRange<double> range, float defaultValue,
                                                                       const juce::StringArray& labels, const juce::String& label);
