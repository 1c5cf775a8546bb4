/*
 * Draws the curve of one digital filter and keeps it in step with the parameters. Parameter
 * callbacks update the cached frequency, slope and engaged state, rebuild the paths when the shape
 * changes, and pass the news to the handle. A dragged frequency travels the other way: it arrives
 * under dragId, is clamped, and is written to the frequency parameter from here. setActive
 * connects these callbacks only while the chart follows this node's channel.
 */
#include "chart/DigitalPartGraphNode.h"

#include "chart/ChartParameterRange.h"
#include "chart/DigitalFilterHandle.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

DigitalPartGraphNode::DigitalPartGraphNode (WfParamsManager* p, int ch, juce::Colour c, int bit, bool isHighPass)
    : VORN_GraphPartNode (c, bit)
    , params (p)
    , channel (ch)
    , highPass (isHighPass)
{
    if (highPass)
    {
        frequencyId = ch == 0 ? dspHpfFrequencyCh1 : dspHpfFrequencyCh2;
        slopeId = ch == 0 ? dspHpfSlopeCh1 : dspHpfSlopeCh2;
        dragId = ch == 0 ? handleXDragHpfLeft : handleXDragHpfRight;
        // Limits for dragging only: a drag to 700 is written as 500, while a value set through the
        // parameter is taken as it is.
        dragLimits = { 20.0f, 500.0f };
    }
    else
    {
        frequencyId = ch == 0 ? dspLpfFrequencyCh1 : dspLpfFrequencyCh2;
        slopeId = ch == 0 ? dspLpfSlopeCh1 : dspLpfSlopeCh2;
        dragId = ch == 0 ? handleXDragLpfLeft : handleXDragLpfRight;
        dragLimits = { 1000.0f, 20000.0f };
    }
}

DigitalPartGraphNode::~DigitalPartGraphNode()
{
    // The manager was given pointers to this node, so they are withdrawn before it goes.
    setActive (false);
}

void DigitalPartGraphNode::rebuildGrid()
{
    // Both vectors reach their final size before their data pointers are handed to initLogGrid,
    // since a later resize may move the storage. A negative width counts as zero.
    response.resize ((size_t) juce::jmax (0, width));
    frequencies.resize ((size_t) juce::jmax (0, width));

    if (response.empty())
    {
        filterResponse = {};
        return;
    }

    filterResponse.initLogGrid ((int) frequencyRange.getStart(), (int) frequencyRange.getEnd(), width,
                                response.data(), frequencies.data());
}

void DigitalPartGraphNode::updateFromParameters()
{
    if (params == nullptr)
        return;

    frequency = params->getAutomatableValue (frequencyId);
    const float slopeValue = params->getAutomatableValue (slopeId);
    slopeIndex = valueToChoiceIndex (slopeId, slopeValue);

    // Slope 0 means off and leaves the drawing order alone: after 3 and then 0, the curve is still
    // drawn with 3.
    if (slopeIndex != 0)
        drawingOrder = slopeIndex;

    // The filter settings and drawing order must be current before rebuildPaths, or the curve
    // would show the previous values.
    filter = { frequency, 0.707f };
    setEngaged (juce::roundToInt (params->getAutomatableValue (engageId())) != 0 && slopeIndex != 0);
    rebuildPaths();

    if (handle != nullptr)
        handle->setValues (frequency, 0.0f, slopeValue);
}

void DigitalPartGraphNode::computeResponse()
{
    // The filter is multiplied into a response of unity, so the conversion to decibels has to come
    // last.
    filterResponse.fillWithUnity();

    // Slope choices count from 1 because 0 is off, while the response curve counts from 0. The
    // subtraction cannot start from 0, as drawingOrder begins at 1 and takes only non-zero
    // choices.
    if (highPass)
        filterResponse.multiplyHighPass (filter, drawingOrder - 1);
    else
        filterResponse.multiplyLowPass (filter, drawingOrder - 1);

    filterResponse.convertToDecibels();
}

void DigitalPartGraphNode::placeHandle()
{
    const auto fmin = frequencyRange.getStart();
    const auto fmax = frequencyRange.getEnd();
    // Position on a logarithmic axis, rounded to a whole pixel. With a range of 20 to 20000 and a
    // width of 600, 200 Hz lies one decade of three along, at x = 200.
    const auto x = (float) juce::roundToInt (std::log10 (frequency / fmin) * (float) width / std::log10 (fmax / fmin));
    const auto span = decibelRange.getEnd() - decibelRange.getStart();
    // The height of the 0 dB line: for -20 to 20 dB and a height of 200, 200 * 20 / 40 = 100. An
    // empty range gives 0 instead of a division by zero.
    handlePoint = { x, span > 0.0f ? (float) height * decibelRange.getEnd() / span : 0.0f };
}

//==============================================================================
void DigitalPartGraphNode::setActive (bool shouldBeActive)
{
    if (params == nullptr)
        return;

    // The node has two listener bases. The casts pick the right one, and removal uses the same
    // pointers as registration.
    auto* automatable = static_cast<WfParamsManager::AutomatableParamListener*> (this);
    auto* nonAutomatable = static_cast<WfParamsManager::NonAutomatableParamListener*> (this);
    const int automatableIds[] = { engageId(), frequencyId, slopeId };
    const int chartIds[] = { NonAutomatableParamId::selectedChannel, NonAutomatableParamId::mouseOverEditor,
                             NonAutomatableParamId::mouseOverFilter, NonAutomatableParamId::mouseDragFilter,
                             NonAutomatableParamId::scaleFactor };

    const int selected = getFollowedChannel (*params, params->getNonAutomatableValue (NonAutomatableParamId::selectedChannel));

    // A request to activate while another channel is followed falls through to the removal below,
    // so it also disconnects the node.
    if (shouldBeActive && selected == channel)
    {
        active = true;
        lastSelectedChannel = selected;

        for (auto id : automatableIds)
            params->addAutomatableParamListener (automatable, id, false);

        params->addNonAutomatableParamListener (nonAutomatable, dragId, true);

        for (auto id : chartIds)
            params->addNonAutomatableParamListener (nonAutomatable, id, false);

        if (handle != nullptr)
            handle->setListening (true);

        return;
    }

    active = false;

    for (auto id : automatableIds)
        params->removeAutomatableParamListener (automatable, id);

    params->removeNonAutomatableParamListener (nonAutomatable, dragId);

    for (auto id : chartIds)
        params->removeNonAutomatableParamListener (nonAutomatable, id);

    if (handle != nullptr)
        handle->setListening (false);
}

void DigitalPartGraphNode::automatableParamChanged (int id, float value)
{
    // Once the chart follows another channel, automatable changes are dropped here even if the
    // node is still registered.
    if (channel != lastSelectedChannel || params == nullptr)
        return;

    if (id == engageId())
    {
        const int index = valueToChoiceIndex (slopeId, params->getAutomatableValue (slopeId));
        const bool isEngaged = juce::roundToInt (value) != 0 && index != 0;
        setEngaged (isEngaged);

        if (handle != nullptr)
            handle->setEngaged (isEngaged);
    }
    else if (id == frequencyId)
    {
        // An unchanged frequency needs no new curve.
        if (value == frequency)
            return;

        frequency = value;
        filter = { value, 0.707f };
        rebuildPaths();

        if (handle != nullptr)
            handle->setXValue (value);
    }
    else if (id == slopeId)
    {
        const int index = valueToChoiceIndex (slopeId, value);

        if (index == slopeIndex)
            return;

        slopeIndex = index;
        const bool isEngaged = juce::roundToInt (params->getAutomatableValue (engageId())) != 0 && index != 0;

        if (isEngaged != engaged)
            setEngaged (isEngaged);

        // Switching off and back on at the same slope rebuilds nothing: for 2, 0, 2 the drawing
        // order stays 2 and only the engaged state changes.
        if (index != 0 && index != drawingOrder)
        {
            drawingOrder = index;
            rebuildPaths();
        }

        if (handle != nullptr)
            handle->setShapeValue (value);
    }
}

void DigitalPartGraphNode::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::scaleFactor:
            lineThickness = (float) (double) value;
            rebuildPaths();
            break;
        case NonAutomatableParamId::mouseOverEditor:
            setMouseOverEditor ((bool) value);
            break;
        case NonAutomatableParamId::mouseOverFilter:
            // The value is a mask with one bit per section: 65 holds bits 1 and 64, so it marks
            // the high-pass sections of both channels.
            setHovered (((int) value & sectionBit) != 0);
            break;
        case NonAutomatableParamId::mouseDragFilter:
            setDragged (((int) value & sectionBit) != 0);
            break;
        case NonAutomatableParamId::selectedChannel:
            if (params != nullptr)
                lastSelectedChannel = getFollowedChannel (*params, value);
            break;
        // dragId is set at run time, so it cannot be a case label and is tested here.
        default:
        {
            if (id != dragId || ! (value.isInt() || value.isInt64() || value.isDouble()))
                break;

            const float f = juce::jlimit (dragLimits.getStart(), dragLimits.getEnd(), (float) (double) value);

            // The clamp turns infinities into a limit but lets NaN through, so NaN is stopped
            // here.
            if (! std::isfinite (f) || f == frequency || params == nullptr)
                break;

            // Stored before the parameter is written, so that if the write comes back through
            // automatableParamChanged, it matches and ends there.
            frequency = f;
            filter = { f, 0.707f };
            params->setAutomatableValue (static_cast<WfParamsManager::AutomatableParamListener*> (this), frequencyId, f);

            if (handle != nullptr)
                handle->setXValue (f);

            rebuildPaths();
            break;
        }
    }
}

//==============================================================================
HpfPartGraphNode::HpfPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : DigitalPartGraphNode (p, ch, c, ch == 0 ? 1 : 64, true)
{
    // Called here because a virtual call in the base constructor would not reach this override.
    createHandle();
}

void HpfPartGraphNode::createHandle()
{
    // The handle keeps the address of this node's handlePoint, so it must not outlive the node.
    setHandle (std::make_unique<HpfFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    // A handle replaced while the node is active missed setActive, so it is connected here.
    if (active)
        handle->setListening (true);
}

LpfPartGraphNode::LpfPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : DigitalPartGraphNode (p, ch, c, ch == 0 ? 2 : 128, false)
{
    createHandle();
}

void LpfPartGraphNode::createHandle()
{
    setHandle (std::make_unique<LpfFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    if (active)
        handle->setListening (true);
}
