#pragma once

#include "core/WfParamsManager.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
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

    /** Any thread, as the host hands over a state: the host's change still on its way to the
        registry (its plain value), which is older than the state and goes with it, or nothing.
        From now on it no longer goes to the registry by itself. */
    std::optional<float> takeHostChangeOnItsWay();

    /** Any thread: the value the host reads from now on, ahead of the registry, which a state
        load will set on the message thread. Until finishStateLoad, the registry's news of this
        id (older than the load, or the load's own, which the host already reads) no longer
        reach the host; a host change made after the take wins over the load, unless it only
        hands back what this object reported to the host before the load (see setValue). */
    void showValueAhead (float plainValue);

    /** Any thread, as each of the host's state calls comes in (settingState for a set), and as
        it leaves. JUCE's VST3 host hands its copy of the plug-in's reports to the plug-in before
        every state call; its VST3 wrapper drops what the plug-in reports while the host sets a
        state and then hands the plug-in back a report that reached the host since that hand-over
        as if it were the host's own change. After a state set, the host is told the shown value
        again, which replaces the copy of any report the host may still hand back.
        callsUnderWay, if given, counts the host's state calls into the whole plug-in that have
        not returned yet: a report made before they all have may still be dropped. */
    void noteStateCallStarted (bool settingState, const std::atomic<int>* callsUnderWay = nullptr);
    /** Host's thread, before callsUnderWay first rises: from then on a gesture is told the host
        only while no call counted there is under way. */
    void countHostCallsIn (const std::atomic<int>& callsUnderWay) noexcept { pluginCallsUnderWay = &callsUnderWay; }
    void noteStateCallEnded();

    /** Message thread, once the host's state calls into the plug-in have all returned: tells the
        host the value it reads again if it may still hand back an older report, since what it
        was told while its call was under way may have been dropped, and opens or closes the
        host's gesture as the registry's now stands. */
    void tellHostAfterStateCalls();

    /** Any thread: a gesture's begin or end waits for the host's state calls to return. */
    bool isGestureOwed() const noexcept { return gestureOwed.load(); }

    /** Message thread, once the newest shown state has been applied: the registry's news reach
        the host again, and the host's value set since the show goes to the registry. */
    void finishStateLoad();

    /** Message thread, after a load that failed half way: the host reads the registry's value
        from now on (unless the host has set one of its own since), and is told it. */
    void showHeldValue (float plainValue);

    /** Any thread: the plain value the host has set that has not reached the registry yet (a
        state saved now must hold it), or nothing. */
    std::optional<float> getHostChangeOnItsWay() const;

    /** Any thread: where the host's latest change of this id stands among the host's changes of
        all ids: a later change has a larger number. */
    uint64_t getHostChangeOrder() const noexcept { return hostChangeOrder.load(); }

    /** Any thread: the host is still to be told a value here (the step its number lands on, or
        what it is to read after a state call), or is being told it. */
    bool isReportOwed() const noexcept { return hostToBeToldAgain.load() || handingOver.load() > 0; }

    /** Message thread: the host's change is due to go to the registry (it is on its way, and no
        shown state holds it back). */
    bool isHostChangeDue() const noexcept;

    /** Message thread: hands the host's change to the registry, if it is due. The registry calls
        this for every host parameter with a change due, in the order the host made them. */
    void applyHostChange();

    /** Message thread: does now what the asynchronous update is due to do. */
    void handOverNow();

    /** Message thread, for tests: called just before each report goes out to the host (with
        the normalised value), so that a test can make the host act at that moment. */
    void setBeforeReportHook (std::function<void (float)> hook) { beforeReport = std::move (hook); }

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
    // message thread's decision to store and report a value; the host's setValue never takes it.
    juce::SpinLock holdLock;
    std::atomic<bool> holdingShownValue { false };

    // What the host may still hand back as if it were its own change (see noteStateCallStarted),
    // all with the hold lock: the report on its way out and the last two that may have reached
    // the host, each with the host's state call it went out in (numbered from 1; 0 before the
    // first); and, after a show, those the host may still hand back (never a normalised value
    // when unset), until the host is told the shown value again after its call or makes a state
    // call once more.
    static constexpr float noValue = -1.0f;

    struct Report
    {
        float value = noValue;
        uint64_t stateCall = 0;
    };

    struct ReportTicket
    {
        uint64_t closes = 0;  // the show whose candidates it replaces in the host once through
        uint64_t setCall = 0; // the state set under way as it started, if any
    };

    /** With the hold lock: n is about to go out. */
    ReportTicket startReport (float n) noexcept;
    /** Message thread, without the lock: n goes out. */
    void sendReport (float n, ReportTicket ticket);
    void clearEchoCandidates() noexcept;

    float reportOnItsWay = noValue;
    std::array<Report, 2> reported;
    uint64_t stateCalls = 0;
    bool stateCallOpen = false, settingStateOpen = false;
    // Read by the message thread without the lock, when it tells the host a gesture.
    std::atomic<const std::atomic<int>*> pluginCallsUnderWay { nullptr };
    uint64_t candidatesArmed = 0; // the show that armed them, or 0
    std::array<std::atomic<float>, 3> echoCandidates { noValue, noValue, noValue };

    // The report this object is making, and on which thread: JUCE's VST3 wrapper hands a report
    // back at once, from inside it, when the value it holds differs by then.
    std::atomic<void*> reportingThread { nullptr };
    std::atomic<float> reportingValue { noValue };
    std::atomic<bool> handedBack { false };
    std::function<void (float)> beforeReport;

    std::atomic<bool> hostToBeToldAgain { false };
    std::atomic<int> handingOver { 0 }; // the asynchronous update under way

    /** Message thread: opens or closes the host's gesture as the registry's stands, unless a
        host state call is under way (then it is owed until the calls have returned). */
    void tellHostGesture();

    // Message thread: the registry's gesture of this id is open, other than one of a load the
    // host set (the registry nests its sources' gestures into one), and the host has been told
    // it is. JUCE's VST3 wrapper drops a begin or end made while the host sets a state, so the
    // host is told only while none of its calls is under way, and always in turn.
    bool gestureOpen = false;
    bool gestureOpenWithHost = false;
    std::atomic<bool> gestureOwed { false };

    // Host changes made and handed to the registry (or dropped as older than a shown state),
    // counted, so that a save on another thread knows whether the registry has the host's value;
    // and where the latest stands among the host's changes of all ids.
    std::atomic<uint64_t> hostChangesMade { 0 };
    std::atomic<uint64_t> hostChangesSettled { 0 };
    std::atomic<uint64_t> hostChangeOrder { 0 };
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
