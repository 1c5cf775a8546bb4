#pragma once

#include "hardware/HidBridgeState.h"
#include "hardware/HidClock.h"
#include "hardware/HidDevice.h"

#include <array>
#include <atomic>
#include <limits>

class ORNqHidBridgeChannel;

/** The device listener of a unit shared by two one-channel instances. It runs the connection
    state machine for the unit as a whole, hands every report to the channel bridges of CH1 and
    CH2, sends their merged answer (never linked: a shared unit always runs its halves apart) and
    keeps the unit alive. Created, bound and deleted by the unit manager only, under its lock. */
class ORNqHidBridgeHeader : public HidDevice::Listener
{
public:
    ORNqHidBridgeHeader();
    ~ORNqHidBridgeHeader() override;

    /** channel 0 is CH1, 1 is CH2; null unbinds. A bridge joining a unit that is already being
        served for the other half is told it is connected at once. */
    void setChannelBridge (ORNqHidBridgeChannel* bridge, int channel);
    ORNqHidBridgeChannel* getChannelBridge (int channel) const noexcept;

    /** Hold, push and recall act on both halves. Message thread. */
    HidBridgeState::Value getState() const noexcept { return state.get(); }
    void requestRecall() noexcept;
    void requestPush() noexcept;
    /** True if the unit is now held; not before the connection's push, which sends everything. */
    bool hold() noexcept;

    /** HID thread. */
    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override;
    /** HID thread (open, close) or message thread (removal). */
    void connectionStateChanged (bool connected) override;

    /** The unit's settings as the header first saw them. */
    std::array<juce::uint8, 64> getCapturedReport() const noexcept { return capturedReport; }

    /** Tests step time by hand; the monotonic clock otherwise. */
    void setClock (HidClock newClock) { clock = orMonotonicClock (std::move (newClock)); }

private:
    static void stamp (juce::uint8* answer, int* answerSize) noexcept;

    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::min();

    HidBridgeState state;
    juce::int64 lastAnswerTime = never; // HID thread
    ORNqHidBridgeChannel* ch1Bridge = nullptr;
    ORNqHidBridgeChannel* ch2Bridge = nullptr;
    std::array<juce::uint8, 64> capturedReport {};
    std::atomic<bool> unitConnected { false };
    HidClock clock = orMonotonicClock ({});

    JUCE_DECLARE_NON_COPYABLE (ORNqHidBridgeHeader)
};
