#pragma once

#include "dsp/FftSourceList.h"
#include "dsp/WfFilterSpectralPlot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class WfFftChartBuilder;

/** Turns the analysis input of every source (one buffer per source) into that source's
    entry of an output frame. FFT worker only. */
using SpectrumFrameFunction = std::function<void (std::vector<juce::AudioBuffer<float>>& outputFrame,
                                                  std::vector<juce::AudioBuffer<float>>& analysisInput)>;

/** The translation of "ANALYSER RESOLUTION" into an FFT order: 1 to 13 give orders 4 to 16,
    anything else 3. */
int fftOrderForResolutionIndex (int index);

/** The spectrum analyser engine. The audio thread queues copies of every block in a
    lock-free FIFO; the worker thread "WF FFT thread" cuts them into staggered overlapping
    windows and, whenever the chart side has taken the previous frame, turns the newest
    complete window of every source into a frame of y pixels of the analyser chart.

    Settings (size, overlap, window, mode, on/off) are stored with a dirty flag and applied
    by a 100 ms timer on the message thread once the audio thread, the worker and the chart
    side have all acknowledged a pause, so none of them ever sees a half-applied change.

    Knows nothing of the plug-in's processor: it is handed buffers and a source list. */
class WfFftProcessor : public juce::Thread,
                       public juce::Timer
{
public:
    /** Sources beyond this are ignored (the plug-in has two: its input and its output). */
    static constexpr int maxSources = 8;

    WfFftProcessor();
    ~WfFftProcessor() override;

    //==============================================================================
    // Host side

    /** The host's prepare thread, while no block is processed. Takes the sources and marks
        every setting for the next apply; a running worker is stopped until then. */
    void prepareToPlay (double sampleRate, const FftSourceList& sourceList);
    /** Sources of the last prepare (0 before the first). */
    int getNumSources() const noexcept { return preparedSourceCount.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** Audio thread. Queues the first numSamples of every enabled source's buffer (zeros while
        the analyser is off) and wakes the worker. Never allocates or waits; a paused analyser
        drops the block, a full FIFO the end of it. */
    void pushAudio (const std::vector<juce::AudioBuffer<float>>& buffers, int numSamples) noexcept;
    /** Audio thread. The same as pushAudio. */
    void pushAudioBuffers (const std::vector<juce::AudioBuffer<float>>& buffers, int numSamples) noexcept;

    //==============================================================================
    // Settings: each stores its value and dirty flag and asks for a pause.

    /** FFT size := 2^order, order limited to 3..16. */
    void setFftOrder (int order);
    /** Windows per FFT length := 2^order, order limited to 0..8. */
    void setOverlapOrder (int order);
    /** A juce::dsp::WindowingFunction method number (5 is Blackman-Harris). */
    void setWindowType (int type);
    /** Frame function family 0..5; other values are stored but change nothing. */
    void setAnalysisMode (int mode);
    /** Also acknowledges the pause for all three parties, so an on/off change applies at the
        next tick even when no audio flows or no worker or chart runs. */
    void setAnalyserOn (bool on);
    /** Asks the parties to pause and starts the settings timer; only once prepared with
        at least one source. */
    void requestPause();

    // The pending values, applied or not.
    int getFftSize() const noexcept { return fftSize.load(); }
    int getFftOrder() const noexcept;
    int getOverlapOrder() const noexcept;
    int getWindowType() const noexcept { return windowType.load(); }
    int getAnalysisMode() const noexcept { return analysisMode.load(); }
    bool isAnalyserOn() const noexcept { return analyserOn.load(); }

    /** True while a settings change waits for the parties. */
    bool isPauseRequested() const noexcept { return pauseRequested.load(); }

    /** Applies the pending settings once every party has acknowledged the pause. */
    void timerCallback() override;

    //==============================================================================
    // Chart side (message thread)

    /** Attaches (and prepares) a chart builder, or detaches it with none; detaching stops
        the worker. */
    void setChartBuilder (WfFftChartBuilder* builder);
    WfFftChartBuilder* getChartBuilder() const noexcept { return chartBuilder.load(); }

    /** Once per vertical blank: takes the newest frame (or notices that frames stopped and
        clears the picture) and hands the published frame to the chart builder. */
    void feedChart();

    /** Empties the FIFO and the windows. Done by the worker at the top of its next pass
        (or at once while everything is paused), so it never races a running pass. */
    void resetFifo();
    /** Fills the output frames the chart side may read with the chart's clip line. */
    void clearOutputBuffers();

    /** Each party's pause step: sets its acknowledgement when a pause is requested and
        returns the acknowledgement. Chart side, worker and audio thread respectively. */
    bool acknowledgeChartPause() noexcept;
    bool acknowledgeWorkerPause() noexcept;
    bool acknowledgeAudioPause() noexcept;

    /** Any thread. A disabled source is neither queued nor analysed. */
    void setSourceEnabled (int sourceIndex, bool enabled) noexcept;
    bool isSourceEnabled (int sourceIndex) const noexcept;
    /** Channels of a prepared source (0 outside). */
    int getSourceChannels (int sourceIndex) const noexcept;

    /** The frame the chart side reads. */
    const std::vector<juce::AudioBuffer<float>>& getPublishedFrame() const noexcept { return *publishedOutput; }
    /** Mode 5: the published cross sums (0), left powers (1) or right powers (2), per source. */
    const std::vector<juce::AudioBuffer<float>>& getPublishedCorrelation (int which) const noexcept
    {
        return which == 0 ? correlationPublished->cross : which == 1 ? correlationPublished->left : correlationPublished->right;
    }
    /** True while a frame waits for the chart side. */
    bool hasNewFrame() const noexcept { return ! frameTaken.load(); }

    //==============================================================================
    // Curve providers

    /** Message thread. Takes ownership; the worker installs, prepares and updates it at its
        next pass. None installs a placeholder; an index outside the sources deletes it. */
    void setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider, int sourceIndex);
    /** Message thread. The pending provider of source 0, else its installed one. */
    WfFilterSpectralPlot* getFilterSpectralPlot() const;
    /** Message thread. The installed provider of every source. */
    std::vector<WfFilterSpectralPlot*> getFilterSpectralPlots() const;
    int getNumProviderSlots() const noexcept { return numProviderSlots.load(); }
    /** Any thread. Has the worker call the source's updateCurves before its next frame. */
    void raiseProviderUpdate (int sourceIndex) noexcept;

    /** Deletes providers the worker replaced; they are handed back to the message thread
        because their destructors may leave the registry's listener lists. */
    void deleteRetiredProviders();

    //==============================================================================
    /** 0 every source mono, 1 every source stereo, 2 mono and stereo sources, 3 anything else. */
    static int classifySourceLayout (const FftSourceList& list) noexcept;

    /** The installed frame function (empty until the first apply). */
    const SpectrumFrameFunction& getFrameFunction() const noexcept { return frameFunction; }
    /** The analysis mode of the installed frame function, -1 before the first apply. */
    int getAppliedAnalysisMode() const noexcept { return appliedMode.load(); }
    /** The FFT size of the applied buffers, 0 before the first apply. */
    int getAppliedFftSize() const noexcept { return appliedFftSize; }
    int getHopSize() const noexcept { return hopSize; }
    /** FIFO storage per channel (at most one sample less can be queued); 0 before the first apply. */
    int getFifoCapacity() const noexcept { return fifo != nullptr ? fifo->getTotalSize() : 0; }
    /** Samples queued for the worker. */
    int getNumQueuedSamples() const noexcept { return fifo != nullptr ? fifo->getNumReady() : 0; }

private:
    friend struct SpectrumFrameFunctions;

    static constexpr int minFftOrder = 3;
    static constexpr int maxFftOrder = 16;
    static constexpr int maxOverlapOrder = 8;
    static int roundedLog2 (int value) noexcept;

    struct ProviderSlot
    {
        std::atomic<WfFilterSpectralPlot*> active { nullptr };
        std::atomic<WfFilterSpectralPlot*> pending { nullptr };
        std::atomic<bool> update { false }, install { false }, prepare { false };
    };

    /** Mode 5: one set of per-source spectra (cross sum, left power, right power). */
    struct CorrelationSet
    {
        std::vector<juce::AudioBuffer<float>> cross, left, right;
    };

    /** Replaced providers on their way to the message thread. */
    class RetiredProviders : private juce::AsyncUpdater
    {
    public:
        ~RetiredProviders() override;
        /** Any thread but the audio thread. */
        void add (WfFilterSpectralPlot* provider);
        /** Message thread. */
        void deleteAll();

    private:
        void handleAsyncUpdate() override { deleteAll(); }

        juce::SpinLock lock;
        std::vector<WfFilterSpectralPlot*> providers;
    };

    void run() override;

    void setSources (double newSampleRate, const FftSourceList& sourceList);
    /** At prepare, with the worker stopped: every source gets its provider slot. */
    void prepareProviderSlots (int newCount);
    void applyFftSize();
    void applyOverlap();
    void applyWindowType();
    void updateProcessingFunction();
    void applyAnalyserOnOff();
    void sizeCorrelationBuffers();

    void startWorker();
    void stopWorker();

    // Worker steps
    void clearWindows();
    void performRequestedReset();
    void updateProviders();
    void appendHop (int start1, int size1, int start2, int size2);
    void takeCompletedWindow();

    /** Inside a pause (or with the worker stopped): everything the worker owns may be touched. */
    void resetFifoNow();
    void clearOutputBuffersNow();
    /** Outside a pause: only the frames the chart side owns. */
    void clearChartOwnedFrames();

    double staleTimeoutMs() const noexcept;
    static bool takeFlag (std::atomic<bool>& flag) noexcept;

    //==============================================================================
    std::atomic<int> preparedSourceCount { 0 };
    int numSources = 0;
    std::unique_ptr<FftSourceList> sources;
    std::array<std::atomic<bool>, maxSources> sourceEnabled;
    std::array<int, maxSources> sourceChannels {};

    std::unique_ptr<juce::AbstractFifo> fifo;
    std::unique_ptr<juce::dsp::FFT> fft;
    juce::Array<float> windowTable;
    /** The window times the frame scale: 2 / N for one channel, 1 / N for a sum or difference. */
    std::vector<float> scaledWindowSingle, scaledWindowPair;
    /** Complex work area of the transform, so that no size needs the FFT's own heap scratch. */
    juce::HeapBlock<juce::dsp::Complex<float>> fftScratch;
    int appliedFftSize = 0;

    std::atomic<bool> fftSizeDirty { false };
    std::atomic<int> fftSize { 2048 };
    std::atomic<bool> windowTypeDirty { false };
    std::atomic<int> windowType { 5 };
    std::atomic<bool> overlapDirty { false };
    std::atomic<int> overlap { 2 };
    std::atomic<bool> analysisModeDirty { false };
    std::atomic<int> analysisMode { 0 };
    std::atomic<bool> analyserOnDirty { false };
    std::atomic<bool> analyserOn { false };

    SpectrumFrameFunction frameFunction;
    std::atomic<int> appliedMode { -1 };
    int sourceLayout = 0;

    std::vector<juce::AudioBuffer<float>> fifoBuffers;
    std::vector<std::vector<juce::AudioBuffer<float>>> windows;
    std::vector<juce::AudioBuffer<float>> analysisInput;

    std::atomic<bool> frameTaken { true };
    bool writeFirstOutput = true;
    std::vector<juce::AudioBuffer<float>> outputA, outputB;
    std::vector<juce::AudioBuffer<float>>* latestOutput = &outputA;
    std::vector<juce::AudioBuffer<float>>* publishedOutput = &outputB;

    std::array<CorrelationSet, 2> correlationFrames;
    CorrelationSet* correlationLatest = &correlationFrames[0];
    CorrelationSet* correlationPublished = &correlationFrames[1];
    CorrelationSet correlationSums;
    std::vector<juce::AudioBuffer<float>> correlationWork;
    std::vector<int> averagingCounters;
    int averagingLength = 4;

    std::vector<int> writePositions;
    bool staleCounting = false;
    double staleSinceMs = 0.0;
    int hopSize = 0;
    int maximumBlockSize = 0;

    std::atomic<WfFftChartBuilder*> chartBuilder { nullptr };

    std::atomic<bool> ready { false };
    std::atomic<bool> pauseRequested { false };
    std::atomic<bool> audioPauseAck { true }, chartPauseAck { true }, workerPauseAck { true };
    /** Raised around every push and every worker pass: a pre-set acknowledgement must not
        let an apply cut into one that is under way. */
    std::atomic<bool> audioBusy { false }, workerBusy { false };
    /** Set while the worker's loop runs: nobody to wake otherwise. */
    std::atomic<bool> workerActive { false };
    std::atomic<bool> resetRequested { false }, correlationClearRequested { false };

    juce::WaitableEvent dataReadyEvent, resumeEvent;
    std::atomic<double> sampleRate { 44100.0 };

    std::atomic<bool> providersChanged { false };
    std::array<ProviderSlot, maxSources> providerSlots;
    std::atomic<int> numProviderSlots { 0 };
    RetiredProviders retiredProviders;

    /** Serialises the host's prepare thread with the message thread's applies and reads
        (never taken by the audio thread or the worker). */
    juce::CriticalSection applyLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfFftProcessor)
};
