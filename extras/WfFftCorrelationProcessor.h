#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

/** The framing engine of a correlation meter: a worker cuts the pushed audio into hops and
    appends each hop to `overlap` staggered windows of the FFT size, so that every hop
    completes one window; on request it hands the consumer the window just completed and
    the next of two work buffers. Settings change through a pause handshake (audio side,
    consumer and worker all parked) and are applied by a timer on the message thread. */
class WfFftCorrelationProcessor : public juce::Thread,
                                  public juce::Timer
{
public:
    WfFftCorrelationProcessor();
    ~WfFftCorrelationProcessor() override;

    /** Message thread, with the worker stopped: sizes everything for the current settings. */
    void prepare (int numChannels, int blockSize);

    //==============================================================================
    // Settings (message thread): each parks everyone and applies on a timer tick.
    /** A power of two from 16 to 65536; anything else is refused. */
    bool setFftSize (int size);
    /** A power of two from 1 up to the FFT size (a divisor of it); anything else is refused. */
    bool setOverlap (int numWindows);
    /** A juce::dsp::WindowingFunction method. */
    bool setWindowType (int type);
    void setThreadOn (bool shouldRun);

    //==============================================================================
    /** Audio thread: queues the block and wakes the worker; answers a pause instead. */
    void pushBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** Consumer: asks for the next completed window. */
    void requestFrame() noexcept { frameWanted = true; }
    /** Consumer: true once the requested frame is in `getFrame`. */
    bool isFrameReady() const noexcept { return ! frameWanted.load(); }
    /** Consumer: answers a pending pause; true while the consumer should stay parked. */
    bool acknowledgeConsumerPause() noexcept;
    /** Worker: answers a pending pause; true while the worker should stay parked. */
    bool acknowledgeWorkerPause() noexcept;

    /** Worker (or the owner while the worker is stopped): takes one hop if queued. */
    bool processNextHop() noexcept;

    const juce::AudioBuffer<float>& getFrame() const noexcept { return frame; }
    juce::AudioBuffer<float>* getCurrentWorkBuffer() const noexcept { return currentWorkBuffer; }
    juce::dsp::FFT* getFft() const noexcept { return fft.get(); }
    const std::vector<float>& getWindowTable() const noexcept { return window; }

    int getWindowType() const noexcept { return windowType; }
    int getFftOrder() const noexcept;
    int getFftSize() const noexcept { return fftSize; }
    int getOverlap() const noexcept { return overlap; }
    int getHop() const noexcept { return hop; }
    int getNumWindows() const noexcept { return (int) windows.size(); }
    bool isThreadOn() const noexcept { return threadOn; }
    bool isPauseRequested() const noexcept { return pauseRequested.load(); }
    /** Room in the FIFO, in samples per channel. */
    int getFreeSpace() const noexcept { return fifo != nullptr ? fifo->getFreeSpace() : 0; }

    /** Message thread: the settings step, normally run by the timer. */
    void timerCallback() override;

    /** Worker thread. */
    void run() override;

private:
    void requestPause();
    void applyFftSize();
    void applyOverlap();
    void applyWindowType();
    void applyThreadState();
    void resetFifo();
    void appendHopToWindows (int start1, int size1, int start2, int size2) noexcept;
    void copyCompletedWindow() noexcept;

    int numChannels = 0;
    int blockSize = 0;
    std::unique_ptr<juce::AbstractFifo> fifo;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;

    std::atomic<bool> fftSizeChanged { false };
    int fftSize = 2048;
    std::atomic<bool> windowTypeChanged { false };
    int windowType = juce::dsp::WindowingFunction<float>::hann;
    std::atomic<bool> overlapChanged { false };
    int overlap = 4;
    std::atomic<bool> threadStateChanged { false };
    bool threadOn = false;

    juce::AudioBuffer<float> inputBuffer;
    std::vector<juce::AudioBuffer<float>> windows;
    juce::AudioBuffer<float> frame;
    std::atomic<bool> frameWanted { false };
    bool frameToggle = false;
    juce::AudioBuffer<float>* currentWorkBuffer = nullptr;
    juce::AudioBuffer<float> workBuffers[2];
    std::vector<int> writePositions;
    int hop = 0;

    std::atomic<bool> pauseRequested { false }, audioAck { false }, consumerAck { false }, workerAck { false };
    juce::WaitableEvent dataEvent, resumeEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfFftCorrelationProcessor)
};
