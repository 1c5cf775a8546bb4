#pragma once

#include "hardware/HidDevice.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

class HidDeviceWatcher;

/** Finds the units, follows them coming and going, and carries their reports. Owns the HID
    thread, which opens and closes devices on request and runs every read completion, and the
    device list, which the message thread keeps in step with the bus. One recursive lock
    (getLock) guards the device list and every device's listener list: the HID thread holds it
    for each pass and around each report's listener calls. */
class HidManager : public juce::Thread, public juce::Timer
{
public:
    static constexpr uint16_t unitVendorId = 0x04D8;
    static constexpr uint16_t unitProductId = 0xF080;

    /** The unit's report: 64 payload bytes behind report id 0. */
    static constexpr int reportPayloadSize = 64;
    static constexpr int reportLength = reportPayloadSize + 1;

    /** Without a platform the native backend is created by start(). */
    explicit HidManager (const juce::String& name, std::unique_ptr<HidPlatform> platform = {});
    ~HidManager() override;

    /** Scans the bus (devices found are added at once), starts watching it and starts the HID
        thread. False if already started. */
    bool start();

    /** The devices in the order they were found. Walk it, and keep its pointers, only while
        holding getLock(). */
    const juce::OwnedArray<HidDevice>& getDevices() const noexcept { return devices; }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Runs on the message thread 100 ms after the last device was added or removed. */
    void setDeviceListChangedCallback (std::function<void()> callback);

    /** Message thread, from the watcher. A path already in the list is ignored. */
    void deviceAdded (std::unique_ptr<HidDeviceConnection> connection);

    /** Message thread, from the watcher: the device's listeners are told it is gone (here, on
        this thread) and dropped; the HID thread then closes it. */
    void deviceRemoved (const juce::String& path);

    /** HID thread, from a pass: opens a device in state open requested. */
    void openDevice (HidDevice& device);

    /** HID thread, from a pass: tells the listeners, closes the port, state closed. */
    void closeDevice (HidDevice& device);

    /** A device that fails to open is tried again after this long, not on every pass, so that
        one node the process may not open costs nothing. Call before start(). */
    void setOpenRetryInterval (juce::uint32 ms) noexcept { openRetryIntervalMs = ms; }

    /** Message thread: a rescan of the bus waiting out its debounce runs now, for a caller that
        steps the device layer itself (tests); false if none was waiting. */
    bool rescanDevicesIfPending();

    /** Any thread: the HID thread runs passes at once, not on its 10 ms beat, until the pass
        count returned has been reached: every pass it counts then began after this call. For a
        caller that steps the device layer itself (tests). */
    juce::uint32 requestPasses();
    /** Any thread: how many passes the HID thread has finished. */
    juce::uint32 getPassesRun() const noexcept { return passesRun.load(); }

    /** Starts the pass count at this value instead of 0, as if the thread had run that many
        passes, so that a test can see the counter wrap. Call before start(). */
    void startPassCountAt (juce::uint32 count) noexcept { passesRun = count; }

    /** Replaces the millisecond counter that times the open retries (tests). Call before start(). */
    void setClock (std::function<juce::uint32()> newClock) { clock = std::move (newClock); }

    /** What the device watcher belongs to; exists from start() to destruction. */
    struct WatchSession
    {
        WatchSession (HidManager& owner, uint16_t vendorId, uint16_t productId);
        ~WatchSession();

        HidManager& owner;
        const uint16_t vendorId;
        const uint16_t productId;
        std::unique_ptr<HidDeviceWatcher> watcher;
    };

protected:
    void run() override;
    void timerCallback() override;

    /** HID thread, lock held: an open request failed (the device is retried later) or the
        device turned out not to be a unit (it is never opened again). */
    virtual void deviceOpenFailed (HidDevice& device) { juce::ignoreUnused (device); }

    /** HID thread, lock held: the end of every pass over the devices. */
    virtual void passFinished() { }

    juce::uint32 clockNow() const { return clock(); }

private:
    friend class HidDeviceConnection;

    struct ExitSignalWaker : public juce::Thread::Listener
    {
        explicit ExitSignalWaker (HidManager& m)
            : manager (m)
        {
        }
        void exitSignalSent() override;
        HidManager& manager;
    };

    void runPass();
    /** HID thread: a request for passes is not met yet. */
    bool arePassesWanted() const noexcept;
    void closeAllOnExit();
    void finishRemovedDevices();
    void reapRemovedDevices();
    void handleReadCompleted (HidDevice& device, const uint8_t* data, int size);
    void handleReadFailed (HidDevice& device);

    /** Brings a failed read to the message thread: a rescan decides whether the device went
        away (removed as usual) or is still there (its listeners are told, and it reopens). */
    struct ReadFailureHandler : private juce::AsyncUpdater
    {
        explicit ReadFailureHandler (HidManager& m)
            : manager (m)
        {
        }
        ~ReadFailureHandler() override { cancelPendingUpdate(); }
        void trigger() { triggerAsyncUpdate(); }
        void cancel() { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { manager.handleFailedReads(); }
        HidManager& manager;
    };

    /** Message thread. */
    void handleFailedReads();

    std::function<void()> deviceListChangedCallback;
    std::unique_ptr<WatchSession> session;
    juce::OwnedArray<HidDevice> devices;

    // Devices off the bus, kept until the HID thread has closed them and the device-list-changed
    // callback has let the layers above drop every pointer to them.
    juce::OwnedArray<HidDevice> removedDevices;

    juce::CriticalSection lock;
    std::unique_ptr<HidPlatform> platform;
    ExitSignalWaker exitSignalWaker { *this };
    bool deviceListChangePending = false; // message thread
    ReadFailureHandler readFailureHandler { *this };
    juce::uint32 openRetryIntervalMs = 1000;
    std::function<juce::uint32()> clock { &juce::Time::getMillisecondCounter };
    std::atomic<juce::uint32> passesRun { 0 }, passesWantedUntil { 0 };

    // The answer to the report being handled: report id, then one payload. HID thread.
    std::array<juce::uint8, reportLength> answerBuffer {};

    JUCE_DECLARE_NON_COPYABLE (HidManager)
};
