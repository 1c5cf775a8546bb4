#include "chart/VORNq_FftRuller.h"
#include "chart/WfFftRuller.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Paints one of the ruler's layers white on black and reports which rows of a column are lit. */
std::vector<int> litRows (const std::function<void (juce::Graphics&)>& paint, int w, int h, int column)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        paint (g);
    }

    std::vector<int> rows;
    for (int y = 0; y < h; ++y)
        if (image.getPixelAt (column, y).getBrightness() > 0.1f)
            rows.push_back (y);

    return rows;
}

struct CountingRuller : VORNq_FftRuller
{
    void createCursorLabel (juce::Path& path) override
    {
        ++cursorLabelBuilds;
        VORNq_FftRuller::createCursorLabel (path);
    }

    int cursorLabelBuilds = 0;
};
} // namespace

TEST (WfFftRullerTest, levelStepFollowsTheRange)
{
    struct Case { float minDb, maxDb, step; };
    for (auto c : { Case { -30, 0, 5 }, Case { -39.9f, 0, 5 }, Case { -40, 0, 10 }, Case { -90, 0, 10 },
                    Case { -99, 0, 10 }, Case { -100, 0, 20 }, Case { -120, 0, 20 } })
        EXPECT_EQ (WfFftRuller::getLevelStep (c.minDb, c.maxDb), c.step) << c.minDb;
}

TEST (WfFftRullerTest, gridLinesFallOnTheLevelSteps)
{
    // 1 px lines on a 180 px high -90..0 dB ruler: a line every 10 dB from -10 to -80, i.e. every
    // 20 px, none at the top or bottom edge.
    struct Case { float minDb; std::vector<int> rows; };
    const Case cases[] = { { -90, { 20, 40, 60, 80, 100, 120, 140, 160 } },
                           { -120, { 30, 60, 90, 120, 150 } },   // every 20 dB
                           { -30, { 30, 60, 90, 120, 150 } } };  // every 5 dB

    for (const auto& c : cases)
    {
        WfFftRuller ruller;
        ruller.setSize (0, 0, 400, 180);
        ruller.setLevelRange (c.minDb, 0.0f);
        ruller.setFrequencyRange (10.0f, 30000.0f);
        ruller.setLineThickness (1.0f);

        // Column 1 is left of the first frequency line (20 Hz at x = 34.6).
        auto rows = litRows ([&] (juce::Graphics& g) { ruller.paintGrid (g); }, 400, 180, 1);
        // A line centred on a pixel boundary lights the row below the boundary.
        std::vector<int> expected;
        for (int r : c.rows)
            expected.push_back (r);
        std::vector<int> centres;
        for (size_t i = 0; i < rows.size(); ++i)
            if (i == 0 || rows[i] != rows[i - 1] + 1)
                centres.push_back (rows[i]);
        ASSERT_EQ (centres.size(), expected.size()) << c.minDb;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (centres[i], expected[i], 1) << c.minDb;
    }
}

TEST (WfFftRullerTest, frequencyLinesAndLabels)
{
    struct Case { float minHz; std::vector<float> firstLines; std::vector<juce::String> labels; };
    const Case cases[] = {
        { 10, { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200 },
          { "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" } },
        { 15, { 30, 45, 60, 75, 90, 105, 120, 135, 150, 300 },
          { "30", "75", "150", "300", "750", "1.5k", "3k", "7.5k", "15k" } },
    };

    for (const auto& c : cases)
    {
        std::vector<float> lines;
        std::vector<juce::String> labels;
        WfFftRuller::forEachFrequencyLine (c.minHz, 30000.0f, [&] (float f, int index)
                                           {
                                               lines.push_back (f);
                                               if (index == 0 || index == 1 || index == 4)
                                                   labels.push_back (WfFftRuller::formatFrequencyLabel (f));
                                           });

        ASSERT_GE (lines.size(), c.firstLines.size());
        for (size_t i = 0; i < c.firstLines.size(); ++i)
            EXPECT_NEAR (lines[i], c.firstLines[i], 1e-3) << c.minHz;

        EXPECT_LT (lines.back(), 30000.0f);
        EXPECT_EQ (labels, c.labels) << c.minHz;
    }
}

TEST (WfFftRullerTest, aMinimumAtOrBelowZeroDrawsNoFrequencyLinesInsteadOfLoopingForever)
{
    for (float minHz : { 0.0f, -10.0f, std::nanf ("") })
    {
        int visits = 0;
        WfFftRuller::forEachFrequencyLine (minHz, 30000.0f, [&] (float, int) { ++visits; });
        EXPECT_EQ (visits, 0) << minHz;

        WfFftRuller ruller;
        ruller.setFrequencyRange (minHz, 30000.0f);
        juce::Path path;
        ruller.createGrid (path);
        ruller.createLevelLabels (path);
    }

    int visits = 0;
    WfFftRuller::forEachFrequencyLine (10.0f, 20.0f, [&] (float, int) { ++visits; });
    EXPECT_EQ (visits, 0); // the maximum must lie above twice the minimum
}

TEST (WfFftRullerTest, cursorReadoutTexts)
{
    struct FCase { float hz; const char* text; };
    for (auto c : { FCase { 56.7f, "56.7" }, FCase { 99.94f, "99.9" }, FCase { 440.4f, "440" }, FCase { 1234.0f, "1.23k" },
                    FCase { 9876.0f, "9.88k" }, FCase { 12345.0f, "12.3k" } })
        EXPECT_EQ (WfFftRuller::formatCursorFrequency (c.hz), juce::String (c.text)) << c.hz;

    struct LCase { float db; const char* text; };
    for (auto c : { LCase { -123.4f, "-123" }, LCase { -12.54f, "-12.5" }, LCase { 0.0f, "0.0" }, LCase { -100.0f, "-100" } })
        EXPECT_EQ (WfFftRuller::formatCursorLevel (c.db), juce::String (c.text)) << c.db;

    // The read-out follows the position: the middle of a -90..0, 10 Hz..30 kHz ruler.
    WfFftRuller ruller;
    ruller.setSize (0, 0, 1000, 200);
    EXPECT_NEAR (ruller.levelAtY (100.0f), -45.0f, 1e-4);
    EXPECT_NEAR (ruller.frequencyAtX (500.0f), 10.0f * std::sqrt (3000.0f), 0.05f);
    EXPECT_NEAR (ruller.xOfFrequency (1000.0f), 1000.0f * 2.0f / std::log10 (3000.0f), 1e-3);
}

TEST (WfFftRullerTest, readoutBoxesAreRenderedOnceAndPaintedOnlyWhileTheCursorShows)
{
    CountingRuller ruller;
    ruller.setSize (0, 0, 600, 300);
    ruller.setFontAndRender (juce::Font (20.0f), juce::Colours::black);

    // Level box 2.5 a x 1.2 a, frequency box 2.5 a x 1.6 a, for a = 20.
    EXPECT_EQ (ruller.getLevelReadoutImage().getBounds(), juce::Rectangle<int> (0, 0, 50, 24));
    EXPECT_EQ (ruller.getFrequencyReadoutImage().getBounds(), juce::Rectangle<int> (0, 0, 50, 32));
    // A soft box: solid shadow colour (alpha 191) in the middle, fading at the corner.
    const auto centre = ruller.getLevelReadoutImage().getPixelAt (25, 12);
    EXPECT_NEAR (centre.getAlpha(), 191, 12);
    EXPECT_LT (ruller.getLevelReadoutImage().getPixelAt (0, 0).getAlpha(), centre.getAlpha() / 2);

    juce::Image image (juce::Image::ARGB, 600, 300, true);
    auto paint = [&]
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        ruller.paintCursorReadout (g);
    };

    ruller.setCursorPosition (300.0f, 150.0f);
    paint();
    EXPECT_EQ (ruller.cursorLabelBuilds, 0);
    EXPECT_EQ (image.getPixelAt (10, 150).getAlpha(), 0); // hidden: nothing

    ruller.setCursorVisible (true);
    paint();
    EXPECT_EQ (ruller.cursorLabelBuilds, 1);
    const auto levelBox = ruller.getLevelReadoutBounds().toNearestInt();
    EXPECT_GT (image.getPixelAt (levelBox.getCentreX(), levelBox.getCentreY()).getAlpha(), 150);

    paint(); // unchanged: the cached label is reused
    EXPECT_EQ (ruller.cursorLabelBuilds, 1);

    ruller.setCursorVisible (false);
    ruller.setCursorVisible (true);
    ruller.setCursorPosition (200.0f, 100.0f);
    paint();
    EXPECT_EQ (ruller.cursorLabelBuilds, 2);
}

TEST (WfFftRullerTest, chartRullerDrawsTheEqScaleWhateverTheLevelRange)
{
    VORNq_FftRuller ruller;
    ruller.setSize (0, 0, 400, 400);
    ruller.setLevelRange (-120.0f, 0.0f);
    ruller.setLineThickness (1.0f);

    // +15 .. -15 dB on a -20..+20 dB scale of 400 px: every 50 px from y = 50 to 350.
    auto rows = litRows ([&] (juce::Graphics& g) { ruller.paintGrid (g); }, 400, 400, 1);
    std::vector<int> starts;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1)
            starts.push_back (rows[i]);

    const std::vector<int> expected { 50, 100, 150, 200, 250, 300, 350 };
    ASSERT_EQ (starts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (starts[i], expected[i], 1);

    // The second label column: labels right of the analyser's labels, in the EQ scale's colour.
    ruller.setLabelFont (juce::Font (12.0f));
    juce::Image image (juce::Image::RGB, 400, 400, true);
    {
        juce::Graphics g (image);
        ruller.paintFrequencyLabels (g);
    }

    int lit = 0;
    for (int y = 190; y < 210; ++y)
        for (int x = 0; x < 60; ++x)
            lit += image.getPixelAt (x, y).getBlue() > 100 ? 1 : 0;
    EXPECT_GT (lit, 5); // the "0" at the middle
}
