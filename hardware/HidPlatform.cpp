#include "hardware/HidPlatform.h"

#include "hardware/LinuxHidPlatform.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX

std::unique_ptr<HidPlatform> createNativeHidPlatform()
{
    return createLinuxHidPlatform();
}

#elif !JUCE_WINDOWS // Windows has its own backend in win32/

namespace
{
/** A platform without a HID backend: no device is ever found. */
class NoHidPlatform : public HidPlatform
{
public:
    std::vector<std::string> enumerateDevices (uint16_t, uint16_t) override { return {}; }
    void startWatching (std::function<void()>) override { }
    void stopWatching() override { }
    std::unique_ptr<HidPort> openPort (const std::string&) override { return {}; }
    void closePort (std::unique_ptr<HidPort>) override { }
    void waitForIo (int timeoutMs) override { woken.wait (timeoutMs); }
    bool isIdle() override { return true; }
    void wake() override { woken.signal(); }

private:
    juce::WaitableEvent woken;
};
} // namespace

std::unique_ptr<HidPlatform> createNativeHidPlatform()
{
    return std::make_unique<NoHidPlatform>();
}

#endif
