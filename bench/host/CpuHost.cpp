// An outside host that measures what the plug-in costs a user's machine: it loads the VST3
// bundle through JUCE's VST3 hosting, plays stereo pink noise through it at real-time pace
// (48 kHz, 512-sample blocks, one block every 10.67 ms from its own audio thread), opens the
// editor in a desktop window and reads the process's CPU time over wall time in each state of the
// window. The message thread runs the ordinary blocking dispatch loop, as in a real host; the
// measuring runs on a thread of its own that only sleeps and reads clocks.
//
// Usage: WFvORNCpuHost --module <bundle.vst3> [--seconds <s>] [--settle <s>]

#include <juce_audio_processors/juce_audio_processors.h>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double wallSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Process CPU time: user and system time of every thread of the process. */
double processCpuSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }

/** Pages the process has touched for the first time so far (minor page faults). Each costs the
    kernel a fault and a cleared page; on a virtual machine whose host backs memory on first use,
    several microseconds. */
long pagesFirstTouched()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void sleepSeconds (double seconds)
{
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
}

/** Runs fn on the message thread and waits for it. */
void onMessageThread (const std::function<void()>& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        fn();
        done.signal();
    });
    done.wait();
}

/** Paul Kellet's economy pink-noise filter over uniform white noise, one per channel. */
class PinkNoise
{
public:
    explicit PinkNoise (juce::int64 seed) : random (seed) {}

    float next()
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.05f * (b0 + b1 + b2 + white * 0.1848f);
    }

private:
    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** The host's audio thread: one block of noise every blockSize / sampleRate seconds, passed
    through the plug-in when one is set, else only generated (the host alone). */
class RealTimeFeeder
{
public:
    RealTimeFeeder() : buffer (2, blockSize) {}
    ~RealTimeFeeder() { stop(); }

    void start (juce::AudioProcessor* processorToFeed)
    {
        stop();
        processor = processorToFeed;
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();

        processor = nullptr;
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto deadline = clock::now();

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                for (int i = 0; i < blockSize; ++i)
                    samples[i] = noise[channel].next();
            }

            if (processor != nullptr)
            {
                midi.clear();
                processor->processBlock (buffer, midi);
            }

            deadline += period;
            const auto now = clock::now();

            if (deadline < now - 4 * period) // fell far behind: start afresh rather than catch up
                deadline = now;

            std::this_thread::sleep_until (deadline);
        }
    }

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    PinkNoise noise[2] { PinkNoise (0x5eed1), PinkNoise (0x5eed2) };
    juce::AudioProcessor* processor = nullptr;
    std::atomic<bool> running { false };
    std::thread thread;
};

struct Options
{
    juce::File module;
    double seconds = 10.0;
    double settle = 2.0;
};

bool parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto hasValue = i + 1 < args.size();

        if (args[i] == "--module" && hasValue)
            options.module = juce::File (args[++i]);
        else if (args[i] == "--seconds" && hasValue)
            options.seconds = args[++i].getDoubleValue();
        else if (args[i] == "--settle" && hasValue)
            options.settle = args[++i].getDoubleValue();
        else
            return false;
    }

    return options.module.exists() && options.seconds > 0.0 && options.settle >= 0.0;
}

class Measurement
{
public:
    explicit Measurement (const Options& o, pthread_t messageThreadId) : options (o)
    {
        pthread_getcpuclockid (messageThreadId, &messageThreadClock);
    }

    int run()
    {
        // The host alone: the same audio thread and noise, no plug-in loaded yet.
        feeder.start (nullptr);
        sleepSeconds (options.settle);
        hostAlone = measurePercent();
        feeder.stop();
        std::printf ("host alone (same noise at real-time pace, no plug-in loaded): %.2f %% of one core, subtracted from every figure below\n",
                     hostAlone);
        std::fflush (stdout);

        if (! load())
            return 1;

        feeder.start (instance.get());
        sleepSeconds (options.settle);
        report ("closed", measurePercent());

        openFirstTime();
        checkSize ("open, panel only", 1332, 222);
        report ("open, panel only (1332x222)", measurePercent());

        setWindowState (true, false);
        checkSize ("open, analyser on", 1332, 518);
        report ("open, analyser on (1332x518)", measurePercent());

        setWindowState (true, true);
        checkSize ("open, analyser on, both panels", 1332, 716);
        report ("open, analyser on, both panels (1332x716)", measurePercent());

        setWindowState (true, false);
        // What the plug-in gets from a host on a desktop scaled by 2: the host asks the plug-in's
        // view for a content scale of 2 (VST3's content-scale interface), which a JUCE plug-in
        // applies as its editor's scale factor.
        onMessageThread ([this] { editor->setScaleFactor (2.0f); });
        sleepSeconds (options.settle);
        checkSize ("open, analyser on, scale 2", 2664, 1036);
        report ("open, analyser on, scale 2 (2664x1036)", measurePercent());

        onMessageThread ([this] { editor = nullptr; });
        feeder.stop();
        onMessageThread ([this] {
            instance->releaseResources();
            instance = nullptr;
        });
        return sizesMatched ? 0 : 2;
    }

private:
    bool load()
    {
        juce::String error;
        onMessageThread ([&] {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, options.module.getFullPathName());

            if (found.isEmpty())
            {
                error = "no plug-in in " + options.module.getFullPathName();
                return;
            }

            instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

            if (instance == nullptr)
                return;

            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        });

        if (instance == nullptr)
        {
            std::fprintf (stderr, "Could not load the plug-in: %s\n", error.toRawUTF8());
            return false;
        }

        return true;
    }

    /** The first window of the process: the time from the host's request for the editor until
        its window is on the desktop, and the CPU the message thread spends from that request
        until the first paints are done (it has been idle for two 25 ms slices in a row). */
    void openFirstTime()
    {
        double requestWall = 0.0, shownWall = 0.0, requestCpu = 0.0, requestProcessCpu = 0.0;
        long requestPages = 0;

        onMessageThread ([&] {
            requestWall = wallSeconds();
            requestCpu = cpuSeconds (messageThreadClock);
            requestProcessCpu = processCpuSeconds();
            requestPages = pagesFirstTouched();
            editor.reset (instance->createEditorIfNeeded());
            // The editor is the host's window itself: a top-level window of its own on the desktop.
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            shownWall = wallSeconds();
        });

        constexpr double slice = 0.025;
        constexpr double idleCpu = 0.0005;
        auto lastBusyCpu = cpuSeconds (messageThreadClock);
        auto lastBusyWall = wallSeconds();
        auto lastBusyProcessCpu = processCpuSeconds();
        auto lastBusyPages = pagesFirstTouched();
        auto previous = lastBusyCpu;

        for (int idleSlices = 0; idleSlices < 2 && wallSeconds() - shownWall < 5.0;)
        {
            sleepSeconds (slice);
            const auto now = cpuSeconds (messageThreadClock);

            if (now - previous < idleCpu)
            {
                ++idleSlices;
            }
            else
            {
                idleSlices = 0;
                lastBusyCpu = now;
                lastBusyWall = wallSeconds();
                lastBusyProcessCpu = processCpuSeconds();
                lastBusyPages = pagesFirstTouched();
            }

            previous = now;
        }

        // The audio thread keeps running meanwhile: its share (the closed window's rate) is
        // taken out of the process figure.
        const auto processCpu = (lastBusyProcessCpu - requestProcessCpu)
                                - (closedPercent + hostAlone) / 100.0 * (lastBusyWall - requestWall);

        std::printf ("first open: %.1f ms from the host's createEditor request until the window is shown; "
                     "%.1f ms CPU of the message thread until the first paints are done (process, audio taken out: %.1f ms); "
                     "%ld pages of memory touched for the first time meanwhile\n",
                     1000.0 * (shownWall - requestWall), 1000.0 * (lastBusyCpu - requestCpu), 1000.0 * processCpu,
                     lastBusyPages - requestPages);
        std::fflush (stdout);
        sleepSeconds (options.settle);
    }

    /** Sets the window's state as a host does: through the plug-in's state, read, changed in
        the two window settings and handed back. The VST3 host keeps the component's state as
        base64 in an XML wrapper; the plug-in's own bytes (a value tree) lead it. */
    void setWindowState (bool analyserOn, bool bothPanels)
    {
        onMessageThread ([&] {
            juce::MemoryBlock hostState;
            instance->getStateInformation (hostState);
            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
            juce::MemoryBlock bytes;

            if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
            {
                std::fprintf (stderr, "The host's state of the plug-in has no component state\n");
                return;
            }

            juce::MemoryInputStream in (bytes, false);
            auto tree = juce::ValueTree::readFromStream (in);
            const auto treeEnd = (size_t) in.getPosition();
            const juce::Identifier paramId ("PARAM_ID"), value ("VALUE");
            constexpr int analyserOnOffId = 39, doubleWindowId = 44;
            int found = 0;

            for (auto settings : tree)
            {
                if (! settings.hasType ("SETTINGS"))
                    continue;

                for (auto setting : settings)
                {
                    const auto id = (int) setting.getProperty (paramId, -1);

                    if (id == analyserOnOffId)
                        setting.setProperty (value, analyserOn, nullptr), ++found;
                    else if (id == doubleWindowId)
                        setting.setProperty (value, bothPanels, nullptr), ++found;
                }
            }

            if (found != 2)
                std::fprintf (stderr, "The plug-in's state has no window settings where expected (%d of 2 found)\n", found);

            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            out.write (static_cast<const char*> (bytes.getData()) + treeEnd, bytes.getSize() - treeEnd);
            component->deleteAllTextElements();
            component->addTextElement (out.getMemoryBlock().toBase64Encoding());

            juce::MemoryBlock changed;
            juce::AudioProcessor::copyXmlToBinary (*xml, changed);
            instance->setStateInformation (changed.getData(), (int) changed.getSize());
        });

        sleepSeconds (options.settle);
    }

    void checkSize (const char* state, int width, int height)
    {
        int w = 0, h = 0;
        onMessageThread ([&] {
            w = editor->getWidth();
            h = editor->getHeight();
        });

        if (w != width || h != height)
        {
            std::fprintf (stderr, "%s: the window is %dx%d, expected %dx%d\n", state, w, h, width, height);
            sizesMatched = false;
        }
    }

    double measurePercent()
    {
        const auto cpu0 = processCpuSeconds();
        const auto wall0 = wallSeconds();
        sleepSeconds (options.seconds);
        return 100.0 * (processCpuSeconds() - cpu0) / (wallSeconds() - wall0);
    }

    void report (const char* state, double percent)
    {
        const auto net = percent - hostAlone;

        if (std::string_view (state) == "closed")
            closedPercent = net;

        std::printf ("%s: %.2f %% of one core\n", state, net);
        std::fflush (stdout);
    }

    const Options options;
    clockid_t messageThreadClock {};
    RealTimeFeeder feeder;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double hostAlone = 0.0, closedPercent = 0.0;
    bool sizesMatched = true;
};
/** A JUCE application, as a JUCE host is: JUCE then sets the display up for several threads
    and handles the X errors of a desktop without a window manager. */
class CpuHostApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "WFvORNCpuHost"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        Options options;

        if (! parseOptions (getCommandLineParameterArray(), options))
        {
            std::fprintf (stderr, "Usage: WFvORNCpuHost --module <bundle.vst3> [--seconds <s>] [--settle <s>]\n");
            setApplicationReturnValue (64);
            quit();
            return;
        }

        // A host's desktop is up long before it opens a plug-in's window: making JUCE's desktop
        // (which asks the system for its dark mode through a child process) is the host's cost,
        // not part of the first open measured below.
        juce::Desktop::getInstance();

        director = std::thread ([this, options, messageThread = pthread_self()] {
            Measurement measurement (options, messageThread);
            const auto result = measurement.run();
            juce::MessageManager::callAsync ([this, result] {
                setApplicationReturnValue (result);
                quit();
            });
        });
    }

    void shutdown() override
    {
        if (director.joinable())
            director.join();
    }

    void systemRequestedQuit() override {}
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::thread director;
};
} // namespace

START_JUCE_APPLICATION (CpuHostApplication)
