/*
 * Shades the part of the frequency chart outside the band being auditioned and fades that shade in
 * and out. Parameter callbacks drive it: an audition code picks a band, applyBand turns the band's
 * current values into edges in Hz plus a pixel offset, rebuildPaths turns those into rectangles,
 * and updateHighlight and startFade set the fade going. Display refreshes then step the fade
 * through advanceFadeClock until it ends and the refresh attachment is dropped. Listening is
 * layered: the selected channel is followed for the node's whole life, the band parameters while
 * its channel is selected, and the audition codes while the auditing option is on.
 */
#include "chart/AuditionGraphNode.h"

#include "chart/ChartParameterRange.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>

namespace
{
const juce::Colour shadeColour (0xff020202);

// Codes carried by the two filterAudition parameters, so the numbers must stay as they are. The
// last one is only ever stored in auditionBand, to differ from the codes above it.
enum AuditionBandCode
{
    noBand = 0,
    highPassBand = 1,
    lowPassBand = 2,
    loBoostBand = 3,
    loCutBand = 4,
    hiBoostBand = 5,
    hiCutBand = 6,
    forceNextBand = 7
};
} // namespace

AuditionGraphNode::AuditionGraphNode (WfParamsManager* p, int ch)
    : GraphColouredNode (shadeColour)
    , params (p)
    , channel (ch)
    , timeSource ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setInterceptsMouseClicks (false, false);

    // Kept outside setActive, because a node that has been deactivated still needs this callback
    // to learn that its channel is selected again.
    if (params != nullptr)
        params->addNonAutomatableParamListener (this, NonAutomatableParamId::selectedChannel, false);
}

AuditionGraphNode::~AuditionGraphNode()
{
    if (params != nullptr)
        params->removeNonAutomatableParamListener (this, NonAutomatableParamId::selectedChannel);

    // Drops the remaining registrations before the object goes. The refresh attachment follows
    // explicitly because members are destroyed in reverse order, which would otherwise remove
    // timeSource before the attachment whose callback reads it.
    setActive (false);
    vBlank.reset();
}

// Parameters that can move an edge on channel c. The low boost and low cut bands share one
// frequency; the high boost band depends on both its frequency and its curve.
juce::Array<int> AuditionGraphNode::getFollowedIds (int c) const
{
    return { pick (c, dspHpfFrequencyCh1, dspHpfFrequencyCh2), pick (c, dspHpfSlopeCh1, dspHpfSlopeCh2),
             pick (c, dspLpfFrequencyCh1, dspLpfFrequencyCh2), pick (c, dspLpfSlopeCh1, dspLpfSlopeCh2),
             pick (c, loHzCh1, loHzCh2), pick (c, hiBoostCurveCh1, hiBoostCurveCh2),
             pick (c, hiBoostKHzCh1, hiBoostKHzCh2), pick (c, hiCutKHzCh1, hiCutKHzCh2) };
}

// Registers for this node's own channel only. The audition codes are not added here but when the
// auditing option turns on.
void AuditionGraphNode::setActive (bool shouldBeActive)
{
    if (params == nullptr)
        return;

    auto* automatable = static_cast<WfParamsManager::AutomatableParamListener*> (this);
    auto* nonAutomatable = static_cast<WfParamsManager::NonAutomatableParamListener*> (this);

    if (shouldBeActive)
    {
        listening = true;
        params->addNonAutomatableParamListener (nonAutomatable, NonAutomatableParamId::scaleFactor, false);
        params->addNonAutomatableParamListener (nonAutomatable, NonAutomatableParamId::auditingOption, false);

        for (auto id : getFollowedIds (channel))
            params->addAutomatableParamListener (automatable, id, false);

        return;
    }

    listening = false;

    // Removal covers both channels and also runs from the destructor of a node that was never
    // active, so the manager has to accept removing a listener it does not hold.
    for (int c = 0; c < 2; ++c)
        for (auto id : getFollowedIds (c))
            params->removeAutomatableParamListener (automatable, id);

    for (auto id : { NonAutomatableParamId::scaleFactor, NonAutomatableParamId::auditingOption,
                     NonAutomatableParamId::filterAuditionLeft, NonAutomatableParamId::filterAuditionRight })
        params->removeNonAutomatableParamListener (nonAutomatable, id);
}

float AuditionGraphNode::current (int id) const
{
    return params != nullptr ? params->getAutomatableValue (id) : 0.0f;
}

float AuditionGraphNode::snapped (int id, float value) const
{
    return params != nullptr ? snapToParameterRange (*params, id, value) : value;
}

//==============================================================================
bool AuditionGraphNode::applyBand (int band, int c)
{
    // Offsets are in pixels and scale with the width, so a width change means applying the band
    // again. An edge whose flag is 0 keeps its old frequency, which rebuildPaths then ignores.
    const auto w = (float) nodeWidth();

    switch (band)
    {
        case highPassBand:
        {
            const int index = valueToChoiceIndex (pick (c, dspHpfSlopeCh1, dspHpfSlopeCh2), current (pick (c, dspHpfSlopeCh1, dspHpfSlopeCh2)));
            highEdge = current (pick (c, dspHpfFrequencyCh1, dspHpfFrequencyCh2));
            hasLow = 0;
            // The flag only matters as zero or non-zero when drawing. Slope index 0 is raised to 1
            // so that the edge still shows.
            hasHigh = index != 0 ? index : 1;
            edgeOffset = 0.0f;
            break;
        }
        case lowPassBand:
        {
            const int index = valueToChoiceIndex (pick (c, dspLpfSlopeCh1, dspLpfSlopeCh2), current (pick (c, dspLpfSlopeCh1, dspLpfSlopeCh2)));
            lowEdge = current (pick (c, dspLpfFrequencyCh1, dspLpfFrequencyCh2));
            hasLow = index != 0 ? index : 1;
            hasHigh = 0;
            edgeOffset = 0.0f;
            break;
        }
        case loBoostBand:
        case loCutBand:
        {
            const int id = pick (c, loHzCh1, loHzCh2);
            highEdge = snapped (id, current (id));
            hasLow = 0;
            hasHigh = 1;
            // Moves the edge a seventh of the chart to the right of the frequency: 100 pixels on a
            // chart 700 wide.
            edgeOffset = w / 7.0f;
            break;
        }
        case hiBoostBand:
        {
            const int id = pick (c, hiBoostKHzCh1, hiBoostKHzCh2);
            // Both edges start from one frequency and the offset pushes them apart. On a chart 800
            // wide, curve 0 gives 100 pixels to each side, 5 gives 150 and 10 gives 200.
            lowEdge = highEdge = snapped (id, current (id));
            hasLow = hasHigh = 2;
            edgeOffset = w * 0.125f * (current (pick (c, hiBoostCurveCh1, hiBoostCurveCh2)) / 10.0f + 1.0f);
            break;
        }
        case hiCutBand:
        {
            const int id = pick (c, hiCutKHzCh1, hiCutKHzCh2);
            lowEdge = snapped (id, current (id));
            hasLow = 1;
            hasHigh = 0;
            edgeOffset = w * 0.125f;
            break;
        }
        default:
            // Leaves the state untouched, so the caller can tell the end of an audition (code 0)
            // from an unknown code.
            return false;
    }

    active = true;
    return true;
}

// Moves the edges while a knob of the auditioned band turns; changes to other bands are ignored.
// The low and high bands use the incoming value for the changed parameter and read the other from
// the manager, while the two pass filters go through applyBand, which reads everything from the
// manager.
void AuditionGraphNode::automatableParamChanged (int id, float value)
{
    const int c = channel;
    const auto w = (float) nodeWidth();
    bool changed = true;

    if (id == pick (c, loHzCh1, loHzCh2) && (auditionBand == loBoostBand || auditionBand == loCutBand))
    {
        highEdge = snapped (id, value);
        hasHigh = 1;
        hasLow = 0;
        edgeOffset = w / 7.0f;
    }
    else if (id == pick (c, hiBoostCurveCh1, hiBoostCurveCh2) && auditionBand == hiBoostBand)
    {
        const int khzId = pick (c, hiBoostKHzCh1, hiBoostKHzCh2);
        lowEdge = highEdge = snapped (khzId, current (khzId));
        hasLow = hasHigh = 2;
        edgeOffset = w * 0.125f * (value / 10.0f + 1.0f);
    }
    else if (id == pick (c, hiBoostKHzCh1, hiBoostKHzCh2) && auditionBand == hiBoostBand)
    {
        lowEdge = highEdge = snapped (id, value);
        hasLow = hasHigh = 2;
        edgeOffset = w * 0.125f * (current (pick (c, hiBoostCurveCh1, hiBoostCurveCh2)) / 10.0f + 1.0f);
    }
    else if (id == pick (c, hiCutKHzCh1, hiCutKHzCh2) && auditionBand == hiCutBand)
    {
        lowEdge = snapped (id, value);
        hasLow = 1;
        hasHigh = 0;
        edgeOffset = w * 0.125f;
    }
    else if ((id == pick (c, dspHpfFrequencyCh1, dspHpfFrequencyCh2) || id == pick (c, dspHpfSlopeCh1, dspHpfSlopeCh2))
             && auditionBand == highPassBand)
        applyBand (highPassBand, c);
    else if ((id == pick (c, dspLpfFrequencyCh1, dspLpfFrequencyCh2) || id == pick (c, dspLpfSlopeCh1, dspLpfSlopeCh2))
             && auditionBand == lowPassBand)
        applyBand (lowPassBand, c);
    else
        changed = false;

    if (changed)
        rebuildPaths();
}

void AuditionGraphNode::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::selectedChannel:
            selectedChannel = params != nullptr ? getFollowedChannel (*params, value) : (int) value;

            if (selectedChannel == channel)
            {
                setActive (true);
            }
            else
            {
                // Hides at once instead of fading, since the other channel is now the selected
                // one.
                setVisible (false);
                setActive (false);
            }
            break;

        case NonAutomatableParamId::scaleFactor:
            lineThickness = (float) (double) value;
            rebuildPaths();
            break;

        case NonAutomatableParamId::auditingOption:
            if (params == nullptr)
                break;

            if ((bool) value)
            {
                params->addNonAutomatableParamListener (this, NonAutomatableParamId::filterAuditionLeft, false);
                params->addNonAutomatableParamListener (this, NonAutomatableParamId::filterAuditionRight, false);
            }
            else
            {
                // The edges are left as they were, so the rebuilt shade keeps its place while it
                // fades out.
                active = false;
                updateHighlight();
                startFade();
                rebuildPaths();

                // The audio path must stop auditioning too.
                for (auto auditionId : { NonAutomatableParamId::filterAuditionLeft, NonAutomatableParamId::filterAuditionRight })
                {
                    if ((int) params->getNonAutomatableValue (auditionId) != 0)
                        params->setNonAutomatableValue (nullptr, auditionId, 0);

                    params->removeNonAutomatableParamListener (this, auditionId);
                }
            }
            break;

        case NonAutomatableParamId::filterAuditionLeft:
        case NonAutomatableParamId::filterAuditionRight:
        {
            const int band = (int) value;

            // A repeated code must not restart the fade clock.
            if (band == auditionBand)
                break;

            auditionBand = band;
            // The channel comes from the parameter that changed, not from this node's own channel,
            // so the edges are read from the side being auditioned.
            const int c = id == NonAutomatableParamId::filterAuditionLeft ? 0 : 1;

            if (applyBand (band, c))
            {
                updateHighlight();
                rebuildPaths();
                startFade();
            }
            else if (band == noBand)
            {
                // Only code 0 ends the shade. Any other code that applyBand refuses is remembered
                // but changes nothing on screen.
                active = false;
                updateHighlight();
                startFade();
                rebuildPaths();
            }
            break;
        }

        default:
            break;
    }
}

void AuditionGraphNode::updateFromParameters()
{
    if (params == nullptr || ! (bool) params->getNonAutomatableValue (NonAutomatableParamId::auditingOption))
        return;

    // Without this, an unchanged code would be taken for a repeat and the edges would keep the
    // offset of the old width.
    auditionBand = forceNextBand;
    const int ownId = channel == 0 ? NonAutomatableParamId::filterAuditionLeft : NonAutomatableParamId::filterAuditionRight;
    nonAutomatableParamChanged (ownId, params->getNonAutomatableValue (ownId));
}

//==============================================================================
void AuditionGraphNode::setNodeSize (int newWidth, int newHeight, bool propagate)
{
    // The base class must store the size first, because applyBand reads the width from it.
    GraphColouredNode::setNodeSize (newWidth, newHeight, propagate);
    // The band's pixel positions depend on the width.
    updateFromParameters();
}

void AuditionGraphNode::setFrequencyRange (juce::Range<float> range, bool propagate)
{
    GraphNode::setFrequencyRange (range, propagate);

    // A new range moves the pixels but not the edges in Hz or their offset, so the band need not
    // be applied again.
    if (nodeWidth() > 0)
        rebuildPaths();
}

void AuditionGraphNode::setDecibelRange (juce::Range<float> range, bool propagate)
{
    // The shading is drawn in pixels: nothing to rebuild.
    GraphColouredNode::setDecibelRange (range, propagate);
}

void AuditionGraphNode::resized()
{
    setNodeSize (getWidth(), getHeight(), false);
}

void AuditionGraphNode::paint (juce::Graphics& g)
{
    paintNode (g);
}

void AuditionGraphNode::rebuildPaths()
{
    // Clearing comes before the width check, so a node without width holds no stale shapes.
    areaPath.clear();
    outlinePath.clear();

    const auto w = nodeWidth();
    const auto h = (float) nodeHeight();

    if (w <= 0)
        return;

    const auto fmin = frequencyRange.getStart();
    const auto fmax = frequencyRange.getEnd();
    // Logarithmic position, rounded to a whole pixel. With a range of 20 to 20000 Hz and a width
    // of 900, 200 Hz lands at 300 and 2000 Hz at 600.
    const auto toX = [&] (float f) { return (float) juce::roundToInt (std::log10 (f / fmin) * (float) w / std::log10 (fmax / fmin)); };

    if (hasLow != 0)
    {
        // The low edge is shifted left and everything before it is shaded; the high edge below is
        // shifted right and shaded to the end. The cast drops the fraction: 600 with an offset of
        // 112.5 gives 487 here and 712 there. Each line is 2 pixels wide, centred on its edge.
        const auto x = (float) (int) (toX (lowEdge) - edgeOffset);
        outlinePath.addRectangle (x - 1.0f, 0.0f, 2.0f, h);
        areaPath.addRectangle (0.0f, 0.0f, x, h);
    }

    if (hasHigh != 0)
    {
        const auto x = (float) (int) (toX (highEdge) + edgeOffset);
        outlinePath.addRectangle (x - 1.0f, -1.0f, 2.0f, h);
        areaPath.addRectangle (x, 0.0f, (float) w - x, h);
    }
}

void AuditionGraphNode::paintNode (juce::Graphics& g)
{
    if (fill.value > 0.0f)
    {
        g.setColour (shadeColour.withAlpha (chartAlphaToByte (fill.value)));
        g.fillPath (areaPath);
    }

    if (outline.value > 0.0f)
    {
        g.setColour (shadeColour.withAlpha (chartAlphaToByte (outline.value)));
        g.fillPath (outlinePath);
    }
}

void AuditionGraphNode::updateHighlight()
{
    // shown is the state the targets were last set for, so moving straight from one band to
    // another leaves them alone.
    if (active == shown)
        return;

    shown = active;
    fill.setTarget (active ? 0.65f : 0.0f);
    outline.setTarget (active ? 1.0f : 0.0f);
}

//==============================================================================
void AuditionGraphNode::setTimeSource (std::function<double()> millisecondClock)
{
    // startFade and advanceFadeClock call the clock unchecked, so an empty function is refused.
    if (millisecondClock == nullptr)
        return;

    timeSource = std::move (millisecondClock);
    // A running fade continues on the new clock from now.
    lastTick = timeSource();
}

void AuditionGraphNode::startFade()
{
    elapsedFadeTime = 0.0;
    setVisible (true);

    // A fade already running keeps its attachment and lastTick and only gets its full time back,
    // so the next step still covers just the time since the last tick.
    if (vBlank != nullptr)
        return;

    lastTick = timeSource();
    vBlank = std::make_unique<juce::VBlankAttachment> (this, [this] { advanceFadeClock(); });
}

void AuditionGraphNode::advanceFadeClock()
{
    const auto now = timeSource();
    const auto dt = now - lastTick;
    lastTick = now;
    elapsedFadeTime += dt;

    // With a fade of 250 ms and ticks 16 ms apart, 15 ticks (240 ms) take a step and the 16th (256
    // ms) ends the fade.
    if (elapsedFadeTime < chartFadeMilliseconds)
    {
        animationStep (dt);
        repaint();
        return;
    }

    fill.finish();
    outline.finish();

    // Only a fade-out hides the component; after a fade-in it must stay visible to keep the shade
    // on screen.
    if (! shown)
        setVisible (false);

    repaint();
    // Kept last, because it destroys the attachment whose callback may be running this method. The
    // null pointer also marks the fade as over and lets startFade make a new attachment.
    vBlank.reset();
}
