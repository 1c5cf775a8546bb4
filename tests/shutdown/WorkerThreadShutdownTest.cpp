#include "dsp/WfFftProcessor.h"
#include "extras/QT3_LufsCalculator.h"
#include "extras/WF_FFT_Processor.h"
#include "extras/WF_MetersThread.h"
#include "extras/WfFftCorrelationProcessor.h"
#include "extras/WfWaveformVisualiser.h"
#include "shutdown/HeldThreadShutdown.h"
#include "support/ThreadStartGate.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int generousMs = 30000;

/** A meter whose measurement does nothing. */
struct IdleMeter : WF_MetersThread
{
    IdleMeter() : WF_MetersThread ("WF meter thread", 2, 512, 4096) {}
    ~IdleMeter() override { stopMeterThread(); }
    void processMeterBlock (const juce::AudioBuffer<float>&) override {}
};

/** An owner of a worker thread, its thread started as its own owner starts it. */
struct Owner
{
    virtual ~Owner() = default;
    virtual juce::Thread& thread() = 0;

    /** Stops the worker as the owner does; true if the owner is still there afterwards. */
    virtual bool stop() = 0;
};

template <typename Worker>
struct DeletedOwner : Owner
{
    explicit DeletedOwner (std::unique_ptr<Worker> w) : worker (std::move (w)) {}
    juce::Thread& thread() override { return *worker; }
    bool stop() override
    {
        worker.reset();
        return false;
    }

    std::unique_ptr<Worker> worker;
};

template <typename Worker>
std::unique_ptr<Owner> startedAndDeleted (std::unique_ptr<Worker> worker)
{
    worker->startThread();
    return std::make_unique<DeletedOwner<Worker>> (std::move (worker));
}

/** The second analyser engine, whose one-shot timer starts and stops its worker. */
struct SwitchedOffAnalyser : Owner
{
    SwitchedOffAnalyser()
    {
        processor.setAnalyserOn (true);
        processor.timerCallback();
    }

    juce::Thread& thread() override { return processor; }
    bool stop() override
    {
        processor.setAnalyserOn (false);
        processor.timerCallback();
        return true;
    }

    WF_FFT_Processor processor { 48000.0, { 2 } };
};

struct WorkerCase
{
    const char* name;
    const char* threadName;
    std::function<std::unique_ptr<Owner>()> start;
};

const double columnsPerSecond = 100.0;

const WorkerCase workerCases[] = {
    { "WaveformVisualiser", "WF waveform thread",
      [] { return startedAndDeleted (std::make_unique<WfWaveformVisualiser> (nullptr, &columnsPerSecond)); } },
    { "WaveOutlineVisualiser", "WF waveform thread",
      [] { return startedAndDeleted (std::make_unique<WfWaveOutlineVisualiser> (nullptr, &columnsPerSecond)); } },
    { "SecondAnalyserDeleted", "WF FFT 2 thread",
      []
      {
          auto processor = std::make_unique<WF_FFT_Processor> (48000.0, std::vector<int> { 2 });
          processor->setAnalyserOn (true);
          processor->timerCallback();
          return std::unique_ptr<Owner> (std::make_unique<DeletedOwner<WF_FFT_Processor>> (std::move (processor)));
      } },
    { "SecondAnalyserSwitchedOff", "WF FFT 2 thread", [] { return std::unique_ptr<Owner> (std::make_unique<SwitchedOffAnalyser>()); } },
    { "LoudnessCalculator", "WF LUFS thread", [] { return startedAndDeleted (std::make_unique<QT3_LufsCalculator>()); } },
    { "MeterThread", "WF meter thread", [] { return startedAndDeleted (std::make_unique<IdleMeter>()); } },
    { "CorrelationProcessor", "WF correlation thread", [] { return startedAndDeleted (std::make_unique<WfFftCorrelationProcessor>()); } },
    { "AnalyserEngine", "WF FFT thread", [] { return startedAndDeleted (std::make_unique<WfFftProcessor>()); } },
};

struct WorkerThreadShutdown : ::testing::TestWithParam<WorkerCase>
{
};
} // namespace

// A worker started a moment ago that a busy machine has not run yet: its owner, deleted or
// switching it off, waits for it however long that takes, and never kills it.
TEST_P (WorkerThreadShutdown, AnOwnerStoppingAWorkerThatHasNotRunYetWaitsForIt)
{
    const auto& workerCase = GetParam();
    testing::ThreadStartGate gate (workerCase.threadName);

    auto owner = workerCase.start();
    ASSERT_TRUE (gate.waitUntilHeld (generousMs));

    const auto seen = testing::stopWhileHeld (owner->thread(), [&] { gate.release(); }, [&] { return owner->stop(); });

    EXPECT_TRUE (seen.exitAsked);
    EXPECT_FALSE (seen.ownerReturnedWhileHeld) << "the owner stopped waiting for its worker";
    EXPECT_TRUE (gate.waitUntilEnded (generousMs)) << "the worker never ran its entry to the end";
}

INSTANTIATE_TEST_SUITE_P (Owners, WorkerThreadShutdown, ::testing::ValuesIn (workerCases),
                          [] (const ::testing::TestParamInfo<WorkerCase>& info) { return std::string (info.param.name); });
