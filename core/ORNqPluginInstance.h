#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamsManager.h"
#include "core/WfPluginInstance.h"

/** The plug-in's audio processor, created by every format wrapper; owns every per-instance object. */
class ORNqPluginInstance : public WfPluginInstance,
                           public CommandManager,
                           private juce::Timer
{
public:
    ORNqPluginInstance();
    ~ORNqPluginInstance() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    void numChannelsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleUnclaimedCommand (std::unique_ptr<WfCommand> command) override;

    ORNqParamsManager& getParamsManager() const noexcept { return *paramsManager; }

    /** Detaches and deletes a bound bridge. */
    void disconnectHardware();

private:
    static BusesProperties makeBuses();
    void timerCallback() override;
    int getLargestBusChannelCount() const;

    ORNqParamsManager* paramsManager;
    ThreadBarierNonAutomatableParameter isConnectedSetter;
    ThreadBarierNonAutomatableParameter busCountSetter;
    std::unique_ptr<WfCommand> keptCommand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNqPluginInstance)
};
