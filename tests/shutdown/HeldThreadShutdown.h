#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testing
{
/** What was seen while an owner was deleted with its thread held. */
struct HeldShutdown
{
    /** The owner asked its thread to end. */
    bool exitAsked = false;

    /** The owner was done while its thread was still held: it did not wait for the thread. */
    bool ownerReturnedWhileHeld = false;
};

/** Runs stopOwner on this thread, as the owner's own thread would, while something holds the
    owner's thread. Once the owner has asked the thread to end, the thread stays held holdMs more
    (a machine busy for several seconds) and is then let go with releaseThread. stopOwner says
    whether the thread object is still there afterwards (a worker switched off, not deleted).
    Meant for the thread-stop executable, where a thread killed by force ends the process. */
inline HeldShutdown stopWhileHeld (juce::Thread& thread, const std::function<void()>& releaseThread,
                                   const std::function<bool()>& stopOwner, int holdMs = 3000)
{
    struct ExitWatch : juce::Thread::Listener
    {
        void exitSignalSent() override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            asked = true;
            changed.notify_all();
        }

        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false;
        bool ownerDone = false;
    };

    ExitWatch watch;
    HeldShutdown seen;
    thread.addListener (&watch);

    std::thread releaser ([&]
                          {
                              std::unique_lock<std::mutex> lock (watch.mutex);

                              // Generous: an owner that never asks lets the thread go in the end.
                              watch.changed.wait_for (lock, std::chrono::seconds (60), [&] { return watch.asked || watch.ownerDone; });
                              seen.exitAsked = watch.asked;

                              if (seen.exitAsked)
                                  seen.ownerReturnedWhileHeld = watch.changed.wait_for (lock, std::chrono::milliseconds (holdMs),
                                                                                        [&] { return watch.ownerDone; });

                              lock.unlock();
                              releaseThread(); });

    if (stopOwner())
        thread.removeListener (&watch);

    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.ownerDone = true;
        watch.changed.notify_all();
    }

    releaser.join();
    return seen;
}
} // namespace testing
