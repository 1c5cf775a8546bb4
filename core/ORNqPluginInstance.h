#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamsManager.h"
#include "core/PluginStateHandOver.h"
#include "core/PresetManager.h"
#include "core/WfPluginInstance.h"
#include "dsp/VORN_DspEqManager.h"
#include "dsp/WF_RmsProcessor.h"
#include "dsp/WfFftProcessor.h"

#include <vector>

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

    VORN_DspEqManager& getDspManager() noexcept { return dspManager; }
    WF_RmsProcessor& getLevelMeter() noexcept { return levelMeter; }
    /** The spectrum analyser engine the analyser view feeds from. */
    WfFftProcessor& getAnalyser() noexcept { return analyser; }
    /** The copies of the last block for the analyser: 0 as it came in, 1 as it went out. */
    const std::vector<juce::AudioBuffer<float>>& getAnalysisBuffers() const noexcept { return analysisBuffers; }

    /** Detaches and deletes a bound bridge. */
    void disconnectHardware();

    //==============================================================================
    // State and presets

    /** Any thread. Asked for while a state set on another thread still waits for the message
        thread, it answers with that state. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** Any thread. Applied on the message thread: at once when called there, else handed over. */
    void setStateInformation (const void* data, int size) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation (const void* data, int size) override;

    /** Before a bulk change: the bridges stop answering the unit and drop pending changes. */
    void pauseHardwareSync();
    /** After a bulk change: the bridges send every value to the unit in their next answer. */
    void sendPluginStateToHardware();

    PresetUserInterface& getPresetUserInterface() noexcept { return *presetUserInterface; }
    /** Replaces the file choosers and alerts of the preset commands (tests do). */
    void setPresetUserInterface (std::unique_ptr<PresetUserInterface> ui);

private:
    static BusesProperties makeBuses();
    void timerCallback() override;
    int getLargestBusChannelCount() const;
    void processBlockPart (juce::AudioBuffer<float>& buffer) noexcept;

    ORNqParamsManager* paramsManager;
    ThreadBarierNonAutomatableParameter isConnectedSetter;
    ThreadBarierNonAutomatableParameter busCountSetter;
    std::unique_ptr<WfCommand> keptCommand;

    // Audio path
    WF_RmsProcessor levelMeter;
    WfFftProcessor analyser;
    VORN_DspEqManager dspManager { *paramsManager, this };
    /** Per analyser source: 0 the block as it came in, 1 as it goes out. */
    std::vector<juce::AudioBuffer<float>> analysisBuffers;
    int preparedBlockSize = 0;

    // State and presets
    PluginStateHandOver stateHandOver { *paramsManager };
    std::unique_ptr<PresetUserInterface> presetUserInterface = makeJucePresetUserInterface();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNqPluginInstance)
};
