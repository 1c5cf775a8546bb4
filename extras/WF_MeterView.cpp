/*
 * Polls its processors once per vertical blank while visible, turns their latest windows into one
 * level per bar and draws the bars. View and processor hold raw pointers to each other, so
 * whichever goes first must clear the other's. Each setter therefore releases the old processors
 * before it takes new ones and switches the form. The form decides how refresh() pulls data and
 * what a level stands for.
 */
#include "extras/WF_MeterView.h"

WF_MeterView::WF_MeterView (std::function<double()> clockToUse)
    : clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setOpaque (true);
}

WF_MeterView::~WF_MeterView()
{
    // Stops the refresh callbacks before the processors are let go.
    vblank = {};
    releaseProcessors();
}

void WF_MeterView::releaseProcessors() noexcept
{
    // The processors must not report to a view that is gone; one that has since turned to
    // another view keeps reporting there.
    const auto release = [this] (WF_DspProcessor* p)
    {
        if (p != nullptr && p->getAttachedView() == this)
            p->setAttachedView (nullptr);
    };

    release (processor);

    for (auto* p : processors)
        release (p);

    processor = nullptr;
    processors.clear();
}

void WF_MeterView::processorPrepared (double, int, int numChannels)
{
    // In list form a level belongs to a processor, not a channel, so one processor being prepared
    // must not change their number.
    if (form != Form::list)
        levels.assign ((size_t) (form == Form::channel ? 1 : juce::jmax (0, numChannels)), 0.0f);

    repaint();
}

void WF_MeterView::processBuffer (const juce::AudioBuffer<float>& buffer)
{
    if (form == Form::channel)
    {
        // One-channel form has a single bar, whichever channel it shows.
        levels.assign (1, peakOf (buffer, channelIndex));
        return;
    }

    levels.resize ((size_t) buffer.getNumChannels());

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        levels[(size_t) ch] = peakOf (buffer, ch);
}

void WF_MeterView::advanceTime (double) {}

void WF_MeterView::resetMeter()
{
    std::fill (levels.begin(), levels.end(), 0.0f);
    repaint();
}

void WF_MeterView::setProcessor (WF_DspProcessor* p)
{
    releaseProcessors();
    form = Form::single;
    processor = p;

    if (p != nullptr)
    {
        // Registers with the processor so that it can report a new prepare() and its own
        // destruction. Null only detaches and leaves the levels as they were.
        p->setAttachedView (this);
        levels.assign ((size_t) p->getNumChannels(), 0.0f);
    }
}

void WF_MeterView::processBufferOf (const juce::AudioBuffer<float>& buffer, int index)
{
    if (juce::isPositiveAndBelow (index, (int) levels.size()))
    {
        auto peak = 0.0f;

        // All channels of a listed processor share one bar, which shows the loudest of them.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = juce::jmax (peak, peakOf (buffer, ch));

        levels[(size_t) index] = peak;
    }
}

void WF_MeterView::advanceTimeOf (double, int) {}

void WF_MeterView::setProcessors (const std::vector<WF_DspProcessor*>& list)
{
    releaseProcessors();
    form = Form::list;
    processors = list;

    // Null entries are allowed; they keep their place and their bar, so indices match the caller's
    // list.
    for (auto* p : processors)
        if (p != nullptr)
            p->setAttachedView (this);

    levels.assign (processors.size(), 0.0f);
}

void WF_MeterView::setChannelProcessor (WF_DspProcessor* p, int channel)
{
    releaseProcessors();
    form = Form::channel;
    processor = p;
    channelIndex = juce::jmax (0, channel);

    if (p != nullptr)
        p->setAttachedView (this);

    levels.assign (1, 0.0f);
}

void WF_MeterView::processorDestroyed (WF_DspProcessor* p) noexcept
{
    if (processor == p)
        processor = nullptr;

    // A listed processor leaves a gap, so the other indices keep their bars.
    for (auto& entry : processors)
        if (entry == p)
            entry = nullptr;
}

void WF_MeterView::detachFromView (WF_DspProcessor* p, WF_DspProcessor::AttachedView* view) noexcept
{
    // The cast gives null for a null view or one of another kind, so a processor can call this
    // without checking whether it is attached.
    if (auto* meterView = dynamic_cast<WF_MeterView*> (view))
        meterView->processorDestroyed (p);
}

void WF_MeterView::refresh()
{
    const auto now = clock();
    // Clock readings of 1000 and then 1016.7 give a step of 16.7 ms.
    const auto elapsed = lastTickMs < 0.0 ? 0.0 : now - lastTickMs;
    lastTickMs = now;

    switch (form)
    {
        case Form::single:
            if (processor != nullptr && processor->processPending())
                processBuffer (processor->getLatestWindow());

            // Time advances even when no new window came, so a subclass can let its display fall
            // between windows.
            advanceTime (elapsed);
            break;

        case Form::list:
            // All new windows are taken before time advances for any entry. The second loop also
            // covers null entries.
            for (size_t i = 0; i < processors.size(); ++i)
                if (processors[i] != nullptr && processors[i]->processPending())
                    processBufferOf (processors[i]->getLatestWindow(), (int) i);

            for (size_t i = 0; i < processors.size(); ++i)
                advanceTimeOf (elapsed, (int) i);

            break;

        case Form::channel:
            // Pulls through the per-channel call; processBuffer() then picks the same channel from
            // the window.
            if (processor != nullptr && processor->processPendingChannel (channelIndex))
                processBuffer (processor->getLatestWindow());

            advanceTime (elapsed);
            break;
    }

    repaint();
}

void WF_MeterView::visibilityChanged()
{
    if (isVisible())
    {
        // Restarts the time base, so the period spent hidden does not count as one long step.
        lastTickMs = clock();
        vblank = juce::VBlankAttachment (this, [this] { refresh(); });
        attached = true;
    }
    else
    {
        // While hidden, the vertical blank no longer triggers refresh().
        vblank = {};
        attached = false;
    }
}

void WF_MeterView::paint (juce::Graphics& g)
{
    // The component is declared opaque, so the whole area has to be filled, even with no levels to
    // draw.
    g.fillAll (juce::Colours::black);

    if (levels.empty())
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto barWidth = bounds.getWidth() / (float) levels.size();
    g.setColour (juce::Colour (0xff3ad13a));

    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Levels above 1 are drawn at full height. Three bars in 300 by 200 pixels are 100 apart;
        // the second starts at x = 101, is 98 wide and at level 0.5 reaches 100 high.
        const auto h = juce::jlimit (0.0f, 1.0f, levels[i]) * bounds.getHeight();
        g.fillRect (barWidth * (float) i + 1.0f, bounds.getBottom() - h, barWidth - 2.0f, h);
    }
}

float WF_MeterView::peakOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    // A channel the buffer lacks, or an empty buffer, reads as silence.
    if (! juce::isPositiveAndBelow (channel, buffer.getNumChannels()) || buffer.getNumSamples() == 0)
        return 0.0f;

    // The magnitude is absolute: samples of -0.8 and 0.5 give 0.8.
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
