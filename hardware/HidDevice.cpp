/*
 * Carries events between the manager and the listeners of one device. A port's read completion
 * goes to the manager, which comes back through notifyReport with the payload and the slots for an
 * answer; opening and closing come through notifyConnected and notifyDisconnected. All three go
 * through callListeners, under the lock that also guards changes to the list.
 */
#include "hardware/HidDevice.h"

#include "hardware/HidManager.h"

HidDeviceConnection::HidDeviceConnection (juce::String devicePath)
    : path (std::move (devicePath))
{
}

void HidDeviceConnection::ReadHandler::readCompleted (const uint8_t* data, int size)
{
    manager->handleReadCompleted (*device, data, size);
}

void HidDeviceConnection::ReadHandler::readFailed()
{
    manager->handleReadFailed (*device);
}

//==============================================================================
HidDevice::HidDevice (std::unique_ptr<HidDeviceConnection> c, const juce::CriticalSection* listLock)
    : connection (std::move (c))
    , lock (listLock != nullptr ? *listLock : ownLock)
{
    jassert (connection != nullptr);
}

void HidDevice::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (listener);
}

void HidDevice::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeAllInstancesOf (listener);
}

int HidDevice::getNumListeners() const
{
    const juce::ScopedLock sl (lock);
    return listeners.size();
}

bool HidDevice::compareAndSetState (HidDeviceState expected, HidDeviceState newState) noexcept
{
    return state.compare_exchange_strong (expected, newState);
}

juce::Array<HidDevice::Listener*> HidDevice::takeListeners()
{
    const juce::ScopedLock sl (lock);
    juce::Array<Listener*> taken;
    taken.swapWith (listeners);
    return taken;
}

template <typename Callback>
void HidDevice::callListeners (Callback&& callback)
{
    // Held during the callbacks, so removeListener on another thread waits until a running call
    // has returned. The lock is re-entrant, so a listener can still call it from inside.
    const juce::ScopedLock sl (lock);

    // Listeners may remove themselves (or others) from inside the call, as the unit manager
    // does once it has read a serial number; list order is kept and nobody is called twice.
    for (int i = 0; i < listeners.size(); ++i)
    {
        auto* listener = listeners.getUnchecked (i);
        callback (*listener);

        // With A, B, C and i = 1, B removing itself moves C to 1, so i drops to 0 and the loop
        // goes on with C. If B removes A instead, i follows B to 0 and C is again next.
        if (i >= listeners.size() || listeners.getUnchecked (i) != listener)
            i = listeners.indexOf (listener) >= 0 ? listeners.indexOf (listener) : i - 1;
    }
}

void HidDevice::notifyConnected()
{
    callListeners ([] (Listener& l)
                   { l.connectionStateChanged (true); });
}

void HidDevice::notifyDisconnected()
{
    callListeners ([] (Listener& l)
                   { l.connectionStateChanged (false); });
}

void HidDevice::notifyReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize)
{
    callListeners ([=] (Listener& l)
                   { l.handleReport (data, length, answer, answerSize); });
}
