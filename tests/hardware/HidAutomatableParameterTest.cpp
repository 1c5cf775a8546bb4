#include "hardware/HidAutomatableParameter.h"
#include "hardware/HidNonAutomatableParameter.h"
#include "hardware/HidStereoLinker.h"

#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Payload = std::array<juce::uint8, 64>;
using testing::AutomatableEvent;
using testing::RecordingAutomatableListener;

// LO BOOST CH1 sits whole in byte 12, one raw step per 0.1.
constexpr int loBoostByte = 12;

/** One LO BOOST CH1 mirror on a plain registry, with a clock the test moves. Reports and the
    asynchronous update are driven by hand, so nothing here depends on real time. */
struct Mirror : ::testing::Test
{
    Mirror()
    {
        registry.addAutomatableParamListener (mirror.get(), loBoostCh1, true);
        registry.addAutomatableParamListener (&recorder, loBoostCh1, true);
    }

    ~Mirror() override
    {
        registry.removeAutomatableParamListener (&recorder, loBoostCh1);

        if (mirror != nullptr)
            registry.removeAutomatableParamListener (mirror.get(), loBoostCh1);
    }

    /** The next answer as the bridge would build it: -1 if the mirror wrote nothing. */
    int written()
    {
        Payload p {};
        p[loBoostByte] = 0xEE;
        return mirror->writeToReportIfChanged (p.data()) ? p[loBoostByte] : -1;
    }

    /** A raw value from the unit, and the message-loop turn that follows. */
    void fromUnit (int raw)
    {
        shown = raw;
        mirror->setRawFromHardware (raw);
        mirror->handleUpdateNowIfNeeded();
    }

    /** The echo time-out: the unit's next report, still showing what it showed, comes a
        time-out after the last answer, and the message loop turns. */
    void echoTimeOut()
    {
        now += HidAutomatableParameter::echoTimeoutMs;
        nextReport();
    }

    void nextReport()
    {
        fromUnit (shown);
        mirror->checkTimeOuts();
        mirror->handleUpdateNowIfNeeded();
    }

    std::vector<AutomatableEvent> mirrorEvents() const
    {
        std::vector<AutomatableEvent> events;

        for (auto& e : recorder.events)
            if (e.source == mirror.get())
                events.push_back (e);

        return events;
    }

    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    juce::int64 now = 5000;
    int shown = HidMirroredField::none;
    std::unique_ptr<HidAutomatableParameter> mirror = makeHidAutomatableParameter (registry, loBoostCh1, [this]
                                                                                   { return now; });
    RecordingAutomatableListener recorder;
};

TEST_F (Mirror, PluginChangeIsWrittenOnceAndOnlyItsEchoSettlesIt)
{
    fromUnit (20); // the unit shows 2.0
    ASSERT_EQ (registry.getAutomatableValue (loBoostCh1), 2.0f);

    registry.setAutomatableValue (nullptr, loBoostCh1, 3.7f);
    EXPECT_EQ (written(), 37);
    EXPECT_EQ (written(), -1);
    EXPECT_TRUE (mirror->isAwaitingEcho());

    // The unit still shows its old value, then something else: neither reaches the registry.
    recorder.events.clear();
    fromUnit (20);
    fromUnit (25);
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 3.7f);

    fromUnit (37);
    EXPECT_EQ (mirror->getField().getPendingRaw(), -1);
    EXPECT_FALSE (mirror->isAwaitingEcho());
    EXPECT_TRUE (mirrorEvents().empty());
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 3.7f);
}

TEST_F (Mirror, UnechoedValueIsFlaggedAgainByEachTimeOutOnly)
{
    registry.setAutomatableValue (nullptr, loBoostCh1, 4.0f);
    ASSERT_EQ (written(), 40);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (written(), -1) << "resent before the time-out";

        // Reports up to a millisecond short of the time-out change nothing.
        now += HidAutomatableParameter::echoTimeoutMs - 1;
        nextReport();
        EXPECT_EQ (written(), -1) << "resent before the time-out";

        now += 1;
        nextReport();
        EXPECT_EQ (written(), 40);
    }

    // With no report, nothing is timed out however long it waits: the unit is not there to
    // answer.
    now += 10 * HidAutomatableParameter::echoTimeoutMs;
    mirror->handleUpdateNowIfNeeded();
    EXPECT_EQ (written(), -1);
}

TEST_F (Mirror, NewerChangeReplacesThePendingValue)
{
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.7f);
    ASSERT_EQ (written(), 37);
    registry.setAutomatableValue (nullptr, loBoostCh1, 4.5f);
    ASSERT_EQ (written(), 45);

    fromUnit (37); // the older value's echo is not this field's settlement
    EXPECT_EQ (mirror->getField().getPendingRaw(), 45);
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), 4.5f);

    fromUnit (45);
    EXPECT_EQ (mirror->getField().getPendingRaw(), -1);
}

TEST_F (Mirror, ChangeToTheValueTheUnitShowsSettlesOnTheTimeOutWithoutResending)
{
    fromUnit (30);
    registry.setAutomatableValue (nullptr, loBoostCh1, 5.0f);
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f); // back to what the unit shows
    ASSERT_EQ (written(), 30);

    fromUnit (30); // no visible echo: the unit never changed
    echoTimeOut();

    EXPECT_EQ (mirror->getField().getPendingRaw(), -1);
    EXPECT_FALSE (mirror->isAwaitingEcho());
    EXPECT_EQ (written(), -1);
}

TEST_F (Mirror, ChangeToTheValueTheUnitShowsAwaitsNoEchoSoTheUnitsNextChangeIsTaken)
{
    fromUnit (30);
    registry.setAutomatableValue (nullptr, loBoostCh1, 5.0f);
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f);
    ASSERT_EQ (written(), 30);

    // The unit holds 3.0 already: its reports stay the same bytes, which the bridge does not
    // read again, so no echo would ever be seen.
    EXPECT_EQ (mirror->getField().getPendingRaw(), -1);

    // A change on the unit before any time-out (a linked unit copying its other side) is followed.
    fromUnit (45);
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), 4.5f);
    EXPECT_EQ (written(), -1);
}

TEST_F (Mirror, AValueTheUnitShowedWhileAnotherAwaitedItsEchoIsNotAwaitedWhenSentLater)
{
    fromUnit (20);
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f);
    ASSERT_EQ (written(), 30);

    fromUnit (45); // the unit moved by itself before the echo: the plug-in's value still wins
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), 3.0f);

    // The plug-in comes to what the unit shows. The unit's next reports are the bytes it
    // already sent, which a bridge does not read again: no echo can come, and none is awaited.
    registry.setAutomatableValue (nullptr, loBoostCh1, 4.5f);
    ASSERT_EQ (written(), 45);
    EXPECT_FALSE (mirror->isAwaitingEcho());

    now += HidAutomatableParameter::echoTimeoutMs;
    mirror->checkTimeOuts();
    mirror->handleUpdateNowIfNeeded();
    EXPECT_EQ (written(), -1) << "sent again every second for good";
}

TEST_F (Mirror, TimeOutThatSettlesAnUnseenEchoKeepsANewerChangeFlagged)
{
    fromUnit (30);
    registry.setAutomatableValue (nullptr, loBoostCh1, 5.0f);
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f);
    ASSERT_EQ (written(), 30);

    registry.setAutomatableValue (nullptr, loBoostCh1, 6.0f); // before the time-out
    echoTimeOut();

    EXPECT_EQ (written(), 60) << "the newer change was dropped: plug-in and unit would disagree";
}

TEST_F (Mirror, FrontPanelStepsFormOneGestureWhoseEndFollowsTheirPace)
{
    struct Step
    {
        juce::int64 advanceMs;
        int raw;
        int expectedEndMs;
    };

    // The end of the gesture: 300 ms after a first change, then three times the time since the
    // previous change, kept within 100 to 1000 ms.
    const Step steps[] = { { 0, 10, 300 }, { 40, 11, 120 }, { 10, 12, 100 }, { 500, 13, 1000 }, { 200, 14, 600 } };

    for (auto& s : steps)
    {
        now += s.advanceMs;
        fromUnit (s.raw);
        EXPECT_EQ (mirror->getGestureEnd(), now + s.expectedEndMs) << s.raw;
        EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), (float) s.raw * 0.1f);
    }

    // Reports up to a millisecond short of the end leave the gesture open; the next ends it.
    now += steps[4].expectedEndMs - 1;
    nextReport();
    EXPECT_TRUE (mirror->isGestureOpen());
    now += 1;
    nextReport();

    auto* source = mirror.get();
    std::vector<AutomatableEvent> expected { testing::beginEvent (source, loBoostCh1) };

    for (auto& s : steps)
        expected.push_back (testing::changeEvent (source, loBoostCh1, (float) s.raw * 0.1f));

    expected.push_back (testing::endEvent (source, loBoostCh1));
    EXPECT_EQ (mirrorEvents(), expected);
    EXPECT_FALSE (mirror->isGestureOpen());
}

TEST_F (Mirror, ValuesArrivingBeforeTheMessageThreadRunsAreAppliedOnceWithTheLast)
{
    mirror->setRawFromHardware (10);
    mirror->setRawFromHardware (11);
    mirror->setRawFromHardware (12);
    mirror->handleUpdateNowIfNeeded();

    ASSERT_EQ (mirrorEvents().size(), 2u);
    EXPECT_EQ (mirrorEvents()[1], testing::changeEvent (mirror.get(), loBoostCh1, 1.2f));
}

TEST_F (Mirror, AGestureOpenWhenTheUnitGoesEndsWithoutAnotherReport)
{
    fromUnit (10);
    ASSERT_TRUE (mirror->isGestureOpen());

    mirror->endGesture(); // the unit is gone: no report will come to time the end
    mirror->handleUpdateNowIfNeeded();

    EXPECT_FALSE (mirror->isGestureOpen());
    ASSERT_FALSE (mirrorEvents().empty());
    EXPECT_EQ (mirrorEvents().back(), testing::endEvent (mirror.get(), loBoostCh1));
}

TEST_F (Mirror, DestroyedWithAGestureOpenEndsIt)
{
    fromUnit (10);
    ASSERT_TRUE (mirror->isGestureOpen());
    auto* source = mirror.get();

    registry.removeAutomatableParamListener (mirror.get(), loBoostCh1);
    mirror.reset();

    ASSERT_FALSE (recorder.events.empty());
    EXPECT_EQ (recorder.events.back(), testing::endEvent (source, loBoostCh1));

    // The registry's count is back at zero: the next gesture is announced again.
    recorder.events.clear();
    registry.beginChangeGesture (nullptr, loBoostCh1);
    EXPECT_EQ (recorder.events.size(), 1u);
    registry.endChangeGesture (nullptr, loBoostCh1);
}

//==============================================================================
/** What happens to the LO BOOST CH1 field, in order, in one case of a unit value meeting a
    plug-in change. */
enum class Step
{
    unitShows55, // a report carries raw 55; the registry hears of it on the next message turn
    pluginSets37, // the host or the user sets 3.7
    answerTaken, // the next answer is built: a flagged value goes out and awaits its echo
    recall55, // a recall restores the unit's kept setting, raw 55
    messageTurn
};

struct UnitValueCase
{
    const char* name;
    std::vector<Step> steps;
    float registryValue;
    bool gestureFromTheUnit;
    int nextAnswer; // -1: nothing more is sent
};

struct UnitValueMeetsPluginChange : Mirror, ::testing::WithParamInterface<UnitValueCase>
{
};

TEST_P (UnitValueMeetsPluginChange, TheNewerValueWinsAndARecallWinsOverAll)
{
    const auto& c = GetParam();

    for (auto step : c.steps)
    {
        switch (step)
        {
            case Step::unitShows55:
                mirror->setRawFromHardware (55);
                break;
            case Step::pluginSets37:
                registry.setAutomatableValue (nullptr, loBoostCh1, 3.7f);
                break;
            case Step::answerTaken:
                ASSERT_EQ (written(), 37);
                break;
            case Step::recall55:
                mirror->giveWayToRecall();
                mirror->setRawFromHardware (55);
                break;
            case Step::messageTurn:
                mirror->handleUpdateNowIfNeeded();
                break;
        }
    }

    EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), c.registryValue);
    EXPECT_EQ (!mirrorEvents().empty(), c.gestureFromTheUnit);

    if (c.gestureFromTheUnit && !mirrorEvents().empty())
        EXPECT_EQ (mirrorEvents().front(), testing::beginEvent (mirror.get(), loBoostCh1));

    EXPECT_EQ (written(), c.nextAnswer);

    // Whatever won is what the unit ends with: its echo settles the field for good.
    fromUnit ((int) std::lround (c.registryValue * 10.0f));
    echoTimeOut();
    EXPECT_EQ (written(), -1);
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), c.registryValue);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, UnitValueMeetsPluginChange,
    ::testing::Values (
        UnitValueCase { "NothingWaitingTheUnitsValueIsTaken", { Step::unitShows55, Step::messageTurn }, 5.5f, true, -1 },
        UnitValueCase { "QueuedThenAPluginChangeFlagged", { Step::unitShows55, Step::pluginSets37, Step::messageTurn }, 3.7f, false, 37 },
        UnitValueCase { "QueuedThenAPluginChangeSent", { Step::unitShows55, Step::pluginSets37, Step::answerTaken, Step::messageTurn }, 3.7f, false, -1 },
        UnitValueCase { "ReportedWhileAPluginChangeIsFlagged", { Step::pluginSets37, Step::unitShows55, Step::messageTurn }, 3.7f, false, 37 },
        UnitValueCase { "ReportedWhileAPluginChangeAwaitsItsEcho", { Step::pluginSets37, Step::answerTaken, Step::unitShows55, Step::messageTurn }, 3.7f, false, -1 },
        UnitValueCase { "RecallOverAFlaggedChange", { Step::pluginSets37, Step::recall55, Step::messageTurn }, 5.5f, true, -1 },
        UnitValueCase { "RecallOverAChangeAwaitingItsEcho", { Step::pluginSets37, Step::answerTaken, Step::recall55, Step::messageTurn }, 5.5f, true, -1 },
        UnitValueCase { "RecallOverAQueuedValue", { Step::unitShows55, Step::pluginSets37, Step::recall55, Step::messageTurn }, 5.5f, true, -1 }),
    [] (const ::testing::TestParamInfo<UnitValueCase>& info)
    { return std::string (info.param.name); });

TEST_F (Mirror, StartingAConnectionSendsThePluginsValueAgainWhateverWasEchoed)
{
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.7f);
    ASSERT_EQ (written(), 37);
    fromUnit (37);
    fromUnit (40); // then the unit's own change, taken
    ASSERT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), 4.0f);
    ASSERT_EQ (written(), -1);

    mirror->startConnection();
    EXPECT_EQ (written(), 40);

    // What the reopened unit shows meanwhile is older than the value just sent.
    fromUnit (12);
    EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh1), 4.0f);
}

/** A mirror started from its parameter's value, as a bridge starts it without an initial
    call-back, then the parameter moved: GAIN CH1 sits whole in byte 22, raw (8 - dB) x 10. */
struct StartedMirrorCase
{
    const char* name;
    float startDb;
    float laterDb; // the parameter's later value
    int expectedRaw; // what the next answer carries; -1: nothing
};

struct MirrorStartedFromItsParameter : ::testing::TestWithParam<StartedMirrorCase>
{
};

TEST_P (MirrorStartedFromItsParameter, SendsEveryLaterChangeWhateverValueItGoesTo)
{
    constexpr int gainByte = 22;
    const auto& c = GetParam();
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setAutomatableValue (nullptr, gainCh1, c.startDb);

    auto mirror = makeHidAutomatableParameter (registry, gainCh1, []
                                               { return (juce::int64) 5000; });
    registry.addAutomatableParamListener (mirror.get(), gainCh1, true);
    mirror->setValue (registry.getAutomatableValue (gainCh1));

    Payload p {};
    ASSERT_TRUE (mirror->writeToReportIfChanged (p.data()));
    mirror->setRawFromHardware (p[gainByte]); // echoed

    registry.setAutomatableValue (nullptr, gainCh1, c.laterDb);
    p.fill (0xEE);
    EXPECT_EQ (mirror->writeToReportIfChanged (p.data()) ? p[gainByte] : -1, c.expectedRaw);
    registry.removeAutomatableParamListener (mirror.get(), gainCh1);
}

INSTANTIATE_TEST_SUITE_P (
    Changes, MirrorStartedFromItsParameter,
    ::testing::Values (StartedMirrorCase { "FromNoGainToMinusOneDb", 0.0f, -1.0f, 90 },
                       StartedMirrorCase { "FromPlusTwoDbToMinusOneDb", 2.0f, -1.0f, 90 },
                       StartedMirrorCase { "FromMinusOneDbToNoGain", -1.0f, 0.0f, 80 },
                       StartedMirrorCase { "FromPlusTwoDbToPlusThreeDb", 2.0f, 3.0f, 50 },
                       StartedMirrorCase { "ToTheValueItStartedFrom", 2.0f, 2.0f, -1 }),
    [] (const ::testing::TestParamInfo<StartedMirrorCase>& info)
    { return std::string (info.param.name); });

TEST (HidAutomatableParameterDummy, NeverFlagsNorWritesNorTakesTheUnit)
{
    testing::RegistryFixture fixture;
    HidAutomatableParameterDummy dummy (fixture.registry, loBoostCh2);

    dummy.setValue (3.0f);
    dummy.automatableParamChanged (loBoostCh2, 4.0f);
    dummy.setRawFromHardware (50);

    Payload p {};
    p.fill (0x5A);
    const auto before = p;

    EXPECT_FALSE (dummy.writeToReportIfChanged (p.data()));
    dummy.writeToReport (p.data());
    EXPECT_EQ (p, before);
    EXPECT_EQ (dummy.getValue(), 0.0f);
    EXPECT_FALSE (dummy.isUpdatePending());
}

//==============================================================================
TEST (HidNonAutomatableParameter, AValueOfAnotherTypeCountsAsAChangeAndUnitValuesArriveAsDoubles)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setNonAutomatableValue (nullptr, selectedChannel, 0);
    auto mirror = makeHidNonAutomatableParameter (registry, selectedChannel);

    const auto written = [&]
    {
        Payload p {};
        p[40] = 0xF6;
        return mirror->writeToReportIfChanged (p.data()) ? p[40] : -1;
    };

    EXPECT_EQ (written(), 0xF6) << "built flagged with the registry's value";
    EXPECT_EQ (written(), -1);

    registry.setNonAutomatableValue (nullptr, selectedChannel, 1);
    EXPECT_EQ (written(), 0xF7);
    registry.setNonAutomatableValue (nullptr, selectedChannel, 1.0);
    EXPECT_EQ (written(), 0xF7) << "int 1 then double 1.0";
    registry.setNonAutomatableValue (nullptr, selectedChannel, 1.0);
    EXPECT_EQ (written(), -1);

    mirror->setRawFromHardware (1); // echo
    mirror->setRawFromHardware (0); // then a change on the unit
    mirror->handleUpdateNowIfNeeded();

    const auto value = registry.getNonAutomatableValue (selectedChannel);
    EXPECT_TRUE (value.isDouble());
    EXPECT_EQ ((double) value, 0.0);
}

TEST (HidNonAutomatableParameter, AQueuedUnitValueNeverOverridesANewerPluginValueButARecallDoes)
{
    struct Case
    {
        const char* name;
        bool recall;
        double expected;
        int nextAnswer; // flags byte 40, or -1
    };

    const Case cases[] = { { "queued unit value, then a plug-in change", false, 0.0, 0xF6 },
                           { "recall over the plug-in change", true, 1.0, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testing::RegistryFixture fixture;
        auto& registry = fixture.registry;
        registry.setNonAutomatableValue (nullptr, selectedChannel, 0);
        auto mirror = makeBoundHidNonAutomatableParameter (registry, selectedChannel);

        const auto written = [&]
        {
            Payload p {};
            p[40] = 0xF6;
            return mirror->writeToReportIfChanged (p.data()) ? p[40] : -1;
        };

        ASSERT_EQ (written(), 0xF6);
        mirror->setRawFromHardware (0); // the echo of the first push

        mirror->setRawFromHardware (1); // the unit's value, queued
        registry.setNonAutomatableValue (nullptr, selectedChannel, 0.0); // the newer plug-in value

        if (c.recall)
        {
            mirror->giveWayToRecall();
            mirror->setRawFromHardware (1);
        }

        mirror->handleUpdateNowIfNeeded();
        EXPECT_EQ ((double) registry.getNonAutomatableValue (selectedChannel), c.expected);
        EXPECT_EQ (written(), c.nextAnswer);
        registry.removeNonAutomatableParamListener (mirror.get(), selectedChannel);
    }
}

//==============================================================================
/** The LO BOOST pair, linked through CHANNEL LINKED, with the real converters. */
struct LinkedPair : ::testing::Test
{
    LinkedPair()
    {
        registry.setAutomatableValue (nullptr, channelLinked, 0.0f);
        registry.setAutomatableValue (nullptr, loBoostCh1, 2.0f);
        registry.setAutomatableValue (nullptr, loBoostCh2, 3.0f);
        linker = makeHidStereoLinker (registry, channelLinked, loBoostCh1, loBoostCh2,
                                      makeHidAutomatableParameter (registry, loBoostCh1),
                                      makeHidAutomatableParameter (registry, loBoostCh2));
        linker->pushCurrentValues();
        answer(); // the first push
    }

    /** Bytes 12 and 26 of the next answer; 0xEE where nothing was written. */
    std::pair<int, int> answer()
    {
        Payload p {};
        p[12] = p[26] = 0xEE;
        linker->writeToReportIfChanged (p.data());
        return { p[12], p[26] };
    }

    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    std::unique_ptr<HidStereoLinker> linker;
};

TEST (HidStereoLinker, BuiltWhileLinkedWithTheSidesApartEachSideSendsItsLaterChanges)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setAutomatableValue (nullptr, channelLinked, 1.0f);
    registry.setAutomatableValue (nullptr, loBoostCh1, 2.0f);
    registry.setAutomatableValue (nullptr, loBoostCh2, 3.0f);
    auto linker = makeHidStereoLinker (registry, channelLinked, loBoostCh1, loBoostCh2,
                                       makeHidAutomatableParameter (registry, loBoostCh1),
                                       makeHidAutomatableParameter (registry, loBoostCh2));
    linker->pushCurrentValues();

    Payload p {};
    linker->writeToReportIfChanged (p.data());
    EXPECT_EQ (std::make_pair ((int) p[12], (int) p[26]), std::make_pair (20, 30)) << "each side's own value";
    EXPECT_FLOAT_EQ (linker->getValue (loBoostCh1), 2.0f);
    EXPECT_FLOAT_EQ (linker->getValue (loBoostCh2), 3.0f);

    // CH1 set to the value CH2 holds must still reach CH1's field.
    registry.setAutomatableValue (nullptr, loBoostCh1, 3.0f);
    p.fill (0xEE);
    linker->writeToReportIfChanged (p.data());
    EXPECT_EQ (p[12], 30);
}

TEST_F (LinkedPair, UnlinkedChangesStayOnTheirSide)
{
    registry.setAutomatableValue (nullptr, loBoostCh2, 4.4f);
    EXPECT_EQ (answer(), std::make_pair (0xEE, 44));
}

TEST_F (LinkedPair, EveryFieldCarriesItsOwnParametersValueLinkedOrNot)
{
    // Linking writes nothing: the user's link copies through the parameters themselves, and a
    // linked unit moves its other channel on its own.
    registry.setAutomatableValue (nullptr, channelLinked, 1.0f);
    EXPECT_EQ (answer(), std::make_pair (0xEE, 0xEE));

    struct Case
    {
        float link;
        int id;
        float value;
        std::pair<int, int> written;
    };

    // CHANNEL LINKED 0.5 rounds to 0 (ties to even): unlinked.
    const Case cases[] = { { 1.0f, loBoostCh1, 5.1f, { 51, 0xEE } }, { 1.0f, loBoostCh2, 6.0f, { 0xEE, 60 } }, { 0.5f, loBoostCh1, 1.0f, { 10, 0xEE } }, { 0.0f, loBoostCh2, 7.0f, { 0xEE, 70 } } };

    for (auto& c : cases)
    {
        registry.setAutomatableValue (nullptr, channelLinked, c.link);
        registry.setAutomatableValue (nullptr, c.id, c.value);
        EXPECT_EQ (answer(), c.written) << "link " << c.link << " id " << c.id;
    }
}

TEST_F (LinkedPair, WhileLinkedTheUnitsCopyOfTheOtherSideIsFollowedWithoutAGesture)
{
    struct Case
    {
        float link;
        int raw; // CH2's field as the unit reports it next
        bool gesture;
    };

    // CH1 holds 2.0 (raw 20): the unit's copy of it on CH2 is nobody's gesture; another value,
    // or the same one while unlinked, is a change made on the unit.
    const Case cases[] = { { 1.0f, 20, false }, { 1.0f, 45, true }, { 0.0f, 20, true } };

    for (auto& c : cases)
    {
        registry.setAutomatableValue (nullptr, channelLinked, 0.0f);
        registry.setAutomatableValue (nullptr, loBoostCh2, 3.0f);
        linker = makeHidStereoLinker (registry, channelLinked, loBoostCh1, loBoostCh2,
                                      makeHidAutomatableParameter (registry, loBoostCh1),
                                      makeHidAutomatableParameter (registry, loBoostCh2));
        linker->pushCurrentValues();
        answer();
        linker->setRawFromHardware (loBoostCh1, 20); // both echoed
        linker->setRawFromHardware (loBoostCh2, 30);
        registry.setAutomatableValue (nullptr, channelLinked, c.link);

        RecordingAutomatableListener recorder;
        registry.addAutomatableParamListener (&recorder, loBoostCh2, false);
        linker->setRawFromHardware (loBoostCh2, c.raw);
        testing::pumpMessages();
        registry.removeAutomatableParamListener (&recorder, loBoostCh2);
        linker.reset();

        EXPECT_FLOAT_EQ (registry.getAutomatableValue (loBoostCh2), c.raw * 0.1f) << c.raw;
        const auto gestures = std::count_if (recorder.events.begin(), recorder.events.end(), [] (const AutomatableEvent& e)
                                             { return e.kind == AutomatableEvent::gestureBegin; });
        EXPECT_EQ (gestures, c.gesture ? 1 : 0) << "link " << c.link << " raw " << c.raw;
    }
}

TEST_F (LinkedPair, AChangeFromTheUnitIsNotWrittenToTheOtherSide)
{
    registry.setAutomatableValue (nullptr, channelLinked, 1.0f);
    answer();
    linker->setRawFromHardware (loBoostCh1, 20); // both fields echoed
    linker->setRawFromHardware (loBoostCh2, 20);

    linker->setRawFromHardware (loBoostCh1, 77);
    testing::pumpMessages();

    const auto fromUnit = 77 * 0.1f; // tenth steps, computed as the unit's raw steps are
    EXPECT_EQ (registry.getAutomatableValue (loBoostCh1), fromUnit);
    EXPECT_EQ (linker->getValue (loBoostCh1), fromUnit);
    EXPECT_EQ (answer(), std::make_pair (0xEE, 0xEE));
}
} // namespace
