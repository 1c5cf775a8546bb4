/*
 * Turns peak columns into a scrolling waveform, splitting the work between a worker thread and
 * paint. The worker converts elapsed time into a number of columns, pulls them from the processor
 * into history rings and builds paths in a free FIFO slot; paint draws the oldest finished slot
 * and hands it back. geometryLock keeps the column count, sizes, rings and transform steady while
 * a frame is built. The outline variant replaces the storing, scaling, building and drawing steps
 * and keeps the same timing and hand-over.
 */
#include "extras/WfWaveformVisualiser.h"

#include <cmath>

WfWaveformVisualiser::WfWaveformVisualiser (WfWaveformProcessor* p, const double* cps, std::function<double()> clockToUse)
    : juce::Thread ("WF waveform thread"),
      processor (p),
      columnsPerSecond (cps),
      clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // The first frame counts its elapsed time from here. The constructor does not start the
    // thread, and it keeps both pointers without owning them, so their targets must outlive the
    // worker.
    lastTickMs = clock();
}

WfWaveformVisualiser::~WfWaveformVisualiser()
{
    stopWorker();
}

void WfWaveformVisualiser::stopWorker()
{
    vblank.reset();
    // The exit flag is set before the wake-up, so a woken worker sees it instead of building
    // another frame or waiting out its timeout.
    signalThreadShouldExit();
    wakeEvent.signal();
    // Woken, the worker leaves at once, but a busy machine may not run it for a while; a kill
    // would leave its lock held and abort the host, so it is waited for without a limit.
    stopThread (-1);
}

void WfWaveformVisualiser::run()
{
    while (! threadShouldExit())
    {
        // Without a notify the worker still tries to build a frame every 100 ms.
        wakeEvent.wait (100);

        if (! threadShouldExit())
            buildNextFrame();
    }
}

bool WfWaveformVisualiser::buildNextFrame()
{
    int start1, size1, start2, size2;
    // The FIFO keeps one of its four places empty to tell full from empty, so at most three
    // finished frames wait.
    frameFifo.prepareToWrite (1, start1, size1, start2, size2);

    // All slots wait for paint: build nothing, and catch the time up at the next free slot.
    if (size1 + size2 == 0)
        return false;

    const auto slot = size1 > 0 ? start1 : start2;
    const auto now = clock();
    const auto rate = columnsPerSecond != nullptr ? *columnsPerSecond : 0.0;

    {
        const juce::ScopedLock lock (geometryLock);
        advance ((now - lastTickMs) * 0.001 * rate, slot);
    }

    // Uses the time read before building, so the build's own duration counts towards the next
    // frame. At 100 columns per second, 20 ms makes 2 columns.
    lastTickMs = now;
    frameFifo.finishedWrite (1);
    return true;
}

void WfWaveformVisualiser::advance (double elapsedColumns, int slot)
{
    const auto x = elapsedColumns + columnRemainder;
    // Rounds to whole columns and carries the error, which stays within half a column, so the
    // speed holds over time. With 2.6 columns elapsed, 3 are taken and -0.4 is carried, and the
    // frame is drawn 0.4 columns to the right; another 2.6 then gives 2.2, so 2 are taken and it
    // is drawn 0.2 to the left.
    const auto n = (int) std::lround (x);
    columnRemainder = x - n;

    for (int i = 0; i < n; ++i)
        if (processor != nullptr)
            storeColumn (*processor->popColumn());

    buildFrame (-columnRemainder, slot);
}

void WfWaveformVisualiser::storeColumn (const WfWaveformProcessor::Column& column)
{
    firstRing.push (column.first);
    secondRing.push (column.second);
}

void WfWaveformVisualiser::buildFrame (double subColumnOffset, int slot)
{
    // Cleared before the size check, so an early return publishes an empty frame rather than an
    // old one left in the slot.
    for (auto& group : paths)
        group[slot].clear();

    const auto n = numColumns;

    // No column fits (a view narrower than half a column): nothing to draw.
    if (n <= 0 || firstRing.size() < n || secondRing.size() < n)
        return;

    // The shift is in columns, so it must come before the scaling: -0.2 at 2 pixels per column
    // moves the shape 0.4 pixels left.
    const auto toPixels = juce::AffineTransform::translation ((float) subColumnOffset, 0.0f).followedBy (columnTransform);

    const auto envelope = [n, &toPixels] (const WfColumnRing& ring, juce::Path& p)
    {
        const auto first = ring.get (0);
        // The shape starts two columns before the first one, so a shift of up to half a column
        // does not bare the left edge.
        p.startNewSubPath (-2.0f, 0.0f);
        p.lineTo (-2.0f, first);
        p.lineTo (0.0f, first);

        for (int i = 1; i < n; ++i)
            p.lineTo ((float) i, ring.get (i));

        const auto last = ring.get (n - 1);
        p.lineTo ((float) n + 2.0f, last);
        p.lineTo ((float) n + 2.0f, 0.0f);

        for (int i = n - 1; i >= 0; --i)
            p.lineTo ((float) i, -ring.get (i));

        p.lineTo (-2.0f, -first);
        p.closeSubPath();
        p.applyTransform (toPixels);
    };

    envelope (firstRing, paths[0][slot]);
    envelope (secondRing, paths[2][slot]);

    // Slots 1 and 3 hold the areas outside the first and second envelopes. Under the even-odd rule
    // a point inside both the rectangle and the envelope is covered twice and drops out.
    for (const auto& [from, to] : { std::pair { 0, 1 }, std::pair { 2, 3 } })
    {
        paths[to][slot] = paths[from][slot];
        paths[to][slot].addRectangle (0.0f, 0.0f, (float) lastWidth, (float) lastHeight);
        paths[to][slot].setUsingNonZeroWinding (false);
    }
}

void WfWaveformVisualiser::updateTransform()
{
    const auto w = (float) lastWidth, h = (float) lastHeight;
    const auto n = (float) juce::jmax (1, numColumns);
    // An amplitude of 0 lands on the middle line and positive values go up. At height 100 and
    // scale 0.9, a peak of 1 is at y 5 and its mirror at y 95. A historyWidth of 0.5 squeezes all
    // columns into the right half.
    columnTransform = juce::AffineTransform (w * historyWidth / n, 0.0f, w * (1.0f - historyWidth), 0.0f, -(h / 2.0f) * verticalScale, h / 2.0f);
}

void WfWaveformVisualiser::clearHistory()
{
    firstRing.fillWith (0.0f);
    secondRing.fillWith (0.0f);
}

void WfWaveformVisualiser::resized()
{
    // An empty view keeps its former geometry and history.
    if (getWidth() < 1 || getHeight() < 1)
        return;

    {
        const juce::ScopedLock lock (geometryLock);
        const auto n = (int) std::lround ((float) getWidth() / pixelsPerColumn);
        const auto changed = n != numColumns;
        numColumns = n;
        lastWidth = getWidth();
        lastHeight = getHeight();
        resizeHistory (n, changed);

        // The worker may build before the next paint: give it the new geometry at once.
        updateTransform();
    }

    transformDirty = true;
    rebuildLabels();
}

void WfWaveformVisualiser::resizeHistory (int n, bool countChanged)
{
    // A change of height alone leaves the rings as they are.
    if (! countChanged)
        return;

    for (auto& group : paths)
        for (auto& p : group)
            p.preallocateSpace (4 * n + 8);

    firstRing.resize (n, 0.0f);
    secondRing.resize (n, 0.0f);
}

void WfWaveformVisualiser::paint (juce::Graphics& g)
{
    if (transformDirty.exchange (false))
    {
        // The worker reads the transform while building, so replacing it may wait for one frame to
        // finish.
        const juce::ScopedLock lock (geometryLock);
        updateTransform();
    }

    drawFrame (g);

    if (showScale)
    {
        if (labelsDirty.exchange (false))
            rebuildLabels();

        g.setColour (scaleColour);
        g.fillPath (scalePath);
    }
}

int WfWaveformVisualiser::oldestFrameSlot() noexcept
{
    int start1, size1, start2, size2;
    // This only looks: the slot stays out of the worker's reach until finishedRead is called.
    frameFifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
        return -1;

    return size1 > 0 ? start1 : start2;
}

void WfWaveformVisualiser::drawFrame (juce::Graphics& g)
{
    const auto slot = oldestFrameSlot();

    if (slot < 0)
        return;

    // Paints the whole first envelope in the overlap colour, then repaints the parts outside the
    // second. With peaks of 0.8 and 0.5, the overlap colour remains up to 0.5 and the first
    // channel's colour covers 0.5 to 0.8.
    g.setColour (overlapColour);
    g.fillPath (paths[0][slot]);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (paths[3][slot]);
        g.setColour (firstOnlyColour);
        g.fillPath (paths[0][slot]);
    }

    {
        // The earlier clip has to be undone first: the area outside both envelopes holds nothing
        // of the second one to fill.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (paths[1][slot]);
        g.setColour (secondOnlyColour);
        g.fillPath (paths[2][slot]);
    }

    frameFifo.finishedRead (1);
}

void WfWaveformVisualiser::rebuildLabels()
{
    const auto r = labelArea.getWidth() > 0.0f && labelArea.getHeight() > 0.0f ? labelArea : getLocalBounds().toFloat();
    const auto c = r.getHeight() * verticalScale / 6.0f;
    const auto e = r.getY() + r.getHeight() / 2.0f - 6.0f * c - 7.0f;
    const juce::Font font (10.0f, juce::Font::plain);
    const char* texts[] { "1.0", "0.5", "0.0", "0.5", "1.0" };

    juce::GlyphArrangement glyphs;

    for (int i = 0; i < 5; ++i)
    {
        const auto y = e + (float) (4 + i) * c;
        glyphs.addFittedText (font, texts[i], r.getX(), y, 25.0f, 14.0f, juce::Justification::centredRight, 1);
        glyphs.addFittedText (font, texts[i], r.getRight() - 25.0f, y, 25.0f, 14.0f, juce::Justification::centredLeft, 1);
    }

    scalePath.clear();
    // Keeping the text as one path means paint only has to fill it.
    glyphs.createPath (scalePath);
}

//==============================================================================
WfWaveOutlineVisualiser::WfWaveOutlineVisualiser (WfWaveOutlineProcessor* p, const double* cps, std::function<double()> clockToUse)
    : WfWaveformVisualiser (p, cps, std::move (clockToUse)), outlineProcessor (p)
{
}

WfWaveOutlineVisualiser::~WfWaveOutlineVisualiser()
{
    // The worker may be inside this class's overrides: it stops before the third ring and
    // the trace paths go.
    stopWorker();
}

void WfWaveOutlineVisualiser::storeColumn (const WfWaveformProcessor::Column& column)
{
    WfWaveformVisualiser::storeColumn (column);
    thirdRing.push (column.third);
}

void WfWaveOutlineVisualiser::resizeHistory (int n, bool countChanged)
{
    WfWaveformVisualiser::resizeHistory (n, countChanged);

    for (auto& p : tracePaths)
        p.preallocateSpace (4 * n + 8);

    thirdRing.resize (n, 1.0f);
}

void WfWaveOutlineVisualiser::clearHistory()
{
    WfWaveformVisualiser::clearHistory();
    // 1 is the value a column minimum starts from, and it draws as 0 dB, the top edge by default.
    thirdRing.fillWith (1.0f);
}

void WfWaveOutlineVisualiser::updateTransform()
{
    const auto w = (float) lastWidth, h = (float) lastHeight;
    const auto n = (float) juce::jmax (1, numColumns);
    // Equal limits would divide by zero, so the span becomes 1. With the defaults the span is -90,
    // and at height 180 a level of -45 dB lands at y 90.
    const auto span = bottomDb - topDb != 0.0f ? bottomDb - topDb : 1.0f;
    columnTransform = juce::AffineTransform (w * historyWidth / n, 0.0f, w * (1.0f - historyWidth), 0.0f, h / span, -h * topDb / span);
}

void WfWaveOutlineVisualiser::buildFrame (double subColumnOffset, int slot)
{
    for (auto& group : paths)
        group[slot].clear();

    tracePaths[slot].clear();
    const auto n = numColumns;

    if (n <= 0 || firstRing.size() < n || thirdRing.size() < n)
        return;

    // Converts to decibels with a floor of -90, which also covers zero, where the logarithm has no
    // finite value: 0.5 gives about -6 and 0.00001 gives -90 instead of -100.
    const auto v = [] (float x) { return x > 0.0f ? juce::jmax (-90.0f, 20.0f * std::log10 (x)) : -90.0f; };
    const auto toPixels = juce::AffineTransform::translation ((float) subColumnOffset, 0.0f).followedBy (columnTransform);

    const auto envelope = [&] (const WfColumnRing& ring, juce::Path& p)
    {
        // The base at -100 lies below the -90 floor, so with the default limits the closing edge
        // falls under the view.
        p.startNewSubPath (-2.0f, -100.0f);
        p.lineTo (-2.0f, v (ring.get (0)));
        p.lineTo (0.0f, v (ring.get (0)));

        for (int i = 1; i < n; ++i)
            p.lineTo ((float) i, v (ring.get (i)));

        p.lineTo ((float) n + 2.0f, v (ring.get (n - 1)));
        p.lineTo ((float) n + 2.0f, -100.0f);
        p.closeSubPath();
        p.applyTransform (toPixels);
    };

    envelope (firstRing, paths[0][slot]);
    envelope (secondRing, paths[2][slot]);

    juce::Path trace;
    trace.preallocateSpace (4 * n + 8);
    trace.startNewSubPath (-2.0f, v (thirdRing.get (0)));
    trace.lineTo (0.0f, v (thirdRing.get (0)));

    for (int i = 1; i < n; ++i)
        trace.lineTo ((float) i, v (thirdRing.get (i)));

    trace.lineTo ((float) n + 2.0f, v (thirdRing.get (n - 1)));
    // Transformed before stroking, so the line is 2 pixels thick whatever the axis scales.
    // Stroking here also leaves paint with a plain fill.
    trace.applyTransform (toPixels);
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (tracePaths[slot], trace);
}

void WfWaveOutlineVisualiser::drawFrame (juce::Graphics& g)
{
    const auto slot = oldestFrameSlot();

    if (slot < 0)
        return;

    // The order sets the layers: first envelope, second envelope over it, the second's outline,
    // then the trace. The inherited colours take other roles here, as the overlap colour fills the
    // first envelope.
    g.setColour (overlapColour);
    g.fillPath (paths[0][slot]);
    g.setColour (firstOnlyColour);
    g.fillPath (paths[2][slot]);
    g.setColour (secondOnlyColour);
    g.strokePath (paths[2][slot], juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (traceColour);
    g.fillPath (tracePaths[slot]);
    frameFifo.finishedRead (1);
}
