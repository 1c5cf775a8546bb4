#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE runs headless: the test thread is the message thread, and tests that need
// asynchronous behaviour pump its loop (see MessagePump.h).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
