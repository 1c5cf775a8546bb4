/*
 * Builds two paths for the ruler: grid lines on the equalizer's scale, and the text column that
 * names their levels. Both step through the same levels and use yOfChartLevel, so each label is
 * centred on its line.
 */
#include "chart/VORNq_FftRuller.h"

#include "controls/DrawingEffects.h"

#include <cmath>

VORNq_FftRuller::VORNq_FftRuller()
{
    setLevelLabelColour (juce::Colour (0xff575757));
    setCursorColour (juce::Colour (0xffa0a0a0));
    setGridColour (juce::Colour (0xff575757));
    setFrequencyLabelColour (juce::Colour (0xffbddaff));
}

void VORNq_FftRuller::drawGridLines (juce::Path& path)
{
    path.clear();

    // The ends of the scale, +20 and -20, get no line. On a height of 400, +15 lies at 50 and -15
    // at 350.
    for (int level = 15; level > -20; level -= 5)
        path.addRectangle (0.0f, yOfChartLevel ((float) level) - lineThickness / 2.0f, width, lineThickness);

    forEachFrequencyLine (minFreq, maxFreq, [&] (float f, int)
                          { path.addRectangle (xOfFrequency (f) - lineThickness / 2.0f, 0.0f, lineThickness, height); });
}

void VORNq_FftRuller::drawLabels (juce::Path& path)
{
    const auto h = labelFont.getHeight();
    const auto a = -0.4f * h, c = 2.5f * h, d = 1.2f * h;
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, 1.2f * h));
    // With a label font 10 high the box starts at 21 and is 30 wide and 17 high.
    const auto boxX = (float) juce::roundToInt (c + a);
    const auto boxWidth = (float) juce::roundToInt (1.2f * c);
    const auto boxHeight = (float) juce::roundToInt (1.44f * d);

    path.clear();

    for (int level = 15; level > -20; level -= 5)
        addFittedTextToPath (path, font, juce::String (level), boxX, yOfChartLevel ((float) level) - boxHeight / 2.0f,
                             boxWidth, boxHeight, juce::Justification::centredRight);
}
