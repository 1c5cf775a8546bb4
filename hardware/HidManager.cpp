#include "hardware/HidManager.h"

#include "hardware/HidDeviceWatcher.h"

namespace
{
// The HID thread opens and closes devices in passes at most this often, and never sleeps longer
// between looks at its exit flag.
constexpr juce::uint32 passIntervalMs = 10;

// A request for passes asks for the one under way and the next.
constexpr juce::uint32 passesRequestedAhead = 2;

// Arrivals and removals within this time of each other give one device-list-changed callback.
constexpr int deviceListChangeDelayMs = 100;

// On its way out the thread keeps running completions until every cancelled transfer has come
// back, so that no port is freed while the system may still write into it.
constexpr juce::uint32 ioDrainLimitMs = 250;
} // namespace

HidManager::WatchSession::WatchSession (HidManager& o, uint16_t vendor, uint16_t product)
    : owner (o)
    , vendorId (vendor)
    , productId (product)
{
}

HidManager::WatchSession::~WatchSession() = default;

void HidManager::ExitSignalWaker::exitSignalSent()
{
    if (manager.platform != nullptr)
        manager.platform->wake();
}

//==============================================================================
HidManager::HidManager (const juce::String& name, std::unique_ptr<HidPlatform> p)
    : juce::Thread (name)
    , platform (std::move (p))
{
    addListener (&exitSignalWaker);
}

HidManager::~HidManager()
{
    // However long a busy machine takes to run the thread, even to start it: a thread killed by
    // force leaves the lock held and ports half closed, and its forced unwind aborts the host.
    // Woken by the exit request, it ends within one pass once it runs.
    stopThread (-1);
    readFailureHandler.cancel();
    removeListener (&exitSignalWaker);
    stopTimer();

    {
        const juce::ScopedLock sl (lock);
        devices.clear();
        removedDevices.clear();
    }

    session.reset();
    platform.reset();
}

bool HidManager::start()
{
    if (session != nullptr)
        return false;

    if (platform == nullptr)
        platform = createNativeHidPlatform();

    session = std::make_unique<WatchSession> (*this, unitVendorId, unitProductId);
    session->watcher = std::make_unique<HidDeviceWatcher> (*session, *platform);

    startThread (juce::Thread::Priority::normal);
    return true;
}

void HidManager::setDeviceListChangedCallback (std::function<void()> callback)
{
    deviceListChangedCallback = std::move (callback);
}

//==============================================================================
void HidManager::deviceAdded (std::unique_ptr<HidDeviceConnection> connection)
{
    {
        const juce::ScopedLock sl (lock);

        for (auto* device : devices)
            if (device->getPath() == connection->path)
                return;

        auto* device = devices.add (std::make_unique<HidDevice> (std::move (connection), &lock));
        device->getConnection().readHandler.manager = this;
        device->getConnection().readHandler.device = device;
    }

    deviceListChangePending = true;
    startTimer (deviceListChangeDelayMs);
}

void HidManager::deviceRemoved (const juce::String& path)
{
    {
        const juce::ScopedLock sl (lock);

        for (int i = devices.size(); --i >= 0;)
        {
            auto* device = devices.getUnchecked (i);

            if (device->getPath() != path)
                continue;

            // The list is emptied before anyone is told, so that neither a report in flight nor
            // the HID thread's later close can reach these listeners again.
            device->removed = true;

            for (auto* listener : device->takeListeners())
                listener->connectionStateChanged (false);

            removedDevices.add (devices.removeAndReturn (i));
        }
    }

    deviceListChangePending = true;
    startTimer (deviceListChangeDelayMs);
}

void HidManager::timerCallback()
{
    stopTimer();

    if (std::exchange (deviceListChangePending, false) && deviceListChangedCallback)
        deviceListChangedCallback();

    reapRemovedDevices();
}

void HidManager::reapRemovedDevices()
{
    const juce::ScopedLock sl (lock);

    for (int i = removedDevices.size(); --i >= 0;)
        if (removedDevices.getUnchecked (i)->getConnection().port == nullptr)
            removedDevices.remove (i);

    // A device the HID thread has not closed yet is looked at again later.
    if (!removedDevices.isEmpty())
        startTimer (deviceListChangeDelayMs);
}

//==============================================================================
void HidManager::run()
{
    if (session == nullptr)
        return;

    auto lastPass = juce::Time::getMillisecondCounter();

    while (!threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now - lastPass > passIntervalMs || arePassesWanted())
        {
            runPass();
            ++passesRun;
            lastPass = now;
            continue;
        }

        platform->waitForIo ((int) passIntervalMs);
    }

    closeAllOnExit();

    const auto drainStart = juce::Time::getMillisecondCounter();

    while (!platform->isIdle() && juce::Time::getMillisecondCounter() - drainStart < ioDrainLimitMs)
        platform->waitForIo (1);
}

bool HidManager::arePassesWanted() const noexcept
{
    // Only a count just ahead of the passes run is a request: both counts wrap, and a request
    // long since met must not turn into one again when the passes have run 2^31 further.
    const auto passesAhead = passesWantedUntil.load() - passesRun.load();
    return passesAhead != 0 && passesAhead <= passesRequestedAhead;
}

void HidManager::runPass()
{
    const juce::ScopedLock sl (lock);

    for (int i = devices.size(); --i >= 0;)
    {
        auto& device = *devices.getUnchecked (i);

        switch (device.getState())
        {
            case HidDeviceState::openRequested:
                openDevice (device);
                break;

            case HidDeviceState::closeRequested:
                closeDevice (device);
                break;

            case HidDeviceState::closed:
            case HidDeviceState::open:
                break;
        }
    }

    finishRemovedDevices();
    passFinished();
}

void HidManager::finishRemovedDevices()
{
    // Nobody is listening any more; only the port is left to close.
    for (auto* device : removedDevices)
    {
        auto& connection = device->getConnection();

        if (connection.port != nullptr)
            platform->closePort (std::move (connection.port));

        device->setState (HidDeviceState::closed);
    }
}

void HidManager::closeAllOnExit()
{
    const juce::ScopedLock sl (lock);

    for (int i = devices.size(); --i >= 0;)
        closeDevice (*devices.getUnchecked (i));

    finishRemovedDevices();
}

void HidManager::openDevice (HidDevice& device)
{
    auto& connection = device.getConnection();

    if (connection.port != nullptr)
    {
        device.compareAndSetState (HidDeviceState::openRequested, HidDeviceState::open);
        return;
    }

    if (device.isNotAUnit())
        return;

    // A device that failed lately waits its turn; the others are served meanwhile.
    const auto retryTime = device.getOpenRetryTime();

    if (retryTime != 0 && (juce::int32) (clockNow() - retryTime) < 0)
        return;

    const auto failed = [this, &device] (const juce::String& reason)
    {
        device.setOpenRetryTime (juce::jmax ((juce::uint32) 1, clockNow() + openRetryIntervalMs));

        // Once per device until it opens: a node the user may not open would otherwise fill
        // the log every second.
        if (!std::exchange (device.openFailureLogged, true))
            juce::Logger::writeToLog ("WF vORN: cannot open " + device.getPath() + ": " + reason);

        deviceOpenFailed (device);
    };

    auto port = platform->openPort (connection.path.toStdString());

    if (port == nullptr)
    {
        const auto reason = platform->getLastOpenError();
        failed (reason.empty() ? juce::String ("the system refused it") : juce::String (reason));
        return;
    }

    // Listeners always read and answer one 64-byte payload; an interface with other report
    // sizes is not the unit's, and is left alone from now on.
    if (port->getInputReportLength() != reportLength || port->getOutputReportLength() != reportLength)
    {
        juce::Logger::writeToLog ("WF vORN: " + device.getPath() + " is not a unit: reports of "
                                  + juce::String (port->getInputReportLength()) + " and "
                                  + juce::String (port->getOutputReportLength()) + " bytes");
        platform->closePort (std::move (port));
        device.markNotAUnit();
        deviceOpenFailed (device);
        return;
    }

    connection.inputReportLength = port->getInputReportLength();
    connection.outputReportLength = port->getOutputReportLength();
    connection.port = std::move (port);

    // Listeners hear "connected" only once reports can flow.
    if (!connection.port->armRead (connection.readHandler))
    {
        platform->closePort (std::move (connection.port));
        failed ("its first read could not be issued");
        return;
    }

    device.setOpenRetryTime (0);
    device.openFailureLogged = false;

    // A close requested meanwhile stays requested; the next pass closes the device again.
    device.compareAndSetState (HidDeviceState::openRequested, HidDeviceState::open);
    device.notifyConnected();
}

void HidManager::closeDevice (HidDevice& device)
{
    device.notifyDisconnected();

    auto& connection = device.getConnection();

    if (connection.port != nullptr)
        platform->closePort (std::move (connection.port));

    device.setState (HidDeviceState::closed);
}

//==============================================================================
void HidManager::handleReadCompleted (HidDevice& device, const uint8_t* data, int size)
{
    HidPort* port = nullptr;
    int answerSize = -1;

    {
        const juce::ScopedLock sl (lock);
        auto& connection = device.getConnection();

        if (device.removed || connection.port == nullptr)
            return;

        auto* answer = answerBuffer.data() + 1;

        // A transfer of any other length is dropped without a word; the read loop goes on.
        if (size == connection.inputReportLength)
            device.notifyReport (data + 1, size - 1, &answer, &answerSize);

        // The next read goes out before the answer, so that consecutive reports are read
        // without a gap. If it cannot be issued the read loop ends, as after a failed read.
        connection.port->armRead (connection.readHandler);

        // A listener that claims more than the buffer holds is not sent at all.
        if (answerSize < 1 || answerSize > reportPayloadSize || answerSize + 1 > connection.outputReportLength)
            return;

        port = connection.port.get();
    }

    // Sent outside the lock: a write may take as long as the unit takes to accept it, and the
    // message thread must be able to attach, detach and list units meanwhile. The port stays:
    // only this thread closes ports. The answer buffer is this thread's alone.
    answerBuffer[0] = 0; // report id
    port->write (answerBuffer.data(), answerSize + 1);
}

void HidManager::handleReadFailed (HidDevice& device)
{
    const juce::ScopedLock sl (lock);
    auto& connection = device.getConnection();

    if (device.removed || connection.port == nullptr)
        return;

    // Without reads there are no answers and no keep-alives: the port is closed at once. Whether
    // the unit went away or its node failed while staying listed (an unplug and replug inside
    // the rescan's debounce can reuse the path) is for a rescan on the message thread to say.
    platform->closePort (std::move (connection.port));
    device.readFailed = true;
    readFailureHandler.trigger();
}

juce::uint32 HidManager::requestPasses()
{
    // The pass under way may have begun before this call: the one after it is the first to count.
    const auto until = passesRun.load() + passesRequestedAhead;
    passesWantedUntil.store (until);

    if (platform != nullptr)
        platform->wake();

    return until;
}

bool HidManager::rescanDevicesIfPending()
{
    return session != nullptr && session->watcher != nullptr && session->watcher->rescanIfPending();
}

void HidManager::handleFailedReads()
{
    if (session != nullptr && session->watcher != nullptr)
        session->watcher->rescan (false);

    const juce::ScopedLock sl (lock);

    for (auto* device : devices)
    {
        if (!device->readFailed.exchange (false))
            continue;

        // Still on the bus: told it is gone, as after a removal, and opened afresh on the next
        // pass, which tells the listeners again once reports flow.
        device->notifyDisconnected();
        device->compareAndSetState (HidDeviceState::open, HidDeviceState::openRequested);
    }
}
