#pragma once

#include <cstddef>
#include <cstdint>

/** The report sizes a HID report descriptor declares, as the system reports them: the longest
    report of each kind plus the report id byte, which is counted even when the device does not
    number its reports. */
struct HidReportLengths
{
    int inputReportLength = 0;
    int outputReportLength = 0;

    /** True when the descriptor numbers its reports, so a raw read starts with the id. */
    bool usesReportIds = false;
};

/** Reads the report sizes of a descriptor; zero lengths when it declares no report of that kind
    or cannot be parsed. */
HidReportLengths parseHidReportLengths (const uint8_t* descriptor, size_t size);
