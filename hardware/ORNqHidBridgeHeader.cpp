#include "hardware/ORNqHidBridgeHeader.h"

#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/UnitReport.h"

namespace
{
// Silence longer than this is broken by a keep-alive.
constexpr juce::int64 keepAliveAfterMs = 100;

constexpr juce::uint8 linkedBit = 0x02;
} // namespace

ORNqHidBridgeHeader::ORNqHidBridgeHeader() = default;
ORNqHidBridgeHeader::~ORNqHidBridgeHeader() = default;

void ORNqHidBridgeHeader::requestRecall() noexcept { state.request (HidBridgeState::recallUnitState); }
void ORNqHidBridgeHeader::requestPush() noexcept { state.requestAroundBulkChange (HidBridgeState::pushChanges); }
bool ORNqHidBridgeHeader::hold() noexcept { return state.requestAroundBulkChange (HidBridgeState::hold); }

void ORNqHidBridgeHeader::setChannelBridge (ORNqHidBridgeChannel* bridge, int channel)
{
    if (channel != 0 && channel != 1)
        return;

    (channel == 0 ? ch1Bridge : ch2Bridge) = bridge;
    const auto* other = channel == 0 ? ch2Bridge : ch1Bridge;

    // Only a unit that is open already will not say so again; one still opening tells both
    // halves itself.
    if (bridge != nullptr && other != nullptr && unitConnected.load())
        bridge->connectionStateChanged (true);
}

ORNqHidBridgeChannel* ORNqHidBridgeHeader::getChannelBridge (int channel) const noexcept
{
    return channel == 0 ? ch1Bridge : channel == 1 ? ch2Bridge
                                                   : nullptr;
}

void ORNqHidBridgeHeader::stamp (juce::uint8* answer, int* answerSize) noexcept
{
    answer[UnitReport::commandByte] = UnitReport::commandSetValues;
    answer[UnitReport::flagsByte] = (juce::uint8) (answer[UnitReport::flagsByte] & ~linkedBit);
    *answerSize = UnitReport::size;
}

void ORNqHidBridgeHeader::handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize)
{
    if (length < UnitReport::size)
        return;

    const auto current = state.get();
    auto next = current;

    const auto askBridges = [&]
    {
        // The second half builds on the first half's answer, so a shared flag both write goes
        // out as the second half wrote it. Each half then gives up a value of a shared flag
        // the answer does not carry: the last writer's value ends in the unit and, through its
        // reports, in both instances.
        if (ch1Bridge != nullptr)
            ch1Bridge->handleReport (data, length, answer, answerSize);

        if (ch2Bridge != nullptr)
            ch2Bridge->handleReport (data, length, answer, answerSize);

        if (*answerSize >= UnitReport::size)
            for (auto* bridge : { ch1Bridge, ch2Bridge })
                if (bridge != nullptr)
                    bridge->sharedFlagsSent (*answer);

        if (*answerSize >= 1)
            stamp (*answer, answerSize);
    };

    switch (current)
    {
        case HidBridgeState::captureUnitState:
            std::copy (data, data + UnitReport::size, capturedReport.begin());
            next = HidBridgeState::pushPluginState;
            break;

        case HidBridgeState::pushPluginState:
            // Every connection, a reopening included, sends each instance's whole state.
            for (auto* bridge : { ch1Bridge, ch2Bridge })
                if (bridge != nullptr)
                    bridge->startConnection();

            [[fallthrough]];

        case HidBridgeState::pushChanges:
            askBridges();

            // Without a bridge to answer, the push waits for one.
            if (*answerSize >= 1)
                next = HidBridgeState::running;
            break;

        case HidBridgeState::running:
            askBridges();
            break;

        case HidBridgeState::recallUnitState:
            // The instances take the kept settings over anything they still wait to send or
            // to see echoed, so that nothing of theirs follows the recall to the unit.
            for (auto* bridge : { ch1Bridge, ch2Bridge })
                if (bridge != nullptr)
                    bridge->applyRecall (capturedReport.data());

            std::copy (capturedReport.begin(), capturedReport.end(), *answer);
            stamp (*answer, answerSize);
            next = HidBridgeState::recallSent;
            break;

        case HidBridgeState::recallSent:
            next = HidBridgeState::running;
            break;

        case HidBridgeState::hold:
            break;
    }

    // A hold, push or recall requested on the message thread during this report wins over the
    // state this report would have moved to.
    state.advance (current, next);

    const auto now = clock();

    if (*answerSize >= 1)
        lastAnswerTime = now;
    else if (lastAnswerTime == never || now - lastAnswerTime > keepAliveAfterMs)
    {
        UnitReport::makeKeepAlive (*answer);
        *answerSize = UnitReport::size;
        lastAnswerTime = now;
    }
}

void ORNqHidBridgeHeader::connectionStateChanged (bool connected)
{
    unitConnected.store (connected);

    for (auto* bridge : { ch1Bridge, ch2Bridge })
        if (bridge != nullptr)
            bridge->connectionStateChanged (connected);

    // When the unit comes back the instances' values go out at once; the settings first
    // captured stay the ones a recall restores.
    if (!connected)
        state.request (HidBridgeState::pushPluginState);
}
