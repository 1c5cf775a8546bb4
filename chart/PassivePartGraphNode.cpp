/*
 * Computes one section's response curve and keeps it in step with the parameters and the handle.
 * updateFromParameters reads all controls, automatableParamChanged takes a single change, and
 * nonAutomatableParamChanged passes a drag value to the section's applyDragValue. Each of these
 * routes stores the values in lastValues, applies them to the node's own circuit, calls
 * rebuildPaths and updates the handle. Subclasses register their controls on construction, and
 * setActive must run before the node hears changes.
 */
#include "chart/PassivePartGraphNode.h"

#include "chart/ChartParameterRange.h"
#include "chart/DravikHandle.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

PassivePartGraphNode::PassivePartGraphNode (WfParamsManager* p, int ch, juce::Colour c, int bit, int drag)
    : VORN_GraphPartNode (c, bit)
    , params (p)
    , channel (ch)
    , dragId (drag)
{
}

PassivePartGraphNode::~PassivePartGraphNode()
{
    // Takes the node off the manager's listener lists before it is gone. The inherited handle
    // still exists here, as the base class is destroyed later.
    setActive (false);
}

// controls and lastValues grow together and share their index, which sendValuesToHandle relies on.
// The -1 lies outside the 0 to 10 of knobs and curves, so the first value of such a control counts
// as a change.
void PassivePartGraphNode::addControl (int id, ControlKind kind, void (SectionCircuit::*apply) (float))
{
    controls.add ({ id, kind, apply });
    lastValues.push_back (-1.0f);
}

float PassivePartGraphNode::lastValueOf (int id) const noexcept
{
    for (int i = 0; i < controls.size(); ++i)
        if (controls.getReference (i).id == id)
            return lastValues[(size_t) i];

    return -1.0f;
}

void PassivePartGraphNode::storeLastValue (int id, float value) noexcept
{
    for (int i = 0; i < controls.size(); ++i)
        if (controls.getReference (i).id == id)
            lastValues[(size_t) i] = value;
}

void PassivePartGraphNode::setParameter (int id, float value)
{
    if (params != nullptr)
        params->setAutomatableValue (static_cast<WfParamsManager::AutomatableParamListener*> (this), id, value);
}

// Bools and strings are refused although juce::var would convert them. numbers may be partly
// written when the result is false, so callers must not use it then.
bool PassivePartGraphNode::readNumbers (const juce::var& value, int count, float* numbers)
{
    const auto* array = value.getArray();

    if (array == nullptr || array->size() != count)
        return false;

    for (int i = 0; i < count; ++i)
    {
        const auto& element = array->getReference (i);

        if (! (element.isInt() || element.isInt64() || element.isDouble()))
            return false;

        numbers[i] = (float) (double) element;

        // Checked after narrowing, since a double such as 1e300 becomes infinite as a float. NaN
        // has to stop here because juce::jlimit lets it through.
        if (! std::isfinite (numbers[i]))
            return false;
    }

    return true;
}

//==============================================================================
void PassivePartGraphNode::rebuildGrid()
{
    response.resize ((size_t) juce::jmax (0, width));
    omega.resize ((size_t) juce::jmax (0, width));

    if (response.empty())
    {
        modelResponse = {};
        return;
    }

    // Gets raw pointers into both vectors; resizing them can move their storage, so the grid is
    // set up again after each resize.
    modelResponse.initLogGrid ((int) frequencyRange.getStart(), (int) frequencyRange.getEnd(), width,
                               response.data(), omega.data());
}

void PassivePartGraphNode::updateFromParameters()
{
    if (params == nullptr)
        return;

    for (int i = 0; i < controls.size(); ++i)
    {
        const auto& control = controls.getReference (i);
        auto v = params->getAutomatableValue (control.id);

        // Knobs and curves are limited to 0 to 10, so 12 is applied as 10; a frequency is taken as
        // it comes.
        if (control.kind != ControlKind::frequency)
            v = juce::jlimit (0.0f, 10.0f, v);

        lastValues[(size_t) i] = v;
        (circuit.*control.apply) (v);
    }

    rebuildPaths();
    sendValuesToHandle();
}

void PassivePartGraphNode::computeResponse()
{
    // Starting from unity leaves just this circuit's magnitude in the product. The conversion
    // comes last because the multiplication needs linear values.
    modelResponse.fillWithUnity();
    circuit.model.multiplyMagnitudeInto (modelResponse);
    modelResponse.convertToDecibels();
}

void PassivePartGraphNode::placeHandle()
{
    const auto fmin = frequencyRange.getStart();
    const auto fmax = frequencyRange.getEnd();
    // Logarithmic position of the handle's frequency. With 10 to 35000 Hz over a width of 1000,
    // 100 Hz gives 1 * 1000 / 3.544, rounded to 282. The start of the range must be above 0.
    const auto x = (float) juce::roundToInt (std::log10 (getHandleFrequency() / fmin) * (float) width / std::log10 (fmax / fmin));

    // The first place where the curve crosses the handle's column, in (column, dB).
    const juce::Line<float> column (x, -200.0f, x, (float) height + 200.0f);
    juce::Point<float> point;

    for (juce::PathFlatteningIterator segment (outlinePath, {}, 0.6f); segment.next();)
    {
        // Kept apart from point, because intersects can write to its argument even when the
        // segments miss each other. Without a crossing, point stays (0, 0), which is column 0 at 0
        // dB.
        juce::Point<float> crossing;

        if (juce::Line<float> (segment.x1, segment.y1, segment.x2, segment.y2).intersects (column, crossing))
        {
            point = crossing;
            break;
        }
    }

    handlePoint = point.transformedBy (transform);
}

//==============================================================================
void PassivePartGraphNode::setActive (bool shouldBeActive)
{
    if (params == nullptr)
        return;

    auto* automatable = static_cast<WfParamsManager::AutomatableParamListener*> (this);
    auto* nonAutomatable = static_cast<WfParamsManager::NonAutomatableParamListener*> (this);
    const int chartIds[] = { NonAutomatableParamId::selectedChannel, NonAutomatableParamId::mouseOverEditor,
                             NonAutomatableParamId::mouseOverFilter, NonAutomatableParamId::mouseDragFilter,
                             NonAutomatableParamId::scaleFactor };

    const int selected = getFollowedChannel (*params, params->getNonAutomatableValue (NonAutomatableParamId::selectedChannel));

    // A node whose channel is not the selected one falls through to the removal below, so
    // setActive (true) switches it off.
    if (shouldBeActive && selected == channel)
    {
        active = true;
        // Set here because automatableParamChanged drops control changes while this differs from
        // channel.
        lastSelectedChannel = selected;
        params->addAutomatableParamListener (automatable, engageId(), false);

        for (auto id : chartIds)
            params->addNonAutomatableParamListener (nonAutomatable, id, false);

        for (const auto& control : controls)
            params->addAutomatableParamListener (automatable, control.id, false);

        params->addNonAutomatableParamListener (nonAutomatable, dragId, true);

        if (handle != nullptr)
            handle->setListening (true);

        return;
    }

    active = false;
    // Mirrors the registrations above. An id added there needs its counterpart here, or the
    // manager could be left with a pointer to a destroyed node.
    params->removeAutomatableParamListener (automatable, engageId());

    for (auto id : chartIds)
        params->removeNonAutomatableParamListener (nonAutomatable, id);

    for (const auto& control : controls)
        params->removeAutomatableParamListener (automatable, control.id);

    params->removeNonAutomatableParamListener (nonAutomatable, dragId);

    if (handle != nullptr)
        handle->setListening (false);
}

void PassivePartGraphNode::automatableParamChanged (int id, float value)
{
    if (id == engageId())
    {
        // Rounded, so 0.4 is off and 0.6 is on. This comes before the channel test, so it is
        // followed whichever channel is selected.
        const bool isEngaged = juce::roundToInt (value) != 0;
        setEngaged (isEngaged);

        if (handle != nullptr)
            handle->setEngaged (isEngaged);

        return;
    }

    // While the other channel is selected, control changes are dropped without being stored;
    // updateFromParameters reads the values afresh.
    if (channel != lastSelectedChannel)
        return;

    for (const auto& control : controls)
    {
        if (control.id != id)
            continue;

        const float v = control.kind == ControlKind::frequency ? value : juce::jlimit (0.0f, 10.0f, value);

        // Compared after limiting: at 10, a change to 12 becomes 10 and ends here without a
        // rebuild.
        if (v == lastValueOf (id))
            return;

        storeLastValue (id, v);
        (circuit.*control.apply) (v);
        // The curve first, so that the handle lands on its new place on it.
        rebuildPaths();

        if (handle != nullptr)
        {
            switch (control.kind)
            {
                case ControlKind::knob:      handle->setYValue (v); break;
                case ControlKind::curve:     handle->setShapeValue (v); break;
                case ControlKind::frequency: handle->setXValue (v); break;
            }
        }

        return;
    }
}

void PassivePartGraphNode::nonAutomatableParamChanged (int id, juce::var value)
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
            // The value is a mask of section bits. With 12 = 4 + 8, the nodes with bits 4 and 8
            // are hovered and the one with 16 is not.
            setHovered (((int) value & sectionBit) != 0);
            break;
        case NonAutomatableParamId::mouseDragFilter:
            setDragged (((int) value & sectionBit) != 0);
            break;
        case NonAutomatableParamId::selectedChannel:
            if (params != nullptr)
                lastSelectedChannel = getFollowedChannel (*params, value);
            break;
        // dragId is a member, not a constant, so it cannot be a case label.
        default:
            // Every drag step sets the section's parameters again, also when it repeats.
            if (id == dragId)
                applyDragValue (value);
            break;
    }
}

//==============================================================================
namespace
{
int pick (int channel, int ch1Id, int ch2Id) noexcept { return channel == 0 ? ch1Id : ch2Id; }
} // namespace

void PassivePartGraphNode::applyLowSectionDrag (const juce::var& value, int knobId, void (SectionCircuit::*applyKnob) (float))
{
    float numbers[2];

    if (! readNumbers (value, 2, numbers))
        return;

    const int hzId = channel == 0 ? loHzCh1 : loHzCh2;
    // A drag to [150, 12] is applied as 100 and 10.
    const float k = juce::jlimit (0.0f, 10.0f, numbers[1]);
    const float f = juce::jlimit (20.0f, 100.0f, numbers[0]);

    storeLastValue (knobId, k);
    storeLastValue (hzId, f);
    (circuit.*applyKnob) (k);
    circuit.setLoFrequency (f);
    // The circuit, the handle and lastValues take f itself, while the parameter gets it snapped to
    // its range. Both low sections of a channel register the same Hz id, so a drag of one also
    // concerns the other's curve.
    setParameter (hzId, params != nullptr ? snapToParameterRange (*params, hzId, f) : f);
    setParameter (knobId, k);

    if (handle != nullptr)
    {
        handle->setYValue (k);
        handle->setXValue (f);
    }

    rebuildPaths();
}

// Channel 0 uses the bits 4, 8, 16 and 32 for the four sections, and channel 1 the same bits times
// 64, here 256. They must stay distinct, as the hover and drag masks select nodes by them.
LoBoostPartGraphNode::LoBoostPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, ch == 0 ? 4 : 256, pick (ch, handleXYDragLoBoostLeft, handleXYDragLoBoostRight))
{
    addControl (pick (ch, loBoostCh1, loBoostCh2), ControlKind::knob, &SectionCircuit::setLoBoost);
    addControl (pick (ch, loHzCh1, loHzCh2), ControlKind::frequency, &SectionCircuit::setLoFrequency);
    createHandle();
}

// The handle gets the address of handlePoint, so it must not outlive the node. A handle made while
// the node is active has to be told to listen, since setActive has already run.
void LoBoostPartGraphNode::createHandle()
{
    setHandle (std::make_unique<PassiveLoBoostFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    if (active)
        handle->setListening (true);
}

void LoBoostPartGraphNode::sendValuesToHandle()
{
    // Index 1 is the frequency and 0 the knob, as added in the constructor; the section has no
    // curve control, hence the 0.
    if (handle != nullptr)
        handle->setValues (lastValues[1], lastValues[0], 0.0f);
}

void LoBoostPartGraphNode::applyDragValue (const juce::var& value)
{
    applyLowSectionDrag (value, pick (channel, loBoostCh1, loBoostCh2), &SectionCircuit::setLoBoost);
}

//==============================================================================
LoCutPartGraphNode::LoCutPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, ch == 0 ? 8 : 512, pick (ch, handleXYDragLoCutLeft, handleXYDragLoCutRight))
{
    addControl (pick (ch, loCutCh1, loCutCh2), ControlKind::knob, &SectionCircuit::setLoCut);
    addControl (pick (ch, loHzCh1, loHzCh2), ControlKind::frequency, &SectionCircuit::setLoFrequency);
    createHandle();
}

void LoCutPartGraphNode::createHandle()
{
    setHandle (std::make_unique<PassiveLoCutFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    if (active)
        handle->setListening (true);
}

void LoCutPartGraphNode::sendValuesToHandle()
{
    if (handle != nullptr)
        handle->setValues (lastValues[1], lastValues[0], 0.0f);
}

void LoCutPartGraphNode::applyDragValue (const juce::var& value)
{
    applyLowSectionDrag (value, pick (channel, loCutCh1, loCutCh2), &SectionCircuit::setLoCut);
}

//==============================================================================
HiBoostPartGraphNode::HiBoostPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, ch == 0 ? 16 : 1024, pick (ch, handleXYQDragHiBoostLeft, handleXYQDragHiBoostRight))
{
    // The curve is added between knob and frequency, so here the frequency has index 2.
    addControl (pick (ch, hiBoostCh1, hiBoostCh2), ControlKind::knob, &SectionCircuit::setHiBoost);
    addControl (pick (ch, hiBoostCurveCh1, hiBoostCurveCh2), ControlKind::curve, &SectionCircuit::setHiBoostCurve);
    addControl (pick (ch, hiBoostKHzCh1, hiBoostKHzCh2), ControlKind::frequency, &SectionCircuit::setHiBoostFrequency);
    createHandle();
}

void HiBoostPartGraphNode::createHandle()
{
    setHandle (std::make_unique<PassiveHiBoostFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    if (active)
        handle->setListening (true);
}

void HiBoostPartGraphNode::sendValuesToHandle()
{
    if (handle != nullptr)
        handle->setValues (lastValues[2], lastValues[0], lastValues[1]);
}

// The array is [frequency, knob, curve]; one with only two numbers, as the other sections use, is
// ignored.
void HiBoostPartGraphNode::applyDragValue (const juce::var& value)
{
    float numbers[3];

    if (! readNumbers (value, 3, numbers))
        return;

    const int khzId = pick (channel, hiBoostKHzCh1, hiBoostKHzCh2);
    const int knobId = pick (channel, hiBoostCh1, hiBoostCh2);
    const int curveId = pick (channel, hiBoostCurveCh1, hiBoostCurveCh2);
    const float k = juce::jlimit (0.0f, 10.0f, numbers[1]);
    // A drag to [30000, 5, -1] becomes 28000, 5 and 0. Despite the KHz in the id, the value is in
    // Hz, like the chart's frequency range.
    const float f = juce::jlimit (3000.0f, 28000.0f, numbers[0]);
    const float q = juce::jlimit (0.0f, 10.0f, numbers[2]);

    storeLastValue (knobId, k);
    storeLastValue (curveId, q);
    storeLastValue (khzId, f);
    circuit.setHiBoostFrequency (f);
    circuit.setHiBoost (k);
    circuit.setHiBoostCurve (q);
    // The circuit and lastValues hold all three values before the first parameter is set, so a
    // notification arriving in between finds them complete.
    setParameter (knobId, k);
    setParameter (curveId, q);
    setParameter (khzId, params != nullptr ? snapToParameterRange (*params, khzId, f) : f);

    if (handle != nullptr)
    {
        handle->setYValue (k);
        handle->setXValue (f);
        handle->setShapeValue (q);
    }

    rebuildPaths();
}

//==============================================================================
HiCutPartGraphNode::HiCutPartGraphNode (WfParamsManager* p, int ch, juce::Colour c)
    : PassivePartGraphNode (p, ch, c, ch == 0 ? 32 : 2048, pick (ch, handleXYDragHiCutLeft, handleXYDragHiCutRight))
{
    addControl (pick (ch, hiCutCh1, hiCutCh2), ControlKind::knob, &SectionCircuit::setHiCut);
    addControl (pick (ch, hiCutKHzCh1, hiCutKHzCh2), ControlKind::frequency, &SectionCircuit::setHiCutFrequency);
    createHandle();
}

void HiCutPartGraphNode::createHandle()
{
    setHandle (std::make_unique<PassiveHiCutFilterHandle> (params, sectionBit, channel, colour, &handlePoint));

    if (active)
        handle->setListening (true);
}

void HiCutPartGraphNode::sendValuesToHandle()
{
    if (handle != nullptr)
        handle->setValues (lastValues[1], lastValues[0], 0.0f);
}

void HiCutPartGraphNode::applyDragValue (const juce::var& value)
{
    float numbers[2];

    // Checked before anything is changed, so a malformed drag leaves circuit, parameters and
    // handle as they were.
    if (! readNumbers (value, 2, numbers))
        return;

    const int khzId = pick (channel, hiCutKHzCh1, hiCutKHzCh2);
    const int knobId = pick (channel, hiCutCh1, hiCutCh2);
    const float k = juce::jlimit (0.0f, 10.0f, numbers[1]);
    const float f = juce::jlimit (5000.0f, 20000.0f, numbers[0]);

    storeLastValue (knobId, k);
    storeLastValue (khzId, f);
    circuit.setHiCut (k);
    circuit.setHiCutFrequency (f);
    setParameter (knobId, k);
    // Without a manager setParameter does nothing and there is no range to snap to, but the curve
    // and the handle still follow the drag.
    setParameter (khzId, params != nullptr ? snapToParameterRange (*params, khzId, f) : f);

    if (handle != nullptr)
    {
        handle->setYValue (k);
        handle->setXValue (f);
    }

    rebuildPaths();
}
