#pragma once

#include "hardware/HidAutomatableParameter.h"
#include "hardware/HidBridgeShared.h"
#include "hardware/HidClock.h"
#include "hardware/HidDevice.h"
#include "hardware/HidNonAutomatableParameter.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

class ORNqHidBridgeHeader;

/** Binds a one-channel instance to one half of a unit that it may share with another instance:
    the instance's CH1-named parameters follow and drive that half's fields, its CH2-named ones
    are inert, VALVE ENGAGE and the flags are the unit's shared ones. The unit's own listener is
    its header bridge, which hands every report to the channel bridges of both halves, merges
    their answers and keeps the unit alive. Built, bound and destroyed on the message thread;
    the unit manager detaches it before the processor deletes it. */
class ORNqHidBridgeChannel : public HidDevice::Listener,
                             public HidBridgeShared
{
public:
    static constexpr int infoIntervalMs = 60000;

    /** Nothing is mirrored until setChannel. */
    ORNqHidBridgeChannel (ORNqProcessorServices* processor, WfParamsManager& registry, HidClock clock = {});
    ~ORNqHidBridgeChannel() override;

    /** Called once by the unit manager's attach: 0 for CH1, 1 for CH2; other values do nothing.
        Every mirrored field is flagged afterwards, so the first push carries the instance's
        whole state. */
    void setChannel (int channel);
    int getChannel() const noexcept { return channel; }

    /** Set and cleared by the unit manager only, under its lock. */
    void setHeader (ORNqHidBridgeHeader* newHeader) noexcept { header = newHeader; }
    ORNqHidBridgeHeader* getHeader() const noexcept { return header; }

    /** HID thread, from the header, in the header's state. */
    void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override;
    /** From the header (HID thread) or the unit manager's attach and detach (message thread). */
    void connectionStateChanged (bool connected) override;

    /** Writes every flagged value into payload; true if any was. */
    bool collectOutputChanges (juce::uint8* payload);
    /** HID thread. */
    void applyInputReport (const juce::uint8* payload);
    /** HID thread: the unit's kept settings, recalled: they replace whatever the instance
        flagged or still awaits the echo of. */
    void applyRecall (const juce::uint8* payload);
    /** HID thread, from the header's push of a connection: every mirrored value of the
        instance goes into the next answer. */
    void startConnection();
    /** HID thread, from the header, for every answer both halves built: the unit's shared
        flags (VALVE ENGAGE, QUANTIZE KNOBS, SELECTED CHANNEL) go out as answer holds them, the
        last writer's. A value of this half's still awaiting its echo there (written now and
        replaced by the other half, or sent earlier and replaced now) will never be shown by
        the unit: the half follows the unit's reports instead, read whole from the next one. */
    void sharedFlagsSent (const juce::uint8* answer);
    void unbindParameters();

    /** These act on the header, and so on both halves of the unit; nothing without a header. */
    void requestRecall();
    void requestPush();
    /** Before a bulk change: the unit gets only keep-alives until the push, which carries what
        was flagged before the hold too. */
    void holdAndDiscardChanges();

private:
    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::min();

    const HidClock clock;

    /** One per automatable id, in id order; dummies for the CH2-named ids. */
    std::vector<std::unique_ptr<HidAutomatableParameter>> parameters;
    std::unique_ptr<HidNonAutomatableParameter> selectedChannelMirror;
    std::unique_ptr<HidNonAutomatableParameter> quantizeMirror;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> isConnectedSetter;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> inLevelSetter;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> outLevelSetter;
    std::unique_ptr<ThreadBarierNonAutomatableParameter> infoSetter;

    ORNqHidBridgeHeader* header = nullptr;
    int channel = -1;
    std::atomic<bool> firstRunningReportSeen { false };
    std::atomic<juce::int64> lastInfoTime { never };

    JUCE_DECLARE_NON_COPYABLE (ORNqHidBridgeChannel)
};
