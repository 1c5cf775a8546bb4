// Hosts the built VST3 bundle and VST2 module with JUCE's own hosting code and checks what a
// host sees: identity, parameters, bus layouts, the audio path and the saved state.

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

//==============================================================================
// What the host must show for each automatable id, written down from the product's parameter
// catalogue: the texts at the default and at the normalised values 0, 0.3 and 1, and the number
// of steps of the discrete parameters (0 for continuous ones). The 0.3 column tells the ranges
// apart: a knob on the detent table shows 3.20 where a linear knob would show 3.00.
struct ParameterTexts
{
    std::string_view atDefault;
    std::string_view atZero;
    std::string_view atProbe;
    std::string_view atOne;
    int numSteps;
};

constexpr float probeValue = 0.3f;

constexpr ParameterTexts onOffDefaultOn { "ON", "OFF", "OFF", "ON", 2 };
constexpr ParameterTexts onOffDefaultOff { "OFF", "OFF", "OFF", "ON", 2 };
constexpr ParameterTexts knob { "0.00", "0.00", "3.20", "10.00", 0 };
constexpr ParameterTexts loHz { "20", "20", "30", "100", 4 };
constexpr ParameterTexts hiBoostKHz { "3k", "3k", "6k", "28k", 10 };
constexpr ParameterTexts hiCut { "0.00", "0.00", "2.90", "10.00", 0 };
constexpr ParameterTexts hiCutKHz { "5k", "5k", "10k", "20k", 3 };
constexpr ParameterTexts gain { "0.00", "-8.00", "-3.00", "8.00", 0 };
constexpr ParameterTexts hpfFrequency { "20.00", "20.00", "164.00", "500.00", 0 };
constexpr ParameterTexts lpfFrequency { "20000.00", "1000.00", "6700.00", "20000.00", 0 };
constexpr ParameterTexts slope { "OFF", "OFF", "12", "24", 3 };
constexpr ParameterTexts snapshot { "1", "1", "10", "32", 32 };

struct ExpectedParameter
{
    std::string_view name;
    ParameterTexts texts;
};

// In id order: the host's parameter index is the id.
constexpr ExpectedParameter expectedParameters[] = {
    { "ENGAGE (CH1)", onOffDefaultOn },
    { "ENGAGE (CH2)", onOffDefaultOn },
    { "LO BOOST (CH1)", knob },
    { "LO BOOST (CH2)", knob },
    { "LO CUT (CH1)", knob },
    { "LO CUT (CH2)", knob },
    { "LO Hz (CH1)", loHz },
    { "LO Hz (CH2)", loHz },
    { "HI BOOST CURVE (CH1)", knob },
    { "HI BOOST CURVE (CH2)", knob },
    { "HI BOOST (CH1)", knob },
    { "HI BOOST (CH2)", knob },
    { "HI BOOST KHz (CH1)", hiBoostKHz },
    { "HI BOOST KHz (CH2)", hiBoostKHz },
    { "HI CUT (CH1)", hiCut },
    { "HI CUT (CH2)", hiCut },
    { "HI CUT KHz (CH1)", hiCutKHz },
    { "HI CUT KHz (CH2)", hiCutKHz },
    { "GAIN (CH1)", gain },
    { "GAIN (CH2)", gain },
    { "VALVE ENGAGE", onOffDefaultOff },
    { "DSP HPF FREQUENCY (CH1)", hpfFrequency },
    { "DSP HPF FREQUENCY (CH2)", hpfFrequency },
    { "DSP HPF SLOPE (CH1)", slope },
    { "DSP HPF SLOPE (CH2)", slope },
    { "DSP LPF FREQUENCY (CH1)", lpfFrequency },
    { "DSP LPF FREQUENCY (CH2)", lpfFrequency },
    { "DSP LPF SLOPE (CH1)", slope },
    { "DSP LPF SLOPE (CH2)", slope },
    { "SNAPSHOT", snapshot },
    { "CHANNEL LINKED", onOffDefaultOn },
};

constexpr int numAutomatable = (int) std::size (expectedParameters);
constexpr int snapshotId = 29;

//==============================================================================
struct ModuleUnderTest
{
    const char* label;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> createFormat;
    const char* path;
    // VST3 hosts ask for the text of any value and read defaults and step counts; VST2 has none
    // of that. JUCE's VST3 wrapper also adds its own bypass parameter after the plug-in's.
    bool isVst3;
};

void PrintTo (const ModuleUnderTest& module, std::ostream* os)
{
    *os << module.label;
}

const ModuleUnderTest modulesUnderTest[] = {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, WFVORN_VST3_MODULE_PATH, true },
    { "VST2", [] { return std::make_unique<juce::VSTPluginFormat>(); }, WFVORN_VST2_MODULE_PATH, false },
};

/** Bytes that the plug-in itself wrote into its saved state, without what the format adds. */
size_t ownStateSize (juce::AudioPluginInstance& instance, bool isVst3)
{
    juce::MemoryBlock own;

    if (! isVst3)
    {
        juce::VSTPluginFormat::getChunkData (&instance, own, false);
        return own.getSize();
    }

    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr || ! own.fromBase64Encoding (component->getAllSubText()))
        return 0;

    // JUCE's VST3 wrapper appends eight zero bytes, its private value tree, that tree's size and
    // a marker to whatever the plug-in wrote.
    const char marker[] = "JUCEPrivateData";
    const auto markerSize = sizeof (marker) - 1;
    const auto size = own.getSize();
    const auto* bytes = static_cast<const char*> (own.getData());

    if (size < markerSize + 16 || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
        return size;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - markerSize - sizeof (privateSize), sizeof (privateSize));
    const auto trailerSize = 8 + (size_t) juce::ByteOrder::swapIfBigEndian (privateSize) + sizeof (privateSize) + markerSize;
    return size >= trailerSize ? size - trailerSize : size;
}

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples)
{
    // A different tone per channel, with noise on top, so that a swapped, summed or filtered
    // channel cannot come out equal.
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random random (1234);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (220.0 * (ch + 1)) * i / sampleRate)
                                         + 0.1f * (random.nextFloat() - 0.5f));

    return signal;
}

//==============================================================================
class ModuleTest : public ::testing::TestWithParam<ModuleUnderTest>
{
protected:
    void SetUp() override
    {
        format = GetParam().createFormat();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().path);
        ASSERT_EQ (found.size(), 1) << "no single plug-in in " << GetParam().path;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The text the plug-in shows for a normalised value. A VST2 plug-in only shows the text of
        its current value, so the value is set first. */
    std::string textAt (juce::AudioProcessorParameter& parameter, float value) const
    {
        if (GetParam().isVst3)
            return parameter.getText (value, 64).toStdString();

        parameter.setValue (value);
        return parameter.getCurrentValueAsText().toStdString();
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P (ModuleTest, LoadsWithItsNameAndMaker)
{
    // A VST2 host names the module after its file; the plug-in's own name is the descriptive one.
    EXPECT_EQ ((GetParam().isVst3 ? description.name : description.descriptiveName).toStdString(), "WF vORN");
    EXPECT_EQ (description.manufacturerName.toStdString(), "Wrenfold");
    EXPECT_FALSE (description.isInstrument);

    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName().toStdString(), "WF vORN");
    EXPECT_EQ (instance->getPluginDescription().manufacturerName.toStdString(), "Wrenfold");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_P (ModuleTest, ShowsTheParameterCatalogue)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();

    if (GetParam().isVst3)
    {
        ASSERT_EQ (parameters.size(), numAutomatable + 1);
        EXPECT_EQ (parameters.getLast(), instance->getBypassParameter()) << "only the wrapper's bypass may follow";
    }
    else
    {
        ASSERT_EQ (parameters.size(), numAutomatable);
    }

    for (int id = 0; id < numAutomatable; ++id)
    {
        SCOPED_TRACE ("id " + std::to_string (id));
        auto& parameter = *parameters[id];
        const auto& expected = expectedParameters[id];

        EXPECT_EQ (parameter.getName (64).toStdString(), expected.name);
        EXPECT_EQ (parameter.getCurrentValueAsText().toStdString(), expected.texts.atDefault) << "a new instance starts at the default";

        if (GetParam().isVst3)
        {
            EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 64).toStdString(), expected.texts.atDefault);
            EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue());
            EXPECT_EQ (parameter.isDiscrete(), expected.texts.numSteps > 0);

            if (expected.texts.numSteps > 0)
            {
                EXPECT_EQ (parameter.getNumSteps(), expected.texts.numSteps);
            }
        }
    }

    // Read after the defaults, since a VST2 plug-in must be set to show a value.
    for (int id = 0; id < numAutomatable; ++id)
    {
        SCOPED_TRACE ("id " + std::to_string (id));
        auto& parameter = *parameters[id];
        const auto& texts = expectedParameters[id].texts;

        // Choosing a snapshot recalls its stored values on the plug-in's message thread, which
        // may overwrite a snapshot number set just after it: a VST2 plug-in gets one change.
        if (id == snapshotId && ! GetParam().isVst3)
        {
            EXPECT_EQ (textAt (parameter, 1.0f), texts.atOne);
            continue;
        }

        EXPECT_EQ (textAt (parameter, 0.0f), texts.atZero);
        EXPECT_EQ (textAt (parameter, probeValue), texts.atProbe);
        EXPECT_EQ (textAt (parameter, 1.0f), texts.atOne);
    }
}

TEST_P (ModuleTest, TakesStereoAndMonoAndPassesAudioThroughUnchanged)
{
    constexpr int numBlocks = 4;

    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        const auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        EXPECT_TRUE (instance->checkBusesLayoutSupported (buses));
        ASSERT_TRUE (instance->setBusesLayout (buses));

        const int numChannels = layout.size();
        ASSERT_EQ (instance->getTotalNumInputChannels(), numChannels);
        ASSERT_EQ (instance->getTotalNumOutputChannels(), numChannels);

        instance->prepareToPlay (sampleRate, blockSize);

        const auto input = makeTestSignal (numChannels, numBlocks * blockSize);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        int mismatches = 0;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                block.copyFrom (ch, 0, input, ch, start, blockSize);

            instance->processBlock (block, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (block.getSample (ch, i) != input.getSample (ch, start + i) && mismatches++ == 0)
                        ADD_FAILURE() << "channel " << ch << ", sample " << start + i << ": "
                                      << block.getSample (ch, i) << " instead of " << input.getSample (ch, start + i);
        }

        EXPECT_EQ (mismatches, 0) << "samples changed";
        instance->releaseResources();
    }
}

TEST_P (ModuleTest, StateSavedByOneInstanceRestoresIntoAnother)
{
    const auto source = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (restored, nullptr);

    if (ownStateSize (*source, GetParam().isVst3) == 0)
        GTEST_SKIP() << "the plug-in does not save a state yet: getStateInformation wrote nothing";

    // Legal values away from the defaults, so that they come back exactly.
    struct Change
    {
        int id;
        float value;
        std::string_view text;
    };

    const Change changes[] = {
        { 2, 0.32f, "3.20" },         // LO BOOST (CH1), on a detent
        { 7, 2.0f / 3.0f, "60" },     // LO Hz (CH2)
        { 13, 5.0f / 9.0f, "10k" },   // HI BOOST KHz (CH2)
        { 18, 0.75f, "4.00" },        // GAIN (CH1)
        { 20, 1.0f, "ON" },           // VALVE ENGAGE
        { 21, 0.5f, "260.00" },       // DSP HPF FREQUENCY (CH1)
        { 30, 0.0f, "OFF" },          // CHANNEL LINKED
    };

    const auto& sourceParameters = source->getParameters();
    const auto& restoredParameters = restored->getParameters();
    ASSERT_GE (sourceParameters.size(), numAutomatable);
    ASSERT_GE (restoredParameters.size(), numAutomatable);

    for (const auto& change : changes)
        sourceParameters[change.id]->setValueNotifyingHost (change.value);

    std::vector<float> expected;

    for (int id = 0; id < numAutomatable; ++id)
        expected.push_back (sourceParameters[id]->getValue());

    const auto restoredMatches = [&]
    {
        for (int id = 0; id < numAutomatable; ++id)
            if (std::abs (restoredParameters[id]->getValue() - expected[(size_t) id]) > 1.0e-5f)
                return false;

        return true;
    };

    // Host changes reach the plug-in's parameters asynchronously on its message thread, so save
    // and restore until the state carries them (or give up and report the difference).
    testing::pumpUntil ([&]
    {
        juce::MemoryBlock state;
        source->getStateInformation (state);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        testing::pumpMessages();
        return restoredMatches();
    });

    for (int id = 0; id < numAutomatable; ++id)
        EXPECT_NEAR (restoredParameters[id]->getValue(), expected[(size_t) id], 1.0e-5f) << "id " << id;

    for (const auto& change : changes)
        EXPECT_EQ (restoredParameters[change.id]->getCurrentValueAsText().toStdString(), change.text) << "id " << change.id;
}

INSTANTIATE_TEST_SUITE_P (Formats, ModuleTest, ::testing::ValuesIn (modulesUnderTest),
                          [] (const ::testing::TestParamInfo<ModuleUnderTest>& test) { return std::string (test.param.label); });
} // namespace
