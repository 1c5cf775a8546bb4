#pragma once

#include "hardware/HidPlatform.h"

#include <juce_events/juce_events.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing
{
class SimulatedUnitBus;
class SimulatedHidPlatform;
class SimulatedPort;

/** A unit as the device layer meets it: once opened it reports every few milliseconds on its own
    (the first report already carries its serial number), repeats itself when nothing happens,
    takes command-8 answers into its settable fields and shows them in its next report, ignores
    keep-alives, and lets a test turn its knobs and inject faults. It also checks the plug-in's
    write discipline. Every method may be called from any thread. */
class SimulatedUnit
{
public:
    struct Options
    {
        juce::uint32 serialNumber = 123456;
        int reportIntervalMs = 10;
        uint16_t vendorId = 0x04D8;
        uint16_t productId = 0xF080;
        int inputReportLength = 65; // report id included
        int outputReportLength = 65;

        /** Counts the reports in bytes 62-63 (big-endian), which the plug-in does not read, so a
            test can follow their order. Off: an idle unit repeats itself byte for byte. */
        bool stampSequence = false;
    };

    const std::string& getPath() const noexcept { return path; }

    /** The payload of the next report. */
    std::array<juce::uint8, 64> getReport() const;

    /** One front-panel step: the byte takes this value at once. */
    void setByte (int byteOffset, juce::uint8 value);

    /** A knob turned steadily: one raw step toward target every stepIntervalMs. */
    void rampByte (int byteOffset, juce::uint8 target, int stepIntervalMs);
    bool isRamping() const;

    void setReportInterval (int ms);

    // Faults --------------------------------------------------------------------------------
    /** Answers no longer change these bits of the byte. */
    void refuseEcho (int byteOffset, juce::uint8 bits = 0xFF);

    /** The next count answers are lost on the way (still checked for discipline). */
    void dropAnswers (int count);

    /** The next count reports are transfers of this many bytes (report id included). */
    void sendWrongLengthReports (int count, int length);

    /** The next count opens fail. */
    void failOpens (int count);

    /** The next count reads cannot be issued. */
    void failArms (int count);

    /** The next count armed reads end with an error while the unit stays on the bus (its node
        failed, or it was pulled and plugged back on the same path faster than a rescan). */
    void failReads (int count);

    /** While stalled, every write waits inside the port until the stall ends (or the unit is
        pulled out), as a write to a unit that stops taking output does on Linux. A wake of the
        platform (the device layer's exit request) gives the waiting write up, unless the stall
        is to outlast wakes: a HID thread that a busy machine does not run for a while. */
    void stallWrites (bool shouldStall, bool evenPastWakes = false);
    /** Writes that have met a stall so far. */
    int getNumStalledWrites() const;

    // What happened -------------------------------------------------------------------------
    /** Every write, as received: report id first. */
    std::vector<std::vector<juce::uint8>> getWrites() const;

    /** Breaches of the write discipline: a write without a report before it, a second write
        for one report, a write that is not 65 bytes with report id 0 first. */
    std::vector<std::string> getViolations() const;

    int getNumReportsSent() const;
    int getNumOpenAttempts() const;
    int getNumOpens() const;
    int getNumCloses() const;
    int getNumOpenPorts() const;
    int getNumAppliedAnswers() const;
    int getNumKeepAlives() const;

    // Lockstep --------------------------------------------------------------------------------
    /** Whether a read of this unit is armed, so that a report granted now is delivered. */
    bool hasArmedRead() const;

    /** With the bus in lockstep: lets one report go to the armed read and waits (up to
        timeoutMs) until the device layer has handled it, its answer included. False when no read
        is armed or the report was not handled in time (the grant is then withdrawn). */
    bool deliverReport (int timeoutMs);

private:
    friend class SimulatedUnitBus;
    friend class SimulatedHidPlatform;
    friend class SimulatedPort;

    struct Ramp
    {
        int byteOffset;
        juce::uint8 target;
        int stepIntervalMs;
        std::chrono::steady_clock::time_point nextStep;
    };

    SimulatedUnit (SimulatedUnitBus& bus, std::string path, const Options& options);

    /** Bus lock held. */
    void receiveWrite (SimulatedPort& port, const juce::uint8* data, int size);
    void advanceRamps (std::chrono::steady_clock::time_point now);
    /** Bus lock held: while "CHANNEL LINKED" is on both before and after, copies what changed
        since before on one channel only to the other. */
    void linkChannels (const std::array<juce::uint8, 64>& before);

    SimulatedUnitBus& bus;
    const std::string path;
    const Options options;

    // Guarded by the bus's mutex.
    std::array<juce::uint8, 64> report {};
    std::array<juce::uint8, 64> refusedBits {};
    std::vector<Ramp> ramps;
    int reportIntervalMs;
    bool gone = false;
    int answersToDrop = 0;
    int wrongLengthReports = 0;
    int wrongLength = 0;
    int opensToFail = 0;
    int armsToFail = 0;
    bool writesStalled = false;
    bool stallOutlastsWakes = false;
    int readsToFail = 0;
    int stalledWrites = 0;
    juce::uint16 sequence = 0;
    int grantedReports = 0;
    int reportsHandled = 0;

    std::vector<std::vector<juce::uint8>> writes;
    std::vector<std::string> violations;
    int reportsSent = 0;
    int openAttempts = 0;
    int opens = 0;
    int closes = 0;
    int openPorts = 0;
    int appliedAnswers = 0;
    int keepAlives = 0;
};

/** The USB bus of the simulation: units are plugged in and pulled out from any thread, and each
    device layer reaches them through a platform made here. The bus must outlive its platforms. */
class SimulatedUnitBus
{
public:
    SimulatedUnitBus();
    ~SimulatedUnitBus();

    /** A platform for one device layer; it hears of arrivals and removals on the message thread. */
    std::unique_ptr<HidPlatform> createPlatform();

    /** Plugs a new unit in. The unit lives as long as the bus. */
    SimulatedUnit& plug (const SimulatedUnit::Options& options = {});

    /** Pulls a unit out mid-stream: its armed reads fail, its writes fail, it is no longer found. */
    void unplug (SimulatedUnit& unit);

    /** In lockstep a unit sends a report only when deliverReport grants one; failed reads still
        end at once. Set before any unit is opened. */
    void setLockstep (bool shouldStep);

    /** Whether a closed port's cancelled read only comes back in a later wait, as on Windows. */
    void setLateCompletions (bool late);

    /** Platforms destroyed while a closed port of theirs still had I/O in flight: on a real
        system, freed memory the system could still write into. */
    int getNumPlatformsDestroyedWithIoInFlight() const;

private:
    friend class SimulatedUnit;
    friend class SimulatedHidPlatform;
    friend class SimulatedPort;

    void notifyWatchers(); // lock held

    mutable std::mutex mutex;
    std::condition_variable ioReady;
    std::condition_variable writeReleased;
    std::condition_variable reportHandled;
    bool lockstep = false;
    std::vector<std::unique_ptr<SimulatedUnit>> units; // all ever plugged, in order
    std::vector<SimulatedUnit*> present;
    std::vector<SimulatedHidPlatform*> platforms;
    bool lateCompletions = false;
    int nextUnitNumber = 1;
    int platformsDestroyedWithIoInFlight = 0;
};
} // namespace testing
