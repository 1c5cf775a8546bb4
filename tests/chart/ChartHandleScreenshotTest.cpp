/*
 * Draws the complete chart panel in chosen states, saves each picture and checks a few of its
 * pixels. The tests bring about a state by writing the hover, drag and audition parameters and
 * calling the root node's drag methods, as no real pointer is involved. Fades are brought to their
 * end before a picture is taken, so the colours do not depend on timing. Probe positions come from
 * the handles' current bounds and from the chart's own scale, not from fixed coordinates.
 */
#include "chart/AuditionGraphNode.h"
#include "chart/ChannelGraphNode.h"
#include "chart/ChartPanel.h"

#include "chart/ChartNodeRig.h"
#include "chart/ChartReference.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace testing;

// Whole-chart pictures: each section of both channels highlighted in
// turn, a drag in progress and an auditioned band. Saved as PNGs in "chart" under
// WFVORN_SCREENSHOT_DIR, or beside the test executable ("screenshots/chart"), to be looked at;
// the checks probe the colours the pictures must hold.

namespace
{
struct SectionShot
{
    const char* name;
    // The section's bit on the first channel; shifting it left by six gives the same section on
    // the second.
    int mask;
    juce::Colour colour;
};

// The two digital filters share one colour, so a colour check cannot tell them apart.
const SectionShot sectionShots[] = {
    { "hpf", 1, juce::Colour (0xffff595e) },     { "lpf", 2, juce::Colour (0xffff595e) },
    { "lo-boost", 4, juce::Colour (0xffffca3a) }, { "lo-cut", 8, juce::Colour (0xff8ac926) },
    { "hi-boost", 16, juce::Colour (0xff1982c4) }, { "hi-cut", 32, juce::Colour (0xff6a4c93) },
};

struct ChartScreenshots : ::testing::Test, ChartNodeRig
{
    // This chart has its own size. The scale helpers must be given these values, not the rig's
    // width and height.
    static constexpr int chartWidth = 1000;
    static constexpr int chartHeight = 360;

    // Gives the two channels clearly different settings before the panel exists, so that it is
    // built with them.
    ChartScreenshots()
    {
        const std::pair<int, float> settings[] = {
            { loBoostCh1, 6.0f }, { loCutCh1, 3.0f }, { loHzCh1, 60.0f }, { hiBoostCh1, 5.0f },
            { hiBoostCurveCh1, 3.0f }, { hiBoostKHzCh1, 8000.0f }, { hiCutCh1, 4.0f }, { hiCutKHzCh1, 10000.0f },
            { dspHpfFrequencyCh1, 30.0f }, { dspHpfSlopeCh1, 12.0f }, { dspLpfFrequencyCh1, 16000.0f }, { dspLpfSlopeCh1, 24.0f },
            { loBoostCh2, 3.0f }, { loCutCh2, 7.0f }, { loHzCh2, 100.0f }, { hiBoostCh2, 8.0f },
            { hiBoostCurveCh2, 8.0f }, { hiBoostKHzCh2, 4000.0f }, { hiCutCh2, 2.0f }, { hiCutKHzCh2, 20000.0f },
            { dspHpfFrequencyCh2, 200.0f }, { dspHpfSlopeCh2, 24.0f }, { dspLpfFrequencyCh2, 5000.0f }, { dspLpfSlopeCh2, 0.0f },
        };

        for (auto [id, value] : settings)
            set (id, value);

        panel = std::make_unique<ChartPanel> (&registry);
        panel->setFrequencyRange (10.0f, 35000.0f);
        panel->setDecibelRange (-20.0f, 20.0f);
        panel->setBounds (0, 0, chartWidth, chartHeight);
        panel->setVisible (true);
        // The sections stay hidden while the pointer is outside the editor, so the pictures need
        // this to show any handle.
        setNon (mouseOverEditor, true);
    }

    ~ChartScreenshots() override
    {
        // The panel goes first, while the registry is still there, and the messages it may have
        // left behind are delivered before the next test.
        panel.reset();
        pumpMessages();
    }

    // Asks the switch each time instead of keeping a pointer, so the answer follows a change of
    // the selected channel.
    ChannelGraphNode& shownChannel()
    {
        auto* channel = dynamic_cast<ChannelGraphNode*> (panel->getGraphRoot().getChannelSwitch()->getShownChannel());
        EXPECT_NE (channel, nullptr);
        return *channel;
    }

    // Finishes the fades, paints the panel with its children into an image, writes that image as a
    // PNG and returns it for the pixel checks.
    juce::Image shoot (const juce::String& name)
    {
        panel->getGraphRoot().finishAnimation();
        juce::Image image (juce::Image::RGB, chartWidth, chartHeight, true);
        {
            // The inner scope ends the graphics context before the image is written or read, so
            // that all drawing has reached the pixels.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff181419));
            panel->paintEntireComponent (g, true);
        }

        const auto* dir = std::getenv ("WFVORN_SCREENSHOT_DIR");
        auto folder = (dir != nullptr ? juce::File (juce::String (dir))
                                      : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots"))
                          .getChildFile ("chart");
        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        // A juce::FileOutputStream continues at the end of an existing file, so a picture from an
        // earlier run has to be removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    /** The hovered handle shows its picture: of the sections' colours under the picture's
        white gloss, the one at its centre is its own section's. */
    static void expectHandleColour (const juce::Image& image, juce::Point<float> centre, juce::Colour colour)
    {
        const auto c = image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y));
        const auto distance = [c] (juce::Colour section)
        {
            // The gloss is white at 0x66 / 255 = 0.4. For 0xffca3a this takes green from 202 to
            // about 223 and blue from 58 to about 137.
            const auto g = section.interpolatedWith (juce::Colours::white, 0x66 / 255.0f);
            return std::hypot (c.getRed() - g.getRed(), c.getGreen() - g.getGreen(), c.getBlue() - g.getBlue());
        };

        // Compares distances instead of exact values, so smoothing does not matter. Sections of
        // the same colour are skipped, because their distances are equal and could never be less
        // than each other.
        for (const auto& other : sectionShots)
            if (other.colour != colour)
                EXPECT_LT (distance (colour), distance (other.colour)) << c.toDisplayString (false);
    }

    std::unique_ptr<ChartPanel> panel;
};
} // namespace

TEST_F (ChartScreenshots, EverySectionOfBothChannelsHighlightedInTurn)
{
    for (int channel : { 0, 1 })
    {
        setNon (selectedChannel, channel);

        for (const auto& shot : sectionShots)
        {
            SCOPED_TRACE (shot.name);
            // Hi Cut of the second channel is 32 << 6 = 2048.
            const int mask = shot.mask << (6 * channel);
            setNon (mouseOverFilter, mask);
            const auto image = shoot ("channel" + juce::String (channel + 1) + "-" + shot.name);

            auto* section = shownChannel().getSection (mask);
            ASSERT_NE (section, nullptr);
            expectHandleColour (image, section->getHandle()->bounds.getCentre(), shot.colour);

            // Only the hovered section's box shows, also right after the channel changed.
            for (auto* child : panel->getGraphRoot().getChildren())
                if (auto* box = dynamic_cast<ChartTextBox*> (child))
                    EXPECT_EQ (box->isVisible(), box == section->getValueBox());
        }
    }
}

TEST_F (ChartScreenshots, DragInProgressFillsTheDraggedSection)
{
    auto& root = panel->getGraphRoot();
    const auto start = shownChannel().getSection (16)->getHandle()->bounds.getCentre();
    setNon (mouseOverFilter, 16);
    // The drag parameter sets the highlight, while the calls on the root move the handle; the
    // picture needs both.
    setNon (mouseDragFilter, 16);
    root.beginHandleDrag (16, start);
    // Rows count downwards, so -40 raises the boost, and +40 moves it to a higher frequency.
    root.dragHandle (16, start + juce::Point<float> (40.0f, -40.0f));

    const auto image = shoot ("channel1-hi-boost-dragged");
    auto* section = shownChannel().getSection (16);
    EXPECT_EQ (section->getHighlightState(), highlightDragged);

    // Between the 0 dB line and the raised curve, below the handle: the section's fill at 0.7.
    const auto centre = section->getHandle()->bounds.getCentre();
    const int zeroRow = (int) decibelRow (0.0, chartHeight);
    // The gap of more than 20 rows keeps the probe above the zero line. With the handle at row 100
    // and the line at row 180, the probe lies at 280 / 2 + 10 = 150.
    ASSERT_LT (centre.y + 20.0f, (float) zeroRow);
    const auto c = image.getPixelAt ((int) centre.x, (zeroRow + (int) centre.y) / 2 + 10);
    // The section's colour has red 25 and blue 196, so its fill shows clearly more blue than red;
    // the background's red and blue are almost equal.
    EXPECT_GT (c.getBlue(), c.getRed() + 40);

    root.endHandleDrag (16);
}

TEST_F (ChartScreenshots, AuditionedBandShadesTheRestOfTheChart)
{
    // Has to be on before the drag begins, because the hold timer is started there and just with
    // this option set.
    setNon (auditingOption, true);
    auto* audition = dynamic_cast<AuditionGraphNode*> (panel->getAuditionNode (0));
    ASSERT_NE (audition, nullptr);
    double now = 0.0;
    audition->setTimeSource ([&now] { return now; });

    auto& root = panel->getGraphRoot();
    const auto start = shownChannel().getSection (32)->getHandle()->bounds.getCentre();
    setNon (mouseOverFilter, 32);
    setNon (mouseDragFilter, 32);
    root.beginHandleDrag (32, start);
    shownChannel().getSection (32)->getHandle()->timerCallback(); // the 200 ms hold
    // Moves the shading's clock past its 250 ms fade, so the band is fully shaded in the picture.
    now += 300.0;
    audition->advanceFadeClock();
    ASSERT_TRUE (audition->isAuditioning());

    const auto image = shoot ("channel1-hi-cut-auditioned");
    // Below the Hi Cut's band (10 kHz less an eighth of the width) the chart is darkened.
    const int edge = (int) (frequencyColumn (10000.0, chartWidth) - 0.125 * chartWidth);
    const auto inside = image.getPixelAt (edge + 60, 20);
    const auto shaded = image.getPixelAt (edge - 60, 20);
    EXPECT_LT (shaded.getBrightness(), inside.getBrightness());

    root.endHandleDrag (32);
}
