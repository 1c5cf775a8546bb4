/*
 * Turns sideways drags of a digital filter's handle into frequency values, and slope values into
 * its engaged state. A drag runs beginDrag, dragTo and endDrag inside one gesture on the frequency
 * id; each step passes the frequency to writeDragValue and places the handle again. The position
 * itself is read from a point held elsewhere, which must outlive the handle. The two subclasses
 * differ in the ids, band number and value box they hand to configure.
 */
#include "chart/DigitalFilterHandle.h"

#include "chart/ChartParameterRange.h"
#include "core/ORNqParamCatalogue.h"

DigitalFilterHandle::DigitalFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : ChartHandle (p, bit, ch, c)
    , point (pt)
{
    setHandleSize (12.0f, 12.0f);
}

DigitalFilterHandle::~DigitalFilterHandle()
{
    setListening (false);
}

void DigitalFilterHandle::configure (int xId, int slopeId, int dragValueId, int band, ChartTextBox* box)
{
    valueBox.reset (box);
    xParamId = xId;
    slopeParamId = slopeId;
    dragId = dragValueId;
    auditionBand = band;

    if (params != nullptr)
    {
        const auto range = getChartParameterRange (*params, xId);
        // An end below the start is raised to it: 20 and 10 become 20 to 20.
        frequencyLimits = { range.start, juce::jmax (range.end, range.start) };
    }
}

void DigitalFilterHandle::setListening (bool shouldListen)
{
    listenToChart (shouldListen);
}

void DigitalFilterHandle::setHandleSize (float w, float h)
{
    applyHandleSize (w, h, 27);
}

void DigitalFilterHandle::applySlope (float slopeValue)
{
    // Choice 0 is the off position. The handle counts as engaged only when the slope is on and the
    // channel's engage value rounds to non-zero.
    const int index = valueToChoiceIndex (slopeParamId, slopeValue);
    const int engageId = channel == 0 ? engageCh1 : engageCh2;
    const bool channelEngaged = params != nullptr && juce::roundToInt (params->getAutomatableValue (engageId)) != 0;
    setEngaged (index != 0 && channelEngaged);

    if (index != 0)
        lastSlopeIndex = index;
}

void DigitalFilterHandle::setValues (float x, float, float slopeValue)
{
    xValue = x;
    applySlope (slopeValue);
    updateBounds();
}

void DigitalFilterHandle::setXValue (float x)
{
    // During a drag the handle's own frequency leads, so values coming back from the parameter are
    // ignored. setValues has no such guard.
    if (x != xValue && ! dragging)
    {
        xValue = x;
        updateBounds();
    }
}

void DigitalFilterHandle::setShapeValue (float slopeValue)
{
    applySlope (slopeValue);
}

void DigitalFilterHandle::updateBounds()
{
    if (point != nullptr)
        placeAround (*point, true);
}

void DigitalFilterHandle::beginDrag()
{
    if (params == nullptr)
        return;

    // The gesture opens before the first write, so that every value of the drag falls inside it.
    params->beginChangeGesture (nullptr, xParamId);
    xValue = params->getAutomatableValue (xParamId);
    writeDragValue (xValue);
    updateBounds();
    startAuditionTimer();
}

void DigitalFilterHandle::dragTo (juce::Point<float> p)
{
    xValue = xToFrequency (p.x);
    writeDragValue (xValue);
    updateBounds();
}

void DigitalFilterHandle::endDrag()
{
    if (params == nullptr)
        return;

    // The snapped frequency is written while the gesture is still open, so the final value belongs
    // to the same drag.
    xValue = snap (xParamId, xValue);
    writeDragValue (xValue);
    params->endChangeGesture (nullptr, xParamId);
    updateBounds();
    stopTimer();
    endAudition();
}

void DigitalFilterHandle::valueBoxClicked (const juce::MouseEvent& event)
{
    if (isTimerRunning())
        stopTimer();

    if (valueBox != nullptr)
    {
        for (int i = 0; i < juce::jmin (2, valueBox->getNumLabels()); ++i)
        {
            if (valueBox->getLabelBoundsInParent (i).toFloat().contains (event.position))
            {
                valueBox->showEditorForLabel (i);
                return;
            }
        }
    }

    if (params == nullptr)
        return;

    // Beside the lines: switch the filter off, or back on at its last slope.
    params->beginChangeGesture (nullptr, slopeParamId);
    // With slope 3 showing, a click writes 0. applySlope keeps lastSlopeIndex at 3 through that,
    // and the next click writes 3 again.
    const int index = valueToChoiceIndex (slopeParamId, params->getAutomatableValue (slopeParamId));
    const float newValue = choiceIndexToValue (slopeParamId, index != 0 ? 0 : lastSlopeIndex);
    params->setAutomatableValue (nullptr, slopeParamId, newValue);
    params->endChangeGesture (nullptr, slopeParamId);
}

//==============================================================================
HpfFilterHandle::HpfFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DigitalFilterHandle (p, bit, ch, c, pt)
{
    // Channel 0 takes the Ch1 ids, any other number the Ch2 ids.
    configure (ch == 0 ? dspHpfFrequencyCh1 : dspHpfFrequencyCh2, ch == 0 ? dspHpfSlopeCh1 : dspHpfSlopeCh2,
               ch == 0 ? handleXDragHpfLeft : handleXDragHpfRight, 1, new HpfChartTextBox (p, ch));
}

LpfFilterHandle::LpfFilterHandle (WfParamsManager* p, int bit, int ch, juce::Colour c, juce::Point<float>* pt)
    : DigitalFilterHandle (p, bit, ch, c, pt)
{
    configure (ch == 0 ? dspLpfFrequencyCh1 : dspLpfFrequencyCh2, ch == 0 ? dspLpfSlopeCh1 : dspLpfSlopeCh2,
               ch == 0 ? handleXDragLpfLeft : handleXDragLpfRight, 2, new LpfChartTextBox (p, ch));
}
