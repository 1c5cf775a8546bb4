#pragma once

// The one seam between the device layer and the operating system. Everything the layer needs
// of the OS is here: finding the unit's device paths, hearing about arrivals and removals,
// opening a port with its report sizes, one armed read per port whose completions reach the
// layer on the HID thread, fire-and-forget writes, cancel-and-close, an I/O wait and a wake.
// Plain C++ on purpose: a backend compiles against this header alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Receives the completion of a port's armed read. HID thread, only from inside
    HidPlatform::waitForIo, and never for a port that has been handed to closePort. */
class HidReadHandler
{
public:
    virtual ~HidReadHandler() = default;

    /** A transfer arrived: size bytes with the report id first. The read is no longer armed. */
    virtual void readCompleted (const uint8_t* data, int size) = 0;

    /** The read ended with an error (the device is gone, an I/O error). No longer armed. */
    virtual void readFailed() = 0;
};

/** One open device, made by HidPlatform::openPort and given back through closePort. HID thread. */
class HidPort
{
public:
    virtual ~HidPort() = default;

    /** The longest input report in bytes, the report id byte included. */
    virtual int getInputReportLength() const = 0;

    /** The longest output report in bytes, the report id byte included. */
    virtual int getOutputReportLength() const = 0;

    /** Issues the port's one outstanding read; the handler hears of it in a later waitForIo.
        Returns false if the read cannot be issued. */
    virtual bool armRead (HidReadHandler& handler) = 0;

    /** Sends one output report (report id first) without waiting for it to be sent. The bytes are
        copied before this returns. Returns false if the write cannot be issued. */
    virtual bool write (const uint8_t* data, int size) = 0;
};

class HidPlatform
{
public:
    virtual ~HidPlatform() = default;

    /** The paths of the present HID interfaces with this vendor and product id, in the system's
        order. Message thread. */
    virtual std::vector<std::string> enumerateDevices (uint16_t vendorId, uint16_t productId) = 0;

    /** Calls back on the message thread whenever devices may have come or gone (unfiltered and
        undebounced: the caller collapses bursts). Message thread. */
    virtual void startWatching (std::function<void()> devicesMayHaveChanged) = 0;

    /** After this returns the watch callback is not called again. Message thread. */
    virtual void stopWatching() = 0;

    /** Opens a device path for reading and writing; nullptr on failure. HID thread. */
    virtual std::unique_ptr<HidPort> openPort (const std::string& path) = 0;

    /** Why the last openPort on this thread failed, for the log; empty when not known. */
    virtual std::string getLastOpenError() const { return {}; }

    /** Cancels the port's I/O and closes it. No completion of it reaches a handler afterwards;
        its memory is kept by the platform until the system has finished with it. HID thread. */
    virtual void closePort (std::unique_ptr<HidPort> port) = 0;

    /** Waits up to timeoutMs for I/O and runs the completions that are due, on this thread. Returns
        early after a completion or a wake. HID thread. */
    virtual void waitForIo (int timeoutMs) = 0;

    /** True when no closed port still has I/O in flight, so that the platform may be destroyed
        without the system writing into freed memory. HID thread. */
    virtual bool isIdle() = 0;

    /** Makes a waitForIo in progress, or the next one, return soon. Any thread. */
    virtual void wake() = 0;
};

/** The backend of the platform this is built for: hidraw on Linux, the HID library and
    overlapped I/O on Windows, one that finds nothing elsewhere. */
std::unique_ptr<HidPlatform> createNativeHidPlatform();
