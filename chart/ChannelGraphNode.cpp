/*
 * Turns one channel's parameters into a decibel curve and paints it together with its sections. A
 * parameter change updates the circuit or a filter setting, then rebuildPaths recomputes values
 * and bakes them into two transformed paths that paintNode merely fills. A resize or a new
 * frequency range goes through rebuildGrids first, since both response curves point into the
 * vectors it resizes. Hover and engage changes also pass through updateTargets, which sets the
 * fades that animationStep advances. Pointer calls go to the section with the given mask.
 */
#include "chart/ChannelGraphNode.h"

#include "chart/ChartParameterRange.h"
#include "core/ORNqParamCatalogue.h"

namespace
{
const juce::Colour channelCurveColour (0xffbddaff);
}

ChannelGraphNode::ChannelGraphNode (WfParamsManager* p, int ch)
    : params (p)
    , channel (ch)
{
    // Null params count as bypassed. Value and target start equal, so a new node has its outline
    // at 1.0 or 0.7 at once instead of fading in.
    const bool on = params != nullptr && juce::roundToInt (params->getAutomatableValue (ch == 0 ? engageCh1 : engageCh2)) != 0;
    outline.value = outline.target = on ? 1.0f : 0.7f;
    fill.value = fill.target = 0.0f;
}

ChannelGraphNode::~ChannelGraphNode()
{
    // The lookup tables go first, so a call arriving during teardown finds no section. Inside a
    // destructor the virtual setActive resolves to this class's version.
    sections.clear();
    paintOrder.clear();
    setActive (false);

    for (auto* child : children)
        setActiveRecursive (child, false);
}

void ChannelGraphNode::addChildNode (GraphNode* node)
{
    if (node == nullptr)
        return;

    GraphMainNode::addChildNode (node);

    if (auto* section = dynamic_cast<VORN_GraphPartNode*> (node))
    {
        // The map holds plain pointers and does not own the sections. Masks must be unique: a
        // second section with the same mask replaces the first here.
        sections[section->getSection()] = section;
        paintOrder.push_back (section->getSection());
    }
}

VORN_GraphPartNode* ChannelGraphNode::getSection (int sectionMask) const
{
    // Uses find because operator[] would insert a null entry for an unknown mask and cannot be
    // called in a const method.
    const auto found = sections.find (sectionMask);
    return found != sections.end() ? found->second : nullptr;
}

//==============================================================================
juce::Array<int> ChannelGraphNode::getFollowedIds (int forChannel) const
{
    // The channel is an argument because setActive also needs the other channel's ids when it
    // removes listeners. A parameter handled in automatableParamChanged has to be listed here too,
    // or this node does not register for it.
    const auto pick = [forChannel] (int ch1Id, int ch2Id) { return forChannel == 0 ? ch1Id : ch2Id; };
    return { pick (dspHpfSlopeCh1, dspHpfSlopeCh2), pick (dspHpfFrequencyCh1, dspHpfFrequencyCh2),
             pick (dspLpfSlopeCh1, dspLpfSlopeCh2), pick (dspLpfFrequencyCh1, dspLpfFrequencyCh2),
             pick (engageCh1, engageCh2), pick (loCutCh1, loCutCh2), pick (loBoostCh1, loBoostCh2),
             pick (loHzCh1, loHzCh2), pick (hiCutCh1, hiCutCh2), pick (hiCutKHzCh1, hiCutKHzCh2),
             pick (hiBoostCh1, hiBoostCh2), pick (hiBoostCurveCh1, hiBoostCurveCh2),
             pick (hiBoostKHzCh1, hiBoostKHzCh2) };
}

// Registers the node when it is to be active and its channel is the one shown; anything else falls
// through to removal. With channel 0 selected, setActive (true) on the channel 1 node therefore
// unregisters it.
void ChannelGraphNode::setActive (bool shouldBeActive)
{
    if (params == nullptr)
        return;

    auto* automatable = static_cast<WfParamsManager::AutomatableParamListener*> (this);
    auto* nonAutomatable = static_cast<WfParamsManager::NonAutomatableParamListener*> (this);
    const int chartIds[] = { NonAutomatableParamId::selectedChannel, NonAutomatableParamId::mouseOverEditor,
                             NonAutomatableParamId::mouseOverFilter, NonAutomatableParamId::scaleFactor };

    const int selected = getFollowedChannel (*params, params->getNonAutomatableValue (NonAutomatableParamId::selectedChannel));

    if (shouldBeActive && selected == channel)
    {
        // Immediate calls: the curve catches up with everything that changed while hidden.
        for (auto id : getFollowedIds (channel))
            params->addAutomatableParamListener (automatable, id, false);

        for (auto id : chartIds)
            params->addNonAutomatableParamListener (nonAutomatable, id, false);

        return;
    }

    // Both channels' ids are removed, so this does not depend on which set was added.
    for (int ch = 0; ch < 2; ++ch)
        for (auto id : getFollowedIds (ch))
            params->removeAutomatableParamListener (automatable, id);

    for (auto id : chartIds)
        params->removeNonAutomatableParamListener (nonAutomatable, id);
}

//==============================================================================
void ChannelGraphNode::automatableParamChanged (int id, float value)
{
    if (channel != selectedChannel)
        return;

    // Held to 0..10 just as in updateFromParameters, so the comparison with the stored value is
    // like for like: with 10 stored, an incoming 12 becomes 10 and causes no rebuild.
    const float knob = juce::jlimit (0.0f, 10.0f, value);

    // Takes a reference to the member with the last value and a pointer to the SectionCircuit
    // setter, so one lambda serves all five knobs.
    const auto applyKnob = [this, knob] (float& last, void (SectionCircuit::*apply) (float))
    {
        if (knob == last)
            return;

        last = knob;
        (circuit.*apply) (knob);
        rebuildPaths();
    };

    // Frequencies are passed on without the 0..10 clamp.
    const auto applyFrequency = [this, value] (float& last, void (SectionCircuit::*apply) (float))
    {
        if (value == last)
            return;

        last = value;
        (circuit.*apply) (value);
        rebuildPaths();
    };

    if (id == idFor (engageCh1, engageCh2))
    {
        const bool isEngaged = juce::roundToInt (value) != 0;

        if (isEngaged != engaged)
        {
            // Has to precede rebuildPaths, which reads engaged to decide whether the filters and
            // the network apply.
            setEngaged (isEngaged);
            rebuildPaths();
        }
    }
    else if (id == idFor (loBoostCh1, loBoostCh2))
        applyKnob (lastLoBoost, &SectionCircuit::setLoBoost);
    else if (id == idFor (loCutCh1, loCutCh2))
        applyKnob (lastLoCut, &SectionCircuit::setLoCut);
    else if (id == idFor (hiBoostCh1, hiBoostCh2))
        applyKnob (lastHiBoost, &SectionCircuit::setHiBoost);
    else if (id == idFor (hiBoostCurveCh1, hiBoostCurveCh2))
        applyKnob (lastHiBoostCurve, &SectionCircuit::setHiBoostCurve);
    else if (id == idFor (hiCutCh1, hiCutCh2))
        applyKnob (lastHiCut, &SectionCircuit::setHiCut);
    else if (id == idFor (loHzCh1, loHzCh2))
        applyFrequency (lastLoHz, &SectionCircuit::setLoFrequency);
    else if (id == idFor (hiBoostKHzCh1, hiBoostKHzCh2))
        applyFrequency (lastHiBoostKHz, &SectionCircuit::setHiBoostFrequency);
    else if (id == idFor (hiCutKHzCh1, hiCutKHzCh2))
        applyFrequency (lastHiCutKHz, &SectionCircuit::setHiCutFrequency);
    else if (id == idFor (dspHpfFrequencyCh1, dspHpfFrequencyCh2))
    {
        if (value != lastHpfFrequency)
        {
            lastHpfFrequency = value;
            // The second number must match the one in updateFromParameters, or the curve's shape
            // would depend on which route set the frequency last.
            highPass = { value, 0.707f };
            rebuildPaths();
        }
    }
    else if (id == idFor (dspLpfFrequencyCh1, dspLpfFrequencyCh2))
    {
        if (value != lastLpfFrequency)
        {
            lastLpfFrequency = value;
            lowPass = { value, 0.707f };
            rebuildPaths();
        }
    }
    else if (id == idFor (dspHpfSlopeCh1, dspHpfSlopeCh2) || id == idFor (dspLpfSlopeCh1, dspLpfSlopeCh2))
    {
        // A reference to the slope member concerned, so the comparison and the assignment below
        // serve both filters.
        auto& index = id == idFor (dspHpfSlopeCh1, dspHpfSlopeCh2) ? hpfSlopeIndex : lpfSlopeIndex;
        const int newIndex = valueToChoiceIndex (id, value);

        if (newIndex != index)
        {
            index = newIndex;
            rebuildPaths();
        }
    }
}

void ChannelGraphNode::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::selectedChannel:
            if (params != nullptr)
                selectedChannel = getFollowedChannel (*params, value);
            break;
        case NonAutomatableParamId::mouseOverFilter:
            // In the double window each channel's sections are hovered on their own panel.
            if (params != nullptr && (bool) params->getNonAutomatableValue (NonAutomatableParamId::doubleWindow)
                && (int) params->getNonAutomatableValue (NonAutomatableParamId::doubleWindow) != -1
                && selectedChannel != channel)
                break;

            updatePaintOrder ((int) value);
            setNoSectionHighlighted ((int) value == noSectionMask);
            break;
        case NonAutomatableParamId::mouseOverEditor:
            setMouseOverEditor ((bool) value);
            break;
        case NonAutomatableParamId::scaleFactor:
            // The stroke width is baked into outlinePath, so a new scale needs a rebuild and not
            // just a repaint.
            lineThickness = (float) (double) value;
            rebuildPaths();
            break;
        default:
            break;
    }
}

void ChannelGraphNode::updatePaintOrder (int mouseOverFilterValue)
{
    // Drops the other channel's section bits: channel 0 keeps the low six, channel 1 the next six,
    // and both keep 0x4000. A value of 0x80 gives 0 for channel 0, whose order stays ascending,
    // while channel 1 paints its section 0x80 last.
    const int own = mouseOverFilterValue & (channel == 0 ? 0x403f : 0x4fc0);
    paintOrder.clear();

    // std::map keeps the masks ascending; a single hovered section of this channel goes last.
    for (const auto& entry : sections)
        if (entry.first != own)
            paintOrder.push_back (entry.first);

    // Without this test a value matching no section, such as 0 or several bits at once, would put
    // an unknown mask in the list.
    if (sections.count (own) != 0)
        paintOrder.push_back (own);
}

//==============================================================================
void ChannelGraphNode::setNoSectionHighlighted (bool noneHighlighted)
{
    noSectionHighlighted = noneHighlighted;
    updateTargets();
}

void ChannelGraphNode::setEngaged (bool shouldBeEngaged)
{
    engaged = shouldBeEngaged;
    updateTargets();
}

void ChannelGraphNode::updateTargets()
{
    // The fill is meant for the state without a highlighted section, fainter when bypassed; a
    // highlighted section takes its target to 0.
    const float fillTarget = noSectionHighlighted ? (engaged ? 0.1f : 0.05f) : 0.0f;
    const float outlineTarget = engaged ? 1.0f : 0.7f;

    // Both targets come from fixed constants, so exact comparison is enough. A repeated hover or
    // engage call ends here without notifying the parent.
    if (fillTarget == fill.target && outlineTarget == outline.target)
        return;

    fill.setTarget (fillTarget);
    outline.setTarget (outlineTarget);

    if (parent != nullptr)
        parent->childNodeChanged (this);
}

void ChannelGraphNode::animationStep (double elapsedMilliseconds)
{
    GraphMainNode::animationStep (elapsedMilliseconds);
    fill.advance (elapsedMilliseconds);
    outline.advance (elapsedMilliseconds);
}

void ChannelGraphNode::finishAnimation()
{
    GraphMainNode::finishAnimation();
    fill.finish();
    outline.finish();
}

//==============================================================================
void ChannelGraphNode::rebuildGrids()
{
    // One slot per pixel column; a negative width counts as zero.
    const auto count = (size_t) juce::jmax (0, width);
    values.resize (count);
    omega.resize (count);
    frequencies.resize (count);

    if (count == 0)
    {
        // Fresh curves drop the pointers that the old ones held into the vectors, which are now
        // empty.
        passiveCurve = {};
        digitalCurve = {};
        return;
    }

    // Fractions of a hertz are cut off: a range starting at 20.7 gives a grid from 20.
    const auto minHz = (int) frequencyRange.getStart();
    const auto maxHz = (int) frequencyRange.getEnd();
    // Both curves work on the same values buffer but have separate grids; that is how rebuildPaths
    // multiplies filters and network together. resize may have moved the vectors, so the pointers
    // must be handed over again after it.
    passiveCurve.initLogGrid (minHz, maxHz, width, values.data(), omega.data());
    digitalCurve.initLogGrid (minHz, maxHz, width, values.data(), frequencies.data());
}

void ChannelGraphNode::setNodeSize (int newWidth, int newHeight, bool propagate)
{
    // The base class goes first because rebuildGrids reads width; the parameters come last, when
    // the buffers have their new size.
    GraphMainNode::setNodeSize (newWidth, newHeight, propagate);
    rebuildGrids();
    updateFromParameters();
}

void ChannelGraphNode::setFrequencyRange (juce::Range<float> range, bool propagate)
{
    GraphMainNode::setFrequencyRange (range, propagate);

    // Before the first sizing there are no buffers to refill; setNodeSize later builds the grids
    // from the range stored by then.
    if (! values.empty() && (int) values.size() == width)
    {
        rebuildGrids();
        updateFromParameters();
    }
}

void ChannelGraphNode::updateFromParameters()
{
    // Children refresh ahead of the null check, so they update even when this node has no
    // parameters.
    for (auto* child : children)
        child->updateFromParameters();

    if (params == nullptr)
        return;

    const auto knob = [this] (int ch1Id, int ch2Id) { return juce::jlimit (0.0f, 10.0f, params->getAutomatableValue (idFor (ch1Id, ch2Id))); };
    const auto raw = [this] (int ch1Id, int ch2Id) { return params->getAutomatableValue (idFor (ch1Id, ch2Id)); };

    const bool isEngaged = juce::roundToInt (raw (engageCh1, engageCh2)) != 0;
    // Filling the last values here lets a later notification of the same value end without a
    // rebuild. The single rebuildPaths at the end covers all the parameters read here.
    lastLoBoost = knob (loBoostCh1, loBoostCh2);
    lastLoCut = knob (loCutCh1, loCutCh2);
    lastLoHz = raw (loHzCh1, loHzCh2);
    lastHiBoost = knob (hiBoostCh1, hiBoostCh2);
    lastHiBoostCurve = knob (hiBoostCurveCh1, hiBoostCurveCh2);
    lastHiBoostKHz = raw (hiBoostKHzCh1, hiBoostKHzCh2);
    lastHiCut = knob (hiCutCh1, hiCutCh2);
    lastHiCutKHz = raw (hiCutKHzCh1, hiCutKHzCh2);
    lastHpfFrequency = raw (dspHpfFrequencyCh1, dspHpfFrequencyCh2);
    lastLpfFrequency = raw (dspLpfFrequencyCh1, dspLpfFrequencyCh2);
    hpfSlopeIndex = valueToChoiceIndex (idFor (dspHpfSlopeCh1, dspHpfSlopeCh2), raw (dspHpfSlopeCh1, dspHpfSlopeCh2));
    lpfSlopeIndex = valueToChoiceIndex (idFor (dspLpfSlopeCh1, dspLpfSlopeCh2), raw (dspLpfSlopeCh1, dspLpfSlopeCh2));

    highPass = { lastHpfFrequency, 0.707f };
    lowPass = { lastLpfFrequency, 0.707f };
    circuit.setLoCut (lastLoCut);
    circuit.setLoBoost (lastLoBoost);
    circuit.setLoFrequency (lastLoHz);
    circuit.setHiCut (lastHiCut);
    circuit.setHiCutFrequency (lastHiCutKHz);
    circuit.setHiBoost (lastHiBoost);
    circuit.setHiBoostCurve (lastHiBoostCurve);
    circuit.setHiBoostFrequency (lastHiBoostKHz);
    setEngaged (isEngaged);
    rebuildPaths();
}

// Multiplies magnitudes column by column, converts the product to decibels and builds a stroked
// outline and a closed fill from it. The early return for an empty buffer also guarantees that
// values[0] exists further down.
void ChannelGraphNode::rebuildPaths()
{
    if (values.empty())
        return;

    // Starts at a gain of 1, which becomes 0 dB, so a bypassed channel ends up as a flat line.
    digitalCurve.fillWithUnity();

    if (engaged)
    {
        // Choice 0 leaves the filter out, and the remaining choices count from 0 for the curve:
        // choice 1 is passed as 0.
        if (hpfSlopeIndex > 0)
            digitalCurve.multiplyHighPass (highPass, hpfSlopeIndex - 1);

        if (lpfSlopeIndex > 0)
            digitalCurve.multiplyLowPass (lowPass, lpfSlopeIndex - 1);

        circuit.model.multiplyMagnitudeInto (passiveCurve);
    }

    // The buffer is shared, so this converts the digital part as well. It must follow the last
    // multiplication, because gains in decibels add instead of multiplying.
    passiveCurve.convertToDecibels();

    const auto count = (int) values.size();
    outlinePath.clear();
    fillPath.clear();
    outlinePath.startNewSubPath (0.0f, values[0]);
    // The fill starts on the 0 dB line and returns to it at x = width, so boosts and cuts are both
    // filled towards 0 dB. Coordinates are still column and decibel at this stage.
    fillPath.startNewSubPath (0.0f, 0.0f);
    fillPath.lineTo (0.0f, values[0]);

    for (int i = 1; i < count; ++i)
    {
        outlinePath.lineTo ((float) i, values[(size_t) i]);
        fillPath.lineTo ((float) i, values[(size_t) i]);
    }

    fillPath.lineTo ((float) width, 0.0f);
    fillPath.closeSubPath();

    // The transform is applied to the points before stroking, so the line keeps its width instead
    // of being stretched with the decibel axis. A lineThickness of 2 gives a stroke 5 wide.
    juce::Path stroked;
    juce::PathStrokeType (2.5f * lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (stroked, outlinePath, transform, 1.0f);
    // outlinePath now holds the contour of the stroke, which is why paintNode fills it instead of
    // stroking it.
    outlinePath.swapWithPath (stroked);
    fillPath.applyTransform (transform);

    if (parent != nullptr)
        parent->childNodeChanged (this);
}

void ChannelGraphNode::paintNode (juce::Graphics& g)
{
    for (auto mask : paintOrder)
        if (auto* section = getSection (mask))
            section->paintNode (g);

    if (fill.value > 0.0f)
    {
        g.setColour (channelCurveColour.withAlpha (chartAlphaToByte (fill.value)));
        g.fillPath (fillPath);
    }

    if (outline.value > 0.0f)
    {
        g.setColour (channelCurveColour.withAlpha (chartAlphaToByte (outline.value)));
        g.fillPath (outlinePath);
    }

    // A second pass in the same order, so the section whose curve was painted last also has its
    // overlay on top.
    for (auto mask : paintOrder)
        if (auto* section = getSection (mask))
            section->paintOverlay (g);
}

//==============================================================================
bool ChannelGraphNode::isValueBoxEditing() const
{
    for (const auto& entry : sections)
        if (auto* box = entry.second->getValueBox())
            if (box->isEditing())
                return true;

    return false;
}

int ChannelGraphNode::findNearestHandle (juce::Point<float> point) const
{
    NearestHandleSearch search;

    // Sections without a handle are left out and cannot win the search.
    for (const auto& entry : sections)
        if (entry.second->getHandle() != nullptr)
            search.consider (entry.first, entry.second->distanceTo (point));

    return search.getResult();
}

void ChannelGraphNode::beginHandleDrag (int section, juce::Point<float> point)
{
    // A mask this channel does not hold is ignored, here and in the four calls that follow.
    if (auto* node = getSection (section))
        node->beginHandleDrag (point);
}

void ChannelGraphNode::dragHandle (int section, juce::Point<float> point)
{
    if (auto* node = getSection (section))
        node->dragHandle (point);
}

void ChannelGraphNode::endHandleDrag (int section)
{
    if (auto* node = getSection (section))
        node->endHandleDrag();
}

void ChannelGraphNode::wheelHandle (int section, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (auto* node = getSection (section))
        node->wheelHandle (event, wheel);
}

void ChannelGraphNode::clickHandleValueBox (int section, const juce::MouseEvent& event)
{
    if (auto* node = getSection (section))
        node->clickHandleValueBox (event);
}
