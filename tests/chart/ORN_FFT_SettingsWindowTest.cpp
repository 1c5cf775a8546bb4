/*
 * Checks the analyser settings: the panel whose controls write to the registry and follow it, the
 * window around the panel, and a rotary knob on its own. Clicks and some updates travel through
 * the message queue, so most tests pump it before they read a result. Entries are typed by setting
 * the text of a slider's value box, and the knob is driven with made-up mouse events. Painting is
 * checked on images, partly by pixel colour and partly by what JUCE reports while drawing.
 */
#include "chart/ORN_FFT_SettingsWindow.h"
#include "chart/ChartMouse.h"
#include "core/ORNqParamCatalogue.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace
{
struct AnalyserSettingsTest : ::testing::Test
{
    void set (int id, juce::var v) { registry.setNonAutomatableValue (nullptr, id, v); }
    juce::var get (int id) const { return registry.getNonAutomatableValue (id); }

    void type (ORN_FFT_Slider& slider, const juce::String& text)
    {
        // The synchronous notification makes the value box report the text as if a user had
        // confirmed it; without one the slider would not hear of it.
        slider.getValueBox().setText (text, juce::sendNotificationSync);
        testing::pumpMessages (2);
    }

    testing::RegistryFixture fixture;
    // A reference into the fixture above. Members are initialised in the order of their
    // declaration, so it has to stay below it.
    WfParamsManager& registry = fixture.registry;
};
} // namespace

TEST_F (AnalyserSettingsTest, controlsWriteTheirValues)
{
    VORNq_FftSettingsComponent settings (&registry);
    testing::pumpMessages (2);

    settings.powerButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) get (NonAutomatableParamId::analyserOnOff));

    settings.resolution.setValue (10.0, juce::sendNotificationSync);
    // The slider works with doubles. The type is checked on its own, because a stored 10.0 would
    // pass the cast on the next line as well.
    EXPECT_TRUE (get (NonAutomatableParamId::analyserResolution).isInt());
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserResolution), 10);

    settings.speed.setValue (0.3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) get (NonAutomatableParamId::analyserSpeed), 0.3);
    settings.slope.setValue (-2.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) get (NonAutomatableParamId::analyserSlope), -2.5);
    settings.zoom.setValue (-100.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) get (NonAutomatableParamId::analyserZoom), -100.0);

    settings.freezeButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) get (NonAutomatableParamId::analyserFreeze));

    // Both -> Input -> output only -> Output -> none -> Input -> input only.
    auto click = [] (juce::Button& b)
    {
        // triggerClick() only posts the click, so the button has not changed until the messages
        // have been pumped.
        b.triggerClick();
        testing::pumpMessages (2);
    };

    // As the clicks show, 0 is input only, 1 output only, 2 both and 3 none. From 2, switching the
    // input off gives 1, switching the output off gives 3, and switching the input on again gives
    // 0.
    set (NonAutomatableParamId::analyserChannel, 2);
    click (settings.inputButton);
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserChannel), 1);
    click (settings.outputButton);
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserChannel), 3);
    click (settings.inputButton);
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserChannel), 0);
    EXPECT_TRUE (settings.inputButton.getToggleState());
    EXPECT_FALSE (settings.outputButton.getToggleState());

    // The code has to survive the click, or a value this panel does not know would be overwritten.
    set (NonAutomatableParamId::analyserChannel, 9); // unknown code: toggles write nothing
    click (settings.inputButton);
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserChannel), 9);

    settings.heightButtons[2].setToggleState (true, juce::sendNotificationSync);
    // The index of the button is the value that is written.
    EXPECT_EQ ((int) get (NonAutomatableParamId::analyserHeight), 2);
    EXPECT_FALSE (settings.heightButtons[0].getToggleState()); // radio group
}

TEST_F (AnalyserSettingsTest, controlsFollowTheRegistry)
{
    set (NonAutomatableParamId::analyserHeight, 7);
    VORNq_FftSettingsComponent settings (&registry);
    // No button stands for 7, so the first one is lit and the group still shows a choice.
    EXPECT_TRUE (settings.heightButtons[0].getToggleState());

    set (NonAutomatableParamId::analyserZoom, -45.0);
    set (NonAutomatableParamId::analyserOnOff, true);
    set (NonAutomatableParamId::analyserChannel, 1);
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (settings.zoom.getValue(), -45.0);
    // The zoom is held as a negative number and shown without its sign.
    EXPECT_EQ (settings.zoom.getValueBox().getText(), "45.0 dB");
    EXPECT_TRUE (settings.powerButton.getToggleState());
    EXPECT_FALSE (settings.inputButton.getToggleState());
    EXPECT_TRUE (settings.outputButton.getToggleState());
    // Moving the slider to follow the registry can cause a write in return, which must not alter
    // the value.
    EXPECT_DOUBLE_EQ ((double) get (NonAutomatableParamId::analyserZoom), -45.0); // written back unchanged
}

TEST_F (AnalyserSettingsTest, typedValues)
{
    VORNq_FftSettingsComponent settings (&registry);
    testing::pumpMessages (2);

    struct Case { ORN_FFT_Slider* slider; const char* text; int id; double value; const char* shown; };
    // The rows build on each other: "abc" is refused, so it leaves the 0.5 of the row before. 10
    // dB is cut to the slope's upper limit of 6. The zoom's sign may be left out, so 60 and -60
    // both give -60, and 10 means -10, which the range limits to -30.
    const Case cases[] = {
        { &settings.speed, "50%", NonAutomatableParamId::analyserSpeed, 0.5, "50%" },
        { &settings.speed, "abc", NonAutomatableParamId::analyserSpeed, 0.5, "50%" },
        { &settings.slope, "10 dB", NonAutomatableParamId::analyserSlope, 6.0, "6.0 dB/oct." },
        { &settings.slope, "2,5", NonAutomatableParamId::analyserSlope, 2.5, "2.5 dB/oct." },
        { &settings.zoom, "60 dB", NonAutomatableParamId::analyserZoom, -60.0, "60.0 dB" },
        { &settings.zoom, "-90", NonAutomatableParamId::analyserZoom, -90.0, "90.0 dB" },
        { &settings.zoom, "-60 dB", NonAutomatableParamId::analyserZoom, -60.0, "60.0 dB" },
        { &settings.zoom, "10", NonAutomatableParamId::analyserZoom, -30.0, "30.0 dB" }, // limited by the range
    };

    for (const auto& c : cases)
    {
        // One panel serves all rows, so each entry starts from the value that the last one for its
        // slider left.
        type (*c.slider, c.text);
        EXPECT_NEAR ((double) get (c.id), c.value, 1e-9) << c.text;
        EXPECT_EQ (c.slider->getValueBox().getText(), juce::String (c.shown)) << c.text;
    }
}

TEST_F (AnalyserSettingsTest, tooltipsOnlyWhileHintsAreOn)
{
    VORNq_FftSettingsComponent settings (&registry);
    set (NonAutomatableParamId::hintsVisible, false);
    EXPECT_EQ (settings.getTooltipWindow(), nullptr);

    // No messages are pumped in this test: the tooltip window has to come and go within the call
    // that changes the flag.
    set (NonAutomatableParamId::hintsVisible, true);
    auto* window = settings.getTooltipWindow();
    ASSERT_NE (window, nullptr);
    set (NonAutomatableParamId::hintsVisible, true);
    // The same pointer shows that a repeated switch-on keeps the window instead of making another.
    EXPECT_EQ (settings.getTooltipWindow(), window); // one window

    set (NonAutomatableParamId::hintsVisible, false);
    EXPECT_EQ (settings.getTooltipWindow(), nullptr);
}

TEST_F (AnalyserSettingsTest, windowSizeTitleAndEscape)
{
    // Set before the window is built, which takes its first size from it.
    set (NonAutomatableParamId::scaleFactor, 1.5);
    bool closed = false;
    // Made with new and not deleted here, because the window deletes itself when it closes. It
    // must not be touched after the plain Escape press below.
    auto* window = new ORN_FFT_SettingsWindow (&registry);
    window->onClose = [&] { closed = true; };

    EXPECT_EQ (window->getName(), "WF vORN Analyser Settings");
    // 720 by 200 at a scale of 1.5.
    EXPECT_EQ (window->getContent().getWidth(), 1080);
    EXPECT_EQ (window->getContent().getHeight(), 300);
    EXPECT_TRUE (window->isAlwaysOnTop());

    // Escape counts only without modifiers. False tells JUCE that the key was not used, so it may
    // be offered elsewhere.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (closed);
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (closed);

    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (closed); // and the window deleted itself
}

TEST_F (AnalyserSettingsTest, paintsItsBackgroundAndPanel)
{
    VORNq_FftSettingsComponent settings (&registry);
    settings.setBounds (0, 0, 720, 200);
    juce::Image image (juce::Image::RGB, 720, 200, true);
    {
        juce::Graphics g (image);
        settings.paint (g);
    }

    // Gradient 0xff3b4b60 -> 0xff223247; the bottom quarter darkened by black at 0x40.
    EXPECT_NEAR (image.getPixelAt (5, 0).getBlue(), 0x60, 2);
    // The last row shows both the end of the gradient and the dark strip over it: 0x47 is 71, and
    // 71 x (1 - 64 / 255) is about 53.
    const auto bottom = image.getPixelAt (5, 199);
    EXPECT_NEAR (bottom.getBlue(), 0x47 * (1.0 - 0x40 / 255.0), 3);
}

TEST_F (AnalyserSettingsTest, shadesAreDrawnFromGradientsWithTheirWholeColourTable)
{
    // A gradient without points gives drawConicalGradient a one-entry table outside debug builds:
    // the power button and the knob rings would each come out in one flat colour. Debug builds
    // say so on the error stream.
    std::stringstream said;
    // From here std::cerr writes into the string stream. The old buffer has to be put back before
    // that stream goes out of scope.
    auto* const errors = std::cerr.rdbuf (said.rdbuf());

    {
        // The inner block ends the panel, the image and the context while the errors are still
        // caught, so whatever they report on the way out is included.
        VORNq_FftSettingsComponent settings (&registry);
        juce::Image image (juce::Image::ARGB, settings.getWidth(), settings.getHeight(), true);
        juce::Graphics g (image);
        settings.paintEntireComponent (g, false);
    }

    std::cerr.rdbuf (errors);
    // A JUCE assertion message names the source file it comes from, so the gradient's file name in
    // the text means that one has fired.
    EXPECT_FALSE (juce::String (said.str()).contains ("juce_ColourGradient")) << said.str();
}

TEST (AnalyserWidgetsTest, rotaryKnobResetValueDotsAndWheel)
{
    juce::Component parent;
    ORN_FFT_RotarySlider knob;
    // 6 to 10 in steps of 1 are five values, one for each text, and 8 is the value a reset returns
    // to.
    ORN_FFT_Slider::configure (knob, "RESOLUTION", { "min", "low", "med", "high", "max" },
                               juce::NormalisableRange<double> (6.0, 10.0, 1.0), 8.0, 0.1f, false);
    knob.addToParent (parent);
    parent.setSize (300, 300);
    knob.setBoundsWithLabels (100, 100, 75, 75);
    // Starts away from the reset value, so that a reset can be seen, and without a notification.
    knob.setValue (6.0, juce::dontSendNotification);

    ASSERT_EQ (knob.getNumValueLabels(), 5);
    // The labels are spread over the range from 6 upwards, so the third one stands for 8.
    EXPECT_DOUBLE_EQ (knob.getValueLabel (2)->value, 8.0);

    // Ctrl alone resets; Ctrl+Shift does not.
    const auto centre = juce::Point<float> (37.5f, 37.5f);
    knob.mouseDown (testing::chartMouseEvent (knob, centre, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)));
    knob.mouseUp (testing::chartMouseEvent (knob, centre));
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (knob.getValue(), 6.0);

    knob.mouseDown (testing::chartMouseEvent (knob, centre, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    // Pressed and released at the same point, so the new value comes from the reset and not from a
    // drag.
    knob.mouseUp (testing::chartMouseEvent (knob, centre));
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (knob.getValue(), 8.0);

    // A small wheel notch still moves one whole step.
    auto wheel = testing::wheelUp (0.01f);
    knob.mouseWheelMove (testing::chartMouseEvent (knob, centre, {}, 5000), wheel);
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (knob.getValue(), 9.0);
    // Every accepted notch moves at least one step, so a wheel event delivered twice would take
    // the knob on to 10. The equal time stamp gives the duplicate away.
    knob.mouseWheelMove (testing::chartMouseEvent (knob, centre, {}, 5000), wheel); // same time stamp: ignored
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (knob.getValue(), 9.0);

    // A press on the first value dot sets its value; the following drag does nothing.
    const auto dot = knob.getKnobLook().getValueDots()[0].getBounds().getCentre();
    // The move comes before the press, as with a real mouse, and marks the dot as hovered.
    knob.mouseMove (testing::chartMouseEvent (knob, dot));
    ASSERT_EQ (knob.getHoveredValueDot(), 0);
    knob.mouseDown (testing::chartMouseEvent (knob, dot));
    // 100 px upwards would turn the knob if the press had begun an ordinary drag. The value went
    // from 9 to 6 with the press and has to stay there.
    knob.mouseDrag (testing::chartMouseEvent (knob, dot - juce::Point<float> (0.0f, 100.0f)));
    testing::pumpMessages (2);
    EXPECT_DOUBLE_EQ (knob.getValue(), 6.0);
    knob.mouseUp (testing::chartMouseEvent (knob, dot));

    // The name is long: the wider name label.
    EXPECT_EQ (knob.getNameLabel().getWidth(), 75 + 40);
}
