/*
 * Simulates HID units on a bus, so that the layer above can be tested without hardware. A platform
 * opens ports on the units; a port's armed read is completed by waitForIo(), which builds a report
 * from the unit's 64 bytes of state, and a write goes to receiveWrite(), which logs it, notes
 * breaches of the protocol and applies command 8 to the same state. Tests steer units from other
 * threads, so the bus's one mutex guards what they share, and three condition variables signal
 * I/O, released writes and handled reports. Read handlers and watch callbacks run with that mutex
 * released.
 */
#include "support/SimulatedUnit.h"

#include <algorithm>

namespace testing
{
namespace
{
using Clock = std::chrono::steady_clock;

/** The bits of each payload byte that a command-8 answer may set. */
std::array<juce::uint8, 64> makeSettableBits()
{
    std::array<juce::uint8, 64> bits {};

    for (int channel = 0; channel < 2; ++channel)
    {
        // A CH2 byte lies 14 after its CH1 partner: knob byte 12 pairs with 26, and byte 24 with
        // 38. Bytes given no mask stay 0, so an answer cannot change them.
        const int o = channel * 14;

        for (int knob : { 12, 14, 16, 18, 20, 22 })
            bits[(size_t) (knob + o)] = 0xFF;

        bits[(size_t) (24 + o)] = 0xF3; // LO Hz, HI BOOST KHz
        bits[(size_t) (25 + o)] = 0x33; // HI CUT KHz, VALVE ENGAGE, ENGAGE
    }

    bits[40] = 0x07; // SELECTED CHANNEL, CHANNEL LINKED, QUANTIZE KNOBS
    return bits;
}

const std::array<juce::uint8, 64> settableBits = makeSettableBits();

/** The fields of a CH1 byte (12 to 25) that its CH2 partner, 14 bytes on, mirrors while the
    channels are linked: every setting of the channel but the valve stage, which both share.
    Two bytes hold two settings each, and a linked unit moves only the setting that changed. */
std::vector<juce::uint8> linkedFields (int ch1Byte)
{
    if (ch1Byte == 24)
        return { 0x03, 0xF0 }; // LO Hz, HI BOOST KHz

    // The settable mask of this byte is 0x33 and the two fields make 0x23; the bit left out, 0x10,
    // is the shared valve stage.
    if (ch1Byte == 25)
        return { 0x03, 0x20 }; // HI CUT KHz, ENGAGE

    // The bytes between the knobs, such as 13, have no settable bits and so nothing to mirror.
    if (settableBits[(size_t) ch1Byte] == 0)
        return {};

    return { settableBits[(size_t) ch1Byte] };
}

Clock::time_point afterMs (Clock::time_point t, int ms) { return t + std::chrono::milliseconds (ms); }
} // namespace

//==============================================================================
class SimulatedPort : public HidPort
{
public:
    SimulatedPort (SimulatedHidPlatform& owner, SimulatedUnit& u);
    ~SimulatedPort() override;

    int getInputReportLength() const override { return unit.options.inputReportLength; }
    int getOutputReportLength() const override { return unit.options.outputReportLength; }

    bool armRead (HidReadHandler& handler) override;
    bool write (const uint8_t* data, int size) override;

    SimulatedHidPlatform& platform;
    SimulatedUnit& unit;

    // Guarded by the bus's mutex.
    HidReadHandler* armedHandler = nullptr;
    Clock::time_point nextReport;
    // Together with lastAnsweredReport this checks the pace of writes. Each write copies this
    // count there, so equal counts at the next write mean that no report came in between.
    int reportsDelivered = 0;
    int lastAnsweredReport = 0;
    bool closed = false;
};

// One platform on the bus, registered there for as long as it lives. Plugging and unplugging reach
// its watcher through the AsyncUpdater, so the callback runs on the message thread and not inside
// the bus's lock.
class SimulatedHidPlatform : public HidPlatform, private juce::AsyncUpdater
{
public:
    explicit SimulatedHidPlatform (SimulatedUnitBus& b)
        : bus (b)
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        bus.platforms.push_back (this);
    }

    ~SimulatedHidPlatform() override
    {
        {
            // Leaving the bus first means that no device change can trigger a new update after the
            // cancel below. The inner scope ends before closingPorts is cleared, because each
            // port's destructor locks the same mutex, which is not recursive.
            const std::lock_guard<std::mutex> lock (bus.mutex);
            bus.platforms.erase (std::remove (bus.platforms.begin(), bus.platforms.end(), this), bus.platforms.end());
            jassert (ports.empty());

            // Closed ports still waiting here mean that the layer above dropped the platform
            // without the wait that finishes their I/O; tests read the count.
            if (!closingPorts.empty())
                ++bus.platformsDestroyedWithIoInFlight;
        }

        cancelPendingUpdate();
        closingPorts.clear();
    }

    std::vector<std::string> enumerateDevices (uint16_t vendorId, uint16_t productId) override
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        std::vector<std::string> paths;

        for (auto* unit : bus.present)
            if (unit->options.vendorId == vendorId && unit->options.productId == productId)
                paths.push_back (unit->path);

        return paths;
    }

    void startWatching (std::function<void()> callback) override
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        watchCallback = std::move (callback);
    }

    void stopWatching() override
    {
        {
            const std::lock_guard<std::mutex> lock (bus.mutex);
            watchCallback = nullptr;
        }

        // An update already under way copies the callback under the lock, so after the reset above
        // it finds none.
        cancelPendingUpdate();
    }

    std::unique_ptr<HidPort> openPort (const std::string& path) override
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        auto found = std::find_if (bus.present.begin(), bus.present.end(), [&] (SimulatedUnit* u)
                                   { return u->path == path; });

        if (found == bus.present.end())
            return {};

        auto& unit = **found;
        // Attempts made to fail by failOpens() count here but not in opens; a path that is no
        // longer present counts in neither.
        ++unit.openAttempts;

        if (unit.opensToFail > 0)
        {
            --unit.opensToFail;
            return {};
        }

        ++unit.opens;
        ++unit.openPorts;
        auto port = std::make_unique<SimulatedPort> (*this, unit);
        // The first report is due one full interval after opening, not at once.
        port->nextReport = afterMs (Clock::now(), unit.reportIntervalMs);
        ports.push_back (port.get());
        return port;
    }

    void closePort (std::unique_ptr<HidPort> port) override
    {
        auto* p = static_cast<SimulatedPort*> (port.get());
        const std::lock_guard<std::mutex> lock (bus.mutex); // released before the port is freed
        // The flag keeps the port's destructor from counting this close a second time, and makes
        // later arms and writes fail.
        p->closed = true;
        p->armedHandler = nullptr;
        ++p->unit.closes;
        --p->unit.openPorts;
        ports.erase (std::remove (ports.begin(), ports.end(), p), ports.end());

        // Like a cancelled overlapped read, the port is only done with once a later wait has run.
        if (bus.lateCompletions)
            closingPorts.push_back (std::move (port));
    }

    // Gathers what is due under the lock, then calls the handlers without it, since armRead() and
    // write() take the same mutex. Returns after at least one delivery, a wake or the timeout.
    void waitForIo (int timeoutMs) override
    {
        struct Delivery
        {
            HidReadHandler* handler;
            std::vector<juce::uint8> bytes;
            bool failed;
            SimulatedUnit* unit = nullptr;
        };

        std::vector<Delivery> deliveries;
        std::vector<std::unique_ptr<HidPort>> done;
        std::unique_lock<std::mutex> lock (bus.mutex);

        // Ports closed before this wait are now done with. They are only moved here and freed
        // after the unlock, because their destructor takes the lock.
        for (auto& p : closingPorts)
            done.push_back (std::move (p));

        closingPorts.clear();

        const auto deadline = afterMs (Clock::now(), timeoutMs);

        for (;;)
        {
            const auto now = Clock::now();

            // Ramps move first, so that a report sent in this pass carries the current values.
            for (auto& unit : bus.units)
                unit->advanceRamps (now);

            // Becomes the earliest of the deadline, the next due report and the next ramp step,
            // which is how long the thread may sleep.
            auto nextEvent = deadline;

            for (auto* port : ports)
            {
                if (port->armedHandler == nullptr)
                    continue;

                auto& unit = port->unit;

                // A gone unit fails each armed read; otherwise one failure asked for by
                // failReads() is used up.
                if (unit.gone || unit.readsToFail > 0)
                {
                    if (! unit.gone)
                        --unit.readsToFail;

                    // Taking the handler out of the port disarms it, so one armRead() gives one
                    // completion.
                    deliveries.push_back ({ std::exchange (port->armedHandler, nullptr), {}, true });
                    continue;
                }

                if (bus.lockstep)
                {
                    // In lockstep time plays no part: a report leaves only for a grant from
                    // deliverReport(), which also wakes this wait.
                    if (unit.grantedReports == 0)
                        continue;

                    --unit.grantedReports;
                }
                else if (now < port->nextReport)
                {
                    nextEvent = std::min (nextEvent, port->nextReport);
                    continue;
                }

                int size = unit.options.inputReportLength;

                if (unit.wrongLengthReports > 0)
                {
                    --unit.wrongLengthReports;
                    size = unit.wrongLength;
                }

                // The low 16 bits of the sequence go in high byte first: 258 is stored as 1, 2.
                // They are written to the unit's state, so getReport() shows them too.
                if (unit.options.stampSequence)
                {
                    ++unit.sequence;
                    unit.report[62] = (juce::uint8) (unit.sequence >> 8);
                    unit.report[63] = (juce::uint8) unit.sequence;
                }

                // Byte 0 is the report id and stays 0, so state byte 0 lands at index 1 and a
                // length of 65 carries all 64. A shorter length cuts the end off, a longer one is
                // filled with zeros, and a negative one gives an empty report.
                std::vector<juce::uint8> bytes ((size_t) std::max (size, 0));

                for (size_t i = 1; i < bytes.size() && i <= unit.report.size(); ++i)
                    bytes[i] = unit.report[i - 1];

                ++unit.reportsSent;
                ++port->reportsDelivered;
                // The next time counts from the last due time, so small delays do not add up. With
                // an interval of 10, a report due at 100 and sent at 103 is followed by one at
                // 110; sent at 135, the next is due at 145.
                port->nextReport = afterMs (port->nextReport, unit.reportIntervalMs);

                if (port->nextReport < now) // fell behind: no burst of stale reports
                    port->nextReport = afterMs (now, unit.reportIntervalMs);

                deliveries.push_back ({ std::exchange (port->armedHandler, nullptr), std::move (bytes), false, &unit });
            }

            // Ramp steps end the sleep even when no port is armed, so a ramp keeps its pace in the
            // state that getReport() reads.
            for (auto& unit : bus.units)
                for (auto& ramp : unit->ramps)
                    nextEvent = std::min (nextEvent, ramp.nextStep);

            // The order matters: when there are deliveries the wake flag is not read, so it stays
            // set and ends the next wait. A timeout of 0 makes one pass without sleeping.
            if (!deliveries.empty() || std::exchange (woken, false) || now >= deadline)
                break;

            bus.ioReady.wait_until (lock, nextEvent);
        }

        lock.unlock();
        done.clear();

        for (auto& d : deliveries)
        {
            if (d.failed)
                d.handler->readFailed();
            else
                d.handler->readCompleted (d.bytes.data(), (int) d.bytes.size());

            // Counted only after the handler has returned, so deliverReport() returns true once a
            // report has been dealt with, not just sent. Failed reads carry no unit and are not
            // counted.
            if (d.unit != nullptr)
            {
                const std::lock_guard<std::mutex> relock (bus.mutex);
                ++d.unit->reportsHandled;
                bus.reportHandled.notify_all();
            }
        }
    }

    bool isIdle() override
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        return closingPorts.empty();
    }

    // The flag ends a wait, also one that starts later, and the count tells a stalled write that a
    // wake came after it began.
    void wake() override
    {
        const std::lock_guard<std::mutex> lock (bus.mutex);
        woken = true;
        ++wakes;
        bus.ioReady.notify_all();
        bus.writeReleased.notify_all();
    }

    /** Bus lock held. */
    void devicesChanged()
    {
        // Several changes before the message thread runs merge into one callback, so the watcher
        // has to enumerate again instead of counting calls.
        if (watchCallback)
            triggerAsyncUpdate();
    }

    SimulatedUnitBus& bus;
    std::vector<SimulatedPort*> ports; // guarded by the bus's mutex
    std::vector<std::unique_ptr<HidPort>> closingPorts;
    juce::uint32 wakes = 0; // guarded by the bus's mutex

private:
    void handleAsyncUpdate() override
    {
        std::function<void()> callback;

        {
            const std::lock_guard<std::mutex> lock (bus.mutex);
            // Copied so that it can be called without the lock: enumerateDevices() and openPort()
            // take it, and a callback that used them would otherwise deadlock.
            callback = watchCallback;
        }

        if (callback)
            callback();
    }

    std::function<void()> watchCallback;
    bool woken = false;
};

//==============================================================================
SimulatedPort::SimulatedPort (SimulatedHidPlatform& owner, SimulatedUnit& u)
    : platform (owner)
    , unit (u)
{
}

SimulatedPort::~SimulatedPort()
{
    // A port destroyed without closePort (the layer above gone without its thread) still leaves.
    const std::lock_guard<std::mutex> lock (platform.bus.mutex);

    if (!closed)
    {
        ++unit.closes;
        --unit.openPorts;
    }

    platform.ports.erase (std::remove (platform.ports.begin(), platform.ports.end(), this), platform.ports.end());
}

bool SimulatedPort::armRead (HidReadHandler& handler)
{
    const std::lock_guard<std::mutex> lock (platform.bus.mutex);

    // When arming fails no handler is stored, so neither of its functions will be called for this
    // attempt.
    if (closed)
        return false;

    if (unit.armsToFail > 0)
    {
        --unit.armsToFail;
        return false;
    }

    armedHandler = &handler;
    return true;
}

bool SimulatedPort::write (const uint8_t* data, int size)
{
    std::unique_lock<std::mutex> lock (platform.bus.mutex);

    // A unit that stops taking output keeps the writer waiting, as hidraw's write does, until
    // the stall ends, the unit goes, or the layer wakes the platform (its exit request does):
    // then the write is given up, so that no thread of the layer waits on the unit.
    if (unit.writesStalled && ! closed && ! unit.gone)
    {
        ++unit.stalledWrites;
        const auto wakesBefore = platform.wakes;
        // Compares counts, since the woken flag is used up by waitForIo(). A wake from before the
        // write does not end it; one during the stall does, unless the stall was set to outlast
        // wakes.
        const auto givenUp = [&] { return unit.writesStalled && ! unit.stallOutlastsWakes && platform.wakes != wakesBefore; };
        platform.bus.writeReleased.wait (lock, [&] { return ! unit.writesStalled || closed || unit.gone || givenUp(); });

        if (givenUp())
            return false;
    }

    // Checked again because the wait above releases the lock. A write refused here or given up is
    // not logged by the unit.
    if (closed || unit.gone)
        return false;

    unit.receiveWrite (*this, data, size);
    return true;
}

//==============================================================================
SimulatedUnit::SimulatedUnit (SimulatedUnitBus& b, std::string p, const Options& o)
    : bus (b)
    , path (std::move (p))
    , options (o)
    , reportIntervalMs (o.reportIntervalMs)
{
    // The serial number is stored high byte first: 0x01020304 fills bytes 1 to 4 with 1, 2, 3, 4.
    report[1] = (juce::uint8) (o.serialNumber >> 24);
    report[2] = (juce::uint8) (o.serialNumber >> 16);
    report[3] = (juce::uint8) (o.serialNumber >> 8);
    report[4] = (juce::uint8) o.serialNumber;
    report[9] = 1; // firmware 1.2, hardware revision 3
    report[10] = 2;
    report[11] = 3;
    report[22] = report[36] = 80; // GAIN 0 dB
    report[25] = report[39] = 0x20; // ENGAGE on
}

// Called by SimulatedPort::write() with the bus lock held. The write is logged before any check,
// so the number in a violation is its place in the log, counted from 1.
void SimulatedUnit::receiveWrite (SimulatedPort& port, const juce::uint8* data, int size)
{
    writes.emplace_back (data, data + size);

    // One write is allowed for each report. reportsDelivered goes up before the read handler runs,
    // so a write made from inside the handler answers that very report; a second one before the
    // next report is a violation.
    if (port.reportsDelivered == 0)
        violations.push_back ("write " + std::to_string (writes.size()) + " before any report");
    else if (port.lastAnsweredReport == port.reportsDelivered)
        violations.push_back ("write " + std::to_string (writes.size()) + " is a second answer to report "
                              + std::to_string (port.reportsDelivered));

    port.lastAnsweredReport = port.reportsDelivered;

    // With a size of 0 the first test already decides, so data is not read. A malformed write
    // changes no state.
    if (size != 65 || data[0] != 0)
    {
        violations.push_back ("write " + std::to_string (writes.size()) + " has " + std::to_string (size)
                              + " bytes, report id " + std::to_string (size > 0 ? data[0] : -1));
        return;
    }

    // A dropped answer is still logged and still uses up its report's turn; only its effect is
    // lost.
    if (answersToDrop > 0)
    {
        --answersToDrop;
        return;
    }

    const auto* payload = data + 1;

    // Has to come before the command check, which would return for a first byte of 0 without
    // counting the keep-alive.
    if (std::all_of (payload, payload + 64, [] (juce::uint8 b)
                     { return b == 0; }))
    {
        ++keepAlives;
        return;
    }

    // Other commands stay in the log but change nothing and are no violation.
    if (payload[0] != 8)
        return;

    const auto before = report;

    for (size_t i = 0; i < report.size(); ++i)
    {
        // Only bits that are settable and not refused come from the payload. With settable 0x33
        // and refused 0x20 the mask is 0x13, so state 0x20 and payload 0x01 give 0x21: the refused
        // bit keeps its old value.
        const auto bits = (juce::uint8) (settableBits[i] & ~refusedBits[i]);
        report[i] = (juce::uint8) ((report[i] & ~bits) | (payload[i] & bits));
    }

    linkChannels (before);
    ++appliedAnswers;
}

void SimulatedUnit::linkChannels (const std::array<juce::uint8, 64>& before)
{
    // How a linked unit treats its channels is the unit's own business; the tests assume this
    // model, and the agreement tests depend on it. Linked before and after, the unit moves both
    // channels together: a setting changed on one side is copied to the other. A change on both
    // sides at once (the plug-in sends both in one answer) stands as sent. The link going on (or
    // off) copies nothing: each channel keeps what it holds.
    if ((report[40] & 0x02) == 0 || (before[40] & 0x02) == 0)
        return;

    for (int ch1 = 12; ch1 <= 25; ++ch1)
    {
        const auto ch2 = ch1 + 14;

        for (const auto bits : linkedFields (ch1))
        {
            // Compares field by field, so that settings sharing a byte move apart from each other.
            // If byte 24 goes from 0x10 to 0x12 while byte 38 holds 0x40, only the 0x03 field
            // changed, and byte 38 becomes 0x42 with its upper setting kept.
            const auto changed1 = (juce::uint8) ((report[(size_t) ch1] ^ before[(size_t) ch1]) & bits);
            const auto changed2 = (juce::uint8) ((report[(size_t) ch2] ^ before[(size_t) ch2]) & bits);

            if (changed1 != 0 && changed2 == 0)
                report[(size_t) ch2] = (juce::uint8) ((report[(size_t) ch2] & ~bits) | (report[(size_t) ch1] & bits));
            else if (changed2 != 0 && changed1 == 0)
                report[(size_t) ch1] = (juce::uint8) ((report[(size_t) ch1] & ~bits) | (report[(size_t) ch2] & bits));
        }
    }
}

// Bus lock held. Makes up for steps missed since the last call: with an interval of 10, a step due
// at 100 and now at 125, it takes the steps of 100, 110 and 120 and leaves the next at 130.
void SimulatedUnit::advanceRamps (Clock::time_point now)
{
    for (auto& ramp : ramps)
    {
        auto& value = report[(size_t) ramp.byteOffset];

        while (value != ramp.target && now >= ramp.nextStep)
        {
            // Taken anew for each step, so that linkChannels() sees just this step's change and
            // moves the linked partner along.
            const auto before = report;
            value = (juce::uint8) (value < ramp.target ? value + 1 : value - 1);
            linkChannels (before);
            ramp.nextStep = afterMs (ramp.nextStep, ramp.stepIntervalMs);
        }
    }

    // A finished ramp has to go: its nextStep would soon lie in the past, and waitForIo() would
    // then loop without sleeping. A byte that reached the target some other way ends its ramp too.
    ramps.erase (std::remove_if (ramps.begin(), ramps.end(), [this] (const Ramp& r)
                                 { return report[(size_t) r.byteOffset] == r.target; }),
                 ramps.end());
}

std::array<juce::uint8, 64> SimulatedUnit::getReport() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    return report;
}

// Stands for a change at the unit itself: it takes the whole byte, past the settable and refused
// masks, and a linked partner follows. The next report shows it.
void SimulatedUnit::setByte (int byteOffset, juce::uint8 value)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    const auto before = report;
    report[(size_t) byteOffset] = value;
    linkChannels (before);
}

void SimulatedUnit::failReads (int count)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    // Adds to failures still outstanding; the notify lets a read that is already armed fail at
    // once.
    readsToFail += count;
    bus.ioReady.notify_all();
}

void SimulatedUnit::stallWrites (bool shouldStall, bool evenPastWakes)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    writesStalled = shouldStall;
    // Ending the stall clears this too, so the flag cannot carry over into a later stall.
    stallOutlastsWakes = shouldStall && evenPastWakes;
    bus.writeReleased.notify_all();
}

int SimulatedUnit::getNumStalledWrites() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    return stalledWrites;
}

void SimulatedUnit::rampByte (int byteOffset, juce::uint8 target, int stepIntervalMs)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    // The first step comes one interval from now. A wait in progress has to be woken, as it may be
    // sleeping past that step.
    ramps.push_back ({ byteOffset, target, stepIntervalMs, afterMs (Clock::now(), stepIntervalMs) });
    bus.ioReady.notify_all();
}

bool SimulatedUnit::isRamping() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    return !ramps.empty();
}

void SimulatedUnit::setReportInterval (int ms)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    // A report already scheduled keeps its time; the new interval counts from there.
    reportIntervalMs = ms;
}

void SimulatedUnit::refuseEcho (int byteOffset, juce::uint8 bits)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    // Refused bits add up over calls.
    refusedBits[(size_t) byteOffset] |= bits;
}

void SimulatedUnit::dropAnswers (int count)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    answersToDrop += count;
}

void SimulatedUnit::sendWrongLengthReports (int count, int length)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    // Replaces any count still open, unlike the failure counters, which add up.
    wrongLengthReports = count;
    wrongLength = length;
}

void SimulatedUnit::failOpens (int count)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    opensToFail += count;
}

void SimulatedUnit::failArms (int count)
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    armsToFail += count;
}

// True only if the armed read can end in a report: a unit that is gone or has read failures
// pending would complete it as failed.
bool SimulatedUnit::hasArmedRead() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);

    for (auto* platform : bus.platforms)
        for (auto* port : platform->ports)
            if (&port->unit == this && port->armedHandler != nullptr && readsToFail == 0 && ! gone)
                return true;

    return false;
}

// Lets one report through in lockstep and waits until it has been handled. Another thread must be
// running waitForIo() meanwhile, or this times out. Without an armed read, or with the unit gone,
// it returns false at once.
bool SimulatedUnit::deliverReport (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (bus.mutex);
    bool armed = false;

    for (auto* platform : bus.platforms)
        for (auto* port : platform->ports)
            armed = armed || (&port->unit == this && port->armedHandler != nullptr);

    if (! armed || gone)
        return false;

    // Read under the same lock as the grant, so a report handled before the wait starts is not
    // missed.
    const auto handledBefore = reportsHandled;
    ++grantedReports;
    bus.ioReady.notify_all();

    if (bus.reportHandled.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
                                    { return reportsHandled > handledBefore; }))
        return true;

    // Withdraws the unused grant, so that it does not let a report through later, when nobody
    // asked for it.
    grantedReports = 0;
    return false;
}

std::vector<std::vector<juce::uint8>> SimulatedUnit::getWrites() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    return writes;
}

std::vector<std::string> SimulatedUnit::getViolations() const
{
    const std::lock_guard<std::mutex> lock (bus.mutex);
    return violations;
}

// Each getter takes the lock because the counters change on the threads that open, write and wait.
#define WFVORN_LOCKED_GETTER(name, field)                   \
    int SimulatedUnit::name() const                         \
    {                                                       \
        const std::lock_guard<std::mutex> lock (bus.mutex); \
        return field;                                       \
    }

WFVORN_LOCKED_GETTER (getNumReportsSent, reportsSent)
WFVORN_LOCKED_GETTER (getNumOpenAttempts, openAttempts)
WFVORN_LOCKED_GETTER (getNumOpens, opens)
WFVORN_LOCKED_GETTER (getNumCloses, closes)
WFVORN_LOCKED_GETTER (getNumOpenPorts, openPorts)
WFVORN_LOCKED_GETTER (getNumAppliedAnswers, appliedAnswers)
WFVORN_LOCKED_GETTER (getNumKeepAlives, keepAlives)

#undef WFVORN_LOCKED_GETTER

//==============================================================================
SimulatedUnitBus::SimulatedUnitBus() = default;

SimulatedUnitBus::~SimulatedUnitBus()
{
    // Platforms keep a reference to the bus and lock its mutex when they are destroyed, so they
    // have to go first.
    jassert (platforms.empty());
}

std::unique_ptr<HidPlatform> SimulatedUnitBus::createPlatform()
{
    // No lock here: the platform's constructor takes it to register itself, and locking twice
    // would deadlock.
    return std::make_unique<SimulatedHidPlatform> (*this);
}

SimulatedUnit& SimulatedUnitBus::plug (const SimulatedUnit::Options& options)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto path = "sim:unit-" + std::to_string (nextUnitNumber++);
    // The bus owns the unit through a pointer, so the returned reference stays valid while the
    // vector grows and after unplug(). The rising number gives each unit a path of its own.
    units.push_back (std::unique_ptr<SimulatedUnit> (new SimulatedUnit (*this, path, options)));
    present.push_back (units.back().get());
    notifyWatchers();
    return *units.back();
}

void SimulatedUnitBus::unplug (SimulatedUnit& unit)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The unit leaves only the present list; its log and counters can still be read. The two
    // notifies below let armed reads fail and stalled writes return false without waiting for a
    // timeout.
    unit.gone = true;
    present.erase (std::remove (present.begin(), present.end(), &unit), present.end());
    notifyWatchers();
    ioReady.notify_all();
    writeReleased.notify_all();
}

void SimulatedUnitBus::setLockstep (bool shouldStep)
{
    const std::lock_guard<std::mutex> lock (mutex);
    lockstep = shouldStep;
}

void SimulatedUnitBus::setLateCompletions (bool late)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Affects ports closed from now on: they are kept until a later waitForIo() instead of being
    // freed by closePort().
    lateCompletions = late;
}

int SimulatedUnitBus::getNumPlatformsDestroyedWithIoInFlight() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return platformsDestroyedWithIoInFlight;
}

// Bus lock held by plug() and unplug(), which keeps the list of platforms steady during the loop.
void SimulatedUnitBus::notifyWatchers()
{
    for (auto* platform : platforms)
        platform->devicesChanged();
}
} // namespace testing
