#pragma once

#include "hardware/HidManager.h"

/** Keeps the device list in step with the bus: the platform says that something changed, and
    100 ms after the last such word the watcher rescans and tells the manager which paths came
    and went. Message thread. */
class HidDeviceWatcher : private juce::Timer
{
public:
    /** Starts watching and runs the first scan, which may already add devices. */
    HidDeviceWatcher (HidManager::WatchSession& session, HidPlatform& platform);
    ~HidDeviceWatcher() override;

    /** The present paths of the session's vendor and product id, in enumeration order. */
    juce::StringArray enumerateDevices();

    /** Removes the known paths that are gone, then adds the new ones. forgetKnown empties the
        known list first. */
    void rescan (bool forgetKnown);

    /** A rescan waiting out its delay runs now; false if none was waiting. */
    bool rescanIfPending();

    static constexpr int rescanDelayMs = 100;

private:
    void timerCallback() override;

    HidManager::WatchSession& session;
    HidPlatform& platform;
    juce::StringArray knownPaths; // case-sensitive

    JUCE_DECLARE_NON_COPYABLE (HidDeviceWatcher)
};
