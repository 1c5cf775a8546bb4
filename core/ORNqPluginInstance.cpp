#include "core/ORNqPluginInstance.h"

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
    return nullptr;
}

bool ORNqPluginInstance::hasEditor() const
{
    return false;
}

void ORNqPluginInstance::numChannelsChanged()
{
    busCountSetter.setValue (getLargestBusChannelCount());
}

void ORNqPluginInstance::handleUnclaimedCommand (std::unique_ptr<WfCommand> command)
{
    if (command != nullptr && command->identifier == juce::Identifier ("showDeviceSelector"))
        keptCommand = std::move (command);
}

void ORNqPluginInstance::timerCallback() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ORNqPluginInstance();
}
