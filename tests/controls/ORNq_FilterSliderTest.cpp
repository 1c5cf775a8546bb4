/*
 * Checks how a filter knob formats, parses and limits frequencies, and how it turns and places its
 * value box. Typed text enters through the value box and dragging through mouse events; both are
 * followed to the parameter, and typed text also to the host's gesture record and back to the
 * box's text. The fixture supplies the processor, panel and timer service, and bind must connect a
 * knob before it is used. The static text conversion is tested without any of these.
 */
#include "controls/ORNq_FilterSlider.h"
#include "controls/ORNq_FilterSlider_LAF.h"
#include "controls/ORNq_LAF.h"
#include "core/ORNqParamCatalogue.h"
#include "support/KnobRig.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace testing;

namespace
{
class FilterKnob : public ::testing::Test
{
protected:
    ORNqParamsManager& params() { return processor.getParams(); }

    ORNq_FilterSlider& bind (ORNq_FilterSlider& knob, int id)
    {
        knob.setTimerService (timers);
        knob.addToParent (panel, true);
        knob.attachToParameter (&params(), id);
        knob.setBounds (10, 10, 80, 80);
        return knob;
    }

    // Stands in for a finished edit: the synchronous notification runs the box's listeners inside
    // setText, and pumping then delivers anything they posted before the test looks at the result.
    void type (ORNq_FilterSlider& knob, const juce::String& text)
    {
        knob.getValueBox().setText (text, juce::sendNotificationSync);
        pumpMessages();
    }

    void TearDown() override { pumpMessages(); }

    KnobHostProcessor processor;
    juce::Component panel;
    ManualTimerService timers;
};
} // namespace

// Below 1000 the number is shown as it is, otherwise divided by 1000, with one decimal in both
// forms: 999.94 becomes 999.9 Hz and 1234 becomes 1.2 kHz.
TEST (FilterKnobText, HertzBelowOneThousandAndKilohertzFromThere)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] = {
        { 440.0, "440.0 Hz" }, { 20.0, "20.0 Hz" }, { 999.94, "999.9 Hz" }, { 1000.0, "1.0 kHz" },
        { 12500.0, "12.5 kHz" }, { 20000.0, "20.0 kHz" }, { 1234.0, "1.2 kHz" },
    };

    for (auto& c : cases)
        EXPECT_EQ (ORNq_FilterSlider::hertzText (c.value), c.text) << c.value;
}

TEST_F (FilterKnob, TypedFrequenciesAreReadWithOrWithoutTheirUnit)
{
    struct Case
    {
        const char* typed;
        float expected; // 0: refused, the value stays
    };

    // A comma works as the decimal point, and case and the space before the unit do not matter. A
    // bare number is hertz. A lone k is refused, not read as kilohertz.
    const Case cases[] = {
        { "2,5 kHz", 2500.0f }, { "1.5khz", 1500.0f }, { "3 khz", 3000.0f }, { "4000", 4000.0f },
        { "12000 Hz", 12000.0f }, { "3k", 0.0f }, { "2.5k", 0.0f }, { "abc", 0.0f }, { "16/0", 0.0f },
        { "440", 1000.0f }, // below the low-pass range: limited to its start
    };

    ORNq_FilterSlider knob;
    bind (knob, dspLpfFrequencyCh1);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // 8000 is not the result of any accepted case, so a refused entry can be told from one
        // that was taken.
        params().setAutomatableValue (nullptr, dspLpfFrequencyCh1, 8000.0f);
        processor.host.events.clear();

        type (knob, c.typed);

        const auto expected = c.expected == 0.0f ? 8000.0f : c.expected;
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspLpfFrequencyCh1), expected);
        // The box is rewritten from the parameter either way: after "abc" it shows 8.0 kHz again,
        // and after "440" the limited 1.0 kHz.
        EXPECT_EQ (knob.getValueBox().getText(), ORNq_FilterSlider::hertzText (expected));
        EXPECT_EQ (processor.host.shapeOf (dspLpfFrequencyCh1), c.expected == 0.0f ? "" : "b v e") << "one gesture per typed value";
    }

    // The same "440" passes unchanged here because the high-pass range of 20..500 contains it.
    ORNq_FilterSlider hpf;
    bind (hpf, dspHpfFrequencyCh2);
    type (hpf, "440");
    EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfFrequencyCh2), 440.0f);
    EXPECT_EQ (hpf.getValueBox().getText(), "440.0 Hz");
}

TEST_F (FilterKnob, HalfTheBaseSpeedWithAndWithoutItsOwnLook)
{
    ORNq_FilterSlider_LAF filterLook;
    ORNq_LAF productLook;

    // The casts give both pointers one type, which the braced list needs.
    for (juce::LookAndFeel* look : { (juce::LookAndFeel*) &filterLook, (juce::LookAndFeel*) &productLook })
    {
        params().setAutomatableValue (nullptr, dspHpfFrequencyCh1, 20.0f);
        ORNq_FilterSlider knob;
        knob.setLookAndFeel (look);
        bind (knob, dspHpfFrequencyCh1);
        EXPECT_EQ (knob.getKnobSlot() >= 0, look == &filterLook) << "only its own look gives it a cap";

        // Every position other than the press point of 1000 is marked as dragged.
        const auto at = [&] (float y) { return MouseEvents::make (knob, { 40.0f, y }, MouseEvents::left(), { 40.0f, 1000.0f }, y != 1000.0f); };
        knob.mouseDown (at (1000.0f));
        knob.mouseDrag (at (750.0f));
        // 20 + 0.5 x (500 - 20) = 260.
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfFrequencyCh1), 260.0f) << "250 px of 500 is half of 20..500";
        knob.mouseDrag (at (500.0f));
        EXPECT_FLOAT_EQ (params().getAutomatableValue (dspHpfFrequencyCh1), 500.0f);
        knob.mouseUp (at (500.0f));

        if (look == &filterLook)
        {
            // 500 px at a hundredth of a turn per 2 px is 2.5 turns; without the whole turns that
            // is half a turn, or pi.
            EXPECT_NEAR (filterLook.getCapAngle (knob.getKnobSlot()), juce::MathConstants<float>::pi, 1.0e-4f) << "2.5 turns";
        }

        knob.setLookAndFeel (nullptr);
    }
}

TEST_F (FilterKnob, TheValueBoxOverlapsTheLowerEdge)
{
    ORNq_FilterSlider knob;
    bind (knob, dspLpfFrequencyCh2);
    knob.setBounds (20, 30, 160, 160);

    // Scale 2 of the 80 px design: 0.85 of the width, 40 high, 25 px over the edge.
    EXPECT_EQ (knob.getValueBox().getBounds(), juce::Rectangle<int> (20 + 12, 30 + 160 - 25, 136, 40));
    EXPECT_FLOAT_EQ (knob.getValueBox().getFont().getHeight(), 31.2f);
}
