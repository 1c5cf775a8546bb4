/*
 * Checks the analyser view in stages, from plain lookups up to a drawn picture. The first tests
 * call the static conversions and the frame pacer directly. The fixture tests write registry
 * values and read back what reached the ruler, the chart builder and the processor. The last test
 * sends a sine through a whole plugin instance, drives clock and refresh by hand, and measures the
 * resulting path and pixels. The view is handed the processor and the registry, so both have to
 * outlive it.
 */
#include "chart/VORNq_FftAnalyserView.h"
#include "chart/VORNq_FilterSpectralPlot.h"
#include "core/ORNqParamCatalogue.h"
#include "dsp/AnalyserRig.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct AnalyserViewTest : ::testing::Test
{
    void set (int id, juce::var v) { registry.setNonAutomatableValue (nullptr, id, v); }

    // Member order matters: registry binds to an object inside fixture, so fixture has to be
    // initialised first.
    testing::RegistryFixture fixture;
    WfParamsManager& registry = fixture.registry;
    testing::AnalyserRig rig;
    std::unique_ptr<VORNq_FftAnalyserView> view;

    // Kept out of the fixture's construction so that a test can call rig.prepare before the view
    // is given the processor.
    void build() { view = std::make_unique<VORNq_FftAnalyserView> (rig.processor, &registry); }
    // Destroys the view while the processor and registry it was given still exist.
    void TearDown() override { view.reset(); }
};

/** The highest point of a spectrum path (smallest y) and its x. */
juce::Point<float> peakOf (const juce::Path& path)
{
    // The y starts at the largest float, so the first segment always replaces it; an empty path
    // returns this starting value unchanged.
    juce::Point<float> best { 0.0f, std::numeric_limits<float>::max() };

    // Only the start point of each flattened segment is compared, and the strict comparison keeps
    // the first of several equally high points.
    for (juce::PathFlatteningIterator it (path); it.next();)
        if (it.y1 < best.y)
            best = { it.x1, it.y1 };

    return best;
}
} // namespace

TEST (AnalyserViewSettingsTest, resolutionAndChannelCodes)
{
    struct Order { int index, order; };
    // Indices 0 to 13 map to index + 3, so 8 gives order 11, a 2048-point transform. Indices just
    // outside that range, 14 and -1, fall back to order 11.
    for (auto c : { Order { 8, 11 }, Order { 6, 9 }, Order { 10, 13 }, Order { 0, 3 }, Order { 13, 16 }, Order { 14, 11 }, Order { -1, 11 } })
        EXPECT_EQ (VORNq_FftAnalyserView::fftOrderForResolution (c.index), c.order) << c.index;

    struct Shown { int code; bool input, output; };
    // Codes 0 to 3 mean input, output, both and neither; the unknown codes 7 and -4 show both.
    for (auto c : { Shown { 0, true, false }, Shown { 1, false, true }, Shown { 2, true, true }, Shown { 3, false, false },
                    Shown { 7, true, true }, Shown { -4, true, true } })
    {
        const auto shown = VORNq_FftAnalyserView::sourcesShownForChannelCode (c.code);
        EXPECT_EQ (shown.first, c.input) << c.code;
        EXPECT_EQ (shown.second, c.output) << c.code;
    }
}

TEST (AnalyserFramePacer, aDisplayOfUnknownRateGivesSixtyFramesASecondAKnownOneEveryRefresh)
{
    // JUCE's fallback refresh comes every 10 ms: six frames in every ten refreshes.
    VORNq_FftAnalyserView::FramePacer fallback;
    int frames = 0;

    for (int tick = 0; tick < 100; ++tick)
        frames += fallback.isFrameDue (10.0 * tick, false) ? 1 : 0;

    EXPECT_EQ (frames, 60);

    // After a stall the next refresh takes a frame at once, and the pace resumes without a burst.
    EXPECT_TRUE (fallback.isFrameDue (2000.0, false));
    frames = 0;

    // The last call before the stall was at 990 ms, so a pacer that made up for lost time would
    // exceed the expected count here.
    for (int tick = 1; tick <= 100; ++tick)
        frames += fallback.isFrameDue (2000.0 + 10.0 * tick, false) ? 1 : 0;

    EXPECT_NEAR (frames, 60, 1);

    // A display that says its rate (here 144 Hz) gives a frame at every refresh.
    VORNq_FftAnalyserView::FramePacer known;
    frames = 0;

    // Refreshes are about 6.94 ms apart, closer than sixty frames a second allows, so 144 frames
    // come out only if the flag switches the pacing off.
    for (int tick = 0; tick < 144; ++tick)
        frames += known.isFrameDue (1000.0 * tick / 144.0, true) ? 1 : 0;

    EXPECT_EQ (frames, 144);
}

TEST_F (AnalyserViewTest, settingsReachTheEngine)
{
    rig.prepare ({ 2, 2 }, 11);
    build();
    view->setBounds (0, 0, 1000, 200); // the builder connects to the engine once sized

    struct Resolution { int index, size; };
    // Sizes are two to the power of the order: index 6 gives order 9 and 512 points. Index 14
    // comes right after the 8-point case, so 2048 there shows a real fallback and not a kept
    // earlier size.
    for (auto c : { Resolution { 8, 2048 }, Resolution { 6, 512 }, Resolution { 10, 8192 }, Resolution { 0, 8 },
                    Resolution { 14, 2048 }, Resolution { -1, 2048 } })
    {
        set (NonAutomatableParamId::analyserResolution, c.index);
        EXPECT_EQ (rig.processor.getFftSize(), c.size) << c.index;
    }

    // The zoom value is the bottom of the level range and the top stays at 0 dB. Ruler and builder
    // must both receive it, or the grid would no longer match the curve.
    set (NonAutomatableParamId::analyserZoom, -80.0);
    EXPECT_EQ (view->getRuller().getLevelRange(), juce::Range<float> (-80.0f, 0.0f));
    EXPECT_FLOAT_EQ (view->getChartBuilder().getMinDb(), -80.0f);
    EXPECT_FLOAT_EQ (view->getChartBuilder().getMaxDb(), 0.0f);

    set (NonAutomatableParamId::analyserSpeed, 0.0);
    // The divisor goes from 153 at speed 0 to 13 at speed 1, so the coefficient rises from about
    // 0.00039 to 0.0046.
    EXPECT_NEAR (view->getChartBuilder().getFallCoefficient(), 1.0 / 153.0 / 16.666666, 1e-9);
    set (NonAutomatableParamId::analyserSpeed, 1.0);
    EXPECT_NEAR (view->getChartBuilder().getFallCoefficient(), 1.0 / 13.0 / 16.666666, 1e-9);

    struct Channel { int code; bool input, output; };
    for (auto c : { Channel { 0, true, false }, Channel { 3, false, false }, Channel { 7, true, true } })
    {
        set (NonAutomatableParamId::analyserChannel, c.code);
        // Source 0 is the input and source 1 the output. One is checked on the builder and the
        // other on the processor, so the code has to reach both.
        EXPECT_EQ (view->getChartBuilder().isSourceVisible (0), c.input) << c.code;
        EXPECT_EQ (rig.processor.isSourceEnabled (1), c.output) << c.code;
    }

    set (NonAutomatableParamId::analyserFreeze, true);
    EXPECT_TRUE (view->getChartBuilder().isFrozen());
}

TEST_F (AnalyserViewTest, onOffAttachesOneRefreshAndFollowsVisibility)
{
    build();
    EXPECT_FALSE (view->isRefreshAttached());
    EXPECT_FALSE (view->isVisible());

    set (NonAutomatableParamId::analyserOnOff, true);
    EXPECT_TRUE (view->isRefreshAttached());
    EXPECT_TRUE (view->isVisible());
    EXPECT_TRUE (view->isOpaque());

    // Writing the same value again must not act as a toggle.
    set (NonAutomatableParamId::analyserOnOff, true);
    EXPECT_TRUE (view->isRefreshAttached());

    set (NonAutomatableParamId::analyserOnOff, false);
    EXPECT_FALSE (view->isRefreshAttached());
    EXPECT_FALSE (view->isVisible());
}

TEST_F (AnalyserViewTest, cursorFollowsTheChart)
{
    build();
    set (NonAutomatableParamId::mouseOverChart, true);
    EXPECT_TRUE (view->getRuller().isCursorVisible());

    set (NonAutomatableParamId::chartCursorXYCoord, juce::Array<juce::var> { 120.5, 33.0 });
    EXPECT_EQ (view->getRuller().getCursorPosition(), juce::Point<float> (120.5f, 33.0f));

    // A value that is no array, has one or three elements, or holds a non-number is ignored, and
    // the last good position stays.
    for (auto bad : { juce::var (5), juce::var (juce::Array<juce::var> { 1.0 }), juce::var (juce::Array<juce::var> { 1.0, 2.0, 3.0 }),
                      juce::var (juce::Array<juce::var> { 1.0, "x" }) })
    {
        set (NonAutomatableParamId::chartCursorXYCoord, bad);
        EXPECT_EQ (view->getRuller().getCursorPosition(), juce::Point<float> (120.5f, 33.0f));
    }

    set (NonAutomatableParamId::mouseOverChart, false);
    EXPECT_FALSE (view->getRuller().isCursorVisible());
}

TEST_F (AnalyserViewTest, overlayIsInstalledWhileAUnitIsConnectedAndKeptWhileItStays)
{
    rig.prepare ({ 2, 2 }, 11);
    build();
    ASSERT_NE (rig.processor.getFilterSpectralPlot(), nullptr);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlot()->isPlaceholderPlot());

    set (NonAutomatableParamId::isConnected, true);
    // The cast tells the real overlay from the placeholder, as the processor holds a non-null plot
    // in both states.
    auto* overlay = dynamic_cast<VORNq_FilterSpectralPlot*> (rig.processor.getFilterSpectralPlot());
    ASSERT_NE (overlay, nullptr);

    set (NonAutomatableParamId::isConnected, true); // no second overlay
    EXPECT_EQ (rig.processor.getFilterSpectralPlot(), overlay);

    set (NonAutomatableParamId::analyserOnOff, true); // switching on keeps it too
    EXPECT_EQ (rig.processor.getFilterSpectralPlot(), overlay);

    // Switching off puts the placeholder back although the unit was last reported connected. From
    // here on the overlay pointer must not be used, so later checks fetch the plot again.
    set (NonAutomatableParamId::analyserOnOff, false);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlot()->isPlaceholderPlot());

    // Repeating the connected value installs an overlay again, even with the analyser still
    // switched off.
    set (NonAutomatableParamId::isConnected, true);
    EXPECT_NE (dynamic_cast<VORNq_FilterSpectralPlot*> (rig.processor.getFilterSpectralPlot()), nullptr);
    set (NonAutomatableParamId::isConnected, false);
    EXPECT_TRUE (rig.processor.getFilterSpectralPlot()->isPlaceholderPlot());
    testing::pumpMessages(); // replaced providers are deleted on this thread
}

TEST (AnalyserViewProcessorTest, sineThroughTheProcessorPeaksAtItsColumnAndLevel)
{
    ORNqPluginInstance instance;
    auto& params = instance.getParamsManager();
    instance.setRateAndBufferSizeDetails (48000.0, 512);
    instance.prepareToPlay (48000.0, 512);

    VORNq_FftAnalyserView view (instance.getAnalyser(), &params);
    // The builder reads time from this variable, so its time advances only where the test adds to
    // it.
    double clockMs = 1000.0;
    view.getChartBuilder().setTimeSource ([&] { return clockMs; });
    view.setBounds (0, 0, 1000, 400);
    params.setNonAutomatableValue (nullptr, analyserZoom, -80.0);
    params.setNonAutomatableValue (nullptr, analyserChannel, 0);
    params.setNonAutomatableValue (nullptr, analyserOnOff, true);

    auto& analyser = instance.getAnalyser();
    // The analyser works on its own thread; waiting until it runs unpaused comes before reading
    // the applied size below.
    ASSERT_TRUE (testing::pumpUntil ([&] { return analyser.isThreadRunning() && ! analyser.isPauseRequested(); }, 10000));

    // -20 dBFS on bin 48 of the 2048-point transform: 1125 Hz.
    const int bin = 48, n = analyser.getAppliedFftSize();
    ASSERT_EQ (n, 2048);
    const double hz = bin * 48000.0 / n;
    // The axis is logarithmic from 10 Hz to 35 kHz over 1000 px: ln(112.5) / ln(3500) puts 1125 Hz
    // at about x = 578.8.
    const float expectedX = (float) (std::log (hz / 10.0) * 1000.0 / std::log (3500.0));
    // With 80 dB over 400 px, a level 20 dB below the top lies at y = 100.
    const float expectedY = 400.0f * 20.0f / 80.0f;

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    int64_t position = 0;
    juce::Point<float> peak;

    // Each poll feeds one block and one 60 Hz refresh, then looks at the path. Polling is needed
    // because the transform runs on another thread and takes 2048 samples, four blocks, to fill.
    const bool settled = testing::pumpUntil ([&]
                                             {
                                                 for (int ch = 0; ch < 2; ++ch)
                                                     testing::fillBinSine (block.getWritePointer (ch), 512, position, bin, n, 0.1f);

                                                 // Carrying the position on keeps the sine continuous
                                                 // between blocks; a phase jump would spread energy
                                                 // into other bins.
                                                 position += 512;
                                                 instance.processBlock (block, midi);
                                                 clockMs += 1000.0 / 60.0;
                                                 view.onVerticalBlank();
                                                 const auto& paths = view.getChartBuilder().getPaths();
                                                 if (paths.empty() || paths[0].isEmpty())
                                                     return false;
                                                 peak = peakOf (paths[0]);
                                                 // At 5 px per dB, 1.5 px accepts an error of 0.3 dB.
                                                 // Only the level decides here; the column is checked
                                                 // afterwards.
                                                 return std::abs (peak.y - expectedY) < 1.5f;
                                             },
                                             15000);

    ASSERT_TRUE (settled) << "peak at " << peak.x << ", " << peak.y;
    // Neighbouring bins lie about 2.5 px apart here, so the tolerance is roughly one and a half
    // bins.
    EXPECT_NEAR (peak.x, expectedX, 4.0f);

    // Drawn: just under the peak the input fill covers the background.
    juce::Image image (juce::Image::RGB, 1000, 400, true);
    {
        // The inner scope ends the Graphics object before any pixel is read.
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
    EXPECT_NE (image.getPixelAt ((int) peak.x, (int) peak.y + 4), juce::Colour (VORNq_FftAnalyserView::backgroundColour));
    EXPECT_EQ (image.getPixelAt ((int) peak.x, (int) expectedY - 30), juce::Colour (VORNq_FftAnalyserView::backgroundColour));

    // Detaches the refresh while the view and the plugin instance are both still alive.
    params.setNonAutomatableValue (nullptr, analyserOnOff, false);
}
