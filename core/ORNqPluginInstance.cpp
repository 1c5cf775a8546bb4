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

void ORNqPluginInstance::prepareToPlay (double, int)
{
    busCountSetter.setValue (getLargestBusChannelCount());
}

void ORNqPluginInstance::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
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
    if (command != nullptr && command->identifier == cmdShowDeviceSelector)
        keptCommand = std::move (command);
}

void ORNqPluginInstance::disconnectHardware()
{
    // No bridge can be bound yet: the hardware link is not part of this build.
}

void ORNqPluginInstance::timerCallback() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ORNqPluginInstance();
}
