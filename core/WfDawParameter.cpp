#include "core/WfDawParameter.h"

#include <cmath>
#include <utility>

namespace
{
int roundHalfToEven (double x) noexcept
{
    return (int) std::nearbyint (x);
}

// Orders the host's changes across every host parameter of every instance.
std::atomic<uint64_t> hostChangeClock { 0 };
} // namespace

//==============================================================================
WfDawParameter::WfDawParameter (WfParamsManager* r, int i, const juce::String& n,
                                juce::NormalisableRange<double> rg, float def, const juce::String& l)
    : registry (r), id (i), range (std::move (rg)), value (0.0f), defaultValue (normalise (def)), label (l)
{
    value.store (defaultValue);
    setName (n);
}

WfDawParameter::~WfDawParameter()
{
    cancelPendingUpdate();
}

float WfDawParameter::normalise (double plainValue) const
{
    return (float) range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

void WfDawParameter::setName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType lock (renameLock);

    for (auto* existing : names)
    {
        if (*existing == newName)
        {
            name.store (existing);
            return;
        }
    }

    name.store (names.add (new juce::String (newName)));
}

std::optional<float> WfDawParameter::takeHostChangeOnItsWay()
{
    // Its update would hand it to the registry after the state, over the state's value.
    cancelPendingUpdate();

    const juce::SpinLock::ScopedLockType lock (holdLock);
    const auto made = hostChangesMade.load();

    if (hostChangesSettled.load() >= made)
        return {};

    const auto plain = toPlainValue (value.load());
    hostChangesSettled = made;
    return plain;
}

void WfDawParameter::showValueAhead (float plainValue)
{
    const auto n = normalise (plainValue);

    const juce::SpinLock::ScopedLockType lock (holdLock);
    holdingShownValue = true;
    ++showsMade;

    // A host change made since the take is newer than the state: the host keeps reading it, and
    // it follows the load.
    if (hostChangesSettled.load() >= hostChangesMade.load())
    {
        value.store (n);

        // The host reads the state's value from now on: a step owed to it is old news.
        hostToBeToldAgain = false;
    }

    // What the host may still hand back: the report on its way, and those that reached it since
    // before its previous state call (it hands its copy over before each one, so older ones
    // have been handed over already). One that is the value the host now reads changes nothing.
    const auto shown = value.load();
    std::array<float, 3> candidates { reportOnItsWay, noValue, noValue };

    for (size_t i = 0; i < reported.size(); ++i)
        if (reported[i].stateCall + 1 >= stateCalls)
            candidates[i + 1] = reported[i].value;

    bool armed = false;

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto candidate = candidates[i] != shown ? candidates[i] : noValue;
        echoCandidates[i] = candidate;
        armed = armed || candidate != noValue;
    }

    candidatesArmed = armed ? showsMade.load() : 0;
}

void WfDawParameter::clearEchoCandidates() noexcept
{
    for (auto& candidate : echoCandidates)
        candidate = noValue;

    candidatesArmed = 0;
}

void WfDawParameter::noteStateCallStarted (bool settingState, const std::atomic<int>* callsUnderWay)
{
    // The host has handed its copy over just before this call: what it had not handed back by
    // now, it never will.
    const juce::SpinLock::ScopedLockType lock (holdLock);

    if (callsUnderWay != nullptr)
        pluginCallsUnderWay = callsUnderWay;

    ++stateCalls;
    stateCallOpen = true;
    settingStateOpen = settingState;
    clearEchoCandidates();
}

void WfDawParameter::noteStateCallEnded()
{
    {
        const juce::SpinLock::ScopedLockType lock (holdLock);
        stateCallOpen = settingStateOpen = false;

        if (candidatesArmed == 0)
            return;

        // Told from inside its call, the host would drop it: the message thread tells it once
        // the call is over.
        hostToBeToldAgain = true;
    }

    triggerAsyncUpdate();
}

WfDawParameter::ReportTicket WfDawParameter::startReport (float n) noexcept
{
    reportOnItsWay = n;

    // Once through, this replaces the host's copy of what it may hand back; started while the
    // host is still inside its call, the host may drop it. JUCE's VST3 wrapper lowers its flag
    // for a set only once the plug-in's whole call has returned, after every parameter has
    // noted the end of it.
    const auto* calls = pluginCallsUnderWay.load();
    const auto callUnderWay = stateCallOpen || (calls != nullptr && calls->load() > 0);
    return { callUnderWay ? 0 : candidatesArmed, settingStateOpen ? stateCalls : 0 };
}

void WfDawParameter::tellHostAfterStateCalls()
{
    bool tellValue = false;

    {
        const juce::SpinLock::ScopedLockType lock (holdLock);

        if (stateCallOpen)
            return;

        tellValue = candidatesArmed != 0;
    }

    if (tellValue)
    {
        // As the update does it, so that a save on another thread sees the report on its way.
        hostToBeToldAgain = true;
        handleAsyncUpdate();
    }

    tellHostGesture();
}

void WfDawParameter::sendReport (float n, ReportTicket ticket)
{
    if (beforeReport != nullptr)
        beforeReport (n);

    auto* const thread = juce::Thread::getCurrentThreadId();
    const auto outerThread = reportingThread.exchange (thread);
    const auto outerValue = reportingValue.exchange (n);

    // What setValueNotifyingHost does once value holds n; its setValue is left out, since a
    // state shown in between would make it look like a change from the host.
    sendValueChangedMessageToListeners (n);

    reportingValue = outerValue;
    reportingThread = outerThread;

    const juce::SpinLock::ScopedLockType lock (holdLock);
    reportOnItsWay = noValue;

    // Made from start to end while the host was setting a state, the report never reached it:
    // JUCE's VST3 wrapper drops them all, and the host may still hold the one before.
    if (ticket.setCall == 0 || ! settingStateOpen || ticket.setCall != stateCalls)
    {
        if (n != reported[0].value)
            reported[1] = reported[0];

        reported[0] = { n, stateCalls };
    }

    if (ticket.closes != 0 && ticket.closes == candidatesArmed)
        clearEchoCandidates();
}

void WfDawParameter::finishStateLoad()
{
    {
        const juce::SpinLock::ScopedLockType lock (holdLock);
        holdingShownValue = false;
    }

    // The host's own change since the show goes to the registry after the load.
    if (hostChangesSettled.load() < hostChangesMade.load())
        triggerAsyncUpdate();
}

void WfDawParameter::showHeldValue (float plainValue)
{
    const auto n = normalise (plainValue);

    {
        const juce::SpinLock::ScopedLockType lock (holdLock);

        // A state shown meanwhile, or a host change on its way to the registry, is what the host
        // is to read.
        if (holdingShownValue.load() || hostChangesSettled.load() < hostChangesMade.load() || value.load() == n)
            return;

        value.store (n);
    }

    tellHost();
}

std::optional<float> WfDawParameter::getHostChangeOnItsWay() const
{
    // Settled is raised only once the registry holds the value (or a shown state has made the
    // change void), so a save that finds nothing on its way finds the value in the registry.
    if (hostChangesSettled.load() >= hostChangesMade.load())
        return {};

    return toPlainValue (value.load());
}

juce::String WfDawParameter::getName (int) const
{
    return *name.load();
}

float WfDawParameter::toKeptValue (float hostNumber) const
{
    return isDiscrete() ? normalise (range.convertFrom0to1 (hostNumber)) : hostNumber;
}

float WfDawParameter::toPlainValue (float keptValue) const
{
    const auto plain = range.convertFrom0to1 (keptValue);
    return (float) (isDiscrete() ? range.snapToLegalValue (plain) : plain);
}

void WfDawParameter::setValue (float newValue)
{
    // JUCE's VST3 wrapper hands a report back from inside it when the value held here differs
    // by then (a state was shown meanwhile): the report is older than what is held.
    if (reportingThread.load() == juce::Thread::getCurrentThreadId() && newValue == reportingValue.load())
    {
        handedBack = true;
        return;
    }

    // JUCE's VST3 host keeps its copy of a report made off its message thread (every report, on
    // Linux, where the plug-in runs its own) and hands it back to the plug-in when it next
    // hands its copies over, as the host's own change. After a state was shown, the first host
    // change that hands back a report the host may still hold is that echo: older than the
    // state, so it is dropped, and the host, whose copy it has just replaced, is told the
    // state's value again. Anything else is the host's, and the host's copy of older reports is
    // gone with it.
    bool isEcho = false;

    for (auto& candidate : echoCandidates)
        isEcho = candidate.exchange (noValue) == newValue || isEcho;

    if (isEcho && newValue != value.load())
    {
        hostToBeToldAgain = true;
        triggerAsyncUpdate();
        return;
    }

    // A number between two steps reads from now on as the step it keeps: a host that reads it
    // back, saves and loads the state then reads the same value before and after. The host's
    // own copy of the number (JUCE's VST3 host keeps one) is given the step too.
    const auto kept = toKeptValue (newValue);
    const auto old = value.exchange (kept);

    if (old != kept)
    {
        hostChangeOrder = ++hostChangeClock;
        ++hostChangesMade;
    }

    if (kept != newValue)
        hostToBeToldAgain = true;

    if (old != kept || kept != newValue)
        triggerAsyncUpdate();
}

void WfDawParameter::handleAsyncUpdate()
{
    // Counted before the flag is taken, so that a save on another thread sees the report on its
    // way until the host has been told.
    const struct HandingOver
    {
        explicit HandingOver (std::atomic<int>& c) : count (c) { ++count; }
        ~HandingOver() { --count; }
        std::atomic<int>& count;
    } handing { handingOver };

    if (hostToBeToldAgain.exchange (false))
        tellHost();

    // The host's changes of other ids made before this one go first, so that the registry
    // takes them in the order the host made them (a snapshot chosen among them recalls its row
    // over the earlier ones only), whatever order their updates were posted in.
    if (isHostChangeDue())
        registry->applyHostChangesInOrder();

    // (Taken there unless the registry does not know this object as its host parameter.)
    applyHostChange();
}

bool WfDawParameter::isHostChangeDue() const noexcept
{
    // A state's value is shown: the load sets the registry, and a host change made since the
    // show follows once the load is done.
    return !holdingShownValue.load() && hostChangesSettled.load() < hostChangesMade.load();
}

void WfDawParameter::applyHostChange()
{
    if (!isHostChangeDue())
        return;

    const auto made = hostChangesMade.load();
    registry->setAutomatableValue (this, id, toPlainValue (value.load()));

    // Raised, never lowered: a state shown meanwhile has settled everything made before it.
    auto settled = hostChangesSettled.load();

    while (settled < made && ! hostChangesSettled.compare_exchange_weak (settled, made))
    {
    }
}

void WfDawParameter::handOverNow()
{
    handleUpdateNowIfNeeded();
}

void WfDawParameter::tellHost()
{
    for (;;)
    {
        uint64_t shows = 0;
        float n = 0.0f;
        ReportTicket ticket;

        {
            // Taken with a show's lock, so that a show after it counts this report as one the
            // host may hand back.
            const juce::SpinLock::ScopedLockType lock (holdLock);
            shows = showsMade.load();
            n = value.load();
            ticket = startReport (n);
        }

        sendReport (n, ticket);

        // A state shown while the host was being told, or a value set here meanwhile, is the
        // host's last word.
        if (showsMade.load() == shows && ! handedBack.exchange (false))
            return;
    }
}

void WfDawParameter::automatableParamChanged (int, float plainValue)
{
    const auto n = normalise (plainValue);
    uint64_t shows = 0;
    ReportTicket ticket;

    {
        // News older than a state shown ahead would replace a newer value the host already
        // reads; the load's own news, reported now, could overtake a change the host has made
        // since and replace it in the host's copy.
        const juce::SpinLock::ScopedLockType lock (holdLock);

        if (holdingShownValue.load())
            return;

        shows = showsMade.load();
        value.store (n);
        ticket = startReport (n);
    }

    sendReport (n, ticket);

    if (showsMade.load() != shows || handedBack.exchange (false))
        tellHost();
}

void WfDawParameter::automatableParamGestureChanged (int, bool starting)
{
    // A load of a state the host set is no news to the host: like its values, the gestures
    // around them stay here.
    if (starting && holdingShownValue.load())
        return;

    gestureOpen = starting;
    tellHostGesture();
}

void WfDawParameter::tellHostGesture()
{
    if (gestureOpen == gestureOpenWithHost)
    {
        // A begin that follows an end still owed leaves the host's gesture open.
        gestureOwed = false;
        return;
    }

    // Owed first, then the calls looked at: the host's thread, leaving its last call, looks at
    // them the other way round, so one of the two sees the other and the host is told.
    gestureOwed = true;

    if (const auto* calls = pluginCallsUnderWay.load(); calls != nullptr && calls->load() > 0)
        return;

    if (! gestureOwed.exchange (false))
        return;

    gestureOpenWithHost = gestureOpen;

    if (gestureOpen)
        beginChangeGesture();
    else
        endChangeGesture();
}

juce::String WfDawParameter::getText (float normalisedValue, int) const
{
    return juce::String (range.snapToLegalValue (range.convertFrom0to1 (normalisedValue)), decimals);
}

float WfDawParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trim();

    if (label.isNotEmpty() && t.endsWith (label))
        t = t.dropLastCharacters (label.length()).trim();

    while (t.startsWithChar ('+'))
        t = t.substring (1).trim();

    t = t.retainCharacters ("0123456789.,-").replaceCharacter (',', '.');

    return (float) range.convertTo0to1 (juce::jlimit (range.start, range.end, t.getDoubleValue()));
}

//==============================================================================
WfDawParameterChoice::WfDawParameterChoice (WfParamsManager* r, int i, const juce::String& n,
                                            const juce::StringArray& l, float defaultIndex, const juce::String& unit)
    : WfDawParameter (r, i, n, juce::NormalisableRange<double> (0.0, (double) juce::jmax (1, l.size()) - 1.0, 1.0), defaultIndex, unit),
      labels (l)
{
}

juce::String WfDawParameterChoice::getText (float normalisedValue, int) const
{
    const auto position = (int) range.snapToLegalValue (range.convertFrom0to1 (normalisedValue));
    return labels[position];
}

float WfDawParameterChoice::getValueForText (const juce::String& text) const
{
    const auto position = labels.indexOf (text);
    return position < 0 ? 0.0f : (float) range.convertTo0to1 (position);
}

//==============================================================================
WfDawParameterBool::WfDawParameterBool (WfParamsManager* r, int i, const juce::String& n, bool def, const juce::String& unit)
    : WfDawParameterChoice (r, i, n, { "OFF", "ON" }, def ? 1.0f : 0.0f, unit)
{
}

//==============================================================================
WfDawParameterRangedChoice::WfDawParameterRangedChoice (WfParamsManager* r, int i, const juce::String& n,
                                                        juce::NormalisableRange<double> rg, float def,
                                                        const juce::StringArray& l, const juce::String& unit)
    : WfDawParameter (r, i, n, std::move (rg), def, unit), labels (l)
{
}

juce::String WfDawParameterRangedChoice::getText (float normalisedValue, int) const
{
    if (labels.isEmpty())
        return {};

    const auto last = labels.size() - 1;
    return labels[juce::jlimit (0, last, roundHalfToEven (last * (double) normalisedValue))];
}

float WfDawParameterRangedChoice::getValueForText (const juce::String& text) const
{
    const auto position = labels.indexOf (text);

    if (position < 0 || labels.size() < 2)
        return 0.0f;

    return (float) position / (float) (labels.size() - 1);
}

std::unique_ptr<WfDawParameterRangedChoice> makeRangedChoiceParameter (WfParamsManager* registry, int id, const juce::String& name,
                                                                       juce::NormalisableRange<double> range, float defaultValue,
                                                                       const juce::StringArray& labels, const juce::String& label)
{
    return std::make_unique<WfDawParameterRangedChoice> (registry, id, name, std::move (range), defaultValue, labels, label);
}
