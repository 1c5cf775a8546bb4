/*
 * Keeps a round handle on the chart in step with hover, drag and engage state, and converts pixels
 * to frequency and decibels for it. Notifications and setters change the state flags,
 * updateHighlight maps them to fade targets, and paint draws the faded layers. The range and size
 * setters may come in any order; the position is updated once all of them hold usable values. A
 * drag runs from beginHandleDrag through dragHandle to endHandleDrag, and a wheel move in between
 * anchors it anew.
 */
#include "chart/ChartHandle.h"

#include "chart/ChartParameterRange.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

namespace
{
struct HandleTargets
{
    float ring, picture, disc;
};

// The ring appears in the two dragged states. The disc stays at 1 unless hidden, so a bypassed
// idle picture at 0.5 dims against the disc instead of letting the chart show through.
HandleTargets getHandleTargets (HighlightState state) noexcept
{
    switch (state)
    {
        case highlightIdle:            return { 0.0f, 0.8f, 1.0f };
        case highlightDragged:         return { 1.0f, 1.0f, 1.0f };
        case highlightHovered:         return { 0.0f, 1.0f, 1.0f };
        case highlightBypassedIdle:    return { 0.0f, 0.5f, 1.0f };
        case highlightBypassedDragged: return { 0.8f, 0.8f, 1.0f };
        case highlightBypassedHovered: return { 0.0f, 0.8f, 1.0f };
        case highlightHidden:
        default:                       return { 0.0f, 0.0f, 0.0f };
    }
}

/** Below the lower limit gives the lower limit, otherwise the smaller of the upper and v. */
double clampToLimits (double v, juce::Range<double> limits) noexcept
{
    return v < limits.getStart() ? limits.getStart() : juce::jmin (limits.getEnd(), v);
}

void drawPicture (juce::Image& image, float w, float h, juce::Colour colour)
{
    // The image has twice the handle's size, so coordinates double too: a handle 12 wide is drawn
    // 24 wide.
    const float W = 2.0f * w;
    const float H = 2.0f * h;
    juce::Graphics g (image);

    // An opaque base, so a translucent colour does not leave the picture see-through.
    g.setColour (juce::Colour (0xff181419));
    g.fillEllipse (0.0f, 0.0f, W, H);
    g.setColour (colour);
    g.fillEllipse (0.0f, 0.0f, W, H);

    juce::Path disc;
    disc.addEllipse (0.0f, 0.0f, W, H);
    // Keeps fillAll inside the circle; without it the gradient would colour the corners.
    g.reduceClipRegion (disc);

    // Radial, from the centre to the left edge: light in the middle, clear from 0.45 to 0.82, then
    // darker towards the rim.
    juce::ColourGradient gloss (juce::Colours::white.withAlpha ((juce::uint8) 0x66), W * 0.5f, H * 0.5f,
                                juce::Colours::black.withAlpha ((juce::uint8) 0x1a), 0.0f, H * 0.5f, true);
    gloss.addColour (0.45, juce::Colours::black.withAlpha ((juce::uint8) 0));
    gloss.addColour (0.82, juce::Colours::white.withAlpha ((juce::uint8) 0));
    g.setGradientFill (gloss);
    g.fillAll();
}
} // namespace

//==============================================================================
ChartHandle::ChartHandle (WfParamsManager* p, int bit, int ch, juce::Colour c)
    : params (p)
    , sectionBit (bit)
    , channel (ch)
    , colour (c)
{
    updateHighlight();
}

ChartHandle::~ChartHandle()
{
    stopTimer();
    listenToChart (false);
    valueBox.reset();
}

void ChartHandle::listenToChart (bool shouldListen)
{
    // Repeated calls with the same state do nothing, which keeps registrations and removals
    // paired.
    if (params == nullptr || listening == shouldListen)
        return;

    listening = shouldListen;

    // A handle of a channel that is no longer shown must not leave its box on the chart: it
    // would show the other channel's hover with this channel's values.
    if (! shouldListen && valueBox != nullptr)
        valueBox->setVisible (false);

    for (auto id : { NonAutomatableParamId::scaleFactor, NonAutomatableParamId::mouseOverEditor,
                     NonAutomatableParamId::mouseOverFilter, NonAutomatableParamId::mouseDragFilter })
    {
        if (shouldListen)
            params->addNonAutomatableParamListener (this, id, false);
        else
            params->removeNonAutomatableParamListener (this, id);
    }
}

void ChartHandle::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::scaleFactor:
        {
            scale = (float) (double) value;
            // These four bits get a base size of 12, the rest 16: at a scale of 1.5 that is 18 or
            // 24.
            const bool digital = (sectionBit & (1 | 2 | 64 | 128)) != 0;
            const float s = scale * (digital ? 12.0f : 16.0f);
            setHandleSize (s, s);
            break;
        }
        case NonAutomatableParamId::mouseOverEditor:
            overEditor = (bool) value;
            updateHighlight();
            break;
        case NonAutomatableParamId::mouseOverFilter:
            // The value is a mask, so the handle tests its own bit. The box follows hover here,
            // not drag.
            hovered = ((int) value & sectionBit) != 0;
            updateHighlight();

            if (valueBox != nullptr)
                valueBox->setVisible (hovered);

            break;
        case NonAutomatableParamId::mouseDragFilter:
            dragged = ((int) value & sectionBit) != 0;
            updateHighlight();
            break;
        default:
            break;
    }
}

void ChartHandle::updateHighlight()
{
    const auto state = ::getHighlightState (overEditor, engaged, dragged, hovered);

    if (state == highlightState)
        return;

    highlightState = state;
    const auto targets = getHandleTargets (state);
    ring.setTarget (targets.ring);
    pictureFade.setTarget (targets.picture);
    disc.setTarget (targets.disc);
}

void ChartHandle::setEngaged (bool b)
{
    engaged = b;
    updateHighlight();
}

void ChartHandle::setDragged (bool b)
{
    dragged = b;
    updateHighlight();
}

void ChartHandle::setHovered (bool b)
{
    hovered = b;
    updateHighlight();
}

void ChartHandle::setMouseOverEditor (bool b)
{
    overEditor = b;
    updateHighlight();
}

void ChartHandle::animationStep (double milliseconds)
{
    ring.advance (milliseconds);
    pictureFade.advance (milliseconds);
    disc.advance (milliseconds);
}

void ChartHandle::finishAnimation()
{
    ring.finish();
    pictureFade.finish();
    disc.finish();
}

//==============================================================================
void ChartHandle::setDecibelRange (float min, float max)
{
    // A Range whose max lies below its min comes out empty, and the check then skips placement.
    decibelRange = { min, max };

    if (! frequencyRange.isEmpty() && ! decibelRange.isEmpty() && chartWidth > 0 && chartHeight > 0)
        updateBounds();
}

void ChartHandle::setFrequencyRange (float min, float max)
{
    frequencyRange = { min, max };

    if (! frequencyRange.isEmpty() && ! decibelRange.isEmpty() && chartWidth > 0 && chartHeight > 0)
        updateBounds();
}

void ChartHandle::setChartSize (int w, int h)
{
    chartWidth = w;
    chartHeight = h;

    if (valueBox != nullptr)
    {
        // These handles have a taller box: at a scale of 2 it is 170 by 108 instead of 170 by 72.
        // The box is sized before updateBounds because placeAround works from its width and
        // height.
        const bool hiBoost = (sectionBit & (16 | 1024)) != 0;
        valueBox->setBounds (valueBox->getX(), valueBox->getY(), juce::roundToInt (85.0f * scale),
                             juce::roundToInt (scale * (hiBoost ? 54.0f : 36.0f)));
    }

    if (! frequencyRange.isEmpty() && ! decibelRange.isEmpty() && w > 0 && h > 0)
        updateBounds();
}

float ChartHandle::xToFrequency (float x) const noexcept
{
    // Interpolates in log10: with 20 to 20000 Hz over 300 pixels, x = 100 gives 200 Hz. The range
    // start and the chart width must be above zero.
    const float logMin = std::log10 (frequencyRange.getStart());
    const float logMax = std::log10 (frequencyRange.getEnd());
    const float f = std::pow (10.0f, (logMax - logMin) * x / (float) chartWidth + logMin);
    return (float) clampToLimits (f, frequencyLimits);
}

float ChartHandle::yToDecibels (float y) const noexcept
{
    // y grows downwards, so 0 is the top of the range: with -20 to 20 dB over 200 pixels, y = 50
    // gives 10 dB.
    const float db = decibelRange.getEnd() - y / (float) chartHeight * (decibelRange.getEnd() - decibelRange.getStart());
    return (float) clampToLimits (db, decibelLimits);
}

//==============================================================================
void ChartHandle::applyHandleSize (float w, float h, int pictureKey)
{
    // setSize keeps the top left corner, so the centre shifts until placeAround positions the
    // handle again.
    bounds.setSize (w, h);
    // Distance from the handle's centre to the near edge of the box: scale 1 and height 16 give
    // 13.
    gap = scale * 5.0f + h * 0.5f;

    if (pictureKey < 0)
        return;

    // One picture per kind, drawn at the size and in the colour of the first handle of that
    // kind and scaled by every later one.
    picture = juce::ImageCache::getFromHashCode (pictureKey);

    if (picture.isValid())
        return;

    const int pw = 2 * juce::roundToInt (w);
    const int ph = 2 * juce::roundToInt (h);

    // A size that rounds to zero leaves picture invalid, and paint then skips it.
    if (pw <= 0 || ph <= 0)
        return;

    juce::Image image (juce::Image::ARGB, pw, ph, true);
    drawPicture (image, w, h, colour);
    juce::ImageCache::addImageToCache (image, pictureKey);
    picture = image;
}

void ChartHandle::placeAround (juce::Point<float> centre, bool boxAbove)
{
    bounds.setPosition (centre.x - bounds.getWidth() * 0.5f, centre.y - bounds.getHeight() * 0.5f);

    if (valueBox == nullptr)
        return;

    const int bw = valueBox->getWidth();
    const int bh = valueBox->getHeight();

    int x = juce::roundToInt (centre.x - (float) bw * 0.5f);
    x = x < 0 ? 0 : juce::jmin (x, chartWidth - bw);

    int y;

    if (boxAbove)
    {
        // Flips below when the box would reach the top edge: centre 30, gap 13 and box height 36
        // give -19, so it goes to 43.
        y = juce::roundToInt (centre.y - gap - (float) bh);

        if (! (y > 0))
            y = juce::roundToInt (centre.y + gap);
    }
    else
    {
        // The reverse case: with the same box, centre 170 on a chart 200 high gives 183, past the
        // limit of 164, so it flips up to 121.
        y = juce::roundToInt (centre.y + gap);

        if (! (y < chartHeight - bh))
            y = juce::roundToInt (centre.y - gap - (float) bh);
    }

    valueBox->setTopLeftPosition (x, y);
}

void ChartHandle::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff181419).withAlpha (chartAlphaToByte (disc.value)));
    g.fillEllipse (bounds);

    if (picture.isValid())
    {
        g.setOpacity ((float) chartAlphaToByte (pictureFade.value) / 255.0f);
        g.drawImage (picture, bounds, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }

    if (ring.value > 0.0f)
    {
        const float s = scale;
        const auto ringColour = chartAlphaToByte (ring.value);
        // Reduced sizes of a very small handle can turn negative; they are drawn as zero.
        const auto positive = [] (float v) { return juce::jmax (0.0f, v); };

        g.setColour (juce::Colours::white.withAlpha (ringColour));
        g.drawEllipse (bounds.getX() - 0.75f * s, bounds.getY() + 0.75f * s,
                       positive (bounds.getWidth() + 1.5f * s), positive (bounds.getHeight() - 1.5f * s), 1.5f * s);
        g.setColour (juce::Colours::black.withAlpha (ringColour));
        g.drawEllipse (bounds.getX() + 0.25f * s, bounds.getY() + 1.75f * s,
                       positive (bounds.getWidth() - 0.5f * s), positive (bounds.getHeight() - 3.5f * s), 0.5f * s);
    }
}

//==============================================================================
bool ChartHandle::readsAsTrue (int nonAutomatableId) const
{
    if (params == nullptr)
        return false;

    const auto v = params->getNonAutomatableValue (nonAutomatableId);
    // An id the registry does not hold reads as the int -1, which must not count as on.
    return ! v.isVoid() && (int) v != -1 && (bool) v;
}

void ChartHandle::startAuditionTimer()
{
    // Calls during the wait do not restart it, so the 200 ms count from the first one.
    if (readsAsTrue (NonAutomatableParamId::auditingOption) && ! isTimerRunning())
        startTimer (200);
}

void ChartHandle::timerCallback()
{
    // A JUCE timer repeats until stopped; this makes it fire once.
    stopTimer();
    beginAudition (auditionBand);
}

void ChartHandle::beginAudition (int band)
{
    // The option is tested again because it may have been switched off during the wait.
    if (params == nullptr || ! readsAsTrue (NonAutomatableParamId::auditingOption))
        return;

    const int own = channel == 0 ? NonAutomatableParamId::filterAuditionLeft : NonAutomatableParamId::filterAuditionRight;
    const int other = channel == 0 ? NonAutomatableParamId::filterAuditionRight : NonAutomatableParamId::filterAuditionLeft;

    params->setNonAutomatableValue (this, own, band);

    if (params->getAutomatableValue (AutomatableParamId::channelLinked) != 0.0f)
        params->setNonAutomatableValue (this, other, band);
}

void ChartHandle::endAudition()
{
    if (params == nullptr)
        return;

    // Clears both channels whatever the link or the option says now, since either may have changed
    // after the audition began.
    params->setNonAutomatableValue (this, NonAutomatableParamId::filterAuditionLeft, 0);
    params->setNonAutomatableValue (this, NonAutomatableParamId::filterAuditionRight, 0);
}

void ChartHandle::writeDragValue (const juce::var& value)
{
    if (params != nullptr && dragId >= 0)
        params->setNonAutomatableValue (this, dragId, value);
}

float ChartHandle::snap (int id, float value) const
{
    return params != nullptr ? snapToParameterRange (*params, id, value) : value;
}

//==============================================================================
void ChartHandle::beginHandleDrag (juce::Point<float> point)
{
    dragStartBounds = bounds;
    skipNextDrag = false;
    dragStartPoint = point;
    beginDrag();
    dragging = true;
}

void ChartHandle::dragHandle (juce::Point<float> point)
{
    if (skipNextDrag)
    {
        skipNextDrag = false;
        return;
    }

    // Adds the pointer's travel to the starting centre, so a handle grabbed off centre does not
    // jump: centre (100, 50) grabbed at (103, 50) and moved to (110, 60) is sent to (107, 60).
    dragTo (dragStartBounds.getCentre() + (point - dragStartPoint));
}

void ChartHandle::endHandleDrag()
{
    skipNextDrag = false;
    endDrag();
    dragging = false;
}

void ChartHandle::wheelHandle (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    skipNextDrag = true;
    mouseWheelMove (event, wheel);
    // Read after mouseWheelMove, which may have moved the handle. Later drag events are measured
    // from here; with the old anchor they would undo the wheel's move.
    dragStartBounds = bounds;
    dragStartPoint = event.position;
}

void ChartHandle::clickHandleValueBox (const juce::MouseEvent& event)
{
    valueBoxClicked (event);
}

float ChartHandle::distanceTo (juce::Point<float> point) const noexcept
{
    // Measures from the centre to the point shifted by hitOffset: centre (100, 50), no offset and
    // point (103, 54) give 5.
    return std::hypot (bounds.getX() + bounds.getWidth() / 2.0f - (hitOffset.x + point.x),
                       bounds.getY() + bounds.getHeight() / 2.0f - (hitOffset.y + point.y));
}
