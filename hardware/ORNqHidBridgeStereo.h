#pragma once

#include "hardware/HidAutomatableParameter.h"
#include "hardware/HidBridgeShared.h"
#include "hardware/HidBridgeState.h"
#include "hardware/HidClock.h"
#include "hardware/HidDevice.h"
#include "hardware/HidNonAutomatableParameter.h"
#include "hardware/HidStereoLinker.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>

/** Binds a two-channel instance to a whole unit. As the unit's device listener it stores the
    unit's own settings from the first report, pushes the plug-in's state in answer to the
    second, then takes the unit's changes into the registry and answers with the plug-in's,
    keeping the unit alive with an empty answer after 0.1 s without one. Holds, pushes and
    recalls around bulk changes on request. Built, driven and destroyed on the message thread;
    detach it from its device before deleting it. */
class ORNqHidBridgeStereo : public HidDevice::Listener,
                            public HidBridgeShared
{
public:
    static constexpr int keepAliveAfterMs = 100;
    static constexpr int infoIntervalMs = 60000;

    /** Every mirrored field is flagged when this returns, so the first push carries the whole
        plug-in state. */
    ORNqHidBridgeStereo (ORNqProcessorServices* processor, WfParamsManager& registry, HidClock clock = {});
    ~ORNqHidBridgeStereo() override;

    /** HID thread. */
    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override;
    /** HID thread (open, close) or message thread (removal, detach). */
    void connectionStateChanged (bool connected) override;

    /** Writes every flagged value into payload; true if any was. Any thread. */
    bool collectOutputChanges (juce::uint8* payload);
    /** HID thread. */
    void applyInputReport (const juce::uint8* payload);

    /** The next report applies the unit's settings stored at its first connection and sends
        them back. Before the first report nothing is stored, and nothing happens. */
    void requestRecall();
    /** The next report is answered with everything flagged, then the bridge runs. */
    void requestPush();
    /** Before a bulk change: answer only with keep-alives until the push, which carries what
        was flagged before the hold too. */
    void holdAndDiscardChanges();

    HidBridgeState::Value getState() const noexcept { return state.get(); }

private:
    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::min();

    /** Any thread: every mirror's plug-in value goes into the next answer. */
    void startConnection();
    /** HID thread, before a recall's settings are applied: they replace whatever the plug-in
        flagged or still awaits the echo of. */
    void giveWayToRecall();

    static bool isDue (juce::int64 now, juce::int64 last, int intervalMs) noexcept
    {
        return last == never || now - last > intervalMs;
    }

    const HidClock clock;

    std::unique_ptr<HidAutomatableParameter> valveMirror;
    std::unique_ptr<HidAutomatableParameter> linkMirror;
    std::array<std::unique_ptr<HidStereoLinker>, 10> linkers;
    std::unique_ptr<HidNonAutomatableParameter> selectedChannelMirror;
    std::unique_ptr<HidNonAutomatableParameter> quantizeMirror;

    std::unique_ptr<ThreadBarierNonAutomatableParameter> isConnectedSetter;
    std::array<std::unique_ptr<ThreadBarierNonAutomatableParameter>, 4> levelSetters;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> infoSetter;

    HidBridgeState state;
    std::atomic<juce::int64> lastAnswerTime { never };
    std::atomic<juce::int64> lastInfoTime { never };
    std::array<juce::uint8, UnitReport::size> capturedReport {}; // HID thread
    bool hasCapturedReport = false; // HID thread

    JUCE_DECLARE_NON_COPYABLE (ORNqHidBridgeStereo)
};
