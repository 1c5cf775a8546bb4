/*
 * Draws an analyser's ruler: the level and frequency grid, the labels and a readout at the cursor.
 * Setters store geometry, ranges and fonts and mark what they affect as dirty; the paint methods
 * rebuild a cached path when its flag is set and then fill it. Frequency maps logarithmically to x
 * and level linearly to y, and the grid, labels and readout share these conversions. Call setSize
 * before the two font setters, because they place their boxes from the current height.
 */
#include "chart/WfFftRuller.h"

#include "controls/DrawingEffects.h"

#include <cmath>

WfFftRuller::WfFftRuller() = default;
WfFftRuller::~WfFftRuller() = default;

// Tests and clears the flag in one atomic step, so a single caller gets true per change. Callers
// clear it before rebuilding, so a change that arrives during the rebuild sets it again and is
// picked up by the next paint.
bool WfFftRuller::takeDirtyFlag (std::atomic<juce::uint8>& flag) noexcept
{
    juce::uint8 expected = 1;
    return flag.compare_exchange_strong (expected, 0);
}

// Just the new width and height are used. The label and readout boxes are not recomputed here, so
// a new height takes effect in them when the fonts are set again.
void WfFftRuller::setSize (int, int, int newWidth, int newHeight)
{
    width = (float) newWidth;
    height = (float) newHeight;
    levelLabelsDirty = 1;
    gridDirty = 1;
    frequencyLabelsDirty = 1;
    cursorDirty = 1;
}

void WfFftRuller::setFrequencyRange (float minHz, float maxHz)
{
    minFreq = minHz;
    maxFreq = maxHz;
    levelLabelsDirty = 1;
    gridDirty = 1;
    frequencyLabelsDirty = 1;
}

void WfFftRuller::setLevelRange (float minDecibels, float maxDecibels)
{
    minDb = minDecibels;
    maxDb = maxDecibels;
    levelLabelsDirty = 1;
    gridDirty = 1;
    frequencyLabelsDirty = 1;
}

void WfFftRuller::setLineThickness (float thickness)
{
    lineThickness = thickness;
    gridDirty = 1;
    frequencyLabelsDirty = 1;
}

void WfFftRuller::setLabelFont (const juce::Font& font)
{
    labelFont = font;
    const auto h = font.getHeight();
    // The boxes are offsets from a grid line, in multiples of the font height. For a height of 10
    // the level box starts 6 above its line and is 12 high, which centres it; the frequency box
    // occupies the bottom 16 of the ruler.
    levelLabelBox = { -0.4f * h, -1.2f * h * 0.5f, 2.5f * h, 1.2f * h };
    frequencyLabelBox = { -2.5f * h * 0.5f, height - 1.6f * h, 2.75f * h, 1.6f * h };
    levelLabelsDirty = 1;
    frequencyLabelsDirty = 1;
}

void WfFftRuller::setFontAndRender (const juce::Font& font, juce::Colour shadowColour)
{
    readoutFont = font;
    const auto a = font.getHeight();
    levelReadoutBox = { 0.0f, -1.2f * a * 0.5f, 2.5f * a, 1.2f * a };
    frequencyReadoutBox = { -2.5f * a * 0.5f, height - 1.6f * a, 2.5f * a, 1.6f * a };
    // The backgrounds are rendered once per font or colour change, so moving the cursor just
    // repositions them.
    frequencyReadoutImage = renderReadoutBox (frequencyReadoutBox.w, frequencyReadoutBox.h, shadowColour);
    levelReadoutImage = renderReadoutBox (levelReadoutBox.w, levelReadoutBox.h, shadowColour);
    cursorDirty = 1;
}

juce::Image WfFftRuller::renderReadoutBox (float w, float h, juce::Colour shadowColour)
{
    const int bigW = juce::roundToInt (2.0f * w), bigH = juce::roundToInt (2.0f * h);
    const int smallW = juce::roundToInt (w), smallH = juce::roundToInt (h);

    // A box that rounds to nothing gives an invalid image, which paintCursorReadout tests for
    // before drawing.
    if (bigW <= 0 || bigH <= 0 || smallW <= 0 || smallH <= 0)
        return {};

    // Rendered at twice the resolution and scaled down, so the soft edge stays smooth.
    juce::Image big (juce::Image::ARGB, bigW, bigH, true);
    {
        juce::Graphics g (big);
        // The radius is a third of the box height, rounded down and at least 1: a height of 16
        // gives 5. It also insets the box on each side, leaving a margin for the shadow inside the
        // image.
        const auto r = juce::jmax (1.0f, std::floor (2.0f * h / 6.0f));
        juce::Path box;
        box.addRoundedRectangle (r, r, 2.0f * w - 2.0f * r, 2.0f * h - 2.0f * r, r);
        drawDropShadowForPath (ShadowParameters (shadowColour.withAlpha ((juce::uint8) 191), {}, (int) r, 1), g, box, true);
    }

    juce::Image result (juce::Image::ARGB, smallW, smallH, true);
    juce::Graphics g (result);
    g.drawImageTransformed (big, juce::AffineTransform::scale (0.5f));
    return result;
}

void WfFftRuller::setCursorVisible (bool visible)
{
    cursorVisible = visible;
    cursorDirty = 1;
}

void WfFftRuller::setCursorPosition (float x, float y)
{
    cursorX = x;
    cursorY = y;
    // Only the readout depends on the cursor, so the cached grid and labels stay valid while it
    // moves.
    cursorDirty = 1;
}

//==============================================================================
float WfFftRuller::frequencyAtX (float x) const noexcept
{
    // x = 0 gives minFreq and x = width gives maxFreq. With 20 to 20000 Hz over a width of 300,
    // each 100 is one decade, so x = 100 is 200 Hz. Needs a positive width and positive
    // frequencies.
    return minFreq * std::pow (10.0f, std::log10 (maxFreq / minFreq) / width * x);
}

float WfFftRuller::levelAtY (float y) const noexcept
{
    // y grows downwards, so 0 is maxDb and height is minDb. With -90 to 0 dB over a height of 180,
    // y = 60 is -30 dB.
    return (maxDb - minDb) * (y - height) / (0.0f - height) + minDb;
}

float WfFftRuller::xOfFrequency (float hz) const noexcept
{
    // Inverse of frequencyAtX. The result is not clamped, so frequencies outside the range land
    // beyond the edges.
    return std::log10 (hz / minFreq) / (std::log10 (maxFreq / minFreq) / width);
}

float WfFftRuller::yOfLevel (float d) const noexcept
{
    // Inverse of levelAtY; needs maxDb to differ from minDb.
    return (d - minDb) * (0.0f - height) / (maxDb - minDb) + height;
}

float WfFftRuller::getLevelStep (float minDecibels, float maxDecibels) noexcept
{
    const auto span = maxDecibels - minDecibels;

    // The limits belong to the coarser step: a span of exactly 40 uses 10, and one of exactly 100
    // uses 20.
    if (span < 40.0f)
        return 5.0f;

    return std::abs (span) < 100.0f ? 10.0f : 20.0f;
}

void WfFftRuller::forEachFrequencyLine (float minHz, float maxHz, const std::function<void (float, int)>& visit)
{
    // A minimum at or below 0 never climbs to the maximum: draw no frequency lines then.
    if (! (minHz > 0.0f) || ! std::isfinite (minHz) || ! std::isfinite (maxHz) || ! (maxHz > 2.0f * minHz))
        return;

    // Steps by the base up to ten times the base, which then becomes the next base. From 10 Hz
    // this visits 20 to 90 with indices 1 to 8, then 100 with index 0, then 200 with index 1. The
    // minimum and maximum themselves are not visited.
    float base = minHz;
    float f = 2.0f * minHz;
    int index = 1;

    while (f < maxHz)
    {
        visit (f, index);
        f += base;

        if (++index == 9)
        {
            base = f;
            index = 0;
        }
    }
}

juce::String WfFftRuller::formatFrequencyLabel (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));

    // Tests the rounded value, so small float errors in a summed frequency do not add a decimal.
    // 1500 gives 1.5k.
    const bool whole = juce::roundToInt (hz) % 1000 == 0;
    return juce::String (hz / 1000.0f, whole ? 0 : 1) + "k";
}

juce::String WfFftRuller::formatCursorFrequency (float hz)
{
    if (hz < 100.0f)
        return juce::String (hz, 1);

    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz));

    // Decimals shrink as the number grows, which keeps the text about equally wide: 1234 gives
    // 1.23k and 12345 gives 12.3k.
    return juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + "k";
}

juce::String WfFftRuller::formatCursorLevel (float decibels)
{
    // Three-digit levels lose the decimal to fit the same box: -45.67 shows as -45.7 and -120.4 as
    // -120.
    if (std::abs (decibels) < 100.0f)
        return juce::String (decibels, 1);

    return juce::String (juce::roundToInt (decibels));
}

//==============================================================================
void WfFftRuller::createGrid (juce::Path& path)
{
    path.clear();
    const auto step = getLevelStep (minDb, maxDb);

    // Starts one step below the top and stops before the bottom, so the edges get no line: -90 to
    // 0 dB draws -10 to -80. Lines are thin filled rectangles, shifted by half their thickness to
    // centre on the exact position.
    for (float d = maxDb - step; d > minDb; d -= step)
        path.addRectangle (0.0f, yOfLevel (d) - lineThickness / 2.0f, width, lineThickness);

    forEachFrequencyLine (minFreq, maxFreq, [&] (float f, int)
                          { path.addRectangle (xOfFrequency (f) - lineThickness / 2.0f, 0.0f, lineThickness, height); });
}

void WfFftRuller::createLevelLabels (juce::Path& path)
{
    path.clear();
    const auto& b = levelLabelBox;

    // Adding half the box height cancels b.y, so the top label hangs down from y = 0 instead of
    // being centred there and losing its upper half.
    addFittedTextToPath (path, labelFont, juce::String (maxDb), b.x, b.y + b.h * 0.5f, b.w, b.h, juce::Justification::topRight);

    const auto step = getLevelStep (minDb, maxDb);

    for (float d = maxDb - step; d > minDb; d -= step)
        addFittedTextToPath (path, labelFont, juce::String (d), b.x, yOfLevel (d) + b.y, b.w, b.h, juce::Justification::centredRight);

    const auto& fb = frequencyLabelBox;

    forEachFrequencyLine (minFreq, maxFreq, [&] (float f, int index)
                          {
                              // Labels the lines at 1, 2 and 5 times each base, leaving out the
                              // crowded ones between. From 10 Hz these are 20, 50, 100, 200, 500
                              // and so on.
                              if (index == 0 || index == 1 || index == 4)
                                  addFittedTextToPath (path, labelFont, formatFrequencyLabel (f), xOfFrequency (f) + fb.x, fb.y,
                                                       fb.w, fb.h, juce::Justification::centred);
                          });
}

juce::Rectangle<float> WfFftRuller::getLevelReadoutBounds() const noexcept
{
    const auto& b = levelReadoutBox;
    // Follows the cursor vertically only; the frequency readout follows it horizontally only. Text
    // and background both take their place from these two methods, so they stay aligned.
    return { levelReadoutOffsetX + b.x, levelReadoutOffsetY + cursorY + b.y, b.w, b.h };
}

juce::Rectangle<float> WfFftRuller::getFrequencyReadoutBounds() const noexcept
{
    const auto& b = frequencyReadoutBox;
    return { frequencyReadoutOffsetX + cursorX + b.x, frequencyReadoutOffsetY + b.y, b.w, b.h };
}

void WfFftRuller::createCursorLabel (juce::Path& path)
{
    path.clear();

    const auto levelBox = getLevelReadoutBounds();
    addFittedTextToPath (path, readoutFont, formatCursorLevel (levelAtY (cursorY)), levelBox.getX(), levelBox.getY(),
                         levelBox.getWidth(), levelBox.getHeight(), juce::Justification::centredRight);

    const auto frequencyBox = getFrequencyReadoutBounds();
    addFittedTextToPath (path, readoutFont, formatCursorFrequency (frequencyAtX (cursorX)), frequencyBox.getX(),
                         frequencyBox.getY(), frequencyBox.getWidth(), frequencyBox.getHeight(), juce::Justification::centred);
}

//==============================================================================
void WfFftRuller::paintGrid (juce::Graphics& g)
{
    if (takeDirtyFlag (gridDirty))
        createGrid (gridPath);

    g.setColour (gridColour);
    g.fillPath (gridPath);
}

void WfFftRuller::paintLevelLabels (juce::Graphics& g)
{
    if (takeDirtyFlag (levelLabelsDirty))
        createLevelLabels (levelLabelPath);

    g.setColour (levelLabelColour);
    g.fillPath (levelLabelPath);
}

void WfFftRuller::paintFrequencyLabels (juce::Graphics& g)
{
    if (takeDirtyFlag (frequencyLabelsDirty))
        createFrequencyLabels (frequencyLabelPath);

    g.setColour (frequencyLabelColour);
    g.fillPath (frequencyLabelPath);
}

void WfFftRuller::paintCursorReadout (juce::Graphics& g)
{
    // Returning before the dirty test leaves the flag set, so a readout changed while hidden is
    // rebuilt when it is next shown.
    if (! cursorVisible)
        return;

    if (cursorDirty != 0)
    {
        createCursorLabel (cursorPath);
        cursorDirty = 0;
    }

    // The backgrounds go first so that the text ends up on top. Their pixel sizes were rounded, so
    // drawing into the bounds stretches them slightly to the exact box.
    if (frequencyReadoutImage.isValid())
        g.drawImage (frequencyReadoutImage, getFrequencyReadoutBounds());

    if (levelReadoutImage.isValid())
        g.drawImage (levelReadoutImage, getLevelReadoutBounds());

    g.setColour (cursorColour);
    g.fillPath (cursorPath);
}
