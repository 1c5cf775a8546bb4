#include "extras/WF_FFT_Analyser.h"

#include "dsp/SineFit.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
/** The dB that a chart y stands for: the analysis range spread over the reference height. */
double yToDb (const WF_FFT_Analyser& a, float y)
{
    return a.getAnalysisMinDb() + (a.getReferenceHeight() - y) * (a.getAnalysisMaxDb() - a.getAnalysisMinDb()) / a.getReferenceHeight();
}

struct CountingProvider : WF_FFT_Analyser::CurveProvider
{
    void setSampleRate (double) override { ++rateCalls; }
    double levelAtBin (int) override { return 6.0; }
    int rateCalls = 0;
};
} // namespace

TEST (WF_FFT_Analyser, SpeedSetsTheFallCoefficient)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    WF_FFT_Analyser analyser (processor);

    struct Case
    {
        int resolution;
        float speed, coefficient;
    };

    // (1 - log10 (99 s + 1) / 2) x 140 + 13 inside the size table, 100 outside it.
    for (const auto& c : { Case { 8, 0.0f, 153.0f }, Case { 8, 1.0f, 13.0f }, Case { 3, 0.5f, (1.0f - std::log10 (50.5f) / 2.0f) * 140.0f + 13.0f },
                           Case { 14, 0.0f, 100.0f }, Case { -1, 1.0f, 100.0f } })
    {
        analyser.setResolutionIndex (c.resolution);
        analyser.setSpeed (c.speed);
        EXPECT_NEAR (analyser.getFallCoefficient(), c.coefficient, 1e-3) << c.resolution << " " << c.speed;
    }
}

TEST (WF_FFT_Analyser, LevelsAreCalibratedAgainstTheWindowsTransform)
{
    constexpr int n = 1024, bin = 64;
    WF_FFT_Processor processor (48000.0, { 1 }, 4096);
    WF_FFT_Analyser analyser (processor);
    analyser.setResolutionIndex (7);
    ASSERT_EQ (processor.getFftSize(), n);

    // A bin-centred full-scale sine through every window of the engine.
    auto* engine = processor.getEngine (7);
    std::vector<juce::AudioBuffer<float>> ring (1, juce::AudioBuffer<float> (1, n));
    std::vector<float> x ((size_t) n);

    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * testing::pi * bin * i / n);

    for (int w = 0; w < WF_FFT_FrameEngine::numWindowTables; ++w)
    {
        const auto& table = engine->getWindowTable (w);

        // The expectation from a DFT of the windowed sine, scaled by 2 / N.
        const auto expectedDb = [&] (int k)
        {
            std::complex<double> sum;

            for (int i = 0; i < n; ++i)
                sum += (double) x[(size_t) i] * table[(size_t) i] * std::polar (1.0, -2.0 * testing::pi * k * i / n);

            return 20.0 * std::log10 (2.0 / n * std::abs (sum));
        };

        double sum = 0;

        for (const auto v : table)
            sum += v;

        // The magnitudes as the engine computes them, from its own transform of the window.
        WF_FFT_FrameEngine direct (n, ring);
        juce::AbstractFifo fifo (n + 1);
        int s1, n1, s2, n2;
        fifo.prepareToWrite (n, s1, n1, s2, n2);
        juce::FloatVectorOperations::copy (ring[0].getWritePointer (0), x.data(), n);
        fifo.finishedWrite (n);
        direct.selectWindow (w);
        fifo.prepareToRead (n, s1, n1, s2, n2);
        direct.processHop (s1, n1, s2, n2);
        std::vector<juce::AudioBuffer<float>> frame (1, juce::AudioBuffer<float> (1, n / 2));
        ASSERT_TRUE (direct.pullFrame (frame, 0));

        const auto level = [&] (int k) { return yToDb (analyser, analyser.levelToY (frame[0].getSample (0, k), k)); };

        // The coherent gain of the table: 0 dB for the rectangular window.
        EXPECT_NEAR (level (bin), 20.0 * std::log10 (sum / n), 0.01) << "window " << w;

        if (w == 0)
        {
            EXPECT_NEAR (level (bin), 0.0, 0.01);
        }

        for (const auto k : { bin - 2, bin - 1, bin + 1, bin + 2 })
        {
            if (expectedDb (k) > -100.0)
            {
                EXPECT_NEAR (level (k), expectedDb (k), 0.05) << "window " << w << " bin " << k;
            }
        }
    }

    // Silence reads the floor, not minus infinity.
    EXPECT_NEAR (yToDb (analyser, analyser.levelToY (0.0f, 3)), analyser.getFloorDb(), 1e-3);
}

TEST (WF_FFT_Analyser, CurveModesAddOrTakeOutTheCurve)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    WF_FFT_Analyser analyser (processor);
    analyser.setResolutionIndex (7);
    analyser.setCurveProvider (std::make_unique<CountingProvider>());

    // A magnitude of N / 4 is -6 dB after the 2 / N scaling.
    const auto magnitude = 256.0f;
    const auto plain = yToDb (analyser, analyser.levelToY (magnitude, 10));
    EXPECT_NEAR (plain, 20.0 * std::log10 (0.5), 1e-3);

    // The mode is taken per source while building; levelToY uses the source being built.
    for (const auto& [mode, expected] : { std::pair { 1, plain + 6.0 }, std::pair { 2, plain - 6.0 }, std::pair { 0, plain } })
    {
        analyser.setCurveMode (0, mode);
        analyser.setCurveMode (1, mode);
        analyser.update();
        EXPECT_NEAR (yToDb (analyser, analyser.levelToY (magnitude, 10)), expected, 1e-3) << mode;
    }
}

TEST (WF_FFT_Analyser, ZoomAndTiltAreOneTransform)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1024);
    WF_FFT_Analyser analyser (processor);
    analyser.setSize (500, 250);

    // Tilt 0 and the analysis range on screen: a pure scale.
    analyser.setLevelRange (-120.0f, 0.0f);
    const auto& t = analyser.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, 0.5f);
    EXPECT_FLOAT_EQ (t.mat11, 0.5f);
    EXPECT_FLOAT_EQ (t.mat10, 0.0f);
    EXPECT_FLOAT_EQ (t.mat12, 0.0f);

    // 6 dB per octave: a point one octave right of the pivot rises by 6 dB worth of pixels
    // (250 px for 120 dB), the pivot stays.
    analyser.setTilt (6.0f);
    const auto pivot = analyser.getPivotX();
    const juce::Point<float> atPivot { pivot, 100.0f }, octaveUp { pivot + analyser.getPixelsPerOctave(), 100.0f };
    const auto& tilted = analyser.getTransform();
    EXPECT_NEAR (atPivot.transformedBy (tilted).y, 50.0f, 1e-3);
    EXPECT_NEAR (octaveUp.transformedBy (tilted).y, 50.0f - 6.0f * 250.0f / 120.0f, 1e-3);
    EXPECT_NEAR (analyser.getFloorDb(), -120.0f - 40.0f, 1e-4);

    // Zoom to 60 dB: levels spread twice as far.
    analyser.setTilt (0.0f);
    analyser.setZoom (60.0f);
    EXPECT_NEAR (juce::Point<float> (0.0f, 100.0f).transformedBy (analyser.getTransform()).y, 100.0f, 1e-3);
}

TEST (WF_FFT_Analyser, OnlyARoundedRateChangeRebuilds)
{
    WF_FFT_Processor processor (44100.0, { 1 }, 1024);
    WF_FFT_Analyser analyser (processor);
    auto provider = std::make_unique<CountingProvider>();
    auto* counting = provider.get();
    analyser.setCurveProvider (std::move (provider));
    const auto calls = counting->rateCalls;

    analyser.setSampleRate (44100.4f);
    EXPECT_EQ (counting->rateCalls, calls);
    analyser.setSampleRate (48000.0f);
    EXPECT_EQ (counting->rateCalls, calls + 1);
    EXPECT_FLOAT_EQ (analyser.getBinWidth(), 48000.0f / 2048.0f);
}

TEST (WF_FFT_Analyser, MergedBinsDrawTheLoudestOfTheirGroup)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 1 << 15);
    WF_FFT_Analyser analyser (processor, [] { return 0.0; });
    analyser.setResolutionIndex (10); // 8192: many bins per pixel at the top
    analyser.setSize (1000, 500);
    analyser.setSpeed (1.0f);
    processor.setWindowIndex (0);
    processor.setAnalyserOn (true);
    processor.timerCallback();

    // A loud bin among quiet ones high up, where many bins share a pixel.
    juce::AudioBuffer<float> block (1, 8192);

    for (int i = 0; i < 8192; ++i)
        block.setSample (0, i, (float) std::sin (2.0 * testing::pi * 3001 * i / 8192));

    const juce::AudioBuffer<float>* sources[] { &block };
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         processor.pushAudio (sources, 1, 8192);
                                         analyser.update();
                                         return analyser.getResults (0).getSample (0, 3001) > 4000.0f;
                                     }));

    // Bin 3001 is at about 17.6 kHz: the outline's highest point near there is 0 dB.
    const auto bounds = analyser.getPath (0).getBounds();
    const auto expectedTop = (0.0f - 0.0f) * 500.0f / 120.0f; // 0 dB at the top of 0 .. -120 dB
    EXPECT_NEAR (bounds.getY(), expectedTop, 2.0f);
}

TEST (WF_FFT_Analyser, ElevenFramesWithoutDataClearTheResultsOnce)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 8192);
    WF_FFT_Analyser analyser (processor, [] { return 0.0; });
    analyser.setResolutionIndex (5);
    processor.setWindowIndex (0); // rectangular: DC of 0.5 reads 0.5 x 256 in bin 0
    processor.setAnalyserOn (true);
    processor.timerCallback();

    juce::AudioBuffer<float> block (1, 256);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 256);
    const juce::AudioBuffer<float>* sources[] { &block };

    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         processor.pushAudio (sources, 1, 256);
                                         analyser.update();
                                         return analyser.getResults (0).getSample (0, 0) > 100.0f;
                                     }));

    // The frame just taken re-armed the hold; with the worker stopped no frame comes.
    processor.setAnalyserOn (false);
    processor.timerCallback();
    ASSERT_FALSE (processor.isThreadRunning());

    for (int i = 0; i < 10; ++i)
    {
        analyser.update();
        ASSERT_GT (analyser.getResults (0).getSample (0, 0), 100.0f) << i;
    }

    analyser.update();
    EXPECT_EQ (analyser.getResults (0).getSample (0, 0), 0.0f);
}

TEST (WF_FFT_Analyser, BarsFollowTheSpectrumAndPaint)
{
    WF_FFT_Processor processor (48000.0, { 1 }, 8192);
    WF_FFT_Analyser analyser (processor, [] { return 0.0; });
    analyser.setResolutionIndex (8);
    analyser.setDrawMode (1, 50);
    analyser.setSize (500, 200);
    ASSERT_EQ (analyser.getBars (0).size(), 50u);
    EXPECT_FLOAT_EQ (analyser.getBars (0)[0].x, 5.0f);
    EXPECT_FLOAT_EQ (analyser.getBars (0)[49].x, 495.0f);

    // Silence: every bar lies at the floor, at the bottom of the 200 px. The spline's last
    // point comes from the previous frame, so the second frame after a reset is settled.
    analyser.reset();
    analyser.update();
    analyser.update();

    for (const auto& bar : analyser.getBars (0))
        ASSERT_NEAR (bar.y, 200.0f, 0.5f);

    for (const auto scale : { 1, 2 })
    {
        juce::Image image (juce::Image::ARGB, 500 * scale, 200 * scale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        analyser.paint (g);
        EXPECT_EQ (image.getPixelAt (250 * scale, 100 * scale).getAlpha(), 0) << scale;
    }
}
