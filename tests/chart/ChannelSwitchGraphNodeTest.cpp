/*
 * Checks the node that shows one of two channel nodes according to the selected channel parameter.
 * Recording child nodes note whether they are active and how often they were updated, and a
 * recorder on the registry notes what the switch writes itself. The switch follows the parameter
 * just while it is active, and a real change of channel also resets the current drag.
 */
#include "chart/ChannelSwitchGraphNode.h"
#include "chart/ChartTestNodes.h"
#include "core/ORNqParamCatalogue.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
struct ChannelSwitchGraphNodeTest : ::testing::Test
{
    ChannelSwitchGraphNodeTest()
    {
        // Taken by reference to the pointer, so the array itself is filled and the tests can look
        // into the nodes they handed over.
        for (auto*& c : channels)
        {
            c = new testing::RecordingMainNode();
            channelSwitch.addChildNode (c);
        }
    }

    // Runs before the members are destroyed, so the switch stops listening while the registry and
    // both channel nodes still exist.
    ~ChannelSwitchGraphNodeTest() override { channelSwitch.setActive (false); }

    void select (int channel) { fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::selectedChannel, channel); }

    testing::RegistryFixture fixture;
    ChannelSwitchGraphNode channelSwitch { &fixture.registry };
    testing::RecordingMainNode* channels[2] {};
};
} // namespace

TEST_F (ChannelSwitchGraphNodeTest, showsTheSelectedChannelAndClearsTheDrag)
{
    EXPECT_EQ (channelSwitch.getNumChannels(), 2);
    select (1);
    EXPECT_EQ (channelSwitch.getShownChannel(), nullptr); // not listening yet

    channelSwitch.setActive (true); // the immediate call catches up
    EXPECT_EQ (channelSwitch.getShownChannel(), channels[1]);
    EXPECT_TRUE (channels[1]->active);
    EXPECT_FALSE (channels[0]->active);
    EXPECT_EQ (channels[1]->updates, 1);

    // 256 is a section of the second channel. The write comes before the recorder is created, so
    // the recorder sees just what the switch writes.
    fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, 256);
    testing::ScopedNonAutomatableRecorder recorder (fixture.registry, { NonAutomatableParamId::mouseDragFilter });
    select (0);
    EXPECT_EQ (channelSwitch.getShownChannel(), channels[0]);
    EXPECT_EQ (recorder.valuesOf (NonAutomatableParamId::mouseDragFilter), std::vector<juce::var> { 0x4000 });

    select (0); // unchanged: nothing written
    EXPECT_EQ (recorder.count (NonAutomatableParamId::mouseDragFilter), 1);

    channelSwitch.setActive (false);
    select (1); // no longer followed
    EXPECT_EQ (channelSwitch.getShownChannel(), channels[0]);
}

TEST_F (ChannelSwitchGraphNodeTest, oneChannelInstanceAlwaysShowsChannelZero)
{
    // With one bus there is no second channel to show, so the selection is ignored and the drag in
    // progress, section 4, must survive.
    fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::processorBusCount, 1);
    select (1);
    channelSwitch.setActive (true);
    EXPECT_EQ (channelSwitch.getShownChannel(), channels[0]);

    fixture.registry.setNonAutomatableValue (nullptr, NonAutomatableParamId::mouseDragFilter, 4);
    testing::ScopedNonAutomatableRecorder recorder (fixture.registry, { NonAutomatableParamId::mouseDragFilter });

    for (int c : { 0, 1, 1 })
        select (c);

    EXPECT_EQ (channelSwitch.getShownChannel(), channels[0]);
    EXPECT_TRUE (recorder.isEmpty());
    EXPECT_EQ ((int) fixture.registry.getNonAutomatableValue (NonAutomatableParamId::mouseDragFilter), 4);
}
