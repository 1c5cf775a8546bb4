/*
 * Sends synthetic mouse and wheel events to encoder knobs and checks what reaches the parameter,
 * the host and the screen. The fixture owns the processor, the parent panel and the timer service,
 * while each test builds its knobs as locals and connects them through bind before sending any
 * event. Input goes to the knob or its name label; results are read back from the parameters
 * manager, the host's gesture record, the look's cap angle or the component bounds. Tests that
 * judge the gesture record clear it after bind, so that setup does not count.
 */
#include "controls/ORNq_Encoder.h"
#include "controls/ORNq_LAF.h"
#include "core/ORNqParamCatalogue.h"
#include "support/KnobRig.h"
#include "support/MessagePump.h"
#include "support/ShowingWindow.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
constexpr int knobSize = 117;
// 117 / 2 = 58.5. The knob is square, so wheel uses it for y as well.
constexpr float centreX = knobSize / 2.0f;

class EncoderEditing : public ::testing::Test
{
protected:
    ORNqParamsManager& params() { return processor.getParams(); }
    HostRecorder& host() { return processor.host; }

    // Connects a knob in the order the tests rely on: parent first, then the parameter, then the
    // bounds. The resize that setBounds triggers therefore runs with the parameter known, and the
    // number of label rows depends on it.
    ORNq_Encoder& bind (ORNq_Encoder& knob, int id)
    {
        knob.setTimerService (timers);
        knob.addToParent (panel, true);
        knob.attachToParameter (&params(), id);
        knob.setBounds (100, 100, knobSize, knobSize);
        return knob;
    }

    // Gives each event a time one higher than the last (1001, 1002, ...). juce::Slider drops a
    // wheel event that carries the same time as the one before, so equal times would lose steps.
    void wheel (ORNq_Encoder& k, float deltaY)
    {
        k.mouseWheelMove (MouseEvents::make (k, { centreX, centreX }, {}, { centreX, centreX }, false, juce::Time (++wheelTime)),
                          MouseEvents::wheel (deltaY));
    }

    static void press (ORNq_Encoder& k, float y) { k.mouseDown (MouseEvents::make (k, { centreX, y }, MouseEvents::left(), { centreX, y }, false)); }
    // The distance counts from downY, not from the previous drag, and upwards is positive: downY
    // 1000 and y 500 mean 500 px up. Successive drags of one press must pass the same downY.
    static void drag (ORNq_Encoder& k, float downY, float y) { k.mouseDrag (MouseEvents::make (k, { centreX, y }, MouseEvents::left(), { centreX, downY }, true)); }
    static void release (ORNq_Encoder& k, float downY, float y) { k.mouseUp (MouseEvents::make (k, { centreX, y }, {}, { centreX, downY }, true)); }

    // Runs when the test's local knobs are gone but the members below still exist, so queued
    // messages are delivered here and not during a later test.
    void TearDown() override { pumpMessages(); }

    // The knobs hold on to these members without owning them. Being locals of a test body, they
    // are destroyed before the fixture is.
    KnobHostProcessor processor;
    juce::Component panel;
    ManualTimerService timers;
    juce::int64 wheelTime = 1000;
};
} // namespace

TEST_F (EncoderEditing, QuantisedWheelStepsGatherUntilTheNextDetentAndStartAfreshOnReversal)
{
    // Set before bind, so that the knob already finds the setting when it is attached.
    params().setNonAutomatableValue (nullptr, quantizeKnobs, true);
    params().setAutomatableValue (nullptr, loBoostCh1, 2.0f);
    ORNq_Encoder knob;
    bind (knob, loBoostCh1);
    ASSERT_TRUE (knob.isQuantized());

    // The knob's detents around 2.0 are 1.4 and 2.6. A small wheel event asks for one tenth:
    // up, the third one (2.3, a tie between 2.0 and 2.6) reaches 2.6.
    host().events.clear();
    // The two events ask for 2.1 and 2.2, both nearer to 2.0 than to 2.6, so the parameter does
    // not move.
    wheel (knob, 0.1f);
    wheel (knob, 0.1f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (loBoostCh1), 2.0f);
    // The letters stand for begin (b), value (v) and end (e). There is no v here because the value
    // never left 2.0, yet both events still open and close a gesture.
    EXPECT_EQ (host().shapeOf (loBoostCh1), "b e b e") << "each wheel event is a gesture of its own";

    // Reversing starts from nothing: down, 1.9 and 1.8 stay, 1.7 is a tie that stays at 2.0,
    // and the fourth (1.6) reaches 1.4.
    for (int i = 0; i < 3; ++i)
    {
        wheel (knob, -0.1f);
        EXPECT_FLOAT_EQ (params().getAutomatableValue (loBoostCh1), 2.0f) << "down event " << i + 1;
    }

    // This step proves the reversal dropped the 0.2 gathered upwards. Had it been kept, four down
    // events would only ask for 2.0 + 0.2 - 0.4 = 1.8, and the knob would still stand at 2.0.
    wheel (knob, -0.1f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (loBoostCh1), 1.4f);
    EXPECT_FLOAT_EQ (knob.getWheelAccumulator(), 0.0f) << "cleared once a detent is reached";

    // Up again from 1.4: 1.5 and 1.6 stay, 1.7 (a tie) reaches 2.0.
    wheel (knob, 0.1f);
    wheel (knob, 0.1f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (loBoostCh1), 1.4f);
    // A tie goes to the higher detent in both directions: 1.7 stayed at 2.0 on the way down and
    // now moves up from 1.4 to 2.0.
    wheel (knob, 0.1f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (loBoostCh1), 2.0f);
}

// A delta of 1.0 asks for 1.5 and moves 1.125, which the grid makes 1.1. A delta of 0.01 would
// move only 0.01125 and vanish on the grid, so the smallest step of 0.1 applies instead.
TEST_F (EncoderEditing, ContinuousWheelMovesThreeQuartersOfTheBaseStepAndAtLeastOneTenth)
{
    struct Case
    {
        float delta;
        float from, to;
    };

    // 0.15 of the 0..10 range per wheel unit, times 0.75, on a 0.1 grid. Near an end the
    // request is cut at the end before the 0.75 applies: from 0.5 down it asks for 0.5 and
    // moves 0.375, to 0.1.
    const Case cases[] = { { 1.0f, 0.0f, 1.1f }, { 0.1f, 5.0f, 5.1f }, { 0.01f, 5.0f, 5.1f }, { -1.0f, 5.0f, 3.9f }, { -1.0f, 0.5f, 0.1f } };

    params().setNonAutomatableValue (nullptr, quantizeKnobs, false);
    ORNq_Encoder knob;
    bind (knob, hiBoostCh1);

    for (auto& c : cases)
    {
        // Each case sets its own start value, so the cases do not build on each other although
        // they share one knob.
        params().setAutomatableValue (nullptr, hiBoostCh1, c.from);
        wheel (knob, c.delta);
        EXPECT_NEAR (params().getAutomatableValue (hiBoostCh1), c.to, 1.0e-5f) << c.delta << " from " << c.from;
    }
}

TEST_F (EncoderEditing, TurningQuantisationOnSendsTheSnappedValueInsideAGesture)
{
    params().setAutomatableValue (nullptr, loCutCh2, 0.5f);
    ORNq_Encoder knob;
    bind (knob, loCutCh2);
    host().events.clear();

    // 0.5 lies between the detents 0 and 0.8, nearer to 0.8.
    params().setNonAutomatableValue (nullptr, quantizeKnobs, true);
    // Checked before any messages are pumped, so the snapped value must reach the host within the
    // setting change itself. The distances are 0.3 to 0.8 and 0.5 to 0.
    EXPECT_EQ (host().shapeOf (loCutCh2), "b v e");
    EXPECT_FLOAT_EQ (params().getAutomatableValue (loCutCh2), 0.8f);
    EXPECT_FLOAT_EQ (knob.getWheelSensitivity(), 0.35f);

    // Pumping delivers whatever was posted; an unchanged record rules out a second, delayed
    // gesture.
    pumpMessages();
    EXPECT_EQ (host().shapeOf (loCutCh2), "b v e") << "nothing follows later";

    host().events.clear();
    params().setNonAutomatableValue (nullptr, quantizeKnobs, false);
    EXPECT_TRUE (host().events.empty()) << "turning it off only changes the range";
    EXPECT_FLOAT_EQ (knob.getWheelSensitivity(), 0.75f);
}

// The cap angle is the committed turn plus the drag, with whole turns removed. A new slot counts
// from 0 turns, so 500 px gives 2.5 turns, which leaves 0.5, or pi.
TEST_F (EncoderEditing, TheCapFollowsEveryDragAndKeepsTurningPastTheEnds)
{
    ORNq_LAF lookAndFeel;
    params().setAutomatableValue (nullptr, gainCh1, -8.0f);
    ORNq_Encoder knob;
    knob.setLookAndFeel (&lookAndFeel);
    bind (knob, gainCh1);
    // The slot is the index for getCapAngle; a negative one means that the look holds no cap for
    // this knob.
    ASSERT_GE (knob.getKnobSlot(), 0);

    // 500 px covers the range; the cap turns a hundredth of a turn per 2 px, i.e. 2.5 turns.
    press (knob, 1000.0f);
    drag (knob, 1000.0f, 500.0f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (gainCh1), 8.0f);
    EXPECT_NEAR (lookAndFeel.getCapAngle (knob.getKnobSlot()), juce::MathConstants<float>::pi, 1.0e-4f);

    // 550 px is 2.75 turns, leaving 0.75 or 1.5 pi, while the value has been at its maximum since
    // 500 px.
    drag (knob, 1000.0f, 450.0f);
    EXPECT_FLOAT_EQ (params().getAutomatableValue (gainCh1), 8.0f);
    EXPECT_NEAR (lookAndFeel.getCapAngle (knob.getKnobSlot()), 1.5f * juce::MathConstants<float>::pi, 1.0e-4f);
    release (knob, 1000.0f, 450.0f);

    // The next drag starts from where the cap stopped.
    press (knob, 1000.0f);
    // 20 px adds 0.1 to the 0.75 turns kept from the last drag, giving 0.85 or 1.7 pi. Starting
    // from zero again would give 0.2 pi.
    drag (knob, 1000.0f, 980.0f);
    EXPECT_NEAR (lookAndFeel.getCapAngle (knob.getKnobSlot()), 1.7f * juce::MathConstants<float>::pi, 1.0e-4f);
    release (knob, 1000.0f, 980.0f);

    // A component does not own its look, so the link is cut while both objects still exist.
    knob.setLookAndFeel (nullptr);
}

TEST_F (EncoderEditing, TheNameLabelShowsTheWordsOfTheNameWithoutTheChannel)
{
    struct Case
    {
        int id;
        juce::StringArray lines;
    };

    const Case cases[] = {
        { loBoostCh1, { "LO", "BOOST" } },
        { loBoostCh2, { "LO", "BOOST" } },
        { hiBoostCurveCh2, { "HI", "BOOST", "CURVE" } },
        { gainCh1, { "GAIN" } },
        { hiCutCh2, { "HI", "CUT" } },
    };

    for (auto& c : cases)
    {
        ORNq_Encoder knob;
        bind (knob, c.id);
        EXPECT_EQ (knob.getNameLabel().getLines(), c.lines) << c.id;
        // The label is a sibling of the knob, so its bounds are in panel coordinates.
        EXPECT_EQ (knob.getNameLabel().getParentComponent(), &panel);
        EXPECT_EQ (knob.getNarrowPictogram(), nullptr);
    }
}

TEST_F (EncoderEditing, LayoutPlacesTheLabelLeftAndTheBoxOverTheLowerEdge)
{
    ORNq_Encoder loBoost;
    bind (loBoost, loBoostCh1);
    ORNq_Encoder gain;
    bind (gain, gainCh1);

    // At 240 px the scale is 240 / 117: lines 20 px, label 97 px wide, offset 81 (LO BOOST)
    // and 65 (GAIN), 4 px lower than centred; the box half as wide, 41 high, 31 over the edge.
    loBoost.setBounds (300, 50, 240, 240);
    gain.setBounds (300, 50, 240, 240);

    // Two rows of 20 px are 40 high, so centring gives (240 - 40) / 2 = 100; the single row of
    // GAIN gives 110.
    EXPECT_EQ (loBoost.getNameLabel().getBounds(), juce::Rectangle<int> (300 - 81, 50 + 100 + 4, 97, 40));
    EXPECT_EQ (gain.getNameLabel().getBounds(), juce::Rectangle<int> (300 - 65, 50 + 110 + 4, 97, 20));
    // Half of 240 is 120, centred by the offset of 60. Of the 41 px height, 31 lie on the knob and
    // 10 hang below it.
    EXPECT_EQ (loBoost.getValueBox().getBounds(), juce::Rectangle<int> (300 + 60, 50 + 240 - 31, 120, 41));
    EXPECT_NEAR (loBoost.getNameLabel().getFont().getHeight(), 14.4f * 240.0f / 117.0f, 1.0e-3f);
}

TEST_F (EncoderEditing, TheLabelDrivesTheKnobAndADoubleClickKeepsTheHintUp)
{
    params().setAutomatableValue (nullptr, hiBoostCh1, 2.0f);
    ORNq_Encoder knob;
    bind (knob, hiBoostCh1);
    auto& label = knob.getNameLabel();
    // The press position stays at y = 100 for every event, so y = 50 means a drag of 50 px
    // upwards.
    const auto at = [&] (float y, bool dragged, int clicks = 1)
    { return MouseEvents::make (label, { 5.0f, y }, MouseEvents::left(), { 5.0f, 100.0f }, dragged, juce::Time (1000), clicks); };

    label.mouseEnter (at (100.0f, false));
    EXPECT_EQ ((int) params().getNonAutomatableValue (automatableParamId), hiBoostCh1);

    label.mouseDown (at (100.0f, false));
    label.mouseDrag (at (50.0f, true));
    label.mouseUp (at (50.0f, true));
    // 50 / 500 of the 0..10 range is 1.0, added to the start value of 2.0.
    EXPECT_NEAR (params().getAutomatableValue (hiBoostCh1), 3.0f, 1.0e-5f) << "50 px of the encoder's 500";

    // The double click opens the value editor, which a knob only does on the screen.
    ShowingWindow onScreen (panel);
    label.mouseDoubleClick (at (50.0f, false, 2));
    label.mouseExit (at (50.0f, false));
    EXPECT_EQ ((int) params().getNonAutomatableValue (automatableParamId), hiBoostCh1) << "the exit after a double click is swallowed";
    EXPECT_TRUE (knob.getValueBox().isVisible());
    // Passing true discards the editor's contents, so closing it does not change the parameter.
    knob.getValueBox().hideEditor (true);

    // Only one exit is swallowed. This second one clears the hint, which -1 stands for.
    label.mouseExit (at (50.0f, false));
    EXPECT_EQ ((int) params().getNonAutomatableValue (automatableParamId), -1);
}

TEST_F (EncoderEditing, TheLabelPaintsOneWordPerRow)
{
    ORNq_Encoder knob;
    bind (knob, hiBoostCurveCh1);
    knob.setBounds (100, 100, 234, 234);
    auto& label = knob.getNameLabel();

    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    {
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
    }

    // Three rows: each has ink, in the label's light text colour.
    const int rowHeight = label.getHeight() / 3;

    // Counting row by row catches a word that is missing or drawn in another word's row, which a
    // total over the whole image would miss.
    for (int row = 0; row < 3; ++row)
    {
        int lit = 0;

        for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200)
                {
                    ++lit;
                    // Only nearly opaque pixels are compared, since ARGB images store
                    // premultiplied colour and faint edge pixels lose precision when read back.
                    EXPECT_NEAR (image.getPixelAt (x, y).getRed(), 0xe8, 2);
                }

        EXPECT_GT (lit, 10) << "row " << row;
    }
}
