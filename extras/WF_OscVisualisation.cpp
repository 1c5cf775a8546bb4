/*
 * Draws a live oscilloscope trace from mono audio that is queued in a FIFO. The audio side pushes
 * samples while both source flags are set, and each vertical blank takes at most one frame,
 * reduces it to one signed peak per point, rebuilds the path and repaints. Activation needs a size
 * and visibility, so layout and visibility changes both lead back to setActive, which attaches the
 * refresh and opens the source. Source and view point at each other: the view clears the source's
 * pointer when it goes, so the source has to outlive the view.
 */
#include "extras/WF_OscVisualisation.h"

#include "core/WfPluginEditor.h"

#include <cmath>

// An AbstractFifo holds one item fewer than its size, so two is the smallest size that can carry a
// sample. The storage uses the same clamp, which keeps the FIFO's indices inside it.
WF_OscSource::WF_OscSource (int fifoSize, int samplesPerFrame)
    : fifo (juce::jmax (2, fifoSize)), buffer (1, juce::jmax (2, fifoSize)), frameLength (juce::jmax (0, samplesPerFrame))
{
    buffer.clear();
}

void WF_OscSource::push (const float* samples, int numSamples) noexcept
{
    if (! (enabled.load() && viewActive.load()))
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    juce::FloatVectorOperations::copy (buffer.getWritePointer (0, start1), samples, size1);
    // The second region is where the write wraps to the start. With 8192 slots, a write position
    // of 8000 and room for 512 samples, 192 go to the end and 320 to the front.
    juce::FloatVectorOperations::copy (buffer.getWritePointer (0, start2), samples + size1, size2);
    fifo.finishedWrite (size1 + size2);
}

void WF_OscSource::readFrame (juce::AudioBuffer<float>& dest) noexcept
{
    // Limited by dest as well, so a short buffer is not overrun; what it cannot take stays queued.
    const auto n = juce::jmin (frameLength, dest.getNumSamples());
    int start1, size1, start2, size2;
    fifo.prepareToRead (n, start1, size1, start2, size2);
    auto* out = dest.getWritePointer (0);
    juce::FloatVectorOperations::copy (out, buffer.getReadPointer (0, start1), size1);
    juce::FloatVectorOperations::copy (out + size1, buffer.getReadPointer (0, start2), size2);
    fifo.finishedRead (size1 + size2);
}

//==============================================================================
WF_OscVisualisation::WF_OscVisualisation (WF_OscSource* s, juce::AudioBuffer<float>* frame, bool withSparks)
    : source (s), frameBuffer (frame)
{
    // A gentle taper towards both ends of the trace.
    for (int i = 0; i < numPoints; ++i)
        taper[(size_t) i] = (float) std::sin (juce::MathConstants<double>::pi * (i + 0.5) / numPoints);

    if (withSparks)
    {
        // The spark pass looks at points 3, 6, ... 99, which makes 33 candidates; 100 / 3 + 1 asks
        // for 34.
        sparks = std::make_unique<SparkEmitter> (numPoints / 3 + 1);
        sparks->setInterceptsMouseClicks (false, false);
        addChildComponent (*sparks);
    }

    if (source != nullptr)
        source->view = this;
}

WF_OscVisualisation::~WF_OscVisualisation()
{
    // The callback captures this, so it is detached before anything it uses is torn down.
    vblank = {};

    if (source != nullptr)
        source->view = nullptr;

    sparks.reset();
}

juce::Path WF_OscVisualisation::getOutlinePath (float)
{
    juce::Path p;
    p.addEllipse (getLocalBounds().toFloat());
    return p;
}

// When the component has no size or is hidden, only the flag is kept, and resized calls again with
// it later. The check for an empty attachment makes repeated calls harmless.
void WF_OscVisualisation::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (active)
    {
        if (getWidth() > 0 && getHeight() > 0 && vblank.isEmpty() && isVisible())
        {
            if (sparks != nullptr)
                sparks->setVisible (true);

            vblank = juce::VBlankAttachment (this, [this] { refresh(); });

            if (source != nullptr)
            {
                // The source takes audio from now on, so the refresh has frames to read;
                // asking for queued samples first would never let the first one in.
                source->viewActive = true;
                source->enabled = source->fifo.getTotalSize() > 2; // room for more than one sample
            }
        }

        return;
    }

    vblank = {};

    if (sparks != nullptr)
        sparks->setVisible (false);

    // paint strokes the trace only while active, so this last repaint removes it.
    repaint();
}

void WF_OscVisualisation::refresh()
{
    // Without a whole frame queued, the previous peaks and path stay and are simply drawn again.
    if (source != nullptr && frameBuffer != nullptr && source->frameLength > 0
        && source->fifo.getNumReady() >= source->frameLength)
    {
        source->readFrame (*frameBuffer);
        const auto length = juce::jmin (source->frameLength, frameBuffer->getNumSamples());
        const auto* x = frameBuffer->getReadPointer (0);
        const auto s = (float) length / (float) numPoints;

        // With 1024 samples a stretch is 10.24 long: point 1 covers 10 samples from 10, point 99
        // covers 10 from 1014. With 40 samples the stretch of 0.4 rounds to 0 and is raised to 1.
        for (int i = 0; i < numPoints; ++i)
        {
            // Each stretch is kept inside the frame, and never empty, whatever the length.
            const auto start = juce::jlimit (0, length - 1, juce::roundToInt ((float) i * s));
            const auto count = juce::jlimit (1, length - start, juce::roundToInt (s));
            const auto range = juce::FloatVectorOperations::findMinAndMax (x + start, count);
            // Keeps the sign of the larger excursion: a range of -0.7 to 0.4 gives -0.7. A tie
            // goes to the maximum.
            peaks[(size_t) i] = std::abs (range.getStart()) > std::abs (range.getEnd()) ? range.getStart() : range.getEnd();
        }

        if (sparks != nullptr)
            buildTracePath();
        else
            buildTracePathWithoutSparks();
    }

    repaint();
}

void WF_OscVisualisation::buildTracePathWithoutSparks()
{
    tracePath.clear();
    const auto h = (float) getHeight();
    const auto w = (float) getWidth();
    tracePath.startNewSubPath (0.0f, h / 2.0f + peaks[0] * taper[0] * h / 2.0f);

    for (int j = 1; j < numPoints; ++j)
    {
        auto f = peaks[(size_t) j] * taper[(size_t) j];

        // The taper is positive throughout, so the peak's sign is also that of f. At a height of
        // 200, a value of 0.9 is held at 0.8 and lands at y = 180.
        if (active && std::abs (f) >= clipLevel)
            f = std::copysign (clipLevel, peaks[(size_t) j]);

        tracePath.lineTo ((float) j * w / (float) (numPoints - 1), h / 2.0f + f * h / 2.0f);
    }
}

void WF_OscVisualisation::buildTracePath()
{
    buildTracePathWithoutSparks();

    if (sparks == nullptr)
        return;

    const auto h = (float) getHeight();
    const auto w = (float) getWidth();
    int emitters = 0;

    for (int j = 3; j < numPoints; j += 3)
    {
        const auto f = peaks[(size_t) j] * taper[(size_t) j];

        // Uses the same clipped position as the trace, so a spark sits on the line. Emitters are
        // filled from 0 without gaps, which lets the count alone tell which ones are in use.
        if (active && std::abs (f) >= clipLevel && emitters < (int) sparks->points.size())
            sparks->setPoint (emitters++, { (float) j * w / (float) (numPoints - 1), h / 2.0f + std::copysign (clipLevel, peaks[(size_t) j]) * h / 2.0f });
    }

    sparks->setActiveCount (emitters);
    sparks->update ({});
}

void WF_OscVisualisation::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    g.fillPath (outlinePath);
    g.reduceClipRegion (outlinePath);
    g.setColour (traceColour);
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::mitered;

    if (active)
        g.strokePath (tracePath, juce::PathStrokeType (lineThickness * 0.5f, joint, juce::PathStrokeType::butt));

    // The clip region cuts off the outer half of this stroke, so double the thickness shows as one
    // line thickness inside the edge. Drawn last, it also covers the ends of the trace.
    g.strokePath (outlinePath, juce::PathStrokeType (lineThickness * 2.0f, joint, juce::PathStrokeType::butt));
}

void WF_OscVisualisation::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    auto* editor = findParentComponentOfClass<WfPluginEditor>();
    scale = editor != nullptr ? editor->getUserScaleFactor() : 1.0f;
    lineThickness = 2.0f * scale;

    if (backLayer != nullptr)
    {
        backLayer->shadowX = 0;
        backLayer->shadowY = juce::roundToInt (10.0f * scale);
        backLayer->shadowRadius = 0;
        backLayer->needsUpdate = true;
    }

    outlinePath = getOutlinePath (scale);
    buildTracePathWithoutSparks();
    // Passing the flag back in attaches the refresh if an earlier activation came before there was
    // a size.
    setActive (active);

    if (sparks != nullptr)
        sparks->setBounds (getLocalBounds());
}

void WF_OscVisualisation::visibilityChanged()
{
    if (isVisible())
    {
        resized();
        return;
    }

    if (source != nullptr)
    {
        source->viewActive = false;
        source->enabled = false;
    }

    // Must be emptied here, since setActive attaches again on the next show only if no attachment
    // is left.
    vblank = {};
}
