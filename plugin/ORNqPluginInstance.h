#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamsManager.h"
#include "core/ORNqProcessorServices.h"
#include "core/PluginStateHandOver.h"
#include "core/PresetManager.h"
#include "core/WfPluginInstance.h"
#include "dsp/VORN_DspEqManager.h"
#include "dsp/WF_RmsProcessor.h"
#include "dsp/WfFftProcessor.h"
#include "hardware/HidClock.h"

#include <vector>

class ORNqHidManager;
class ORNqHidBridgeStereo;
class ORNqHidBridgeChannel;

/** The plug-in's audio processor, created by every format wrapper; owns every per-instance object. */
class ORNqPluginInstance : public ORNqProcessorServices, // first: the registry is handed it while the rest is built
                           public WfPluginInstance,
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

    //==============================================================================
    // Services for the parameter set, the presets and the window

    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    ORNqParamsManager& getParamsManager() const noexcept override { return *paramsManager; }
    CommandManager& getCommandManager() noexcept override { return *this; }
    int getWrapperType() const noexcept override { return (int) wrapperType; }
    void runConnectPass() override { timerCallback(); }
    /** Binding passes run only when runConnectPass is called, never on the instance's own
        timer: for a caller that steps the plug-in and its units in a fixed order. */
    void setConnectPassesByCaller (bool byCaller);
    const void* getStereoBridgeOwner() const noexcept override;
    const void* getChannelBridgeOwner() const noexcept override;

    VORN_DspEqManager& getDspManager() noexcept { return dspManager; }
    WF_RmsProcessor& getLevelMeter() noexcept { return levelMeter; }
    /** The spectrum analyser engine the analyser view feeds from. */
    WfFftProcessor& getAnalyser() noexcept override { return analyser; }
    /** The copies of the last block for the analyser: 0 as it came in, 1 as it went out. */
    const std::vector<juce::AudioBuffer<float>>& getAnalysisBuffers() const noexcept { return analysisBuffers; }

    //==============================================================================
    // Hardware connection

    /** Detaches and deletes a bound bridge; the connect timer runs again. */
    void disconnectHardware() override;
    /** The bridges' reaction to the loss of their unit: not connected, and the connect timer
        runs again. Any thread. */
    void markDisconnected();
    /** The device menu's choice: remembers the unit (channel 2: the whole unit, 0 or 1: a half),
        drops a binding held and binds at once when it can. */
    void connectToDevice (juce::int64 serialNumber) override;
    void connectToDeviceChannel (juce::int64 serialNumber, int channel) override;

    ORNqHidBridgeStereo* getHidBridgeStereo() const noexcept { return stereoBridge.get(); }
    ORNqHidBridgeChannel* getHidBridgeChannel() const noexcept { return channelBridge.get(); }
    /** The module's unit manager, shared by its instances; null if it could not be made. */
    ORNqHidManager* getHidManager() const noexcept { return hidManager; }
    /** The clock of the bridges bound from now on (keep-alives, echo time-outs, gestures from
        the unit); the monotonic clock unless a test gives its own. Message thread. */
    void setHidClock (HidClock newClock) { hidClock = std::move (newClock); }

    //==============================================================================
    // State and presets

    /** Any thread. Asked for while a state set on another thread still waits for the message
        thread, it answers with the state the plug-in holds once that one is applied. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** Any thread. Applied on the message thread: at once when called there, else handed over. */
    void setStateInformation (const void* data, int size) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation (const void* data, int size) override;

    /** Before a bulk change: the bridges stop answering the unit and drop pending changes. */
    void pauseHardwareSync() override;
    /** After a bulk change: the bridges send every value to the unit in their next answer. */
    void sendPluginStateToHardware() override;

    /** What brings the host's state calls onto the message thread. */
    PluginStateHandOver& getStateHandOver() noexcept { return stateHandOver; }

    PresetUserInterface& getPresetUserInterface() noexcept override { return *presetUserInterface; }
    /** Replaces the file choosers and alerts of the preset commands (tests do). */
    void setPresetUserInterface (std::unique_ptr<PresetUserInterface> ui);

private:
    static BusesProperties makeBuses();

    /** The connect timer's period, and the binding pass it runs. */
    static constexpr int connectIntervalMs = 1000;
    /** connectedDevChannel of a binding to a whole unit. */
    static constexpr int wholeUnit = 2;
    void timerCallback() override;
    void armConnectTimer();
    void runBindingPass();
    bool bindStereoBridge (juce::int64 serial, int channel);
    bool bindChannelBridge (juce::int64 serial, int channel);
    void dropStereoBridge();
    void dropChannelBridge();

    int getLargestBusChannelCount() const;
    void processBlockPart (juce::AudioBuffer<float>& buffer) noexcept;

    ORNqParamsManager* paramsManager;
    ORNqHidManager* hidManager = nullptr;
    HidClock hidClock;
    bool connectPassesByCaller = false;
    std::unique_ptr<ORNqHidBridgeStereo> stereoBridge;
    std::unique_ptr<ORNqHidBridgeChannel> channelBridge;
    ThreadBarierNonAutomatableParameter isConnectedSetter;
    ThreadBarierNonAutomatableParameter busCountSetter;
    std::unique_ptr<WfCommand> keptCommand;
    /** The free units (or halves) that a binding pass could not choose from: this pass's, and
        the last pass's, for which "showDeviceSelector" has been posted. */
    std::vector<juce::int64> freeUnitsThisPass, freeUnitsOffered;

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
