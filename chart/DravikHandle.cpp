/*
 * Turns drags on the passive sections' handles into frequency and knob values, and holds the
 * formulas that convert decibels to knob positions. A drag opens a gesture on each of the
 * section's ids, writes its values together as one array at every step, and closes the same
 * gestures after a last, snapped write. Values from the parameters come in through the setters;
 * those for frequency and knob do not move the handle during a drag. The subclasses supply ids,
 * value box and limits, and Hi Boost adds the mouse wheel for its curve.
 */
#include "chart/DravikHandle.h"

#include "chart/ChartParameterRange.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

namespace
{
struct Powers
{
    explicit Powers (float e) noexcept
        : p1 (e), p2 (e * e), p3 (p2 * e), p4 (p3 * e), p5 (p4 * e)
    {
    }

    // Members are initialised in this order, and each power is built from the one before, so the
    // order must stay.
    float p1, p2, p3, p4, p5;
};
} // namespace

// Two fifth-degree polynomials, split at 10.495 dB, give the knob value; 10 dB comes out at about
// 7.0. The result is not clamped: 0 dB gives about -0.007.
float loBoostKnobForDecibels (float decibels) noexcept
{
    const Powers e (decibels);
    // 0.1f widened to double is not quite 0.1, so replacing it with 0.1 can change the last bits
    // of a result.
    constexpr double tenth = (double) 0.1f;

    if (e.p1 <= 10.495f)
        return (float) ((0.000270344 * e.p5 - 0.00231583 * e.p4 + 0.018768 * e.p3 + 0.197506 * e.p2
                         + 2.77105 * e.p1 - 0.0659709) * tenth);

    return (float) ((0.0174244 * e.p5 - 1.08019 * e.p4 + 26.7611 * e.p3 - 330.733 * e.p2 + 2041.49 * e.p1 - 4967.06)
                    * tenth);
}

// Takes the cut as a negative number of decibels and works on its size: -10 dB gives about 6.9.
float loCutKnobForDecibels (float decibels) noexcept
{
    const Powers e (-decibels);

    if (e.p1 <= 10.822f)
        return (float) ((0.00198664 * e.p4 - 5.22798e-05 * e.p5 - 0.00760372 * e.p3 + 0.276758 * e.p2
                         + 3.39323 * e.p1 + 0.153589) * 0.1);

    return (float) ((0.138451 * e.p4 - 0.00192271 * e.p5 - 3.94324 * e.p3 + 55.5949 * e.p2 - 385.29 * e.p1 + 1121.87)
                    * (double) 0.1f);
}

float hiCutKnobForDecibels (float decibels) noexcept
{
    const float e = -decibels;

    // At 0 dB the logarithm below would give about 0.41, so this straight piece brings the knob
    // down to exactly 0.
    if (e < 0.1f)
        return (float) (e * 6.38);

    return std::log10 ((e + 2.24253f) * 0.486281f) * 10.7845f;
}

// Solves y * y + a * y + r * a = 0 for y, where a comes from the wanted gain and r from the curve
// setting, then scales y to a knob value of 0 to 10. At curve 0, 10 dB gives about 7.6.
float hiBoostKnobForDecibels (float decibels, float curve) noexcept
{
    const float p = std::pow (10.0f, (decibels - 41.958f) / 20.0f);
    const auto a = (double) (float) (175.0 / (double) p - 1925.0 - 20002.0);
    const double r = (double) (curve * 167.0f / 10.0f * 78.0f + 1.0f) + 100.0;
    const double d = (a - 4.0 * r) * a;

    // No real solution exists when a lies between 0 and 4 * r, and the knob goes to 0. A larger a
    // gives a negative y, which the clamp below also turns into 0.
    if (d < 0.0)
        return 0.0f;

    const double x = juce::jlimit (0.0, 255.0, ((a - std::sqrt (d)) * -0.5 - 1.0) / 78.0);
    return (float) (x * 10.0 / 255.0);
}

//==============================================================================
DravikHandle::DravikHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : ChartHandle (p, bit, ch, c)
    , point (pt)
{
    setHandleSize (16.0f, 16.0f);
}

DravikHandle::~DravikHandle()
{
    setListening (false);
}

// A shapeId of -1 means the section has no third setting; the tests for shapeParamId >= 0
// throughout this class rely on that.
void DravikHandle::configure (int xId, int yId, int shapeId, int dragValueId, int band, ChartTextBox* box)
{
    valueBox.reset (box);
    xParamId = xId;
    yParamId = yId;
    shapeParamId = shapeId;
    dragId = dragValueId;
    auditionBand = band;

    if (params != nullptr)
    {
        const auto range = getChartParameterRange (*params, xId);
        frequencyLimits = { range.start, juce::jmax (range.end, range.start) };
    }
}

void DravikHandle::setListening (bool shouldListen)
{
    listenToChart (shouldListen);
}

void DravikHandle::setHandleSize (float w, float h)
{
    // Both channels' bits of a section lead to the same key: 4 and 256 give 28. The key stays -1
    // when no bit matches.
    int key = -1;

    if ((sectionBit & (4 | 256)) != 0)
        key = 28;
    else if ((sectionBit & (8 | 512)) != 0)
        key = 29;
    else if ((sectionBit & (16 | 1024)) != 0)
        key = 30;
    else if ((sectionBit & (32 | 2048)) != 0)
        key = 31;

    applyHandleSize (w, h, key);
}

void DravikHandle::setValues (float x, float y, float third)
{
    xValue = x;
    lastFrequency = x;
    yValue = y;

    if (shapeParamId >= 0)
        shapeValue = third;

    updateBounds();
}

void DravikHandle::setXValue (float x)
{
    if (x == lastFrequency)
        return;

    // Recorded even during a drag, so the same value arriving again afterwards is skipped and does
    // not move the handle.
    lastFrequency = x;

    if (! dragging)
    {
        xValue = x;
        updateBounds();
    }
}

void DravikHandle::setYValue (float y)
{
    if (y != yValue && ! dragging)
    {
        yValue = y;
        updateBounds();
    }
}

void DravikHandle::setShapeValue (float v)
{
    // Not held back during a drag, so a curve changed meanwhile goes out with the next drag step.
    if (shapeParamId >= 0 && v != shapeValue)
    {
        shapeValue = v;
        updateBounds();
    }
}

void DravikHandle::updateBounds()
{
    if (point != nullptr)
        placeAround (*point, isBoxAbove());
}

// The order is fixed as frequency, knob value, curve; sections without a curve send two entries.
juce::var DravikHandle::makeDragValue() const
{
    juce::Array<juce::var> values { xValue, yValue };

    if (shapeParamId >= 0)
        values.add (shapeValue);

    return values;
}

juce::Array<int> DravikHandle::getGestureIds() const
{
    // The curve width is written on every drag step too, so it is held like the others.
    juce::Array<int> ids { xParamId, yParamId };

    if (shapeParamId >= 0)
        ids.add (shapeParamId);

    return ids;
}

void DravikHandle::beginDrag()
{
    if (params == nullptr)
        return;

    // Gestures first: every value the drag writes, the first included, lies inside them.
    for (auto id : getGestureIds())
        params->beginChangeGesture (nullptr, id);

    // Starting from the parameters rather than the cached values means that a press without
    // movement writes back the current settings.
    xValue = params->getAutomatableValue (xParamId);
    yValue = params->getAutomatableValue (yParamId);

    if (shapeParamId >= 0)
        shapeValue = params->getAutomatableValue (shapeParamId);

    writeDragValue (makeDragValue());
    updateBounds();
    startAuditionTimer();
}

void DravikHandle::dragTo (juce::Point<float> p)
{
    xValue = xToFrequency (p.x);
    // The height is first read as decibels on the chart's scale, then converted to this section's
    // knob value.
    yValue = decibelsToKnob (yToDecibels (p.y));
    writeDragValue (makeDragValue());
    updateBounds();
}

void DravikHandle::endDrag()
{
    if (params == nullptr)
        return;

    xValue = snap (xParamId, xValue);
    yValue = snap (yParamId, yValue);

    if (shapeParamId >= 0)
        shapeValue = snap (shapeParamId, shapeValue);

    // The snapped values, too, are written before the gestures end.
    writeDragValue (makeDragValue());

    for (auto id : getGestureIds())
        params->endChangeGesture (nullptr, id);

    updateBounds();
    stopTimer();
    endAudition();
}

void DravikHandle::valueBoxClicked (const juce::MouseEvent& event)
{
    if (valueBox == nullptr)
        return;

    // The third line counts only for a section with a curve. A click beside the lines does nothing
    // here, whereas DigitalFilterHandle switches its filter.
    const int lines = juce::jmin (shapeParamId >= 0 ? 3 : 2, valueBox->getNumLabels());

    for (int i = 0; i < lines; ++i)
    {
        if (valueBox->getLabelBoundsInParent (i).toFloat().contains (event.position))
        {
            valueBox->showEditorForLabel (i);
            return;
        }
    }
}

//==============================================================================
PassiveLoBoostFilterHandle::PassiveLoBoostFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DravikHandle (p, bit, ch, c, pt)
{
    // Lo Boost and Lo Cut use the same frequency id, so dragging either one sideways changes the
    // frequency of both.
    configure (ch == 0 ? loHzCh1 : loHzCh2, ch == 0 ? loBoostCh1 : loBoostCh2, -1,
               ch == 0 ? handleXYDragLoBoostLeft : handleXYDragLoBoostRight, 3, new PassiveLobChartTextBox (p, ch));
    // Lo Boost and Lo Cut share a centre while both are at 0 dB: pointing a little above it
    // takes Lo Boost, a little below takes Lo Cut.
    setHitOffset (0.0f, 5.0f);
}

PassiveLoCutFilterHandle::PassiveLoCutFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DravikHandle (p, bit, ch, c, pt)
{
    configure (ch == 0 ? loHzCh1 : loHzCh2, ch == 0 ? loCutCh1 : loCutCh2, -1,
               ch == 0 ? handleXYDragLoCutLeft : handleXYDragLoCutRight, 4, new PassiveLocChartTextBox (p, ch));
    decibelLimits = { -20.0, 0.0 };
    setHitOffset (0.0f, -5.0f);
}

PassiveHiBoostFilterHandle::PassiveHiBoostFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DravikHandle (p, bit, ch, c, pt)
{
    const int curveId = ch == 0 ? hiBoostCurveCh1 : hiBoostCurveCh2;
    configure (ch == 0 ? hiBoostKHzCh1 : hiBoostKHzCh2, ch == 0 ? hiBoostCh1 : hiBoostCh2, curveId,
               ch == 0 ? handleXYQDragHiBoostLeft : handleXYQDragHiBoostRight, 5, new PassiveHibChartTextBox (p, ch));

    // configure reads only the frequency range, so the curve's range, which mouseWheelMove needs,
    // is fetched here.
    if (p != nullptr)
        shapeRange = getChartParameterRange (*p, curveId);
}

void PassiveHiBoostFilterHandle::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A second call with the same event time is taken as the same wheel movement, which would
    // otherwise step the curve twice.
    if (event.eventTime == lastWheelTime)
        return;

    lastWheelTime = event.eventTime;

    if (params == nullptr)
        return;

    const double v = params->getAutomatableValue (shapeParamId);
    const double delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    const double d = (wheel.isReversed ? -1.0 : 1.0) * delta;

    // Without this, the test below would take no movement as a step down.
    if (d == 0.0)
        return;

    // One unit of wheel movement covers 15 % of the range, measured on its normalised scale.
    const double t = shapeRange.convertFrom0to1 (juce::jlimit (0.0, 1.0, shapeRange.convertTo0to1 (v) + d * 0.15));
    // Small movements still move by one interval. On a linear range of 0 to 10 with interval 0.1,
    // a delta of 0.02 asks for only 0.03, so 5.0 becomes 5.1. snapToLegalValue then keeps the
    // result inside the range.
    const double step = juce::jmax (std::abs (t - v), shapeRange.interval);

    params->beginChangeGesture (nullptr, shapeParamId);
    params->setAutomatableValue (nullptr, shapeParamId, (float) shapeRange.snapToLegalValue (d > 0.0 ? v + step : v - step));
    params->endChangeGesture (nullptr, shapeParamId);
}

PassiveHiCutFilterHandle::PassiveHiCutFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DravikHandle (p, bit, ch, c, pt)
{
    // With -1 for the curve, a drag holds two gestures and writes two values.
    configure (ch == 0 ? hiCutKHzCh1 : hiCutKHzCh2, ch == 0 ? hiCutCh1 : hiCutCh2, -1,
               ch == 0 ? handleXYDragHiCutLeft : handleXYDragHiCutRight, 6, new PassiveHicChartTextBox (p, ch));
}
