#pragma once

#include "core/WfParamsManager.h"

#include <atomic>
#include <memory>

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
        load will set on the message thread. Until releaseShownValue, the registry's news of
        this id (older than the load) no longer reach the host, and host changes still on their
        way to the registry are dropped; a host change made after this call wins over the load,
        unless it only hands back what this object reported to the host before the call. */
    void showValueAhead (float plainValue);

    /** Message thread, as the load of the shown value starts: the load's changes reach the
        host again, except where the host has set the value since it was shown. */
    void releaseShownValue();

    /** Message thread, once the load has been applied: the host's value set since the show
        (now on its way to the registry) no longer holds the registry's news back. */
    void finishStateLoad();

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

    // Between showValueAhead and releaseShownValue. The lock orders the show against the
    // message thread's decision to store a registry value; the host's setValue never takes it.
    juce::SpinLock holdLock;
    std::atomic<bool> holdingShownValue { false };
    std::atomic<bool> hostSetWhileHolding { false };

    // The host's copy of the value: what was last reported to it, and, after a show, the report
    // the host may still hand back as its own change (never a normalised value when unset).
    static constexpr float noValue = -1.0f;
    std::atomic<float> reportedToHost { noValue };
    std::atomic<float> echoCandidate { noValue };
    std::atomic<bool> hostToBeToldAgain { false };
    std::atomic<bool> hostChangePending { false };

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
