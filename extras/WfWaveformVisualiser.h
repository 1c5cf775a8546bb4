#pragma once

#include "extras/WfColumnRing.h"
#include "extras/WfWaveformProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** A scrolling two-channel peak envelope: a worker pulls columns from the collector at the
    owner's columns-per-second rate, builds the mirrored envelopes as paths off the message
    thread and hands them to paint through a FIFO of four path slots. Where both channels
    reach, the overlap colour shows; where only one does, its own colour. */
class WfWaveformVisualiser : public juce::Component,
                             public juce::Thread
{
public:
    /** `columnsPerSecond` is read on every frame, so its owner may change the speed at any
        time; the clock gives milliseconds (the hi-res counter by default). */
    WfWaveformVisualiser (WfWaveformProcessor* processor, const double* columnsPerSecond, std::function<double()> clock = {});
    ~WfWaveformVisualiser() override;

    /** Any thread: asks the worker for a frame. */
    void notify() { wakeEvent.signal(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void run() override;

    virtual void drawFrame (juce::Graphics& g);
    virtual void updateTransform();
    virtual void clearHistory();
    /** Worker: takes the elapsed columns from the collector and builds the slot's frame. */
    virtual void advance (double elapsedColumns, int slot);
    virtual void buildFrame (double subColumnOffset, int slot);

    /** Worker step (also usable while the worker is stopped): builds a frame into a free
        slot; false when all slots are full. */
    bool buildNextFrame();

    int getNumColumns() const noexcept { return numColumns; }
    double getColumnRemainder() const noexcept { return columnRemainder; }
    int getNumFramesWaiting() const noexcept { return frameFifo.getNumReady(); }
    const juce::Path& getScalePath() const noexcept { return scalePath; }

    juce::Colour overlapColour { 0xffb3b6bd }, firstOnlyColour { 0xff0092ff }, secondOnlyColour { 0xffd63232 };
    float verticalScale = 0.9f;
    float historyWidth = 1.0f;
    float pixelsPerColumn = 2.0f;
    juce::Rectangle<float> labelArea;
    bool showScale = false;
    juce::Colour scaleColour { 0x80ffffff };

protected:
    static constexpr int numSlots = 4;

    /** Stops the refresh and the worker (waiting for it to end). Every class whose members
        the worker's overrides use calls it first in its own destructor. */
    void stopWorker();

    /** Worker: stores one column taken from the collector. */
    virtual void storeColumn (const WfWaveformProcessor::Column& column);
    /** Called by resized under the geometry lock once the column count is known. */
    virtual void resizeHistory (int columns, bool countChanged);
    void rebuildLabels();
    /** The slot of the oldest built frame, -1 when none waits; drawFrame hands it back with
        frameFifo.finishedRead (1). */
    int oldestFrameSlot() noexcept;

    double columnRemainder = 0.0;
    WfColumnRing firstRing, secondRing;
    juce::WaitableEvent wakeEvent;
    juce::AbstractFifo frameFifo { numSlots };
    juce::Path paths[4][numSlots];
    juce::AffineTransform columnTransform;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    double lastTickMs = 0.0;
    WfWaveformProcessor* processor;
    const double* columnsPerSecond;
    int numColumns = 0;
    std::atomic<bool> labelsDirty { false }, transformDirty { true };
    juce::Path scalePath;

    /** Held by resized and around each frame the worker builds. */
    juce::CriticalSection geometryLock;
    std::function<double()> clock;
    int lastWidth = 0, lastHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfWaveformVisualiser)
};

/** The same mechanism on a dB axis, with a third, stroked trace (the column minimum). */
class WfWaveOutlineVisualiser : public WfWaveformVisualiser
{
public:
    WfWaveOutlineVisualiser (WfWaveOutlineProcessor* processor, const double* columnsPerSecond, std::function<double()> clock = {});
    ~WfWaveOutlineVisualiser() override;

    void drawFrame (juce::Graphics& g) override;
    void updateTransform() override;
    void clearHistory() override;
    void buildFrame (double subColumnOffset, int slot) override;

    float bottomDb = -90.0f, topDb = 0.0f;
    juce::Colour traceColour { 0xffffca3a };

protected:
    void storeColumn (const WfWaveformProcessor::Column& column) override;
    void resizeHistory (int columns, bool countChanged) override;

    WfWaveOutlineProcessor* outlineProcessor;
    WfColumnRing thirdRing;
    juce::Path tracePaths[numSlots];
};
