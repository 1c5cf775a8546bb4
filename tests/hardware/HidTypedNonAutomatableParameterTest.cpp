#include "hardware/HidNonAutomatableParameter_INT.h"
#include "hardware/HidNonAutomatableParameter_INT64.h"
#include "hardware/HidNonAutomatableParameter_VAR.h"

#include "support/MessagePump.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int mirroredId = 40;

/** Collects what the mirror writes into answers. */
template <typename Raw>
struct WrittenRaws
{
    std::function<void (juce::uint8*, const Raw&)> writer()
    {
        return [this] (juce::uint8*, const Raw& raw) { raws.push_back (raw); };
    }

    std::vector<Raw> raws;
};

template <typename Mirror>
bool answer (Mirror& mirror)
{
    juce::uint8 payload[64] {};
    return mirror.writeToReportIfChanged (payload);
}
} // namespace

TEST (HidNonAutomatableParameter_INT, MinusOneIsARealValueBothWays)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setNonAutomatableValue (nullptr, mirroredId, 3);
    WrittenRaws<int> written;
    HidNonAutomatableParameter_INT mirror (registry, mirroredId, written.writer());

    // The start value goes out first; the unit echoes it.
    ASSERT_TRUE (answer (mirror));
    mirror.setRawFromHardware (3);
    EXPECT_FALSE (mirror.hasPending());

    // -1 from the plug-in is sent and waits for its echo like any value.
    registry.setNonAutomatableValue (nullptr, mirroredId, -1);
    ASSERT_TRUE (answer (mirror));
    EXPECT_EQ (written.raws.back(), -1);
    EXPECT_TRUE (mirror.hasPending());
    EXPECT_EQ (mirror.getPendingRaw(), -1);

    mirror.setRawFromHardware (-1); // the echo, not a change made on the unit
    EXPECT_FALSE (mirror.hasPending());
    testing::pumpMessages();
    EXPECT_EQ ((int) registry.getNonAutomatableValue (mirroredId), -1);

    // -1 made on the unit, first thing after construction, reaches the registry.
    registry.setNonAutomatableValue (nullptr, mirroredId, 7);
    WrittenRaws<int> other;
    HidNonAutomatableParameter_INT fresh (registry, mirroredId, other.writer());
    fresh.setRawFromHardware (-1);
    testing::pumpMessages();
    EXPECT_EQ ((int) registry.getNonAutomatableValue (mirroredId), -1);
}

TEST (HidNonAutomatableParameter_INT, EchoTimeoutResendsOrSettles)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setNonAutomatableValue (nullptr, mirroredId, 5);
    WrittenRaws<int> written;
    HidNonAutomatableParameter_INT mirror (registry, mirroredId, written.writer());

    ASSERT_TRUE (answer (mirror));
    EXPECT_FALSE (answer (mirror));

    // No echo within the time-out: the same value is flagged again.
    mirror.timerCallback();
    ASSERT_TRUE (answer (mirror));
    EXPECT_EQ (written.raws, (std::vector<int> { 5, 5 }));

    // A value the unit already showed settles at the first tick.
    mirror.setRawFromHardware (5);
    registry.setNonAutomatableValue (nullptr, mirroredId, 9);
    ASSERT_TRUE (answer (mirror));
    mirror.setRawFromHardware (4); // not the echo: ignored
    EXPECT_TRUE (mirror.hasPending());
    mirror.setRawFromHardware (9);
    EXPECT_FALSE (mirror.hasPending());
    mirror.timerCallback();
    EXPECT_FALSE (mirror.isFlagged());

    // Equal value of the same type: nothing to send; of another type: a change.
    registry.setNonAutomatableValue (nullptr, mirroredId, 9);
    EXPECT_FALSE (mirror.isFlagged());
    registry.setNonAutomatableValue (nullptr, mirroredId, 9.0);
    EXPECT_TRUE (mirror.isFlagged());
}

TEST (HidNonAutomatableParameter_INT64, ValuesAbove32BitsRoundTrip)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    const juce::int64 big = 5000000000LL, bigger = (juce::int64) 1 << 40;
    registry.setNonAutomatableValue (nullptr, mirroredId, juce::var (big));
    WrittenRaws<juce::int64> written;
    HidNonAutomatableParameter_INT64 mirror (registry, mirroredId, written.writer());

    ASSERT_TRUE (answer (mirror));
    EXPECT_EQ (written.raws.back(), big);
    mirror.setRawFromHardware (big);
    EXPECT_FALSE (mirror.hasPending());

    mirror.setRawFromHardware (bigger);
    testing::pumpMessages();
    const auto applied = registry.getNonAutomatableValue (mirroredId);
    EXPECT_TRUE (applied.isInt64());
    EXPECT_EQ ((juce::int64) applied, bigger);

    // An int 1 where an int64 1 is stored is a change.
    registry.setNonAutomatableValue (nullptr, mirroredId, juce::var ((juce::int64) 1));
    ASSERT_TRUE (answer (mirror));
    registry.setNonAutomatableValue (nullptr, mirroredId, 1);
    EXPECT_TRUE (mirror.isFlagged());
}

TEST (HidNonAutomatableParameter_VAR, VarValuesRoundTripAndCompareByValue)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setNonAutomatableValue (nullptr, mirroredId, "unit A");
    WrittenRaws<juce::var> written;
    HidNonAutomatableParameter_VAR mirror (registry, mirroredId, written.writer());

    ASSERT_TRUE (answer (mirror));
    EXPECT_EQ (written.raws.back().toString(), "unit A");

    // An equal var made elsewhere is the echo.
    mirror.setRawFromHardware (juce::var (juce::String ("unit ") + "A"));
    EXPECT_FALSE (mirror.hasPending());

    juce::Array<juce::var> list { 1, 2.5, "x" };
    mirror.setRawFromHardware (list);
    testing::pumpMessages();
    const auto applied = registry.getNonAutomatableValue (mirroredId);
    ASSERT_TRUE (applied.isArray());
    EXPECT_EQ (applied[2].toString(), "x");
    EXPECT_DOUBLE_EQ ((double) applied[1], 2.5);
}

TEST (HidNonAutomatableParameter_VAR, DestructionWithAnUpdatePendingIsClean)
{
    testing::RegistryFixture fixture;
    auto& registry = fixture.registry;
    registry.setNonAutomatableValue (nullptr, mirroredId, "start");

    {
        WrittenRaws<juce::var> written;
        auto mirror = std::make_unique<HidNonAutomatableParameter_VAR> (registry, mirroredId, written.writer());
        ASSERT_TRUE (answer (*mirror)); // timer running
        mirror->setRawFromHardware ("late"); // ignored: not the echo
        EXPECT_TRUE (mirror->hasPending());
        mirror->setRawFromHardware ("start");
        mirror->setRawFromHardware ("from the unit"); // update pending
        mirror.reset();
    }

    testing::pumpMessages (3);
    EXPECT_EQ (registry.getNonAutomatableValue (mirroredId).toString(), "start");
}
