/*
 * Two functions that turn a parameter id into bit masks are checked against a table covering ids 0
 * to 30, each with and without channel linking. The expected parameter mask is computed from the
 * row's id and partner, while the expected section masks are written out in the row. Ids outside
 * the table and a few literal results have tests of their own.
 */
#include "controls/SectionMasks.h"

#include <gtest/gtest.h>

namespace
{
// The parameter ids as the catalogue numbers them.
struct Row
{
    int id;
    // Partners point at each other: row 2 names 3 and row 3 names 2, and both carry the same
    // linkedSections.
    int partner;        // -1: none
    int sections;       // the section bits of the id's own channel
    int linkedSections; // both channels
};

constexpr int hpf1 = 0x1, lpf1 = 0x2, loBoost1 = 0x4, loCut1 = 0x8, hiBoost1 = 0x10, hiCut1 = 0x20;
// The second channel repeats the first one's bits shifted left by 6: 0x1 becomes 0x40 and 0x20
// becomes 0x800.
constexpr int hpf2 = 0x40, lpf2 = 0x80, loBoost2 = 0x100, loCut2 = 0x200, hiBoost2 = 0x400, hiCut2 = 0x800;
// A bit of its own above the twelve section bits, so that "no section" is neither zero nor
// mistaken for a section.
constexpr int none = 0x4000;

const Row rows[] {
    { 0, 1, none, none },                                        // ENGAGE
    { 1, 0, none, none },
    { 2, 3, loBoost1, loBoost1 | loBoost2 },                     // LO BOOST
    { 3, 2, loBoost2, loBoost1 | loBoost2 },
    { 4, 5, loCut1, loCut1 | loCut2 },                           // LO CUT
    { 5, 4, loCut2, loCut1 | loCut2 },
    { 6, 7, loBoost1 | loCut1, loBoost1 | loCut1 | loBoost2 | loCut2 }, // LO Hz: both low sections
    { 7, 6, loBoost2 | loCut2, loBoost1 | loCut1 | loBoost2 | loCut2 },
    { 8, 9, hiBoost1, hiBoost1 | hiBoost2 },                     // HI BOOST CURVE
    { 9, 8, hiBoost2, hiBoost1 | hiBoost2 },
    { 10, 11, hiBoost1, hiBoost1 | hiBoost2 },                   // HI BOOST
    { 11, 10, hiBoost2, hiBoost1 | hiBoost2 },
    { 12, 13, hiBoost1, hiBoost1 | hiBoost2 },                   // HI BOOST KHz
    { 13, 12, hiBoost2, hiBoost1 | hiBoost2 },
    { 14, 15, hiCut1, hiCut1 | hiCut2 },                         // HI CUT
    { 15, 14, hiCut2, hiCut1 | hiCut2 },
    { 16, 17, hiCut1, hiCut1 | hiCut2 },                         // HI CUT KHz
    { 17, 16, hiCut2, hiCut1 | hiCut2 },
    { 18, 19, none, none },                                      // GAIN
    { 19, 18, none, none },
    { 20, -1, none, none },                                      // VALVE ENGAGE
    { 21, 22, hpf1, hpf1 | hpf2 },                               // DSP HPF FREQUENCY
    { 22, 21, hpf2, hpf1 | hpf2 },
    { 23, 24, hpf1, hpf1 | hpf2 },                               // DSP HPF SLOPE
    { 24, 23, hpf2, hpf1 | hpf2 },
    { 25, 26, lpf1, lpf1 | lpf2 },                               // DSP LPF FREQUENCY
    { 26, 25, lpf2, lpf1 | lpf2 },
    { 27, 28, lpf1, lpf1 | lpf2 },                               // DSP LPF SLOPE
    { 28, 27, lpf2, lpf1 | lpf2 },
    { 29, -1, none, none },                                      // SNAPSHOT
    { 30, -1, none, none },                                      // CHANNEL LINKED
};

// Bit 31, one above the highest id, so no valid id can produce it. The cast is needed because the
// literal does not fit a signed int.
constexpr int noParameter = (int) 0x80000000u;
} // namespace

TEST (SectionMasks, EveryIdMapsToItsBitsLinkedAndUnlinked)
{
    for (const auto& row : rows)
    {
        const auto own = 1 << row.id;
        // The partner is tested first because a shift by -1 is undefined. Id 21 with partner 22
        // gives 0x200000 | 0x400000 = 0x600000.
        const auto both = row.partner < 0 ? own : own | (1 << row.partner);

        EXPECT_EQ (parameterIdToMask (row.id, false), own) << "id " << row.id;
        EXPECT_EQ (parameterIdToMask (row.id, true), both) << "id " << row.id << " linked";
        EXPECT_EQ (parameterIdToFilterSectionMask (row.id, false), row.sections) << "id " << row.id;
        EXPECT_EQ (parameterIdToFilterSectionMask (row.id, true), row.linkedSections) << "id " << row.id << " linked";
    }
}

TEST (SectionMasks, IdsOutsideTheCatalogueMeanNothing)
{
    // 31 is the first id past the end. 32 and 64 are here because hardware that takes shift counts
    // modulo 32 would return the bit of id 0 for them.
    for (const auto id : { -100, -1, 31, 32, 64, 1000 })
        for (const auto linked : { false, true })
        {
            EXPECT_EQ (parameterIdToMask (id, linked), noParameter) << id;
            EXPECT_EQ (parameterIdToFilterSectionMask (id, linked), none) << id;
        }
}

TEST (SectionMasks, DocumentedCornerValues)
{
    // Plain literals, so a mistake in the table test's own shifting could not hide here.
    EXPECT_EQ (parameterIdToMask (30, false), 0x40000000);
    EXPECT_EQ (parameterIdToMask (2, true), 0xC);
    EXPECT_EQ (parameterIdToMask (3, true), 0xC);
    EXPECT_EQ (parameterIdToMask (21, true), 0x600000);
    EXPECT_EQ (parameterIdToMask (22, true), 0x600000);
    EXPECT_EQ (parameterIdToMask (20, true), 0x100000);
    EXPECT_EQ (parameterIdToFilterSectionMask (6, false), 0xC);
}
