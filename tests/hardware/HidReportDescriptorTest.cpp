/*
 * Feeds hand-written HID report descriptors to parseHidReportLengths and checks the input and
 * output lengths it derives and whether reports are numbered. One table pairs each descriptor with
 * its expected results, and one loop parses and compares them.
 */
#include "hardware/HidReportDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// For an empty vector, data() may be null, with size 0.
HidReportLengths parse (const std::vector<uint8_t>& d) { return parseHidReportLengths (d.data(), d.size()); }

// A vendor-defined interface with 64-byte input and output reports and no report ids: the unit.
const std::vector<uint8_t> unitDescriptor = {
    0x06, 0x00, 0xFF, // usage page (vendor)
    0x09, 0x01, // usage
    0xA1, 0x01, // collection (application)
    0x19, 0x01, 0x29, 0x40, // usage minimum, maximum
    0x15, 0x00, 0x26, 0xFF, 0x00, // logical minimum 0, maximum 255
    0x75, 0x08, 0x95, 0x40, // report size 8, count 64
    0x81, 0x02, // input
    0x19, 0x01, 0x29, 0x40,
    0x91, 0x02, // output
    0xC0 // end collection
};
} // namespace

TEST (HidReportDescriptor, LengthsCountTheLongestReportAndTheIdByte)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> descriptor;
        // In bytes, counting the id byte even when no ids are declared; 0 means no report that
        // way.
        int input, output;
        bool ids;
    };

    // With push and pop, the inputs share one report: 4 fields of 16 bits, then 4 of the restored
    // 8, give 8 + 4 + 1 = 13. Numbered reports are not summed: the longer of 8 and 16, plus 1, is
    // 17.
    const Case cases[] = {
        { "the unit", unitDescriptor, 65, 65, false },
        { "numbered reports of 8 and 16 bytes, one output of 2 bytes",
          { 0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02,
            0x85, 0x02, 0x95, 0x10, 0x81, 0x02,
            0x85, 0x03, 0x95, 0x02, 0x91, 0x02 },
          17,
          3,
          true },
        { "bits rounded up to bytes", { 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03 }, 2, 0, false },
        { "push and pop restore the report size",
          { 0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4, 0x81, 0x02 },
          13,
          0,
          false },
        { "a long item is skipped", { 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x02, 0x91, 0x02 }, 0, 3, false },
        { "an item cut short", { 0x75, 0x08, 0x96, 0x40 }, 0, 0, false },
        { "a pop without a push", { 0xB4 }, 0, 0, false },
        { "empty", {}, 0, 0, false },
    };

    for (auto& c : cases)
    {
        const auto lengths = parse (c.descriptor);
        // EXPECT lets later cases run after a mismatch; the name identifies the failing one.
        EXPECT_EQ (lengths.inputReportLength, c.input) << c.name;
        EXPECT_EQ (lengths.outputReportLength, c.output) << c.name;
        EXPECT_EQ (lengths.usesReportIds, c.ids) << c.name;
    }
}
