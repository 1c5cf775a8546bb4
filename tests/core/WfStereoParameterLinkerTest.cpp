/*
 * Tests a linker that repeats changes and gestures of one stereo parameter on its partner. A set
 * on one member is posted as a text message and reaches the partner when the message loop turns,
 * with the linker as its source. Most tests therefore act on the registry, pump, and then read the
 * partner's value and recorded events. The cases cover which sources are repeated, how the link
 * parameter switches repeating on and off, and what becomes of queued changes and open gestures
 * when the link goes off, mirroring is suspended or the linker is destroyed.
 */
#include "core/WfStereoParameterLinker.h"

#include "core/WfDawParameter.h"
#include "support/MessagePump.h"
#include "support/RecordingListeners.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
using Listener = WfParamsManager::AutomatableParamListener;
using testing::beginEvent;
using testing::changeEvent;
using testing::endEvent;
using Events = std::vector<testing::AutomatableEvent>;

// Stands for the hardware unit's mirror of a parameter.
struct UnitSource : Listener, ExternalChangeSource
{
};

// Keeps the text of each message the linker posts. Their number tells a change that was not
// repeated from one that was repeated without a visible effect.
struct MessageRecorder : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

class WfStereoParameterLinkerTest : public ::testing::Test
{
protected:
    static constexpr int numIds = 31;
    static constexpr int linkId = 30;
    static constexpr int leftId = 2;
    static constexpr int rightId = 3;

    WfStereoParameterLinkerTest()
    {
        for (int id = 0; id < numIds; ++id)
        {
            hostParameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (id), 1 },
                                                                                   "P" + juce::String (id),
                                                                                   juce::NormalisableRange<float> (-1.0e6f, 1.0e6f), 0.0f));
            registry.addAutomatableParameter (hostParameters.back().get());
        }

        // Set before the linker is built, because it reads the link value at construction; the
        // tests thus start with the link on.
        registry.setAutomatableValue (nullptr, linkId, 1.0f);
        linker = makeStereoParameterLinker (&registry, linkId, leftId, rightId);
        linker->addActionListener (&posted);

        // Registered without the initial value, so both event lists start empty.
        registry.addAutomatableParamListener (&leftEvents, leftId, true);
        registry.addAutomatableParamListener (&rightEvents, rightId, true);
    }

    ~WfStereoParameterLinkerTest() override
    {
        // The linker goes first and the queue is emptied afterwards, while the registry and the
        // listeners that a late message could touch still exist.
        linker.reset();
        testing::pumpMessages();
    }

    void setLink (float value) { registry.setAutomatableValue (nullptr, linkId, value); }

    // Two turns: the repeat itself, then anything the repeat might have posted in turn.
    static void settle() { testing::pumpMessages (2); }

    /** Whether the registry holds no open gesture on the id: only then is a new begin reported. */
    bool gestureIsClosed (int id)
    {
        // Meant for the two linked ids only: any id other than leftId reads the right list.
        auto& events = id == leftId ? leftEvents.events : rightEvents.events;
        // If a gesture is still open, this begin only deepens it and the last event is not the
        // probe's. The end below restores the depth either way. On a closed id the check itself
        // adds events, so a test that goes on has to clear the list.
        registry.beginChangeGesture (&probe, id);
        const bool reported = ! events.empty() && events.back() == beginEvent (&probe, id);
        registry.endChangeGesture (&probe, id);
        return reported;
    }

    std::vector<std::unique_ptr<juce::AudioParameterFloat>> hostParameters;
    WfParamsManager registry { nullptr };
    Listener control;
    UnitSource unit, probe; // the probe is not repeated, so it does not disturb what it checks
    // With the range 0 to 10, a normalised host value of 0.4 becomes 4.0 in the registry.
    WfDawParameter dawParameter { &registry, leftId, "host", { 0.0, 10.0 }, 0.0f, {} };
    testing::RecordingAutomatableListener leftEvents, rightEvents;
    MessageRecorder posted;
    // Declared last so that it would be destroyed before the registry it listens to, even without
    // the explicit reset.
    std::unique_ptr<WfStereoParameterLinker> linker;
};

//==============================================================================
TEST_F (WfStereoParameterLinkerTest, repeatsOneTurnLaterWithItselfAsSourceAndNoEcho)
{
    struct Case
    {
        int from, to;
        testing::RecordingAutomatableListener& fromEvents;
        testing::RecordingAutomatableListener& toEvents;
    };

    for (auto c : { Case { leftId, rightId, leftEvents, rightEvents }, Case { rightId, leftId, rightEvents, leftEvents } })
    {
        SCOPED_TRACE (c.from);
        const float before = registry.getAutomatableValue (c.to);
        // Differs from the value both members hold, so the repeat is visible: the first direction
        // goes from 0 to 3, the second from 3 to 6.
        const float x = before + 3.0f;
        leftEvents.events.clear();
        rightEvents.events.clear();
        posted.messages.clear();

        registry.setAutomatableValue (&control, c.from, x);
        // Nothing may happen inside the set itself, only when the message loop turns.
        EXPECT_EQ (registry.getAutomatableValue (c.to), before);

        testing::pumpMessages();
        EXPECT_EQ (registry.getAutomatableValue (c.to), x);
        EXPECT_EQ (c.toEvents.events, Events { changeEvent (linker.get(), c.to, x) });

        settle();
        // After two more turns the origin still shows only its own change. An echo would add an
        // event here and a second message below.
        EXPECT_EQ (c.fromEvents.events, Events { changeEvent (&control, c.from, x) });
        EXPECT_EQ (posted.messages.size(), 1);
    }
}

TEST_F (WfStereoParameterLinkerTest, repeatsOnlyChangesTheHostAndTheUnitCannotHold)
{
    struct Case
    {
        const char* name;
        Listener* source;
        bool repeated;
    };

    const Case cases[] = {
        { "null (recall, paste, undo)", nullptr, true },
        { "control", &control, true },
        { "host parameter", &dawParameter, false },
        { "unit", &unit, false },
        { "the linker itself", linker.get(), false },
    };

    float x = 10.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts a marker on the partner that no x equals. The linker is named as the source so that
        // this set is not itself repeated onto the left member.
        registry.setAutomatableValue (linker.get(), rightId, -1.0f);
        posted.messages.clear();
        x += 1.0f;

        registry.setAutomatableValue (c.source, leftId, x);
        settle();

        EXPECT_EQ (registry.getAutomatableValue (rightId), c.repeated ? x : -1.0f);
        EXPECT_EQ (posted.messages.size(), c.repeated ? 1 : 0);
    }
}

TEST_F (WfStereoParameterLinkerTest, hostAutomationThroughTheHostParameterChangesOneChannel)
{
    dawParameter.setValue (0.4f);
    // The host value does not have to be in the registry when setValue returns, so the test waits
    // for it before it looks for a repeat.
    ASSERT_TRUE (testing::pumpUntil ([this] { return registry.getAutomatableValue (leftId) != 0.0f; }));
    settle();

    EXPECT_FLOAT_EQ (registry.getAutomatableValue (leftId), 4.0f);
    EXPECT_EQ (registry.getAutomatableValue (rightId), 0.0f);
    EXPECT_TRUE (posted.messages.isEmpty());
}

TEST_F (WfStereoParameterLinkerTest, linkFollowsTheRoundedLinkValueFromAnySource)
{
    struct Case
    {
        float link;
        Listener* source;
        bool linked;
    };

    const Case cases[] = {
        { 0.0f, nullptr, false }, { 1.0f, &dawParameter, true }, { 0.4f, &control, false },
        { 0.6f, &unit, true },    { 2.0f, nullptr, false },      { 1.4f, linker.get(), true },
    };

    float x = 0.0f;

    // The link is on only when its value rounds to exactly 1: 0.6 and 1.4 do, 0.4 gives 0, and 2.0
    // is off although it is not zero. The cases alternate between off and on, so each has to flip
    // the state the one before it left.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // Sources whose changes are not repeated, the linker included, still switch the link.
        registry.setAutomatableValue (c.source, linkId, c.link);
        registry.setAutomatableValue (linker.get(), rightId, -1.0f);
        x += 1.0f;

        registry.setAutomatableValue (&control, leftId, x);
        settle();

        EXPECT_EQ (registry.getAutomatableValue (rightId), c.linked ? x : -1.0f);
        EXPECT_EQ (linker->isLinked(), c.linked);
    }
}

TEST_F (WfStereoParameterLinkerTest, readsTheLinkAtConstruction)
{
    setLink (0.0f);
    // The link went off before this linker existed, so it gets no notification of it and can know
    // only by reading the value.
    auto other = makeStereoParameterLinker (&registry, linkId, 4, 5);

    registry.setAutomatableValue (&control, 4, 7.0f);
    settle();
    EXPECT_EQ (registry.getAutomatableValue (5), 0.0f);

    setLink (1.0f);
    registry.setAutomatableValue (&control, 4, 8.0f);
    settle();
    EXPECT_EQ (registry.getAutomatableValue (5), 8.0f);
}

TEST_F (WfStereoParameterLinkerTest, messagesNameKindTargetAndValue)
{
    registry.beginChangeGesture (&control, rightId);
    registry.setAutomatableValue (&control, rightId, 3.5f);
    registry.endChangeGesture (&control, rightId);
    testing::pumpMessages();

    // Each message holds the kind, the target id and the value. The change was made on id 3, so
    // the target is its partner 2. Here 2 is a begin, 1 a change and 3 an end, and both gesture
    // edges carry 0 as their value.
    EXPECT_EQ (posted.messages.joinIntoString (" ").toStdString(), "2|2|0 1|2|3.5 3|2|0");
}

TEST_F (WfStereoParameterLinkerTest, repeatedValuesReadBackAsTheSameFloat)
{
    // The values travel as text, so the format needs enough digits and exponents to give back the
    // same float. The list mixes long fractions, very small numbers and the limits of the type,
    // and the comparison below is exact.
    const float values[] = { 12345.67f, 1234.567f, 3.3f, -0.1f, 1.0e-7f, 16777215.0f, 20000.0f,
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::denorm_min() };

    for (auto x : values)
    {
        registry.setAutomatableValue (&control, leftId, x);
        settle();
        EXPECT_EQ (registry.getAutomatableValue (rightId), x);
    }
}

TEST_F (WfStereoParameterLinkerTest, gestureReachesThePartnerInOrder)
{
    registry.beginChangeGesture (&control, rightId);

    for (auto x : { 100.0f, 200.0f, 300.0f })
        registry.setAutomatableValue (&control, rightId, x);

    registry.endChangeGesture (&control, rightId);
    // The whole gesture is still queued at this point.
    EXPECT_TRUE (leftEvents.events.empty());

    settle();
    auto* l = linker.get();
    // Intermediate values are not merged: five calls on the right member become five on the left
    // in the same order, with the changes between begin and end.
    EXPECT_EQ (leftEvents.events, (Events { beginEvent (l, leftId), changeEvent (l, leftId, 100.0f), changeEvent (l, leftId, 200.0f),
                                            changeEvent (l, leftId, 300.0f), endEvent (l, leftId) }));
    EXPECT_TRUE (gestureIsClosed (leftId));
}

TEST_F (WfStereoParameterLinkerTest, switchingTheLinkOffDropsQueuedChanges)
{
    // This repeat is still queued when the link goes off, and must not be applied late.
    registry.setAutomatableValue (&control, leftId, 3.0f);
    setLink (0.0f);
    settle();

    EXPECT_EQ (registry.getAutomatableValue (rightId), 0.0f);
    EXPECT_TRUE (rightEvents.events.empty());
}

TEST_F (WfStereoParameterLinkerTest, switchingTheLinkOffClosesEveryGestureOpenedOnThePartner)
{
    auto* l = linker.get();

    {
        SCOPED_TRACE ("end queued when the link goes off");
        registry.beginChangeGesture (&control, leftId);
        // Lets the begin reach the partner, so the linker now owes it an end. That end has to come
        // exactly once, whatever happens to the link.
        testing::pumpMessages();
        registry.endChangeGesture (&control, leftId);
        setLink (0.0f);
        settle();

        EXPECT_EQ (rightEvents.events, (Events { beginEvent (l, rightId), endEvent (l, rightId) }));
        EXPECT_TRUE (gestureIsClosed (rightId));
    }

    {
        SCOPED_TRACE ("link goes off during the gesture");
        setLink (1.0f);
        // Needed because the gesture check above left its own begin and end in the list.
        rightEvents.events.clear();
        registry.beginChangeGesture (&control, leftId);
        testing::pumpMessages();
        // Here the link goes off before the control lets go, so the end that follows must not lead
        // to a second one on the partner.
        setLink (0.0f);
        registry.endChangeGesture (&control, leftId);
        settle();

        EXPECT_EQ (rightEvents.events, (Events { beginEvent (l, rightId), endEvent (l, rightId) }));
        EXPECT_TRUE (gestureIsClosed (rightId));
    }

    {
        SCOPED_TRACE ("begin still queued when the link goes off");
        setLink (1.0f);
        rightEvents.events.clear();
        registry.beginChangeGesture (&control, leftId);
        registry.setAutomatableValue (&control, leftId, 5.0f);
        // The begin has not reached the partner yet, so it is dropped together with the change,
        // and no end is owed.
        setLink (0.0f);
        settle();
        registry.endChangeGesture (&control, leftId);
        settle();

        EXPECT_TRUE (rightEvents.events.empty());
        EXPECT_TRUE (gestureIsClosed (rightId));
    }
}

TEST_F (WfStereoParameterLinkerTest, aLateEndDoesNotCloseAGestureTheLinkerDidNotOpen)
{
    // The partner's own gesture is open when the end of a gesture whose begin was never
    // repeated arrives: it must stay open for its owner.
    setLink (0.0f);
    // Made while the link is off, so this begin is not repeated and the linker has nothing open on
    // the partner.
    registry.beginChangeGesture (&control, leftId);
    setLink (1.0f);
    // The probe is not a repeated source, so its gesture stays on the right member only.
    registry.beginChangeGesture (&probe, rightId);
    registry.endChangeGesture (&control, leftId);
    settle();

    // A repeated end would have closed the probe's gesture and added an end event.
    EXPECT_EQ (rightEvents.events, Events { beginEvent (&probe, rightId) });
    registry.endChangeGesture (&probe, rightId);
}

TEST_F (WfStereoParameterLinkerTest, suspendedBulkChangeOfBothMembersIsNotRepeated)
{
    // Without the suspension both sets would be queued for the opposite member: the right one
    // would get 5 and the left one 6, which swaps the two values.
    linker->setMirroringSuspended (true);

    for (auto [id, x] : { std::pair { leftId, 5.0f }, std::pair { rightId, 6.0f } })
    {
        registry.beginChangeGesture (nullptr, id);
        registry.setAutomatableValue (nullptr, id, x);
        registry.endChangeGesture (nullptr, id);
    }

    // Lifted before the loop turns, so the changes must have been left out when they were made,
    // not merely when messages are delivered.
    linker->setMirroringSuspended (false);
    settle();

    EXPECT_EQ (registry.getAutomatableValue (leftId), 5.0f);
    EXPECT_EQ (registry.getAutomatableValue (rightId), 6.0f);
    EXPECT_TRUE (posted.messages.isEmpty());

    // Repeating has to work again straight after the suspension, without touching the link.
    registry.setAutomatableValue (&control, leftId, 7.0f);
    settle();
    EXPECT_EQ (registry.getAutomatableValue (rightId), 7.0f);
}

TEST_F (WfStereoParameterLinkerTest, suspensionDropsRepeatsThatTheBulkChangeOvertook)
{
    // Queues a 3 for the right member. If it survived the suspension, it would overwrite the 6 set
    // below.
    registry.setAutomatableValue (&control, leftId, 3.0f);

    linker->setMirroringSuspended (true);
    registry.setAutomatableValue (nullptr, leftId, 5.0f);
    registry.setAutomatableValue (nullptr, rightId, 6.0f);
    linker->setMirroringSuspended (false);
    settle();

    EXPECT_EQ (registry.getAutomatableValue (leftId), 5.0f);
    EXPECT_EQ (registry.getAutomatableValue (rightId), 6.0f);
}

TEST_F (WfStereoParameterLinkerTest, suspensionStillEndsRepeatedGestures)
{
    auto* l = linker.get();
    registry.beginChangeGesture (&control, leftId);
    testing::pumpMessages();

    // The begin was already repeated, so its end must get through despite the suspension. The
    // second gesture lies wholly inside it and leaves nothing, so the partner sees one begin and
    // one end.
    linker->setMirroringSuspended (true);
    registry.endChangeGesture (&control, leftId);
    registry.beginChangeGesture (&control, leftId);
    registry.endChangeGesture (&control, leftId);
    linker->setMirroringSuspended (false);
    settle();

    EXPECT_EQ (rightEvents.events, (Events { beginEvent (l, rightId), endEvent (l, rightId) }));
    EXPECT_TRUE (gestureIsClosed (rightId));
}

TEST_F (WfStereoParameterLinkerTest, destroyedLinkerDeliversNothingAndHearsNothing)
{
    registry.setAutomatableValue (&control, leftId, 3.0f);
    // Destroyed with a repeat still in the queue. The pump that follows must find nobody to
    // deliver it to, so the right member keeps its 0.
    linker.reset();
    settle();
    EXPECT_EQ (registry.getAutomatableValue (rightId), 0.0f);

    // Would reach freed memory if the linker were still listening.
    setLink (0.0f);
    registry.setAutomatableValue (&control, leftId, 4.0f);
    registry.beginChangeGesture (&control, rightId);
    registry.endChangeGesture (&control, rightId);
    settle();
    EXPECT_EQ (registry.getAutomatableValue (rightId), 0.0f);
}
} // namespace
