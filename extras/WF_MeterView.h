#pragma once

#include "dsp/WF_DspProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A meter component fed by meter processors on every vertical blank, in one of three forms:
    one processor, a list of processors, or one channel of a processor. The base draws one
    bar per channel (or per listed processor) at the peak of the latest buffer; subclasses
    override the hooks to draw their own meter. */
class WF_MeterView : public juce::Component,
                     public WF_DspProcessor::AttachedView
{
public:
    /** The clock gives milliseconds for the time steps (the hi-res counter by default). */
    explicit WF_MeterView (std::function<double()> clock = {});
    ~WF_MeterView() override;

    void processorPrepared (double sampleRate, int blockSize, int numChannels) override;
    /** New output of the one processor (or the one channel). */
    virtual void processBuffer (const juce::AudioBuffer<float>& buffer);
    virtual void advanceTime (double elapsedMs);
    /** Forgets what was shown. */
    virtual void resetMeter();
    /** One-processor form; null detaches. */
    virtual void setProcessor (WF_DspProcessor* processor);
    virtual void processBufferOf (const juce::AudioBuffer<float>& buffer, int index);
    virtual void advanceTimeOf (double elapsedMs, int index);

    /** List form. */
    void setProcessors (const std::vector<WF_DspProcessor*>& list);
    /** One-channel form. */
    void setChannelProcessor (WF_DspProcessor* processor, int channel);

    /** Called by a processor being destroyed: the view forgets it (no call back). */
    void processorDestroyed (WF_DspProcessor* processor) noexcept;
    /** Tells the view of `view` (if it is a meter view) that `processor` is going away. */
    static void detachFromView (WF_DspProcessor* processor, WF_DspProcessor::AttachedView* view) noexcept;

    /** One vertical-blank step: takes what the processors published, advances the time,
        repaints. */
    void refresh();
    bool isRefreshAttached() const noexcept { return attached; }

    /** The levels the base draws, one per bar, 0 .. 1. */
    const std::vector<float>& getLevels() const noexcept { return levels; }

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

private:
    enum class Form
    {
        single,
        list,
        channel
    };

    static float peakOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept;
    void releaseProcessors() noexcept;

    Form form = Form::single;
    WF_DspProcessor* processor = nullptr;
    std::vector<WF_DspProcessor*> processors;
    int channelIndex = 0;

    std::vector<float> levels;
    std::function<double()> clock;
    juce::VBlankAttachment vblank;
    bool attached = false;
    double lastTickMs = -1.0; // none yet: the first step counts no time

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_MeterView)
};
