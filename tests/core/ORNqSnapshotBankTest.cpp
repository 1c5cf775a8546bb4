/*
 * Checks a bank of values addressed by parameter id and snapshot row, together with its clipboard,
 * against a real registry. Most tests first fill the cells with distinct numbers, make one kind of
 * change, then read the grid back, so a write to a wrong cell shows up as well as a missing one.
 * Selecting a row goes through the same setter as an ordinary change, and that selection decides
 * where later current-value writes land. The clipboard is filled from the registry and not from
 * the rows.
 */
#include "core/ORNqSnapshotBank.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Valid ids run from 0 to 30, so 31 and -1 are the nearest ids outside the bank.
constexpr int numIds = 31;
constexpr int numRows = 32;

/** A value that tells the row and the column it was written to. */
float cellValue (int id, int snapshot) { return (float) (1000 * snapshot + id) + 0.25f; }

// Base classes are constructed before members, so the registry exists when the bank receives its
// address, and the bank is destroyed first. GoogleTest builds a new fixture for each test, so no
// selection or clipboard carries over.
struct ORNqSnapshotBankTest : ::testing::Test, ::testing::RegistryFixture
{
    ORNqSnapshotBank bank { &registry };

    // Ids stay below 1000, so no two cells match: id 5 in row 2 holds 2005.25. The quarter is
    // exact in a float, which allows comparison with EXPECT_EQ. The snapshot column is filled too,
    // without moving the selected row.
    void fillEveryCell()
    {
        for (int s = 0; s < numRows; ++s)
            for (int id = 0; id < numIds; ++id)
                bank.setValue (id, cellValue (id, s), s);
    }
};

//==============================================================================
TEST_F (ORNqSnapshotBankTest, startsAtRowZeroWithoutClipboard)
{
    EXPECT_EQ (bank.getCurrentSnapshot(), 0);
    EXPECT_FALSE (bank.isClipboardValid());
}

TEST_F (ORNqSnapshotBankTest, cellsAreIndependent)
{
    fillEveryCell();

    for (int s = 0; s < numRows; ++s)
        for (int id = 0; id < numIds; ++id)
            ASSERT_EQ (bank.getValue (id, s), cellValue (id, s)) << "id " << id << " snapshot " << s;
}

TEST_F (ORNqSnapshotBankTest, fillingAllRowsWithTheDefaults)
{
    fillEveryCell();

    for (int id = 0; id < numIds; ++id)
        bank.setValueInAllSnapshots (id, (float) getParamDefaultValue (id));

    for (int s = 0; s < numRows; ++s)
        for (int id = 0; id < numIds; ++id)
            ASSERT_EQ (bank.getValue (id, s), (float) getParamDefaultValue (id)) << "id " << id << " snapshot " << s;
}

TEST_F (ORNqSnapshotBankTest, selectingASnapshotClampsTheRowAndKeepsTheValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The fraction is cut off, not rounded, and the result is held to 0..31: 3.7 gives row 3, 31.9
    // gives 31, -0.5 gives 0. NaN selects row 0.
    const struct
    {
        float value;
        int row;
    } cases[] = {
        { 3.0f, 3 },
        { 3.7f, 3 },
        { 31.9f, 31 },
        { 31.0f, 31 },
        { 40.0f, 31 },
        { 1.0e12f, 31 },
        { -2.0f, 0 },
        { -0.5f, 0 },
        { 0.0f, 0 },
        { -1.0e12f, 0 },
        { nan, 0 },
    };

    for (auto& c : cases)
    {
        // Needed for each case, because the previous one overwrote the snapshot column in every
        // row.
        fillEveryCell();
        bank.setCurrentValue (snapshot, 17.0f); // a row other than every expected one
        bank.setCurrentValue (snapshot, c.value);

        EXPECT_EQ (bank.getCurrentSnapshot(), c.row) << "value " << c.value;

        for (int s = 0; s < numRows; ++s)
        {
            // The value is stored as given in all rows, not clamped: 40 selects row 31 but reads
            // back as 40.
            const auto stored = bank.getValue (snapshot, s);
            // NaN never equals itself, so that case needs isnan.
            EXPECT_TRUE (stored == c.value || (std::isnan (c.value) && std::isnan (stored))) << "value " << c.value << " row " << s;

            // The selection writes only its own column.
            for (int id = 0; id < numIds; ++id)
            {
                if (id != snapshot)
                    ASSERT_EQ (bank.getValue (id, s), cellValue (id, s)) << "id " << id << " row " << s;
            }
        }
    }
}

TEST_F (ORNqSnapshotBankTest, changesGoToTheSelectedRowOnly)
{
    fillEveryCell();
    // Must come first: it selects the row that the next two calls write.
    bank.setCurrentValue (snapshot, 4.0f);
    bank.setCurrentValue (gainCh1, -7.5f);
    bank.setCurrentValue (channelLinked, 0.0f);

    for (int s = 0; s < numRows; ++s)
    {
        EXPECT_EQ (bank.getValue (gainCh1, s), s == 4 ? -7.5f : cellValue (gainCh1, s)) << "row " << s;
        EXPECT_EQ (bank.getValue (channelLinked, s), s == 4 ? 0.0f : cellValue (channelLinked, s)) << "row " << s;
    }
}

TEST_F (ORNqSnapshotBankTest, aSnapshotOutsideTheBankReadsTheCurrentRow)
{
    fillEveryCell();
    bank.setCurrentValue (snapshot, 7.0f);

    // Reads outside the bank fall back to the selected row 7, not to the nearest row or zero.
    for (int outside : { 32, -1, 1000 })
        EXPECT_EQ (bank.getValue (loHzCh1, outside), cellValue (loHzCh1, 7)) << "snapshot " << outside;
}

TEST_F (ORNqSnapshotBankTest, idsAndSnapshotsOutsideTheBankAreIgnored)
{
    fillEveryCell();

    // Unlike reads, writes with a bad row are dropped. Row 0 is selected here, so a fallback would
    // leave 99 in it.
    bank.setValue (gainCh1, 99.0f, 32);
    bank.setValue (gainCh1, 99.0f, -1);
    bank.setValue (31, 99.0f, 0);
    bank.setValue (-1, 99.0f, 0);
    bank.setValueInAllSnapshots (31, 99.0f);
    bank.setValueInAllSnapshots (-1, 99.0f);
    bank.setCurrentValue (31, 99.0f);
    bank.setCurrentValue (-1, 99.0f);

    for (int s = 0; s < numRows; ++s)
        for (int id = 0; id < numIds; ++id)
            ASSERT_EQ (bank.getValue (id, s), cellValue (id, s)) << "id " << id << " snapshot " << s;

    EXPECT_EQ (bank.getCurrentSnapshot(), 0);
    EXPECT_EQ (bank.getValue (31, 0), 0.0f);
    EXPECT_EQ (bank.getValue (-1, 0), 0.0f);
}

//==============================================================================
TEST_F (ORNqSnapshotBankTest, copyTakesTheRegistryValuesAndPublishesCanPasteEveryTime)
{
    ::testing::ScopedNonAutomatableRecorder recorder (registry, { canPaste });
    fillEveryCell();

    // Gives each id its own value, from -3 for id 0 to 12 for id 30, all different from the bank's
    // cells.
    for (int id = 0; id < numIds; ++id)
        registry.setAutomatableValue (nullptr, id, 0.5f * (float) id - 3.0f);

    bank.copyCurrentValues();

    EXPECT_TRUE (bank.isClipboardValid());
    // Stops the test here if nothing was published, since the next lines index the first entry.
    ASSERT_EQ (recorder.count (canPaste), 1);
    EXPECT_TRUE (recorder.valuesOf (canPaste)[0].isBool());
    EXPECT_TRUE ((bool) recorder.valuesOf (canPaste)[0]);

    // The clipboard is a copy: later changes of the registry do not reach it.
    for (int id = 0; id < numIds; ++id)
        registry.setAutomatableValue (nullptr, id, 123.0f);

    for (int id = 0; id < numIds; ++id)
        EXPECT_EQ (bank.getClipboardValue (id), 0.5f * (float) id - 3.0f) << "id " << id;

    EXPECT_EQ (bank.getClipboardValue (31), 0.0f);
    EXPECT_EQ (bank.getClipboardValue (-1), 0.0f);

    // The rows are not the clipboard.
    for (int s = 0; s < numRows; ++s)
        for (int id = 0; id < numIds; ++id)
            ASSERT_EQ (bank.getValue (id, s), cellValue (id, s));

    // Already true, told again.
    bank.copyCurrentValues();
    EXPECT_EQ (recorder.count (canPaste), 2);
    // The second copy replaced the clipboard with the registry's newer values.
    EXPECT_EQ (bank.getClipboardValue (gainCh2), 123.0f);
}
} // namespace
