/*
 * Checks a strip of 32 numbered buttons drawn as two-digit segment displays, and the container
 * that slides the strip in and out. The strip tests compare paths, bounds and rendered pixels with
 * geometry held here, apart from the widget. The slide tests hand the container an animator and a
 * stepped timer service, then end a pause or a movement by hand and look at the state. An animated
 * show is a pause followed by a slide down, a hide is a slide up followed by a pause, and
 * slideCalls counts the onSlideChanged reports.
 */
#include "editor/WfSnapshots.h"
#include "editor/WfSnapshotsAnimated.h"

#include "support/MessagePump.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Corner points of the 16 bar segments of one place, in path units.
const std::vector<std::vector<juce::Point<float>>> segments {
    { { 12.30f, 7.67f }, { 15.80f, 7.67f }, { 15.54f, 8.88f }, { 12.59f, 8.88f }, { 11.90f, 8.07f } },
    { { 16.08f, 7.68f }, { 18.84f, 7.68f }, { 19.11f, 8.04f }, { 18.13f, 8.87f }, { 15.83f, 8.87f } },
    { { 18.19f, 13.65f }, { 18.69f, 13.65f }, { 19.58f, 8.69f }, { 19.25f, 8.25f }, { 18.31f, 9.05f }, { 17.56f, 13.18f } },
    { { 17.22f, 15.08f }, { 18.21f, 14.41f }, { 18.57f, 14.41f }, { 17.71f, 19.29f }, { 17.21f, 19.81f }, { 16.51f, 19.03f } },
    { { 13.98f, 20.36f }, { 16.63f, 20.35f }, { 17.01f, 19.98f }, { 16.34f, 19.18f }, { 14.18f, 19.18f } },
    { { 10.77f, 19.18f }, { 13.88f, 19.18f }, { 13.66f, 20.36f }, { 10.21f, 20.36f }, { 9.84f, 19.99f } },
    { { 10.23f, 14.30f }, { 10.74f, 14.30f }, { 11.40f, 14.77f }, { 10.66f, 18.95f }, { 9.66f, 19.83f }, { 9.30f, 19.50f } },
    { { 10.33f, 13.76f }, { 10.75f, 13.76f }, { 11.68f, 13.10f }, { 12.39f, 9.05f }, { 11.72f, 8.24f }, { 11.23f, 8.74f } },
    { { 11.63f, 13.44f }, { 14.62f, 13.44f }, { 14.40f, 14.62f }, { 11.63f, 14.62f }, { 10.82f, 14.01f } },
    { { 14.88f, 13.43f }, { 17.50f, 13.43f }, { 18.30f, 14.03f }, { 17.49f, 14.62f }, { 14.66f, 14.62f } },
    { { 16.30f, 9.15f }, { 15.08f, 9.15f }, { 14.60f, 11.84f }, { 14.60f, 13.25f }, { 15.12f, 13.25f }, { 15.84f, 11.86f } },
    { { 14.41f, 14.81f }, { 14.85f, 14.81f }, { 15.06f, 16.17f }, { 14.55f, 18.97f }, { 13.35f, 18.97f }, { 13.85f, 16.04f } },
    { { 15.66f, 13.26f }, { 16.11f, 13.26f }, { 17.65f, 11.10f }, { 18.06f, 9.12f }, { 17.85f, 9.12f }, { 16.02f, 12.11f } },
    { { 13.20f, 14.82f }, { 13.86f, 14.82f }, { 13.56f, 16.06f }, { 11.44f, 18.96f }, { 10.94f, 18.96f }, { 11.23f, 17.48f } },
    { { 13.68f, 13.24f }, { 14.16f, 13.24f }, { 14.16f, 11.99f }, { 12.90f, 9.17f }, { 12.61f, 9.17f }, { 12.45f, 10.11f } },
    { { 16.28f, 18.99f }, { 16.05f, 18.99f }, { 15.18f, 16.18f }, { 15.18f, 14.80f }, { 15.74f, 14.80f }, { 16.56f, 17.46f } },
};

// Indexed by digit: the segments that light for it. Digit 7 takes 0 to 3 and digit 8 takes 0 to 9;
// segments 12 to 15 belong to no digit and show as ghosts alone.
const std::vector<std::set<int>> digitSegments {
    { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 10, 11, 4, 5 },          { 0, 1, 2, 9, 8, 6, 5, 4 },    { 0, 1, 2, 9, 3, 4, 5 },
    { 7, 8, 9, 2, 3 },          { 1, 0, 7, 8, 9, 3, 4, 5 },   { 1, 0, 7, 6, 5, 4, 3, 9, 8 }, { 0, 1, 2, 3 },
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0, 1, 2, 3, 4, 5, 7, 8, 9 },
};

// One place spans from the leftmost corner (9.30) to the decimal point's right edge.
constexpr float placeWidth = 18.96f + 0.737f - 9.30f;
const juce::Point<float> decimalPointCentre { 18.96f, 19.62f };

// The mean of the corners gives a probe point inside the segment, away from its edges. The list
// must not be empty, as the sum is divided by its size.
juce::Point<float> centreOf (const std::vector<juce::Point<float>>& corners)
{
    juce::Point<float> sum;

    for (auto c : corners)
        sum += c;

    return sum / (float) corners.size();
}

TEST (WfSnapshots, EachButtonShowsItsTwoDigitNumberOverAllGhostSegments)
{
    for (int number = 1; number <= 32; ++number)
    {
        juce::Path ghost, digits;
        WfSnapshots::buildDigitPaths (number, ghost, digits);
        // Numbers below 10 keep a leading zero: 7 gives places 0 and 7, and 32 gives 3 and 2.
        const int place[2] = { number / 10, number % 10 };

        for (int p = 0; p < 2; ++p)
        {
            const juce::Point<float> shift { (float) p * placeWidth, 0.0f };

            for (int s = 0; s < 16; ++s)
            {
                const auto centre = centreOf (segments[(size_t) s]) + shift;
                ASSERT_TRUE (ghost.contains (centre)) << "segment " << s;
                EXPECT_EQ (digits.contains (centre), digitSegments[(size_t) place[p]].count (s) == 1)
                    << "number " << number << " place " << p << " segment " << s;
            }

            EXPECT_TRUE (ghost.contains (decimalPointCentre + shift));
            EXPECT_FALSE (digits.contains (decimalPointCentre + shift));
        }
    }
}

TEST (WfSnapshots, LaysOutTwoRowsOfSixteenInUnitsOfTheStrip)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> first, seventeenth;
        juce::Rectangle<float> firstArea; // in the button's coordinates
    };

    // 2664 x 180: e = 180 / 9 = 20 (2664 is wider than 97 units); 970 x 200: e = 970 / 97 = 10.
    const Case cases[] = {
        { 2664, 180, { 372, 10, 120, 80 }, { 372, 90, 120, 80 }, { 10.0f, 10.0f, 100.0f, 60.0f } },
        { 970, 200, { 5, 60, 60, 40 }, { 5, 100, 60, 40 }, { 5.0f, 5.0f, 50.0f, 30.0f } },
    };

    // A button is 6e by 4e with e / 2 around the grid, making 16 x 6 + 1 = 97 units by 2 x 4 + 1 =
    // 9. At 2664 x 180 the grid is 1940 wide, so the first button starts at (2664 - 1940) / 2 + 10
    // = 372. At 970 x 200 the spare height is shared: (200 - 90) / 2 + 5 = 60.
    for (const auto& c : cases)
    {
        WfSnapshots strip;
        strip.setSize (c.width, c.height);
        EXPECT_EQ (strip.getButton (0).getBounds(), c.first);
        EXPECT_EQ (strip.getButton (16).getBounds(), c.seventeenth);
        EXPECT_EQ (strip.getButton (15).getRight(), c.first.getX() + 16 * c.first.getWidth());
        EXPECT_EQ (strip.getButton (0).getDigitArea(), c.firstArea);
    }
}

TEST (WfSnapshots, LitButtonDrawsInTheDisplayRedOthersDimmed)
{
    WfSnapshots strip;
    strip.setSize (2664, 180);
    strip.selectButton (7); // button 08

    auto& lit = strip.getButton (7);
    auto& dim = strip.getButton (8); // button 09

    // The units digit's middle bar (S9) lights for 8 and 9; at the second place, in pixels.
    auto pixelOfMiddleBar = [] (WfSnapshots::SnapshotNumber& b)
    {
        // Takes the bar's centre from path units to the button's own pixels. Both 8 and 9 light
        // segment 9, so the two readings differ in colour alone.
        const auto centre = (centreOf (segments[9]) + juce::Point<float> (placeWidth, 0.0f)).transformedBy (b.getPathTransform());
        return testing::renderComponent (b).getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y));
    };

    const auto red = juce::Colour (0xfff32426);
    const auto litPixel = pixelOfMiddleBar (lit);
    EXPECT_NEAR (litPixel.getRed(), red.getRed(), 12);
    EXPECT_NEAR (litPixel.getGreen(), red.getGreen(), 12);

    // The same hue at 40 % brightness.
    const auto dimPixel = pixelOfMiddleBar (dim);
    // The full red has a brightness of 243 / 255 = 0.95, and 40 % of that is 0.38, within the
    // tolerance of 0.05 around 0.4.
    EXPECT_NEAR (dimPixel.getBrightness(), 0.4f, 0.05f);
    EXPECT_NEAR (dimPixel.getHue(), red.getHue(), 0.02f);
}

TEST (WfSnapshots, ClicksReportTheButtonSelectingDoesNot)
{
    WfSnapshots strip;
    std::vector<int> clicked;
    strip.onSnapshotClicked = [&] (int i) { clicked.push_back (i); };

    // Indices outside 0 to 31 are clamped to the nearer end, and lighting a button from code must
    // not call onSnapshotClicked.
    strip.selectButton (40);
    EXPECT_EQ (strip.getLitButton(), 31);
    strip.selectButton (-3);
    EXPECT_EQ (strip.getLitButton(), 0);
    EXPECT_TRUE (clicked.empty());

    strip.getButton (4).triggerClick();
    // triggerClick posts its click as a message, so nothing is reported until messages are pumped.
    testing::pumpMessages();
    strip.getButton (4).triggerClick(); // already lit: reported again
    testing::pumpMessages();
    EXPECT_EQ (clicked, (std::vector<int> { 4, 4 }));
    EXPECT_EQ (strip.getLitButton(), 4);
    EXPECT_FALSE (strip.getButton (0).getToggleState());
}

//==============================================================================
/** The container with an animator and timers of its own, so the test decides when slides end. */
struct StripSlides : ::testing::Test
{
    StripSlides()
    {
        container.setSize (2664, 180);
        container.onSlideChanged = [this] { ++slideCalls; };
        container.slide (false, false);
        slideCalls = 0;
    }

    juce::Component& inner() { return container.getSnapshots(); }

    /** The running animation reaches its end. */
    void finishAnimation()
    {
        ASSERT_TRUE (animator.isAnimating (&inner()));
        // Moves the strip to its target at once. The animator announces the end by an asynchronous
        // change message, so the container hears of it when messages are pumped.
        animator.cancelAnimation (&inner(), true);
        testing::pumpMessages();
    }

    // The container takes pointers to the animator and the timers, so both are declared first and
    // outlive it.
    juce::ComponentAnimator animator;
    testing::SteppedTimerService timers;
    WfSnapshotsAnimated container { &animator, &timers };
    int slideCalls = 0;
};

TEST_F (StripSlides, ShowPausesThenSlidesDown)
{
    container.slide (true, true);
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::showing);
    EXPECT_EQ (slideCalls, 1); // the window makes room now
    EXPECT_TRUE (inner().isVisible());
    EXPECT_EQ (inner().getY(), -180);
    EXPECT_EQ (timers.getInterval (container), 200);
    EXPECT_FALSE (animator.isAnimating (&inner()));

    timers.fire (container);
    EXPECT_EQ (container.getLastSlideDurationMs(), 350);
    finishAnimation();
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::shown);
    EXPECT_EQ (inner().getBounds(), juce::Rectangle<int> (0, 0, 2664, 180));
    EXPECT_EQ (slideCalls, 1);
}

TEST_F (StripSlides, HideSlidesUpThenPausesBeforeGivingTheRoomBack)
{
    container.slide (true, false);
    slideCalls = 0;

    container.slide (false, true);
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::hiding);
    EXPECT_EQ (container.getLastSlideDurationMs(), 350);
    finishAnimation();

    // The end of the slide starts a 100 ms pause, and onSlideChanged waits for it: reported
    // earlier, the window would take the room back too soon.
    EXPECT_EQ (timers.getInterval (container), 100);
    EXPECT_EQ (slideCalls, 0);
    timers.fire (container);
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::hidden);
    EXPECT_FALSE (inner().isVisible());
    EXPECT_EQ (inner().getY(), -180);
    EXPECT_EQ (slideCalls, 1);
}

TEST_F (StripSlides, ReversalRunsFromWhereTheStripIs)
{
    struct Case
    {
        bool firstShow;
        int expectedState, expectedMs;
    };

    // y = -0.3 h: back down over (1 - 0.3) x 350, back up over 0.3 x 350.
    for (const auto& c : { Case { false, WfSnapshotsAnimated::showing, 245 }, Case { true, WfSnapshotsAnimated::hiding, 105 } })
    {
        container.slide (! c.firstShow, false);
        container.slide (c.firstShow, true);

        // A show waits for its pause before it moves and a hide moves at once, so the timer is
        // fired for the show alone.
        if (c.firstShow)
            timers.fire (container);

        ASSERT_TRUE (animator.isAnimating (&inner()));
        // 54 of 180 pixels is the 0.3 in the sums above: 0.7 x 350 = 245 and 0.3 x 350 = 105.
        inner().setTopLeftPosition (0, -54);
        container.slide (! c.firstShow, true);
        // Lets a message left by the interrupted slide arrive; it must not end the new one.
        testing::pumpMessages();

        EXPECT_EQ (container.getSlideState(), c.expectedState);
        EXPECT_EQ (container.getLastSlideDurationMs(), c.expectedMs);
        EXPECT_TRUE (animator.isAnimating (&inner()));
        animator.cancelAllAnimations (false);
        testing::pumpMessages();
    }
}

TEST_F (StripSlides, HideDuringTheShowPauseHidesAtOnce)
{
    container.slide (true, true);
    slideCalls = 0;
    container.slide (false, true);

    // The strip hasn't moved yet, so there is nothing to slide back: the timer stops, and the room
    // is given back with one call.
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::hidden);
    EXPECT_FALSE (inner().isVisible());
    EXPECT_FALSE (timers.isTimerRunning (container));
    EXPECT_EQ (slideCalls, 1);
}

TEST_F (StripSlides, ShowDuringThePauseAfterAHideRestartsTheShowPause)
{
    container.slide (true, false);
    container.slide (false, true);
    finishAnimation();
    ASSERT_EQ (timers.getInterval (container), 100);

    container.slide (true, true);
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::showing);
    EXPECT_TRUE (inner().isVisible());
    // An interval of 200 in place of 100 shows that the pending end of the hide was dropped.
    EXPECT_EQ (timers.getInterval (container), 200);
}

TEST_F (StripSlides, AJumpStopsARunningSlide)
{
    container.slide (true, false);
    container.slide (false, true);
    ASSERT_TRUE (animator.isAnimating (&inner()));

    container.slide (true, false);
    EXPECT_FALSE (animator.isAnimating (&inner()));
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::shown);
    EXPECT_EQ (inner().getY(), 0);

    // The stopped slide's end no longer moves it.
    testing::pumpMessages();
    // Taken for a finished hide, a late end message would start the 100 ms pause and lead to
    // hidden.
    EXPECT_FALSE (timers.isTimerRunning (container));
    EXPECT_EQ (container.getSlideState(), WfSnapshotsAnimated::shown);
}
} // namespace
