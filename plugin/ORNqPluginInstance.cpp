#include "plugin/ORNqPluginInstance.h"
#include "core/SharedConstants.h"
#include "editor/ORNqAudioProcessorEditor.h"
#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/ORNqHidBridgeStereo.h"
#include "hardware/ORNqHidManager.h"

juce::AudioProcessor::BusesProperties ORNqPluginInstance::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ORNqPluginInstance::ORNqPluginInstance()
    : WfPluginInstance (std::make_unique<ORNqParamsManager> (this), makeBuses())
    , paramsManager (static_cast<ORNqParamsManager*> (registry.get()))
    , isConnectedSetter (registry.get(), isConnected)
    , busCountSetter (registry.get(), processorBusCount)
{
    // One manager, and with it one HID thread, for every instance of the module.
    hidManager = ORNqHidManager::getInstance();

    if (hidManager != nullptr)
        hidManager->addRef();

    CommandManager::addListener (paramsManager);
    numChannelsChanged();
    armConnectTimer();

    // Last: factory presets the user deleted come back, edited ones stay as they are.
    installDefaultPresets();
}

ORNqPluginInstance::~ORNqPluginInstance()
{
    disconnectHardware();
    stopTimer();

    if (hidManager != nullptr)
        hidManager->release();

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
    auto* editor = new ORNqAudioProcessorEditor (*this, *paramsManager);

    // A device selector that nobody could show waits for the next editor's menu bar.
    if (keptCommand != nullptr)
        postCommand (std::move (keptCommand));

    return editor;
}

const void* ORNqPluginInstance::getStereoBridgeOwner() const noexcept
{
    return static_cast<const HidDevice::Listener*> (stereoBridge.get());
}

const void* ORNqPluginInstance::getChannelBridgeOwner() const noexcept
{
    return static_cast<const HidDevice::Listener*> (channelBridge.get());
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
    else if (id == cmdRevertHardwareSettings)
    {
        if (stereoBridge != nullptr)
            stereoBridge->requestRecall();

        if (channelBridge != nullptr)
            channelBridge->requestRecall();
    }
    else if (id == cmdSavePreset)
        launchSavePresetChooser (*this);
    else if (id == cmdLoadPreset)
        launchLoadPresetChooser (*this);
}

//==============================================================================
// Hardware connection

void ORNqPluginInstance::disconnectHardware()
{
    const bool wasBound = stereoBridge != nullptr || channelBridge != nullptr;
    dropStereoBridge();
    dropChannelBridge();
    armConnectTimer();

    // The detach told the bridge, but the bridge publishes through the message loop: a binding
    // pass that follows at once (the device menu's connect) must already see the loss.
    if (wasBound)
        paramsManager->setNonAutomatableValue (nullptr, isConnected, false);
}

void ORNqPluginInstance::dropStereoBridge()
{
    if (stereoBridge == nullptr)
        return;

    if (hidManager != nullptr)
        hidManager->detachStereoBridge (stereoBridge.get());

    stereoBridge.reset();
}

void ORNqPluginInstance::dropChannelBridge()
{
    if (channelBridge == nullptr)
        return;

    if (hidManager != nullptr)
        hidManager->detachChannelBridge (channelBridge.get());

    channelBridge.reset();
}

void ORNqPluginInstance::markDisconnected()
{
    isConnectedSetter.setValue (false);
    armConnectTimer();
}

void ORNqPluginInstance::connectToDevice (juce::int64 serialNumber)
{
    connectToDeviceChannel (serialNumber, wholeUnit);
}

void ORNqPluginInstance::connectToDeviceChannel (juce::int64 serialNumber, int channel)
{
    paramsManager->setNonAutomatableValue (nullptr, connectedDevSn, serialNumber);
    paramsManager->setNonAutomatableValue (nullptr, connectedDevChannel, channel);

    if ((bool) paramsManager->getNonAutomatableValue (isConnected))
        disconnectHardware();

    timerCallback();
}

void ORNqPluginInstance::timerCallback()
{
    freeUnitsThisPass.clear();
    runBindingPass();

    // The window opens the device menu for every "showDeviceSelector", closing whatever menu
    // is open: asked for on every pass, no menu would stay open. So it is asked for when free
    // units it cannot choose from appear, and again only when they change or come anew.
    if (!freeUnitsThisPass.empty() && freeUnitsThisPass != freeUnitsOffered)
        postCommand (std::make_unique<WfCommand> (cmdShowDeviceSelector));

    freeUnitsOffered = std::move (freeUnitsThisPass);
    freeUnitsThisPass.clear();
}

void ORNqPluginInstance::runBindingPass()
{
    if (!(bool) paramsManager->getNonAutomatableValue (shouldBeConnected))
        return;

    stopTimer();

    if ((bool) paramsManager->getNonAutomatableValue (isConnected) || hidManager == nullptr)
    {
        armConnectTimer();
        return;
    }

    const auto busCount = (int) paramsManager->getNonAutomatableValue (processorBusCount);
    const auto serial = (juce::int64) paramsManager->getNonAutomatableValue (connectedDevSn);
    const auto channel = (int) paramsManager->getNonAutomatableValue (connectedDevChannel);
    bool bound = false;

    if (busCount == 2)
        bound = bindStereoBridge (serial, channel);
    else if (busCount == 1)
        bound = bindChannelBridge (serial, channel);

    if (!bound)
        armConnectTimer();
}

bool ORNqPluginInstance::bindStereoBridge (juce::int64 serial, int channel)
{
    if (serial != 0 && channel != wholeUnit)
        return false; // a half remembered from one-channel use is not used

    auto bridge = std::make_unique<ORNqHidBridgeStereo> (this, *paramsManager, hidClock);
    bridge->setDisconnectionHandler ([this]
                                     { markDisconnected(); });
    juce::int64 boundSerial = serial;
    bool bound = false;

    if (serial != 0)
        bound = hidManager->attachStereoBridge (serial, bridge.get());
    else
    {
        bound = hidManager->attachStereoBridgeToFreeUnit (bridge.get(), boundSerial);

        if (!bound)
            freeUnitsThisPass = hidManager->getFreeUnits();
    }

    if (!bound)
        return false;

    // A bridge still held lost its unit earlier; it goes only now, once the new one is bound.
    dropStereoBridge();
    stereoBridge = std::move (bridge);
    paramsManager->setNonAutomatableValue (nullptr, connectedDevSn, boundSerial);
    paramsManager->setNonAutomatableValue (nullptr, connectedDevChannel, wholeUnit);
    return true;
}

bool ORNqPluginInstance::bindChannelBridge (juce::int64 serial, int channel)
{
    if (channel != 0 && channel != 1)
        return false; // a whole unit remembered from two-channel use is not used

    auto bridge = std::make_unique<ORNqHidBridgeChannel> (this, *paramsManager, hidClock);
    bridge->setDisconnectionHandler ([this]
                                     { markDisconnected(); });
    juce::int64 boundSerial = serial;
    int boundChannel = channel;
    bool bound = false;

    if (serial != 0)
        bound = hidManager->attachChannelBridge (bridge.get(), serial, channel);
    else
    {
        bound = hidManager->attachChannelBridgeToFreeChannel (bridge.get(), boundSerial, boundChannel);

        if (!bound)
            freeUnitsThisPass = hidManager->getFreeChannels();
    }

    if (!bound)
        return false;

    dropChannelBridge();
    channelBridge = std::move (bridge);
    paramsManager->setNonAutomatableValue (nullptr, connectedDevSn, boundSerial);
    paramsManager->setNonAutomatableValue (nullptr, connectedDevChannel, boundChannel);
    return true;
}

//==============================================================================
// State and presets

void ORNqPluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // Nothing may be thrown into the host, and a save that fails on the way still hands it the
    // state as it stands rather than less.
    try
    {
        stateHandOver.getState (destination);
        return;
    }
    catch (...)
    {
    }

    try
    {
        destination.reset();
        juce::MemoryOutputStream out (destination, false);
        paramsManager->createStateTree().writeToStream (out);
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
    if (stereoBridge != nullptr)
        stereoBridge->holdAndDiscardChanges();

    if (channelBridge != nullptr)
        channelBridge->holdAndDiscardChanges();
}

void ORNqPluginInstance::sendPluginStateToHardware()
{
    if (stereoBridge != nullptr)
        stereoBridge->requestPush();

    if (channelBridge != nullptr)
        channelBridge->requestPush();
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

void ORNqPluginInstance::armConnectTimer()
{
    if (connectPassesByCaller)
        stopTimer();
    else
        startTimer (connectIntervalMs);
}

void ORNqPluginInstance::setConnectPassesByCaller (bool byCaller)
{
    connectPassesByCaller = byCaller;

    if (byCaller)
        stopTimer();
}
