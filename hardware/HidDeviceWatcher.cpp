/*
 * Turns change notices from the platform into deviceAdded and deviceRemoved calls on the manager.
 * A notice only starts the timer; the rescan, run by the timer or early by rescanIfPending,
 * compares the paths present with knownPaths and reports the differences.
 */
#include "hardware/HidDeviceWatcher.h"

HidDeviceWatcher::HidDeviceWatcher (HidManager::WatchSession& s, HidPlatform& p)
    : session (s)
    , platform (p)
{
    // A burst of arrivals (a hub, a driver install) leads to one rescan after it has settled.
    platform.startWatching ([this]
                            { startTimer (rescanDelayMs); });
    rescan (true);
}

HidDeviceWatcher::~HidDeviceWatcher()
{
    // Watching ends first, because its callback could otherwise start the timer again after
    // stopTimer.
    platform.stopWatching();
    stopTimer();
    knownPaths.clear();
}

juce::StringArray HidDeviceWatcher::enumerateDevices()
{
    juce::StringArray paths;

    for (auto& path : platform.enumerateDevices (session.vendorId, session.productId))
        paths.add (juce::String::fromUTF8 (path.c_str()));

    return paths;
}

void HidDeviceWatcher::rescan (bool forgetKnown)
{
    // With nothing known, no path counts as vanished and each one present is reported as new; the
    // manager ignores those it already lists.
    if (forgetKnown)
        knownPaths.clear();

    const auto present = enumerateDevices();

    juce::StringArray vanished;

    for (auto& path : knownPaths)
        if (!present.contains (path) && !vanished.contains (path))
            vanished.add (path);

    juce::StringArray arrived;

    for (auto& path : present)
        if (!knownPaths.contains (path) && !arrived.contains (path))
            arrived.add (path);

    // Known A, B and present B, C gives A removed, then C added.
    for (auto& path : vanished)
    {
        knownPaths.removeString (path);
        session.owner.deviceRemoved (path);
    }

    for (auto& path : arrived)
    {
        knownPaths.add (path);
        session.owner.deviceAdded (std::make_unique<HidDeviceConnection> (path));
    }
}

bool HidDeviceWatcher::rescanIfPending()
{
    if (!isTimerRunning())
        return false;

    stopTimer();
    rescan (false);
    return true;
}

void HidDeviceWatcher::timerCallback()
{
    stopTimer();
    rescan (false);
}
