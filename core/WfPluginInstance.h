#pragma once

#include "core/WfParamsManager.h"

#include <memory>

/** Framework processor base: owns the registry and hands its host parameters to JUCE in id
    order, so the host's parameter index equals the automatable id. */
class WfPluginInstance : public juce::AudioProcessor
{
public:
    WfPluginInstance (std::unique_ptr<WfParamsManager> registry, const BusesProperties& buses);
    ~WfPluginInstance() override;

    const juce::String getName() const override { return "WF vORN"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and the VST3 validator reject a program list whose only program has no name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    WfParamsManager& getRegistry() const noexcept { return *registry; }

protected:
    std::unique_ptr<WfParamsManager> registry;
};
