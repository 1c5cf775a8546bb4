/*
 * Drives an FFT analyser view and its settings panel directly, then reads back ruler fields,
 * rendered pixels, source flags and registry values. The view tests build a processor but push no
 * audio, so they cover layout, drawing and refresh timing without depending on a signal. The panel
 * tests start from a registry filled with known values, since whether a handler writes depends on
 * what is already stored. The vertical blank test also needs a desktop window and pumped messages.
 */
#include "extras/WF_FFT_AnalyserView.h"
#include "extras/WF_FFT_SettingsWindow.h"

#include "extras/DesktopWindowSupport.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
// Ids of the registry used for the panel's values in these tests, with their start values.
constexpr int onOffId = 40, sourcesId = 41, zoomId = 42, freezeId = 43, tiltId = 44, speedId = 45, resolutionId = 46;

// The scale id defaults to -1, which no test here gives a value. Only the layout test passes a
// real id.
WF_FFT_SettingsComponent::Ids panelIds (int scaleId = -1)
{
    WF_FFT_SettingsComponent::Ids ids;
    ids.onOff = onOffId;
    ids.sources = sourcesId;
    ids.zoom = zoomId;
    ids.freeze = freezeId;
    ids.tilt = tiltId;
    ids.speed = speedId;
    ids.resolution = resolutionId;
    ids.scale = scaleId;
    return ids;
}

// The no-change half of HandlersWriteOnlyChangedValues passes these same values to the handlers,
// so change both together.
void presetRegistry (WfParamsManager& registry)
{
    registry.setNonAutomatableValue (nullptr, onOffId, false);
    registry.setNonAutomatableValue (nullptr, sourcesId, 2);
    registry.setNonAutomatableValue (nullptr, zoomId, 80.0);
    registry.setNonAutomatableValue (nullptr, freezeId, false);
    registry.setNonAutomatableValue (nullptr, tiltId, 0.0);
    registry.setNonAutomatableValue (nullptr, speedId, 0.5);
    registry.setNonAutomatableValue (nullptr, resolutionId, 8);
}
} // namespace

TEST (WF_FFT_AnalyserView, ZoomSetsTheRulersRangeAndGrid)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    WF_FFT_AnalyserView view (processor);

    struct Case
    {
        float zoom;
        int step;
    };

    // The step grows with the range, which keeps the grid at 5 to 7 intervals: 35 / 5 = 7, 60 / 10
    // = 6, 100 / 20 = 5. The sign of the zoom is dropped, so -60 must give the same ruler as 60.
    for (const auto& c : { Case { 35.0f, 5 }, Case { 60.0f, 10 }, Case { 100.0f, 20 }, Case { -60.0f, 10 } })
    {
        view.setZoom (c.zoom);
        EXPECT_EQ (view.getRuler().gridStep, c.step) << c.zoom;
        EXPECT_FLOAT_EQ (view.getRuler().minDb, -std::abs (c.zoom));
        EXPECT_FLOAT_EQ (view.getRuler().range, std::abs (c.zoom));
    }
}

TEST (WF_FFT_AnalyserView, LayoutModesPaintTheirLayers)
{
    WF_FFT_Processor processor (48000.0, { 1, 2 }, 1024);
    WF_FFT_AnalyserView view (processor);
    // White lines on black let the brightness of a single pixel tell whether a grid line was
    // painted there.
    view.setBackgroundColour (juce::Colours::black);
    view.getRuler().lineColour = juce::Colours::white;
    view.getEdgeFade().bottomOn = true;
    view.getEdgeFade().solidBottom = 50;
    view.getEdgeFade().fadeBottom = 20;

    // Grid lines every 20 dB over 120 dB and 240 px: at y = 40, 80, ...
    for (const auto scale : { 1.0f, 2.0f })
    {
        // Runs past both ends of the modes that draw a grid: -1, 0 and 5 to 7 must leave it out.
        for (int mode = -1; mode <= 7; ++mode)
        {
            view.setLayoutMode (mode);
            view.setBounds (0, 0, 300, 240);
            // JUCE calls resized() from setBounds only when the size changes, and from the second
            // mode on it doesn't. The explicit call makes each mode lay itself out.
            view.resized();
            const auto image = testing::renderScaled (view, scale);
            // Positions are in view units, so they are multiplied for the larger image: (150, 80)
            // becomes pixel (300, 160) at 2x.
            const auto line = image.getPixelAt ((int) (150 * scale), (int) (80 * scale));
            const auto hasGrid = mode >= 1 && mode <= 4;
            EXPECT_EQ (line.getBrightness() > 0.5f, hasGrid) << "mode " << mode << " at " << scale;

            // The line at -100 dB (y = 200) lies under the fade's solid strip (y 190 .. 240):
            // hidden where the fade is painted over the grid.
            const auto covered = image.getPixelAt ((int) (150 * scale), (int) (200 * scale));
            // Modes 2 and 4 show the line at y = 80 but not this one, which sets them apart from 1
            // and 3.
            EXPECT_EQ (covered.getBrightness() > 0.5f, mode == 1 || mode == 3) << "mode " << mode << " at " << scale;
        }
    }
}

TEST (WF_FFT_AnalyserView, SourceSelectionShowsTheChosenSources)
{
    WF_FFT_Processor processor (48000.0, { 1, 2 }, 1024);
    WF_FFT_AnalyserView view (processor);
    auto& analyser = view.getAnalyser();

    struct Case
    {
        int selection;
        bool first, second;
    };

    // Selection 7 is no valid choice and hides both sources. It follows 2, which shows both, so
    // flags left over from the previous case would fail.
    for (const auto& c : { Case { 0, true, false }, Case { 1, false, true }, Case { 2, true, true }, Case { 7, false, false } })
    {
        view.setSourceSelection (c.selection);
        // setSourceVisible returns the old flag: read both by setting them back.
        EXPECT_EQ (analyser.setSourceVisible (0, c.first), c.first) << c.selection;
        EXPECT_EQ (analyser.setSourceVisible (1, c.second), c.second) << c.selection;
    }
}

TEST (WF_FFT_AnalyserView, DrivenByTheVerticalBlankOnlyWhileVisible)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    testing::tolerateXErrors();
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    WF_FFT_AnalyserView view (processor);
    int frames = 0;
    view.setFrameCallback ([&frames] { ++frames; });
    view.setBounds (0, 0, 200, 100);
    view.setVisible (false);
    // addChildComponent doesn't make the child visible, so the setVisible call below is what has
    // to attach the refresh.
    window.addChildComponent (view);

    view.setVisible (true);
    EXPECT_TRUE (view.isRefreshAttached());
    // Three frames show that the callback repeats and isn't a single call made on becoming
    // visible.
    ASSERT_TRUE (testing::pumpUntil ([&] { return frames >= 3; }));

    view.setVisible (false);
    EXPECT_FALSE (view.isRefreshAttached());
    // The count is taken after hiding, then messages are pumped so that a refresh still running
    // would raise it.
    const auto seen = frames;
    testing::pumpMessages (5);
    EXPECT_EQ (frames, seen);
}

TEST (WF_FFT_SettingsComponent, HandlersWriteOnlyChangedValues)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    presetRegistry (registry);
    WF_FFT_SettingsComponent panel (registry, panelIds(), true);
    // Created after the presets and the panel, so writes made while setting up are not recorded.
    testing::ScopedNonAutomatableRecorder recorder (registry, { onOffId, sourcesId, zoomId, freezeId, tiltId, speedId, resolutionId });

    // The stored values: nothing is sent.
    panel.handleParam1 (false);
    panel.handleParam2 (2);
    panel.handleParam3 (80.0f);
    panel.handleParam4 (false);
    panel.handleParam5 (0.0f);
    panel.handleParam6 (0.5f);
    panel.handleParam7 (8);
    EXPECT_TRUE (recorder.isEmpty());

    panel.handleParam3 (60.0f);
    panel.handleParam7 (3);
    panel.handleParam1 (true);
    // One changed value must give exactly one write; the earlier call with 80 must not have left
    // another.
    ASSERT_EQ (recorder.valuesOf (zoomId).size(), 1u);
    EXPECT_DOUBLE_EQ ((double) recorder.valuesOf (zoomId)[0], 60.0);
    EXPECT_EQ ((int) recorder.valuesOf (resolutionId)[0], 3);

    // The on/off value comes back to the toggle.
    EXPECT_TRUE (panel.getToggleButton().getToggleState());
    // No messages are pumped before the check, so the toggle has to follow the registry within
    // this call.
    registry.setNonAutomatableValue (nullptr, onOffId, false);
    EXPECT_FALSE (panel.getToggleButton().getToggleState());

    // A control edit goes through its handler.
    panel.getSlider (3).setValue (0.25, juce::sendNotificationSync);
    // Slider 3, counted from 0, edits the speed. The synchronous notification runs before setValue
    // returns, so the new value can be read at once.
    EXPECT_DOUBLE_EQ ((double) registry.getNonAutomatableValue (speedId), 0.25);
}

TEST (WF_FFT_SettingsComponent, LaysOutAtTheRegistrysScale)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    presetRegistry (registry);
    constexpr int scaleId = 47;

    // In both pairs the layout factor is the stored value divided by 1.5: 1.5 gives 1 and 3.0
    // gives 2.
    for (const auto& [value, a] : { std::pair { 1.5, 1.0f }, std::pair { 3.0, 2.0f } })
    {
        registry.setNonAutomatableValue (nullptr, scaleId, value);
        WF_FFT_SettingsComponent panel (registry, panelIds (scaleId), true);
        panel.setSize ((int) (960 * a), (int) (320 * a));

        EXPECT_EQ (panel.getToggleButton().getBounds(), juce::Rectangle<int> (40, 53, 120, 150) * a);
        EXPECT_EQ (panel.getSlider (3).getBounds(), juce::Rectangle<int> (610, 53, 125, 150) * a);
        // 62.5 is half of a 125 px width. The centre of 482.5 is cut to 482 at factor 1 and is
        // exactly 965 at factor 2.
        EXPECT_EQ (panel.getCentreControl().getBounds().getCentreX(), (int) ((420 + 62.5f) * a));
        // The button starts 50 px above the bottom edge and is 40 px high, leaving 10 px below it:
        // y runs from 270 to 310 at factor 1.
        EXPECT_EQ (panel.getButton (2)->getBounds(), juce::Rectangle<int> ((int) (139 * a), (int) (320 * a - 50 * a), (int) (120 * a), (int) (40 * a)));

        // Paints at 1x and 2x without complaint.
        for (const auto scale : { 1.0f, 2.0f })
            EXPECT_TRUE (testing::renderScaled (panel, scale).isValid());
    }
}

TEST (WF_FFT_SettingsWindow, EscapeWithoutModifiersClosesIt)
{
    testing::RegistryFixture fixture;
    presetRegistry (fixture.registry);
    // The window deletes itself on closing, so the test never does. The SafePointer turns null at
    // that moment, which is how closing is detected.
    juce::Component::SafePointer<WF_FFT_SettingsWindow> window (new WF_FFT_SettingsWindow (fixture.registry, panelIds(), false));
    window->setVisible (true);

    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('a')));
    ASSERT_NE (window.getComponent(), nullptr);

    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Only the pointer may be looked at from here on, as the window was deleted inside keyPressed.
    EXPECT_EQ (window.getComponent(), nullptr);

    // The close button does the same.
    window = new WF_FFT_SettingsWindow (fixture.registry, panelIds(), true);
    window->closeButtonPressed();
    EXPECT_EQ (window.getComponent(), nullptr);
}
