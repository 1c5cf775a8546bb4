#include "core/ORNqUndoManager.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int numIds = 31;

/** The history wired into a plain registry the way the parameter set wires it, with a clock
    the test moves by hand. */
struct UndoRig : ::testing::RegistryFixture
{
    UndoRig()
    {
        undo.setClock ([this]
                       { return nowMs; });

        for (int id = 0; id < numIds; ++id)
        {
            undo.automatableParamChanged (id, registry.getAutomatableValue (id));
            registry.addAutomatableParamListener (&undo, id, true);
        }
    }

    ~UndoRig()
    {
        for (int id = 0; id < numIds; ++id)
            registry.removeAutomatableParamListener (&undo, id);
    }

    void advance (juce::uint32 ms) { nowMs += ms; }

    /** A control's edit: begin, one set, end, all at the current time. */
    void edit (int id, float value)
    {
        registry.beginChangeGesture (nullptr, id);
        registry.setAutomatableValue (nullptr, id, value);
        registry.endChangeGesture (nullptr, id);
    }

    /** What the parameter set's "undo" and "redo" do around the history. */
    void applyCurrentState()
    {
        for (int id = 0; id < numIds; ++id)
        {
            const auto target = undo.getCurrentStateValue (id);

            if (target != registry.getAutomatableValue (id))
            {
                registry.beginChangeGesture (nullptr, id);
                registry.setAutomatableValue (nullptr, id, target);
                registry.endChangeGesture (nullptr, id);
            }
        }
    }

    void undoOnce()
    {
        undo.stepUndo();
        applyCurrentState();
        undo.finishApplying();
    }

    void redoOnce()
    {
        undo.stepRedo();
        applyCurrentState();
        undo.finishApplying();
    }

    bool lastPublished (int id) const
    {
        auto values = recorder.valuesOf (id);
        return !values.empty() && (bool) values.back();
    }

    juce::uint32 nowMs = 100000;
    ORNqUndoManager undo { &registry };
    ::testing::ScopedNonAutomatableRecorder recorder { registry, { canUndo, canRedo } };
};

struct ORNqUndoManagerTest : ::testing::Test, UndoRig
{
};

//==============================================================================
TEST (ORNqUndoManager, quietGapsLongerThanHalfASecondSeparateSteps)
{
    // The gap runs from the end of the first edit to the begin of the second.
    const struct
    {
        juce::uint32 gapMs;
        int steps;
    } cases[] = { { 0, 1 }, { 200, 1 }, { 500, 1 }, { 501, 2 }, { 600, 2 } };

    for (auto& c : cases)
    {
        UndoRig t;
        t.advance (1000);
        t.registry.beginChangeGesture (nullptr, gainCh1);
        t.advance (3000); // a long drag: only its end counts
        t.registry.endChangeGesture (nullptr, gainCh1);
        t.advance (c.gapMs);
        t.edit (hiCutCh1, 2.0f);

        EXPECT_EQ (t.undo.getNumStates(), 1 + c.steps) << "gap " << c.gapMs;
        EXPECT_EQ (t.undo.getIndex(), c.steps) << "gap " << c.gapMs;
    }
}

TEST_F (ORNqUndoManagerTest, eachStepKeepsTheValuesFromBeforeIt)
{
    advance (1000);
    edit (gainCh1, 3.0f);
    advance (600);
    edit (gainCh1, 6.0f);
    edit (hiCutCh1, 2.0f); // same step: no quiet gap

    ASSERT_EQ (undo.getNumStates(), 3);
    EXPECT_EQ (undo.getCurrentStateValue (gainCh1), 6.0f);
    EXPECT_EQ (undo.getCurrentStateValue (hiCutCh1), 2.0f);

    undoOnce();
    EXPECT_EQ (registry.getAutomatableValue (gainCh1), 3.0f);
    EXPECT_EQ (registry.getAutomatableValue (hiCutCh1), (float) getParamDefaultValue (hiCutCh1));

    undoOnce();
    EXPECT_EQ (registry.getAutomatableValue (gainCh1), (float) getParamDefaultValue (gainCh1));
    EXPECT_FALSE (undo.canUndo());

    redoOnce();
    redoOnce();
    EXPECT_EQ (registry.getAutomatableValue (gainCh1), 6.0f);
    EXPECT_EQ (registry.getAutomatableValue (hiCutCh1), 2.0f);
    EXPECT_FALSE (undo.canRedo());
}

TEST_F (ORNqUndoManagerTest, aGestureSoonAfterConstructionCannotBeUndone)
{
    advance (400);
    edit (gainCh1, 3.0f);

    EXPECT_EQ (undo.getNumStates(), 1);
    EXPECT_EQ (undo.getCurrentStateValue (gainCh1), 3.0f);
    EXPECT_FALSE (lastPublished (canUndo));
}

TEST_F (ORNqUndoManagerTest, aGestureThatBeginsWhileAnotherIsOpenJoinsItsStep)
{
    advance (1000);
    registry.beginChangeGesture (nullptr, gainCh1);
    ASSERT_EQ (undo.getNumStates(), 2);

    // Another id, long after the last event.
    advance (2000);
    registry.beginChangeGesture (nullptr, hiCutCh1);
    registry.setAutomatableValue (nullptr, hiCutCh1, 4.0f);
    registry.endChangeGesture (nullptr, hiCutCh1);

    // The same id from a second source: the registry reports nothing, nothing changes.
    advance (2000);
    WfParamsManager::AutomatableParamListener otherControl;
    registry.beginChangeGesture (&otherControl, gainCh1);
    registry.setAutomatableValue (&otherControl, gainCh1, 5.0f);
    registry.endChangeGesture (&otherControl, gainCh1);

    EXPECT_EQ (undo.getNumStates(), 2);
    registry.endChangeGesture (nullptr, gainCh1);
    EXPECT_EQ (undo.getNumStates(), 2);
    EXPECT_EQ (undo.getCurrentStateValue (hiCutCh1), 4.0f);
    EXPECT_EQ (undo.getCurrentStateValue (gainCh1), 5.0f);

    // Every gesture is closed again, so the next quiet begin opens a step.
    advance (600);
    edit (gainCh2, 1.0f);
    EXPECT_EQ (undo.getNumStates(), 3);
}

TEST_F (ORNqUndoManagerTest, hostAutomationIsRecordedButOpensNoStep)
{
    advance (1000);
    edit (gainCh1, 3.0f);
    advance (5000);

    WfParamsManager::AutomatableParamListener hostParameter;
    registry.setAutomatableValue (&hostParameter, gainCh2, 7.0f);
    registry.setAutomatableValue (nullptr, hiCutCh2, 8.0f);

    EXPECT_EQ (undo.getNumStates(), 2);
    EXPECT_EQ (undo.getCurrentStateValue (gainCh2), 7.0f);
    EXPECT_EQ (undo.getCurrentStateValue (hiCutCh2), 8.0f);
}

TEST_F (ORNqUndoManagerTest, fortyStepsKeepTheLast33States)
{
    constexpr int steps = 40;
    constexpr int maxStates = 33;

    for (int i = 1; i <= steps; ++i)
    {
        advance (1000);
        edit (gainCh1, (float) i);
    }

    EXPECT_EQ (undo.getNumStates(), maxStates);
    EXPECT_TRUE (lastPublished (canUndo));
    EXPECT_FALSE (lastPublished (canRedo));

    // State i holds the value of step i; the oldest kept state is the one of step 40 - 32.
    int undos = 0;

    while (undo.canUndo())
    {
        undoOnce();
        ++undos;
        ASSERT_EQ (registry.getAutomatableValue (gainCh1), (float) (steps - undos));
    }

    EXPECT_EQ (undos, maxStates - 1);
    EXPECT_EQ (registry.getAutomatableValue (gainCh1), (float) (steps - (maxStates - 1)));
    EXPECT_FALSE (lastPublished (canUndo));
    EXPECT_TRUE (lastPublished (canRedo));
}

TEST (ORNqUndoManager, aNewStepAfterUndoDiscardsTheRedoStatesOnlyAfterAQuietGap)
{
    const struct
    {
        juce::uint32 gapMs;
        bool keepsRedo;
    } cases[] = { { 300, true }, { 500, true }, { 600, false } };

    for (auto& c : cases)
    {
        UndoRig t;
        t.advance (1000);
        t.edit (gainCh1, 3.0f);
        t.advance (1000);
        t.edit (gainCh1, 6.0f);
        t.undoOnce();
        ASSERT_TRUE (t.undo.canRedo());
        ASSERT_EQ (t.registry.getAutomatableValue (gainCh1), 3.0f);

        // The application's own gestures are not events: the gap runs from the last edit.
        t.advance (c.gapMs);
        t.recorder.clear();
        t.registry.beginChangeGesture (nullptr, hiCutCh1);

        EXPECT_EQ (t.lastPublished (canRedo), c.keepsRedo) << "gap " << c.gapMs;
        // Either way three states: the redo state kept, or dropped and replaced by the new step.
        EXPECT_EQ (t.undo.getNumStates(), 3) << "gap " << c.gapMs;
        EXPECT_EQ (t.undo.getIndex(), c.keepsRedo ? 1 : 2) << "gap " << c.gapMs;

        t.registry.setAutomatableValue (nullptr, hiCutCh1, 2.0f);
        t.registry.endChangeGesture (nullptr, hiCutCh1);

        if (c.keepsRedo)
        {
            // The change went into the live state, and redo brings back the later step as it was.
            t.redoOnce();
            EXPECT_EQ (t.registry.getAutomatableValue (gainCh1), 6.0f);
            EXPECT_EQ (t.registry.getAutomatableValue (hiCutCh1), (float) getParamDefaultValue (hiCutCh1));
            t.undoOnce();
            EXPECT_EQ (t.registry.getAutomatableValue (hiCutCh1), 2.0f);
        }
        else
        {
            t.undoOnce();
            EXPECT_EQ (t.registry.getAutomatableValue (gainCh1), 3.0f);
            EXPECT_EQ (t.registry.getAutomatableValue (hiCutCh1), (float) getParamDefaultValue (hiCutCh1));
        }
    }
}

TEST_F (ORNqUndoManagerTest, applyingIgnoresGesturesButRecordsValues)
{
    advance (1000);
    edit (gainCh1, 3.0f);
    advance (1000);

    undo.stepUndo();
    EXPECT_TRUE (undo.isApplying());
    recorder.clear();

    // Gestures far apart and left open while applying: none of them counts.
    registry.beginChangeGesture (nullptr, gainCh1);
    advance (1000);
    registry.setAutomatableValue (nullptr, gainCh1, 1.5f);
    registry.beginChangeGesture (nullptr, hiCutCh1);
    EXPECT_EQ (undo.getNumStates(), 2);
    EXPECT_TRUE (recorder.isEmpty());
    EXPECT_EQ (undo.getCurrentStateValue (gainCh1), 1.5f);

    undo.finishApplying();
    EXPECT_FALSE (undo.isApplying());
    ASSERT_EQ (recorder.count (canUndo), 1);
    ASSERT_EQ (recorder.count (canRedo), 1);
    EXPECT_FALSE (lastPublished (canUndo));
    EXPECT_TRUE (lastPublished (canRedo));

    // Ends of gestures begun while applying are counted (the registry reports them): the
    // history must not be left unable to start steps.
    registry.endChangeGesture (nullptr, gainCh1);
    registry.endChangeGesture (nullptr, hiCutCh1);
    advance (1000);
    edit (gainCh2, 1.0f);
    EXPECT_EQ (undo.getIndex(), 1);
    EXPECT_FALSE (lastPublished (canRedo));
}

TEST_F (ORNqUndoManagerTest, stepsStopAtBothEnds)
{
    undo.stepUndo();
    EXPECT_EQ (undo.getIndex(), 0);
    undo.stepRedo();
    EXPECT_EQ (undo.getIndex(), 0);
    undo.finishApplying();

    advance (1000);
    edit (gainCh1, 3.0f);
    undo.stepRedo();
    EXPECT_EQ (undo.getIndex(), 1);
    undo.finishApplying();
}

TEST_F (ORNqUndoManagerTest, everyGestureEventPublishesBothFlags)
{
    advance (1000);
    edit (gainCh1, 3.0f);
    recorder.clear();

    advance (100); // joins the step: nothing changes, both flags are told anyway
    registry.beginChangeGesture (nullptr, gainCh1);
    ASSERT_EQ (recorder.count (canUndo), 1);
    ASSERT_EQ (recorder.count (canRedo), 1);

    registry.endChangeGesture (nullptr, gainCh1);
    ASSERT_EQ (recorder.count (canUndo), 2);
    ASSERT_EQ (recorder.count (canRedo), 2);

    for (auto& v : recorder.valuesOf (canUndo))
        EXPECT_TRUE (v.isBool() && (bool) v);

    for (auto& v : recorder.valuesOf (canRedo))
        EXPECT_TRUE (v.isBool() && !(bool) v);

    EXPECT_TRUE ((bool) registry.getNonAutomatableValue (canUndo));
    EXPECT_FALSE ((bool) registry.getNonAutomatableValue (canRedo));
}

TEST (ORNqUndoManager, theQuietGapSurvivesTheCounterWrapping)
{
    const struct
    {
        juce::uint32 beginAt;
        bool newStep;
    } cases[] = { { 0x100u, true }, { 0x50u, false } };

    for (auto& c : cases)
    {
        UndoRig t;
        t.nowMs = 0xFFFFFE00u;
        t.registry.beginChangeGesture (nullptr, gainCh1);
        t.nowMs = 0xFFFFFF00u;
        t.registry.endChangeGesture (nullptr, gainCh1);
        const int before = t.undo.getNumStates();

        // 0xFFFFFF00 + 0x200 wraps to 0x100 (512 ms later); 0x50 is 336 ms later.
        t.nowMs = c.beginAt;
        t.edit (gainCh2, 1.0f);

        EXPECT_EQ (t.undo.getNumStates(), before + (c.newStep ? 1 : 0)) << "begin at " << c.beginAt;
    }
}
} // namespace
