// The host's state calls on a thread of their own while the message thread changes values and
// the audio thread runs: meant for the sanitizers (scripts/tsan.sh, ASan), which see a value
// read while another thread replaces it.
#include "core/PluginStateTree.h"
#include "support/PluginStateFixture.h"

#include <atomic>
#include <thread>

using testing::PluginStateTest;
using testing::pumpMessages;

TEST_F (PluginStateTest, StateCallsOnAHostThreadMeetChangesOnTheOtherThreadsSafely)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    p->setRateAndBufferSizeDetails (48000.0, 256);
    p->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> statesRead { 0 };
    std::atomic<int> statesNotOfThisPlugin { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 150; ++i)
        {
            juce::MemoryBlock state;
            p->getStateInformation (state);

            if (PluginStateTree::getLayout (PluginStateTree::read (state.getData(), state.getSize())) != PluginStateTree::Layout::current)
                ++statesNotOfThisPlugin;

            p->setStateInformation (state.getData(), (int) state.getSize());

            for (int id = 0; id < numAutomatableParams; ++id)
                juce::ignoreUnused (p->getParameters()[id]->getValue());

            ++statesRead;
        }

        stop = true;
    });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            p->processBlock (buffer, midi);
        }
    });

    // The message thread replaces texts (the unit information every minute, the preset name)
    // and values, as the bridges, the preset menu and the controls do.
    for (int i = 0; ! stop.load(); ++i)
    {
        pm.setNonAutomatableValue (nullptr, connectedDeviceInfo, "vORN unit " + juce::String (i) + juce::String::repeatedString ("-", i % 50));
        pm.setNonAutomatableValue (nullptr, selectedPreset, "Preset " + juce::String (i));
        pm.setNonAutomatableValue (nullptr, analyserHeight, (double) (i % 100));
        pm.setAutomatableValue (nullptr, gainCh1, (float) (i % 17) - 8.0f);
        pm.setAutomatableValue (nullptr, snapshot, (float) (i % 4));
        pumpMessages();
    }

    host.join();
    audio.join();
    pumpMessages();

    EXPECT_EQ (statesRead.load(), 150);
    EXPECT_EQ (statesNotOfThisPlugin.load(), 0);
    p->releaseResources();
}
