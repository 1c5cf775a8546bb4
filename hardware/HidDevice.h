#pragma once

#include "hardware/HidPlatform.h"

#include <juce_core/juce_core.h>

#include <atomic>

class HidDevice;
class HidManager;

/** Where a device is in its open and close cycle. Stored atomically in each HidDevice. */
enum class HidDeviceState : int32_t
{
    closed = 0, // the initial state, and the HID thread's after a close
    openRequested = 1, // set by the unit manager
    open = 2, // set by the HID thread once the first read is armed
    closeRequested = 3 // set by the unit manager
};

/** The platform side of one device: its path, and the port while it is open. */
class HidDeviceConnection
{
public:
    explicit HidDeviceConnection (juce::String devicePath);

    const juce::String path;

    /** Input and output report lengths including the report id byte; 0 until opened. */
    int inputReportLength = 0;
    int outputReportLength = 0;

private:
    friend class HidManager;

    /** Forwards the port's read completions to the manager, naming the device. */
    struct ReadHandler : public HidReadHandler
    {
        void readCompleted (const uint8_t* data, int size) override;
        void readFailed() override;

        HidManager* manager = nullptr;
        HidDevice* device = nullptr;
    };

    std::unique_ptr<HidPort> port; // from a successful open to its close
    ReadHandler readHandler;

    JUCE_DECLARE_NON_COPYABLE (HidDeviceConnection)
};

/** One unit on the bus, as the layers above see it: a state, listeners and a serial number.
    Every method may be called from any thread. */
class HidDevice
{
public:
    /** Attached by the unit manager and the bridges. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** HID thread: one complete input report (data: the 64 payload bytes, the report id
            stripped). To answer, write the payload into *answer and set *answerSize (-1 on
            entry) to its length; the last listener to set it decides what is sent. */
        virtual void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) = 0;

        /** True once the device is open and reading; false when it is closed or removed. */
        virtual void connectionStateChanged (bool connected) { juce::ignoreUnused (connected); }
    };

    /** listLock guards the listener list; the manager passes its own so that one lock covers the
        device list and every listener list. Without it the device uses a lock of its own. */
    explicit HidDevice (std::unique_ptr<HidDeviceConnection> connection,
                        const juce::CriticalSection* listLock = nullptr);

    HidDeviceConnection& getConnection() noexcept { return *connection; }
    const juce::String& getPath() const noexcept { return connection->path; }

    /** Appends unless already present. */
    void addListener (Listener* listener);

    /** Removes every occurrence. Once it returns, no call to the listener is running or will be
        made, so the listener may be deleted. */
    void removeListener (Listener* listener);

    int getNumListeners() const;

    HidDeviceState getState() const noexcept { return state.load(); }

    /** Returns the state it replaces. */
    HidDeviceState setState (HidDeviceState newState) noexcept { return state.exchange (newState); }

    /** Sets the state only if it still is expected; true if it was. */
    bool compareAndSetState (HidDeviceState expected, HidDeviceState newState) noexcept;

    /** -1 until the unit manager has read it from the unit. */
    juce::int64 getSerialNumber() const noexcept { return serialNumber.load(); }
    void setSerialNumber (juce::int64 newSerialNumber) noexcept { serialNumber.store (newSerialNumber); }

    /** Set by the HID thread when an open fails: the device is not tried again before this
        millisecond counter time. 0 when nothing failed. */
    juce::uint32 getOpenRetryTime() const noexcept { return openRetryTime.load(); }
    void setOpenRetryTime (juce::uint32 time) noexcept { openRetryTime.store (time); }

    /** Set by the HID thread when the device turned out to be some other HID interface (its
        report sizes are not the unit's): it is never opened again. */
    bool isNotAUnit() const noexcept { return notAUnit.load(); }
    void markNotAUnit() noexcept { notAUnit.store (true); }

    void notifyConnected();
    void notifyDisconnected();
    void notifyReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize);

private:
    friend class HidManager;

    /** Empties the list and returns what it held: a removed device tells nobody again. */
    juce::Array<Listener*> takeListeners();

    template <typename Callback>
    void callListeners (Callback&& callback);

    std::unique_ptr<HidDeviceConnection> connection;
    std::atomic<HidDeviceState> state { HidDeviceState::closed };
    juce::Array<Listener*> listeners;
    std::atomic<juce::int64> serialNumber { -1 };
    std::atomic<juce::uint32> openRetryTime { 0 };
    std::atomic<bool> notAUnit { false };
    bool openFailureLogged = false; // HID thread
    std::atomic<bool> readFailed { false };

    juce::CriticalSection ownLock;
    const juce::CriticalSection& lock;

    bool removed = false; // off the bus; guarded by the lock

    JUCE_DECLARE_NON_COPYABLE (HidDevice)
};
