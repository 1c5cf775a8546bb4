/*
 * Checks the two curve pictures that act on a knob: what a click does to the knob's parameter,
 * what is drawn, and what a zero width yields. A click goes to the picture, the picture drives the
 * shared knob, the knob is attached to one registry parameter, and a recorder on that parameter
 * logs the events the tests read back. The drawing tests skip that path and sample pixels of the
 * picture's image.
 */
#include "chart/BoostCurveNarrow.h"
#include "chart/BoostCurveWide.h"

#include "controls/ORNq_Slider.h"
#include "support/MessagePump.h"
#include "support/RecordingListeners.h"
#include "support/RegistryFixture.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

namespace
{
class PictogramTest : public ::testing::Test
{
protected:
    // The value 7 lies inside the range, so a click towards either end is a real change. Clearing
    // last leaves the recorder empty whatever the set-up steps reported.
    void SetUp() override
    {
        knob.attachToParameter (&fixture.registry, hiBoostCurveCh1);
        fixture.registry.setAutomatableValue (nullptr, hiBoostCurveCh1, 7.0f);
        fixture.registry.addAutomatableParamListener (&recorder, hiBoostCurveCh1, true);
        recorder.events.clear();
    }

    void TearDown() override { fixture.registry.removeAutomatableParamListener (&recorder, hiBoostCurveCh1); }

    // Sends a press without a release, so the tests expect the whole gesture to come out of
    // mouseDown alone.
    static void click (juce::Component& c) { c.mouseDown (testing::makeMouseEvent (c, { 3.0f, 2.0f })); }

    // Declared first and so destroyed last: the knob and the recorder go while the registry still
    // exists.
    testing::RegistryFixture fixture;
    testing::RecordingAutomatableListener recorder;
    ORNq_Slider knob;
};

bool isStroke (juce::Colour c)
{
    return c.getAlpha() > 200 && std::abs (c.getRed() - 0xf5) <= 2 && std::abs (c.getBlue() - 0xf7) <= 2;
}
} // namespace

TEST_F (PictogramTest, AClickSendsTheKnobToAnEndOfItsRangeInsideAGesture)
{
    BoostCurveNarrow narrow (knob);
    BoostCurveWide wide (knob);

    using namespace testing;
    // Starting from 7, the value goes to 0, to 10 and back to 0, so each click changes it and a
    // change event is due each time.
    const std::pair<juce::Component*, float> cases[] = { { &narrow, 0.0f }, { &wide, 10.0f }, { &narrow, 0.0f } };

    for (auto [pictogram, end] : cases)
    {
        recorder.events.clear();
        click (*pictogram);
        pumpMessages (2);
        EXPECT_FLOAT_EQ (fixture.registry.getAutomatableValue (hiBoostCurveCh1), end);
        ASSERT_EQ (recorder.events.size(), 3u);
        EXPECT_EQ (recorder.events[0].kind, AutomatableEvent::gestureBegin);
        EXPECT_EQ (recorder.events[1].kind, AutomatableEvent::change);
        EXPECT_EQ (recorder.events[2].kind, AutomatableEvent::gestureEnd);
    }
}

TEST_F (PictogramTest, ADisabledKnobIsLeftAlone)
{
    BoostCurveWide wide (knob);
    knob.setEnabled (false);
    click (wide);
    testing::pumpMessages (2);
    EXPECT_FLOAT_EQ (fixture.registry.getAutomatableValue (hiBoostCurveCh1), 7.0f);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (PictogramTest, CurvesAreStrokedAtTheirLevelsAndScaleWithTheWidth)
{
    // At width 60 one unit is one pixel: the narrow curve's feet lie on y = 28 (stroke 3.5),
    // the wide one's on y = 22.5 (stroke 3); both start at x = 8.5 with round ends.
    struct Case
    {
        int width;
        bool wide;
        float footY;
    };

    for (auto c : { Case { 60, false, 28.0f }, Case { 60, true, 22.5f }, Case { 120, false, 56.0f }, Case { 120, true, 45.0f } })
    {
        SCOPED_TRACE (std::to_string (c.width) + (c.wide ? " wide" : " narrow"));
        std::unique_ptr<ORNqPictogram> p;

        if (c.wide)
            p = std::make_unique<BoostCurveWide> (knob);
        else
            p = std::make_unique<BoostCurveNarrow> (knob);

        p->setSize (c.width, c.width / 2);
        const auto& image = p->getImage();
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.width / 2));

        const auto u = (float) c.width / 60.0f;
        const auto footRow = (int) c.footY;
        EXPECT_TRUE (isStroke (image.getPixelAt ((int) (12.0f * u), footRow)));
        EXPECT_TRUE (isStroke (image.getPixelAt (c.width - 1 - (int) (12.0f * u), footRow)));
        EXPECT_EQ (image.getPixelAt ((int) (12.0f * u), footRow - (int) (8.0f * u)).getAlpha(), 0);
        // Left of the round end, which reaches out to 8.5 minus half the stroke, 6.75 units for
        // the narrow curve.
        EXPECT_EQ (image.getPixelAt ((int) (3.0f * u), footRow).getAlpha(), 0);

        // The middle rises above the feet: higher for the narrow peak than for the wide bump.
        auto top = image.getHeight();

        // If no stroke is found, top stays at the image height and the upper bound below fails.
        for (int y = 0; y < image.getHeight(); ++y)
            if (isStroke (image.getPixelAt (c.width / 2, y)))
            {
                top = y;
                break;
            }

        // Peak centre line less half the stroke: 4.5 - 1.75 = 2.75 for narrow and 12 for wide,
        // doubled at width 120.
        const auto expectedTop = (c.wide ? 13.5f - 1.5f : 4.5f - 1.75f) * u;
        EXPECT_GE ((float) top, expectedTop - 1.0f);
        EXPECT_LE ((float) top, expectedTop + (c.wide ? 2.0f : 4.0f) * u);

        // Painting draws the picture at the origin, unscaled.
        const auto painted = testing::renderComponent (*p);
        EXPECT_EQ (painted.getPixelAt ((int) (12.0f * u), footRow), image.getPixelAt ((int) (12.0f * u), footRow));
    }
}

TEST_F (PictogramTest, AZeroWidthPictogramDrawsNothing)
{
    BoostCurveNarrow narrow (knob);
    narrow.setSize (0, 17);
    EXPECT_FALSE (narrow.getImage().isValid());

    // The canvas starts transparent, so alpha 0 after paint shows that the sampled pixel was left
    // untouched.
    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (canvas);
    narrow.paint (g);
    EXPECT_EQ (canvas.getPixelAt (1, 1).getAlpha(), 0);
}
