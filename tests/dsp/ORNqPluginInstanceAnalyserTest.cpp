/*
 * Runs a whole plugin instance the way a host does, to check how it feeds its analyser: which
 * sources are enabled, that input and output both arrive, and that the filter overlay survives the
 * first prepare. Frames and overlays come from a worker thread, so the tests keep calling
 * processBlock inside pumpUntil until the result appears or time runs out.
 */
#include "plugin/ORNqPluginInstance.h"
#include "chart/VORNq_FftAnalyserView.h"
#include "chart/VORNq_FilterSpectralPlot.h"
#include "dsp/AnalyserRig.h"

#include <gtest/gtest.h>

namespace
{
using Frame = std::vector<juce::AudioBuffer<float>>;

// The channel choice is stored before prepareToPlay so that the sources are set up with it.
// setRateAndBufferSizeDetails comes first because JUCE reports rate and block size from there, not
// from the prepareToPlay arguments.
std::unique_ptr<ORNqPluginInstance> preparedInstance (int analyserChannelValue, int block = 512)
{
    auto instance = std::make_unique<ORNqPluginInstance>();
    instance->getParamsManager().setNonAutomatableValue (nullptr, analyserChannel, analyserChannelValue);
    instance->setRateAndBufferSizeDetails (48000.0, block);
    instance->prepareToPlay (48000.0, block);
    return instance;
}
} // namespace

TEST (ORNqPluginInstanceAnalyser, AnalyserChannelChoosesTheSourcesShown)
{
    struct Case
    {
        int value;
        bool input, output;
    };

    // 0 shows the input, 1 the output, 2 both and 3 neither; values outside that range, 7 and -1,
    // count as both. With 3 the two sources still exist, merely disabled.
    for (const auto c : { Case { 0, true, false }, Case { 1, false, true }, Case { 2, true, true }, Case { 3, false, false },
                          Case { 7, true, true }, Case { -1, true, true } })
    {
        auto instance = preparedInstance (c.value);
        auto& analyser = instance->getAnalyser();

        ASSERT_EQ (analyser.getNumSources(), 2);
        EXPECT_EQ (analyser.isSourceEnabled (0), c.input) << c.value;
        EXPECT_EQ (analyser.isSourceEnabled (1), c.output) << c.value;
        EXPECT_EQ (analyser.getSourceChannels (0), 2);
        EXPECT_EQ (analyser.getSourceChannels (1), 2);
        EXPECT_EQ (instance->getAnalysisBuffers().size(), 2u);
    }
}

TEST (ORNqPluginInstanceAnalyser, BothCopiesOfEveryBlockReachTheAnalyser)
{
    auto instance = preparedInstance (2);
    auto& analyser = instance->getAnalyser();

    WfFftChartBuilder builder (analyser);
    double clockMs = 0.0;
    builder.setTimeSource ([&] { return clockMs; });
    builder.setSize (1000, 200);
    builder.setLevelRange (-90.0f, 0.0f);
    analyser.setAnalyserOn (true);
    ASSERT_TRUE (testing::pumpUntil ([&] { return analyser.isThreadRunning() && ! analyser.isPauseRequested(); }));

    // A tone on bin 48 of the default 2048-point transform, through the (idle) filters.
    const auto n = analyser.getAppliedFftSize();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    int64_t position = 0;

    const auto shows = [&] (const Frame& frame, int source)
    {
        // The frame holds y pixels, not levels. An amplitude of 0.5 is -6.02 dB, at y 13.4 of 200,
        // and 0.05 dB is about a ninth of a pixel.
        return std::abs (testing::AnalyserRig::levelAtY (frame[(size_t) source].getSample (0, 48)) + 6.02) < 0.05;
    };

    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         // processBlock works in place, so the tone is written
                                         // afresh before each call. Bin 48 of 2048 at 48 kHz is
                                         // 1125 Hz.
                                         for (int ch = 0; ch < 2; ++ch)
                                             testing::fillBinSine (block.getWritePointer (ch), 512, position, 48, n, 0.5f);

                                         position += 512;
                                         instance->processBlock (block, midi);
                                         // Asked before pullFrame, while the frame is read after
                                         // it; a pull that brings nothing new thus cannot end the
                                         // wait.
                                         const auto fresh = analyser.hasNewFrame();
                                         clockMs += 1000.0 / 60.0;
                                         builder.pullFrame();
                                         return fresh && shows (analyser.getPublishedFrame(), 0) && shows (analyser.getPublishedFrame(), 1);
                                     },
                                     10000));
}

TEST (ORNqPluginInstanceAnalyser, EqOverlayOfAUnitConnectedBeforeTheFirstPrepareIsKept)
{
    // The host restores the session, the unit connects and the window is open, all before the
    // host's first prepare.
    auto instance = std::make_unique<ORNqPluginInstance>();
    auto& analyser = instance->getAnalyser();
    auto& registry = instance->getParamsManager();
    VORNq_FftAnalyserView view (analyser, &registry);
    registry.setNonAutomatableValue (nullptr, isConnected, true);

    auto* overlay = dynamic_cast<VORNq_FilterSpectralPlot*> (analyser.getFilterSpectralPlot());
    ASSERT_NE (overlay, nullptr);

    instance->setRateAndBufferSizeDetails (48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    // The pointer itself is compared, so a replacement with equal settings would fail.
    EXPECT_EQ (analyser.getFilterSpectralPlot(), overlay);

    // Switched on, the worker installs it as the input's provider.
    registry.setNonAutomatableValue (nullptr, analyserOnOff, true);
    view.setSize (1000, 200);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;

    EXPECT_TRUE (testing::pumpUntil ([&]
                                     {
                                         instance->processBlock (block, midi);
                                         // The size is tested first, so index 0 is not read before
                                         // the list has been filled.
                                         return analyser.getFilterSpectralPlots().size() == 2 && analyser.getFilterSpectralPlots()[0] == overlay;
                                     },
                                     60000));
}
