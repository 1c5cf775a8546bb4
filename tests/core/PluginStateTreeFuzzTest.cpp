// Property test of the state reader against damaged and hostile data. Built with the address
// sanitizer (WFVORN_SANITIZERS=address,undefined) it also catches reads out of bounds and
// allocations beyond reason; the seed is fixed, so a failure repeats.

#include "core/PluginStateTree.h"
#include "core/PresetManager.h"
#include "support/PluginStateFixture.h"

#include <cmath>
#include <limits>

using testing::PluginStateTest;
using testing::pumpMessages;
using testing::StateBuilder;

namespace
{
// Each randomised test starts its own generator from this value, so a test run alone draws the
// same cases as in a full run. Adding or removing one draw shifts everything drawn after it.
constexpr juce::int64 seed = 0x5eed0f0a11ce;

//==============================================================================
// What the registry may hold after any load, written out independently of the catalogue.
bool isOneOf (float v, std::initializer_list<double> values)
{
    for (auto x : values)
        if ((double) v == x)
            return true;

    return false;
}

// Answers from fixed lists and ranges per id. An id without a case of its own falls to the knob
// range of 0 to 10, so a new parameter with another range needs its own case here.
bool isLegalAutomatable (int id, float v)
{
    if (! std::isfinite (v))
        return false;

    switch (id)
    {
        case engageCh1: case engageCh2: case valveEngage: case channelLinked:
            return v == 0.0f || v == 1.0f;
        case loHzCh1: case loHzCh2:
            return isOneOf (v, { 20.0, 30.0, 60.0, 100.0 });
        case hiBoostKHzCh1: case hiBoostKHzCh2:
            return isOneOf (v, { 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 12000.0, 16000.0, 20000.0, 28000.0 });
        case hiCutKHzCh1: case hiCutKHzCh2:
            return isOneOf (v, { 5000.0, 10000.0, 20000.0 });
        case dspHpfSlopeCh1: case dspHpfSlopeCh2: case dspLpfSlopeCh1: case dspLpfSlopeCh2:
            return isOneOf (v, { 0.0, 12.0, 24.0 });
        case gainCh1: case gainCh2:
            return v >= -8.0f && v <= 8.0f;
        case dspHpfFrequencyCh1: case dspHpfFrequencyCh2:
            return v >= 20.0f && v <= 500.0f;
        case dspLpfFrequencyCh1: case dspLpfFrequencyCh2:
            return v >= 1000.0f && v <= 20000.0f;
        // A row number must be whole as well as in range: 3.5 lies within 0 to 31 but differs from
        // its floor, 3, and fails.
        case snapshot:
            return v >= 0.0f && v <= 31.0f && v == std::floor (v);
        default: // the knobs
            return v >= 0.0f && v <= 10.0f;
    }
}

// Compares only the kind of value, taking the setting's default as the pattern. An int 1 in a bool
// setting fails here, although the two compare equal as vars.
bool hasDefaultType (int id, const juce::var& v)
{
    const auto d = getNonAutomatableDefault (id);
    return d.isBool() == v.isBool() && d.isInt() == v.isInt() && d.isInt64() == v.isInt64() && d.isDouble() == v.isDouble()
           && d.isString() == v.isString() && d.isArray() == v.isArray();
}

// An ASSERT in a helper leaves only the helper, so a caller that loops has to ask HasFatalFailure
// afterwards to stop. The case number goes into each message to name the failing input.
void expectOnlyLegalValues (ORNqParamsManager& pm, int caseNumber)
{
    for (int id = 0; id < numAutomatableParams; ++id)
    {
        ASSERT_TRUE (isLegalAutomatable (id, pm.getAutomatableValue (id)))
            << "case " << caseNumber << ": " << getAutomatableParamName (id, false) << " = " << pm.getAutomatableValue (id);

        for (int row = 0; row < 32; ++row)
            ASSERT_TRUE (isLegalAutomatable (id, pm.getSnapshotBank().getValue (id, row)))
                << "case " << caseNumber << ": row " << row << " " << getAutomatableParamName (id, false);
    }

    for (int id = 0; id < numNonAutomatableParams; ++id)
        ASSERT_TRUE (hasDefaultType (id, pm.getNonAutomatableValue (id)))
            << "case " << caseNumber << ": " << getNonAutomatableParamName (id) << " = " << pm.getNonAutomatableValue (id).toString();

    const auto scale = (double) pm.getNonAutomatableValue (scaleFactor);
    ASSERT_TRUE (scale >= 0.5 && scale <= 2.0) << "case " << caseNumber;
    ASSERT_LE (pm.getNonAutomatableValue (selectedPreset).toString().length(), 1024) << "case " << caseNumber;
}

//==============================================================================
// Mutations.

juce::var hostileValue (juce::Random& r)
{
    switch (r.nextInt (14))
    {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return 1.0e308;
        case 4: return -1.0e308;
        case 5: return std::numeric_limits<juce::int64>::max();
        case 6: return std::numeric_limits<int>::min();
        case 7: return "12.5";
        // 2500 characters, more than twice the 1024 that expectOnlyLegalValues allows for the
        // preset name, so taking it over whole would fail the case.
        case 8: return juce::String::repeatedString ("long ", 500);
        case 9: return juce::var (juce::Array<juce::var> { 1.0, "x", juce::Array<juce::var> { 2 } });
        case 10: return juce::var (juce::MemoryBlock (32, true));
        case 11: return r.nextBool();
        case 12: return (r.nextDouble() - 0.5) * std::pow (10.0, r.nextInt (12));
        default: return r.nextInt (70) - 5;
    }
}

// Walks down from the root, stopping at each node that has children with a chance of one in three.
// In a tree of three levels that picks the root in 1/3 of the draws, a middle node in 2/9 and a
// leaf in 4/9. The result shares its data with the tree, so changing it changes the tree.
juce::ValueTree randomNode (juce::ValueTree tree, juce::Random& r)
{
    for (;;)
    {
        if (tree.getNumChildren() == 0 || r.nextInt (3) == 0)
            return tree;

        tree = tree.getChild (r.nextInt (tree.getNumChildren()));
    }
}

/** Changes a readable tree in ways a damaged or foreign file would: wrong types, numbers out of
    range or not finite, odd ids, rows and names, moved or doubled nodes, another root. */
juce::MemoryBlock mutateTree (juce::ValueTree tree, juce::Random& r)
{
    // A ValueTree is a handle to shared data: without the copy the changes would pile up in the
    // corpus and each case would depend on those before it.
    tree = tree.createCopy();
    const juce::Identifier properties[] = { "VALUE", "PARAM_ID", "SNAP_NO", "NAME" };
    const char* roots[] = { "vORN_WF_0_9_1_BUILD", "vORN_WF_0_9_0_BUILD", "ORNq_WF_0_9_0_BUILD", "SNAPSHOT" };

    for (int n = 1 + r.nextInt (6); --n >= 0;)
    {
        auto node = randomNode (tree, r);

        switch (r.nextInt (8))
        {
            case 0:
            case 1:
            case 2:
                node.setProperty (properties[r.nextInt (4)], hostileValue (r), nullptr);
                break;
            case 3:
                node.setProperty ("NAME", getNonAutomatableParamName (r.nextInt (numNonAutomatableParams)), nullptr);
                break;
            case 4:
                node.removeProperty (properties[r.nextInt (4)], nullptr);
                break;
            case 5:
                // The root has no parent and is left as it is. A node can have only one parent, so
                // a copy is appended; it comes last, which for a row means the same SNAP_NO turns
                // up twice.
                if (node.getParent().isValid())
                    node.getParent().appendChild (node.createCopy(), nullptr);
                break;
            case 6:
                if (node.getParent().isValid())
                    node.getParent().removeChild (node, nullptr);
                break;
            default:
            {
                // The type of a tree is fixed when it is made, so a new root takes over the
                // contents of the old one. This case works on the whole tree and ignores the drawn
                // node; later turns change the new root.
                juce::ValueTree renamed (roots[r.nextInt (4)]);
                renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
                tree = renamed;
                break;
            }
        }
    }

    return testing::toBytes (tree);
}

/** A compressed integer as JUCE writes it. */
void appendCompressedInt (juce::MemoryBlock& block, int value)
{
    juce::MemoryOutputStream out (block, true);
    out.writeCompressedInt (value);
}

/** Damages the bytes themselves: flipped bits, cut or padded data, and counts or sizes that
    claim far more than the data holds. */
juce::MemoryBlock mutateBytes (juce::MemoryBlock bytes, juce::Random& r)
{
    for (int n = 1 + r.nextInt (4); --n >= 0;)
    {
        // Size and pointer are fetched anew in each turn, because cutting and inserting change the
        // length and may move the block.
        const auto size = (int) bytes.getSize();

        if (size == 0)
            break;

        auto* data = static_cast<uint8_t*> (bytes.getData());

        switch (r.nextInt (6))
        {
            case 0:
                data[r.nextInt (size)] ^= (uint8_t) (1 << r.nextInt (8));
                break;

            case 1:
                data[r.nextInt (size)] = (uint8_t) r.nextInt (256);
                break;

            case 2:
                // Keeps 0 to size - 1 bytes, so this cuts off at least one byte and may empty the
                // block, which ends the loop in the next turn.
                bytes.setSize ((size_t) r.nextInt (size));
                break;

            case 3:
            {
                juce::MemoryBlock junk ((size_t) (1 + r.nextInt (16)));

                for (size_t i = 0; i < junk.getSize(); ++i)
                    junk[i] = (char) r.nextInt (256);

                bytes.insert (junk.getData(), junk.getSize(), (size_t) r.nextInt (size));
                break;
            }

            default:
            {
                // Counts follow the zero that ends a type or a name: put a huge or negative one
                // in place of the first byte after a zero.
                std::vector<int> zeros;

                // The last byte is left out so that the position after a zero still exists: with
                // 10 bytes the last zero considered is at 8 and its successor at 9. Zeros inside
                // numbers qualify too, so claims also land in the middle of values.
                for (int i = 0; i < size - 1; ++i)
                    if (data[i] == 0)
                        zeros.push_back (i);

                if (zeros.empty())
                    break;

                const auto at = (size_t) zeros[(size_t) r.nextInt ((int) zeros.size())] + 1;
                // min() + 1 is the lowest int whose magnitude still fits an int, which matters
                // because the sign is stored apart from the magnitude.
                const int claims[] = { std::numeric_limits<int>::max(), 0x10000000, 1 << 20, -1, std::numeric_limits<int>::min() + 1 };
                juce::MemoryBlock count;
                appendCompressedInt (count, claims[r.nextInt (5)]);
                // One byte makes way for two to five: -1 takes a length byte and one more, the
                // largest int a length byte and four. What follows moves back by one to four
                // bytes.
                bytes.removeSection (at, 1);
                bytes.insert (count.getData(), count.getSize(), at);
                break;
            }
        }
    }

    return bytes;
}
} // namespace

//==============================================================================
TEST_F (PluginStateTest, damagedAndHostileStatesNeverCrashHangOrLeaveIllegalValues)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();

    // The corpus: a full state, a factory preset in the previous layout, one in this layout.
    auto source = makeProcessor();

    for (int row = 0; row < 32; ++row)
        source->getParamsManager().getSnapshotBank().setValue (gainCh1, (float) (row % 17 - 8), row);

    const auto bankBytes = getFactoryBank();
    const auto bank = juce::ValueTree::readFromData (bankBytes.getData(), bankBytes.getSize());
    const auto fullState = getState (*source);
    const juce::ValueTree corpus[] = { juce::ValueTree::readFromData (fullState.getData(), fullState.getSize()),
                                       bank.getChild (4), bank.getChild (41) };

    juce::Random random (seed);
    constexpr int numCases = 5000;

    for (int i = 0; i < numCases; ++i)
    {
        // Mostly the small factory presets: a full state takes many times longer to read.
        const auto pick = random.nextInt (8);
        // Pick 0 takes the full state; 2, 4 and 6 give index 1 and the four odd picks index 2. The
        // shares are 1/8, 3/8 and 4/8.
        const auto& start = corpus[pick == 0 ? 0 : 1 + pick % 2];
        const auto kind = random.nextInt (3);
        auto bytes = kind == 0 ? mutateTree (start, random)
                   : kind == 1 ? mutateBytes (testing::toBytes (start), random)
                               : mutateBytes (mutateTree (start, random), random);

        EXPECT_NO_THROW (setState (*p, bytes));
        EXPECT_NO_THROW (pm.setStateFromData (bytes.getData(), (int) bytes.getSize(), true));

        expectOnlyLegalValues (pm, i);

        if (HasFatalFailure())
            return;

        if (i % 100 == 0)
            pumpMessages();
    }

    // Runs what the last loads left waiting, since values changed there have to be legal too.
    pumpMessages();
    expectOnlyLegalValues (pm, numCases);
}

TEST_F (PluginStateTest, bytesCutShortChangeNothing)
{
    auto source = makeProcessor();
    auto& sourceBank = source->getParamsManager().getSnapshotBank();

    // Gain 5 in every row and a scale of 1.5 among the settings, which are written last, make both
    // ends of the state differ from a fresh instance, so a partly applied state would show.
    for (int row = 0; row < 32; ++row)
        for (int id = 0; id < snapshot; ++id)
            sourceBank.setValue (id, id == gainCh1 ? 5.0f : sourceBank.getValue (id, row), row);

    source->getParamsManager().setNonAutomatableValue (nullptr, scaleFactor, 1.5);
    const auto full = getState (*source);

    auto p = makeProcessor();
    const auto before = getState (*p);
    juce::Random random (seed);

    // A state cut anywhere short of its end is no value tree: applying what came before the cut
    // would leave the instance half in one state, half in another.
    for (int i = 0; i < 300; ++i)
    {
        const auto length = (size_t) random.nextInt ((int) full.getSize());
        // The cut bytes get a block of exactly their length, so under the address sanitizer a read
        // past the cut is reported, not served from the rest of the state.
        setState (*p, juce::MemoryBlock (full.getData(), length));
    }

    EXPECT_EQ (getState (*p), before);

    // Guards the check above against being empty: the complete state does change this instance.
    setState (*p, full);
    EXPECT_NE (getState (*p), before);
}

TEST_F (PluginStateTest, hostileCountsAreRefusedBeforeAnythingIsReserved)
{
    // Each of these would make JUCE's own reader reserve gigabytes or loop for billions of
    // turns: a child count, an array length and a binary size far beyond the data, and a
    // nesting far deeper than any state.
    const auto node = [] (const char* type, int numProperties)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeString (type);
        out.writeCompressedInt (numProperties);
        // The stream grows the block ahead of what it holds. Flushing trims it to the bytes
        // written before the block is returned, so that appending continues at the right place.
        out.flush();
        return block;
    };

    juce::MemoryBlock childCount = node ("vORN_WF_0_9_1_BUILD", 0);
    appendCompressedInt (childCount, std::numeric_limits<int>::max());

    juce::MemoryBlock arrayLength = node ("vORN_WF_0_9_1_BUILD", 1);
    {
        juce::MemoryOutputStream out (arrayLength, true);
        out.writeString ("VALUE");
        // The size covers the type byte and the five bytes of the length, 1 + 5 = 6. It is
        // correct, so only the array length itself is out of proportion.
        out.writeCompressedInt (6);
        out.writeByte (7); // array
        out.writeCompressedInt (std::numeric_limits<int>::max());
        out.writeCompressedInt (0);
    }

    juce::MemoryBlock binarySize = node ("vORN_WF_0_9_1_BUILD", 1);
    {
        juce::MemoryOutputStream out (binarySize, true);
        out.writeString ("VALUE");
        out.writeCompressedInt (std::numeric_limits<int>::max());
        out.writeByte (8); // binary
    }

    juce::MemoryBlock deep;
    {
        juce::MemoryOutputStream out (deep, false);

        // Each turn opens a node whose only child is the next one, so a reader that calls itself
        // per level would go 200000 calls deep.
        for (int i = 0; i < 200000; ++i)
        {
            out.writeString ("SNAPSHOT");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
    }

    juce::MemoryBlock manyProperties = node ("vORN_WF_0_9_1_BUILD", std::numeric_limits<int>::max());

    for (auto* bytes : { &childCount, &arrayLength, &binarySize, &deep, &manyProperties })
        EXPECT_FALSE (PluginStateTree::read (bytes->getData(), bytes->getSize()).isValid());

    auto p = makeProcessor();
    const auto before = getState (*p);

    for (auto* bytes : { &childCount, &arrayLength, &binarySize, &deep, &manyProperties })
        setState (*p, *bytes);

    EXPECT_EQ (getState (*p), before);
}
