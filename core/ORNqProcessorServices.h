#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CommandManager;
class ORNqParamsManager;
class PresetUserInterface;
class WfFftProcessor;

/** What the parameter set, the preset functions and the plug-in window use of the processor.
    The processor implements it; the window and the lower layers never see the processor's
    own class. */
class ORNqProcessorServices
{
public:
    virtual ~ORNqProcessorServices() = default;

    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;
    virtual ORNqParamsManager& getParamsManager() const noexcept = 0;
    virtual CommandManager& getCommandManager() noexcept = 0;
    /** The instance's spectrum analyser engine. */
    virtual WfFftProcessor& getAnalyser() noexcept = 0;
    /** juce::AudioProcessor::WrapperType of the module (5 marks AAX). */
    virtual int getWrapperType() const noexcept { return 0; }

    //==============================================================================
    // Hardware connection

    /** Runs the connect timer's binding pass now (the device menu does after choosing a unit). */
    virtual void runConnectPass() = 0;
    /** Detaches and deletes a bound bridge; the connect timer runs again. */
    virtual void disconnectHardware() = 0;
    /** The device menu's choice of a whole unit, or of one channel (0 or 1) of one. */
    virtual void connectToDevice (juce::int64 serialNumber) = 0;
    virtual void connectToDeviceChannel (juce::int64 serialNumber, int channel) = 0;
    /** The bound stereo and channel bridges as the unit manager's channel owners see them
        (a HidDevice::Listener address); null when none. */
    virtual const void* getStereoBridgeOwner() const noexcept = 0;
    virtual const void* getChannelBridgeOwner() const noexcept = 0;

    /** Before a bulk change: the bridges stop answering the unit and drop pending changes. */
    virtual void pauseHardwareSync() = 0;
    /** After a bulk change: the bridges send every value to the unit in their next answer. */
    virtual void sendPluginStateToHardware() = 0;

    //==============================================================================
    // State and presets

    virtual PresetUserInterface& getPresetUserInterface() noexcept = 0;
};
