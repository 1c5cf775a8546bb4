#include "support/ThreadStartGate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

// The linker turns every call of pthread_create and pthread_cancel in this executable's own
// objects (the tests, the product's shared code and JUCE, all linked statically) into a call to
// __wrap_x, and __real_x into the original. Under AddressSanitizer the original is its interceptor.
extern "C"
{
int __real_pthread_create (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
int __wrap_pthread_create (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
int __wrap_pthread_cancel (pthread_t);
}

namespace
{
using EntryPoint = void* (*) (void*);

struct GateState
{
    std::mutex mutex;
    std::condition_variable changed;

    // JUCE's own entry point, learnt from a probe thread: only the threads it starts have a
    // juce::Thread, and so a name, behind their argument.
    EntryPoint juceEntry = nullptr;
    const void* probe = nullptr;

    juce::String heldName;
    bool armed = false;
    bool held = false;
    bool open = false;
    bool ended = false;
};

GateState& gate()
{
    static GateState state;
    return state;
}

struct HeldStart
{
    EntryPoint entry;
    void* argument;
};

void* heldEntry (void* p)
{
    const HeldStart start = *static_cast<HeldStart*> (p);
    delete static_cast<HeldStart*> (p);
    auto& g = gate();

    {
        std::unique_lock<std::mutex> lock (g.mutex);
        g.held = true;
        g.changed.notify_all();
        g.changed.wait (lock, [&] { return g.open; });
    }

    auto* result = start.entry (start.argument);

    {
        const std::lock_guard<std::mutex> lock (g.mutex);
        g.ended = true;
        g.changed.notify_all();
    }

    return result;
}

struct Probe : juce::Thread
{
    Probe() : juce::Thread ("thread start gate probe") {}
    void run() override {}
};

void learnJuceEntry()
{
    auto& g = gate();

    {
        const std::lock_guard<std::mutex> lock (g.mutex);

        if (g.juceEntry != nullptr)
            return;
    }

    Probe probe;

    {
        const std::lock_guard<std::mutex> lock (g.mutex);
        g.probe = &probe;
    }

    probe.startThread();
    probe.stopThread (-1);

    const std::lock_guard<std::mutex> lock (g.mutex);
    g.probe = nullptr;
}

bool waitFor (int timeoutMs, const std::function<bool (GateState&)>& condition)
{
    auto& g = gate();
    std::unique_lock<std::mutex> lock (g.mutex);
    return g.changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return condition (g); });
}
} // namespace

extern "C" int __wrap_pthread_create (pthread_t* thread, const pthread_attr_t* attributes, EntryPoint entry, void* argument)
{
    auto& g = gate();
    std::unique_lock<std::mutex> lock (g.mutex);

    if (argument != nullptr && argument == g.probe)
        g.juceEntry = entry;

    if (g.armed && entry == g.juceEntry && static_cast<juce::Thread*> (argument)->getThreadName() == g.heldName)
    {
        g.armed = false;
        lock.unlock();

        auto* start = new HeldStart { entry, argument };
        const auto result = __real_pthread_create (thread, attributes, heldEntry, start);

        if (result != 0)
            delete start;

        return result;
    }

    lock.unlock();
    return __real_pthread_create (thread, attributes, entry, argument);
}

extern "C" int __wrap_pthread_cancel (pthread_t)
{
    // Going on would let the killer free what the killed thread still uses; the process ends
    // here, and the test with it, saying why.
    static const char message[] = "\n!! a thread was killed by force (pthread_cancel): its owner stopped waiting for it !!\n";
    juce::ignoreUnused (::write (STDERR_FILENO, message, sizeof (message) - 1));
    ::_exit (70);
}

namespace testing
{
ThreadStartGate::ThreadStartGate (const juce::String& threadName)
{
    learnJuceEntry();

    auto& g = gate();
    const std::lock_guard<std::mutex> lock (g.mutex);
    jassert (g.juceEntry != nullptr);
    g.heldName = threadName;
    g.armed = true;
    g.held = g.open = g.ended = false;
}

ThreadStartGate::~ThreadStartGate()
{
    release();
    waitUntilEnded (60000);

    auto& g = gate();
    const std::lock_guard<std::mutex> lock (g.mutex);
    g.armed = false;
}

bool ThreadStartGate::waitUntilHeld (int timeoutMs)
{
    return waitFor (timeoutMs, [] (GateState& g) { return g.held; });
}

void ThreadStartGate::release()
{
    auto& g = gate();
    const std::lock_guard<std::mutex> lock (g.mutex);
    g.open = true;
    g.changed.notify_all();
}

bool ThreadStartGate::waitUntilEnded (int timeoutMs)
{
    return waitFor (timeoutMs, [] (GateState& g) { return ! g.held || g.ended; });
}
} // namespace testing
