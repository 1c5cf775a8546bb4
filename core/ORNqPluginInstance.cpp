#include "core/ORNqPluginInstance.h"
#include "core/SharedConstants.h"

juce::AudioProcessor::BusesProperties ORNqPluginInstance::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ORNqPluginInstance::ORNqPluginInstance()
    : WfPluginInstance (std::make_unique<ORNqParamsManager> (this), makeBuses()),
      paramsManager (static_cast<ORNqParamsManager*> (registry.get())),
      isConnectedSetter (registry.get(), isConnected),
      busCountSetter (registry.get(), processorBusCount)
{
    CommandManager::addListener (paramsManager);
    numChannelsChanged();

    // Last: factory presets the user deleted come back, edited ones stay as they are.
    installDefaultPresets();
}

ORNqPluginInstance::~ORNqPluginInstance()
{
    stopTimer();
    CommandManager::removeListener (paramsManager);
}

bool ORNqPluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The two channel configurations: mono in and out, or stereo in and out.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

int ORNqPluginInstance::getLargestBusChannelCount() const
{
    return juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

void ORNqPluginInstance::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const auto numChannels = getLargestBusChannelCount();

    levelMeter.prepare (sampleRate, maximumBlockSize, numChannels);
    dspManager.prepareToPlay (sampleRate, numChannels, maximumBlockSize);

    const auto inChannels = getMainBusNumInputChannels();
    const auto outChannels = getMainBusNumOutputChannels();

    // The analyser's two sources, the block as it comes in and as it goes out, each shown
    // unless "ANALYSER CHANNEL" picks only the other one (1 output only, 0 input only) or
    // none (3).
    const auto shownChannels = (int) paramsManager->getNonAutomatableValue (analyserChannel);
    FftSourceList sources;
    sources.sources = { { true, inChannels, shownChannels != 1 && shownChannels != 3 },
                        { false, outChannels, shownChannels != 0 && shownChannels != 3 } };
    sources.sampleRate = (int) sampleRate;
    sources.maximumBlockSize = maximumBlockSize;
    analyser.prepareToPlay (sampleRate, sources);

    // One copy per analyser source, sized here so that the audio thread never allocates.
    analysisBuffers.resize ((size_t) analyser.getNumSources());
    analysisBuffers[0].setSize (inChannels, maximumBlockSize);
    analysisBuffers[1].setSize (outChannels, maximumBlockSize);
    preparedBlockSize = maximumBlockSize;

    busCountSetter.setValue (juce::jmax (inChannels, outChannels));
}

void ORNqPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize < 1)
        return;

    const auto total = buffer.getNumSamples();

    if (total <= preparedBlockSize)
    {
        processBlockPart (buffer);
        return;
    }

    // Hosts may pass more than they announced: the copies and the gain ramps hold one
    // prepared block, so a longer one goes through in pieces. The view of the buffer uses
    // its own pointer space (up to 32 channels), never the heap.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin (preparedBlockSize, total - start));
        processBlockPart (part);
    }
}

void ORNqPluginInstance::processBlockPart (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    const auto copyInto = [&buffer, n] (juce::AudioBuffer<float>& copy)
    {
        const auto channels = juce::jmin (buffer.getNumChannels(), copy.getNumChannels());
        const auto samples = juce::jmin (n, copy.getNumSamples());

        for (int ch = 0; ch < channels; ++ch)
            copy.copyFrom (ch, 0, buffer.getReadPointer (ch), samples);
    };

    copyInto (analysisBuffers[0]);
    dspManager.processBlock (buffer);
    copyInto (analysisBuffers[1]);
    analyser.pushAudio (analysisBuffers, juce::jmin (n, preparedBlockSize));
    levelMeter.pushBlock (buffer);
}

juce::AudioProcessorEditor* ORNqPluginInstance::createEditor()
{
    // Until the product's own window exists, JUCE's generic editor shows every parameter.
    auto* editor = new juce::GenericAudioProcessorEditor (*this);

    // A device selector that nobody could show waits for the next editor's menu bar.
    if (keptCommand != nullptr)
        postCommand (std::move (keptCommand));

    return editor;
}

bool ORNqPluginInstance::hasEditor() const
{
    return true;
}

void ORNqPluginInstance::numChannelsChanged()
{
    busCountSetter.setValue (getLargestBusChannelCount());
}

void ORNqPluginInstance::handleUnclaimedCommand (std::unique_ptr<WfCommand> command)
{
    if (command == nullptr)
        return;

    const auto& id = command->identifier;

    if (id == cmdShowDeviceSelector)
        keptCommand = std::move (command);
    else if (id == cmdResetPreset || id == cmdPasteToAll)
    {
        // The hold and the push happen even when nothing changes (an empty clipboard).
        pauseHardwareSync();

        if (id == cmdResetPreset)
            paramsManager->resetToDefaults();
        else
            paramsManager->pasteToAllSnapshots();

        sendPluginStateToHardware();
    }
    else if (id == cmdSavePreset)
        launchSavePresetChooser (*this);
    else if (id == cmdLoadPreset)
        launchLoadPresetChooser (*this);
}

void ORNqPluginInstance::disconnectHardware()
{
    // No bridge can be bound yet: the hardware link is not part of this build.
}

void ORNqPluginInstance::timerCallback() {}

//==============================================================================
// State and presets

void ORNqPluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // Nothing may be thrown into the host.
    try
    {
        stateHandOver.getState (destination);
    }
    catch (...)
    {
        destination.reset();
    }
}

void ORNqPluginInstance::setStateInformation (const void* data, int size)
{
    try
    {
        stateHandOver.setState (data, size);
    }
    catch (...)
    {
    }
}

void ORNqPluginInstance::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    getStateInformation (destination);
}

void ORNqPluginInstance::setCurrentProgramStateInformation (const void* data, int size)
{
    setStateInformation (data, size);
}

void ORNqPluginInstance::pauseHardwareSync()
{
    // No bridge can be bound yet: the hardware link is not part of this build.
}

void ORNqPluginInstance::sendPluginStateToHardware()
{
    // No bridge can be bound yet: the hardware link is not part of this build.
}

void ORNqPluginInstance::setPresetUserInterface (std::unique_ptr<PresetUserInterface> ui)
{
    if (ui != nullptr)
        presetUserInterface = std::move (ui);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ORNqPluginInstance();
}
