// Hosts the built VST3 bundle and VST2 module with JUCE's own hosting code and checks what a
// host sees: identity, parameters, bus layouts, the audio path, the saved state and the preset
// files an instance writes and reads.

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

//==============================================================================
/** A text typed into the host's field for a parameter: the normalised value it must land on,
    worked out by hand from the parameter's range, and the text that value shows. */
struct TypedValue
{
    std::string_view typed;
    float normalised;
    std::string_view shown;
};

struct TypedValues
{
    const TypedValue* first;
    size_t size;

    const TypedValue* begin() const { return first; }
    const TypedValue* end() const { return first + size; }
};

template <size_t size>
constexpr TypedValues typedValues (const TypedValue (&values)[size])
{
    return { values, size };
}

// The switches and the snapshot match their labels exactly; anything else is the first choice.
constexpr TypedValue onOffTyped[] = {
    { "ON", 1.0f, "ON" },
    { "OFF", 0.0f, "OFF" },
    { "on", 0.0f, "OFF" },
};

// Knobs snap to the nearest detent (0, 0.8, 1.4 ... 9.2, 10), a tie to the larger one; only
// digits, signs and separators count, a comma reads as a point, and the range clamps.
constexpr TypedValue knobTyped[] = {
    { "3.2", 0.32f, "3.20" },
    { "3,3", 0.32f, "3.20" },
    { "0.4", 0.08f, "0.80" },
    { "+ 10", 1.0f, "10.00" },
    { "12", 1.0f, "10.00" },
    { "loud", 0.0f, "0.00" },
};

// The host's HI CUT knob keeps the coarse steps ... 8.7, 9.0, 9.4, 10.0.
constexpr TypedValue hiCutTyped[] = {
    { "2.2", 0.22f, "2.20" },
    { "9.6", 0.94f, "9.40" },
    { "9,7", 1.0f, "10.00" },
};

// Whole dB detents over -8..8: the proportion is (dB + 8) / 16.
constexpr TypedValue gainTyped[] = {
    { "-4", 0.25f, "-4.00" },
    { "+ 2,5 dB", 11.0f / 16.0f, "3.00" },
    { "0.4", 0.5f, "0.00" },
    { "-12", 0.0f, "-8.00" },
};

// Stepped selectors take their labels only, evenly spread over 0..1.
constexpr TypedValue loHzTyped[] = {
    { "60", 2.0f / 3.0f, "60" },
    { "100", 1.0f, "100" },
    { "61", 0.0f, "20" },
};

constexpr TypedValue hiBoostKHzTyped[] = {
    { "10k", 5.0f / 9.0f, "10k" },
    { "28k", 1.0f, "28k" },
    { "10000", 0.0f, "3k" },
};

constexpr TypedValue hiCutKHzTyped[] = {
    { "10k", 0.5f, "10k" },
    { "20k", 1.0f, "20k" },
    { "20", 0.0f, "5k" },
};

constexpr TypedValue slopeTyped[] = {
    { "12", 0.5f, "12" },
    { "24", 1.0f, "24" },
    { "OFF", 0.0f, "OFF" },
    { "6", 0.0f, "OFF" },
};

// Linear in Hz with a 0.01 Hz step; a unit typed after the number is dropped, not understood.
constexpr TypedValue hpfFrequencyTyped[] = {
    { "+ 312,5 Hz", (312.5f - 20.0f) / 480.0f, "312.50" },
    { "164", 0.3f, "164.00" },
    { "+ 12,5 Hz", 0.0f, "20.00" },
};

constexpr TypedValue lpfFrequencyTyped[] = {
    { "+ 12 345,67 Hz", (12345.67f - 1000.0f) / 19000.0f, "12345.67" },
    { "5000", 4000.0f / 19000.0f, "5000.00" },
    { "25k", 0.0f, "1000.00" },
};

// The labels are the snapshot numbers 1 to 32, at the positions 0 to 31.
constexpr TypedValue snapshotTyped[] = {
    { "17", 16.0f / 31.0f, "17" },
    { "32", 1.0f, "32" },
    { "1", 0.0f, "1" },
    { "33", 0.0f, "1" },
};

//==============================================================================
// What the host must show for each automatable id, written down from the product's parameter
// catalogue: the texts at the default and at the normalised values 0, 0.3 and 1, the number
// of steps of the discrete parameters (0 for continuous ones) and what typed texts become.
// The 0.3 column tells the ranges apart: a knob on the detent table shows 3.20 where a linear
// knob would show 3.00.
struct ParameterTexts
{
    std::string_view atDefault;
    std::string_view atZero;
    std::string_view atProbe;
    std::string_view atOne;
    int numSteps;
    TypedValues typed;
};

constexpr float probeValue = 0.3f;

constexpr ParameterTexts onOffDefaultOn { "ON", "OFF", "OFF", "ON", 2, typedValues (onOffTyped) };
constexpr ParameterTexts onOffDefaultOff { "OFF", "OFF", "OFF", "ON", 2, typedValues (onOffTyped) };
constexpr ParameterTexts knob { "0.00", "0.00", "3.20", "10.00", 0, typedValues (knobTyped) };
constexpr ParameterTexts loHz { "20", "20", "30", "100", 4, typedValues (loHzTyped) };
constexpr ParameterTexts hiBoostKHz { "3k", "3k", "6k", "28k", 10, typedValues (hiBoostKHzTyped) };
constexpr ParameterTexts hiCut { "0.00", "0.00", "2.90", "10.00", 0, typedValues (hiCutTyped) };
constexpr ParameterTexts hiCutKHz { "5k", "5k", "10k", "20k", 3, typedValues (hiCutKHzTyped) };
constexpr ParameterTexts gain { "0.00", "-8.00", "-3.00", "8.00", 0, typedValues (gainTyped) };
constexpr ParameterTexts hpfFrequency { "20.00", "20.00", "164.00", "500.00", 0, typedValues (hpfFrequencyTyped) };
constexpr ParameterTexts lpfFrequency { "20000.00", "1000.00", "6700.00", "20000.00", 0, typedValues (lpfFrequencyTyped) };
constexpr ParameterTexts slope { "OFF", "OFF", "12", "24", 3, typedValues (slopeTyped) };
constexpr ParameterTexts snapshot { "1", "1", "10", "32", 32, typedValues (snapshotTyped) };

struct ExpectedParameter
{
    std::string_view name;
    std::string_view oneChannelName;
    ParameterTexts texts;
};

// In id order: the host's parameter index is the id. A one-channel instance drops the channel
// from the names and hides what only a second channel has.
constexpr ExpectedParameter expectedParameters[] = {
    { "ENGAGE (CH1)", "ENGAGE", onOffDefaultOn },
    { "ENGAGE (CH2)", "", onOffDefaultOn },
    { "LO BOOST (CH1)", "LO BOOST", knob },
    { "LO BOOST (CH2)", "", knob },
    { "LO CUT (CH1)", "LO CUT", knob },
    { "LO CUT (CH2)", "", knob },
    { "LO Hz (CH1)", "LO Hz", loHz },
    { "LO Hz (CH2)", "", loHz },
    { "HI BOOST CURVE (CH1)", "HI BOOST CURVE", knob },
    { "HI BOOST CURVE (CH2)", "", knob },
    { "HI BOOST (CH1)", "HI BOOST", knob },
    { "HI BOOST (CH2)", "", knob },
    { "HI BOOST KHz (CH1)", "HI BOOST KHz", hiBoostKHz },
    { "HI BOOST KHz (CH2)", "", hiBoostKHz },
    { "HI CUT (CH1)", "HI CUT", hiCut },
    { "HI CUT (CH2)", "", hiCut },
    { "HI CUT KHz (CH1)", "HI CUT KHz", hiCutKHz },
    { "HI CUT KHz (CH2)", "", hiCutKHz },
    { "GAIN (CH1)", "GAIN", gain },
    { "GAIN (CH2)", "", gain },
    { "VALVE ENGAGE", "VALVE ENGAGE", onOffDefaultOff },
    { "DSP HPF FREQUENCY (CH1)", "DSP HPF FREQUENCY", hpfFrequency },
    { "DSP HPF FREQUENCY (CH2)", "", hpfFrequency },
    { "DSP HPF SLOPE (CH1)", "DSP HPF SLOPE", slope },
    { "DSP HPF SLOPE (CH2)", "", slope },
    { "DSP LPF FREQUENCY (CH1)", "DSP LPF FREQUENCY", lpfFrequency },
    { "DSP LPF FREQUENCY (CH2)", "", lpfFrequency },
    { "DSP LPF SLOPE (CH1)", "DSP LPF SLOPE", slope },
    { "DSP LPF SLOPE (CH2)", "", slope },
    { "SNAPSHOT", "SNAPSHOT", snapshot },
    { "CHANNEL LINKED", "", onOffDefaultOn },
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

/** The bytes that the plug-in itself wrote into its saved state, without what the format adds:
    what its own preset files hold. */
juce::MemoryBlock ownState (juce::AudioPluginInstance& instance, bool isVst3)
{
    juce::MemoryBlock own;

    if (! isVst3)
    {
        juce::VSTPluginFormat::getChunkData (&instance, own, false);
        return own;
    }

    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr || ! own.fromBase64Encoding (component->getAllSubText()))
        return {};

    // JUCE's VST3 wrapper appends eight zero bytes, its private value tree, that tree's size and
    // a marker to whatever the plug-in wrote.
    const char marker[] = "JUCEPrivateData";
    const auto markerSize = sizeof (marker) - 1;
    const auto size = own.getSize();
    const auto* bytes = static_cast<const char*> (own.getData());

    if (size < markerSize + 16 || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
        return own;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - markerSize - sizeof (privateSize), sizeof (privateSize));
    const auto trailerSize = 8 + (size_t) juce::ByteOrder::swapIfBigEndian (privateSize) + sizeof (privateSize) + markerSize;

    if (size >= trailerSize)
        own.setSize (size - trailerSize);

    return own;
}

/** Hands the plug-in bytes of its own (a preset file's content) as its state, the way each
    format carries a state: inside the VST3 host's own container, or as the VST2 chunk. */
void setOwnState (juce::AudioPluginInstance& instance, bool isVst3, const juce::MemoryBlock& bytes)
{
    if (! isVst3)
    {
        juce::VSTPluginFormat::setChunkData (&instance, bytes.getData(), (int) bytes.getSize(), false);
        return;
    }

    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    instance.setStateInformation (block.getData(), (int) block.getSize());
}

/** Where an instance keeps its presets. The test runs under a temporary home without a
    user-dirs file, so the documents folder is "~/Documents". */
juce::File presetFolder()
{
    return juce::File ("~/Documents/Audio/Presets/Wrenfold/WF vORN");
}

bool isUnderTemporaryHome()
{
    const juce::File home ("~");
    return home.getFileName().startsWith ("wfvorn-home-")
        && home.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

// Host changes and loaded states reach the plug-in's parameters on its own message thread,
// which the host cannot drive directly: checks wait for them, generously.
constexpr int settleTimeoutMs = 10000;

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

/** Runs a state call where a validator makes it: through VST3 on the host's message thread
    (the test's own, which runs its loop meanwhile), through VST2 on the validator's thread. */
void callForState (bool isVst3, const std::function<void()>& call)
{
    if (! isVst3)
    {
        call();
        return;
    }

    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { call(); done.signal(); });
    done.wait();
}

juce::MemoryBlock getStateAsValidator (juce::AudioPluginInstance& instance, bool isVst3)
{
    juce::MemoryBlock state;
    callForState (isVst3, [&] { instance.getStateInformation (state); });
    return state;
}

void setStateAsValidator (juce::AudioPluginInstance& instance, bool isVst3, const juce::MemoryBlock& state)
{
    callForState (isVst3, [&] { instance.setStateInformation (state.getData(), (int) state.getSize()); });
}

/** Runs a validator on a thread of its own while this thread runs the host's message loop. */
void runValidator (const std::function<void()>& validator)
{
    std::atomic<bool> finished { false };
    std::thread thread ([&] { validator(); finished = true; });

    while (! finished.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    thread.join();
}

std::vector<float> readParameters (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (int id = 0; id < numAutomatable; ++id)
        values.push_back (instance.getParameters()[id]->getValue());

    return values;
}

/** Where a host's number lands on a parameter of n evenly spread steps (0: not stepped). */
float stepOf (float number, int numSteps)
{
    if (numSteps < 2)
        return number;

    return (float) std::round (number * (numSteps - 1)) / (float) (numSteps - 1);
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

TEST_P (ModuleTest, ReadsTypedTextsAsTheValuesTheyName)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), numAutomatable);

    if (GetParam().isVst3)
    {
        // The host asks the plug-in to read the text, then to show the value it got back.
        for (int id = 0; id < numAutomatable; ++id)
        {
            auto& parameter = *parameters[id];

            for (const auto& value : expectedParameters[id].texts.typed)
            {
                SCOPED_TRACE ("id " + std::to_string (id) + ", \"" + std::string (value.typed) + "\"");
                const auto normalised = parameter.getValueForText (juce::String (value.typed.data(), value.typed.size()));
                EXPECT_NEAR (normalised, value.normalised, 1.0e-6f);
                EXPECT_EQ (parameter.getText (normalised, 64).toStdString(), value.shown);
            }
        }

        return;
    }

    // JUCE's VST2 host never hands a typed text to the plug-in: without the plug-in's XML
    // description it parses the number itself. What a VST2 host shows can still be checked: the
    // text the plug-in reports for the value the typed text stands for. Choosing a snapshot
    // recalls the other parameters a moment later on the plug-in's own thread, so it goes last,
    // when no other value is read any more.
    std::vector<int> order;

    for (int id = 0; id < numAutomatable; ++id)
        if (id != snapshotId)
            order.push_back (id);

    order.push_back (snapshotId);

    for (const auto id : order)
    {
        auto& parameter = *parameters[id];

        for (const auto& value : expectedParameters[id].texts.typed)
        {
            SCOPED_TRACE ("id " + std::to_string (id) + ", \"" + std::string (value.typed) + "\"");
            EXPECT_EQ (textAt (parameter, value.normalised), value.shown);
        }
    }
}

/** Counts the host's notices that the plug-in's parameter information changed: both hosts give
    them on their own message thread once the plug-in has told them. */
struct ParameterInfoNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++count;
    }

    int count = 0;
};

TEST_P (ModuleTest, NamesItsParametersAfterTheChannelCount)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), numAutomatable);

    ParameterInfoNotices notices;
    instance->addListener (&notices);

    const auto namesAre = [&] (bool oneChannel)
    {
        for (int id = 0; id < numAutomatable; ++id)
        {
            const auto& expected = expectedParameters[id];

            if (parameters[id]->getName (64).toStdString() != (oneChannel ? expected.oneChannelName : expected.name))
                return false;
        }

        return true;
    };

    // Back to stereo as well: the names must follow the channel count both ways.
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        const auto oneChannel = layout.size() == 1;

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (instance->setBusesLayout (buses));
        instance->prepareToPlay (sampleRate, blockSize);

        // The plug-in learns its channel count on its own message thread and then renames its
        // parameters and tells the host, which asks for the names afresh once told: JUCE's VST3
        // wrapper keeps its own copy of them, written on the plug-in's message thread, and a
        // host that read it before being told would read it while it is written.
        int noticesRead = notices.count;
        EXPECT_TRUE (testing::pumpUntil ([&]
        {
            if (notices.count == noticesRead)
                return false;

            noticesRead = notices.count;
            return namesAre (oneChannel);
        }, settleTimeoutMs)) << "the host is told of the new names";

        for (int id = 0; id < numAutomatable; ++id)
        {
            const auto& expected = expectedParameters[id];
            EXPECT_EQ (parameters[id]->getName (64).toStdString(), oneChannel ? expected.oneChannelName : expected.name)
                << "id " << id;
        }

        instance->releaseResources();
    }

    instance->removeListener (&notices);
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
    const auto isVst3 = GetParam().isVst3;
    const auto source = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (restored, nullptr);

    ASSERT_FALSE (ownState (*source, isVst3).isEmpty()) << "getStateInformation wrote nothing";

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
    ASSERT_GE (sourceParameters.size(), numAutomatable);
    ASSERT_GE (restored->getParameters().size(), numAutomatable);

    for (const auto& change : changes)
        sourceParameters[change.id]->setValueNotifyingHost (change.value);

    std::vector<float> expected;

    for (int id = 0; id < numAutomatable; ++id)
        expected.push_back (sourceParameters[id]->getValue());

    const auto matches = [&] (juce::AudioPluginInstance& instance)
    {
        for (int id = 0; id < numAutomatable; ++id)
            if (std::abs (instance.getParameters()[id]->getValue() - expected[(size_t) id]) > 1.0e-5f)
                return false;

        return true;
    };

    const auto expectMatches = [&] (juce::AudioPluginInstance& instance)
    {
        const auto& parameters = instance.getParameters();

        for (int id = 0; id < numAutomatable; ++id)
            EXPECT_NEAR (parameters[id]->getValue(), expected[(size_t) id], 1.0e-5f) << "id " << id;

        for (const auto& change : changes)
            EXPECT_EQ (parameters[change.id]->getCurrentValueAsText().toStdString(), change.text) << "id " << change.id;
    };

    {
        SCOPED_TRACE ("host state");

        // Host changes reach the plug-in's parameters asynchronously on its message thread, so
        // save and restore until the state carries them (or give up and report the difference).
        testing::pumpUntil ([&]
        {
            juce::MemoryBlock state;
            source->getStateInformation (state);
            restored->setStateInformation (state.getData(), (int) state.getSize());
            testing::pumpMessages();
            return matches (*restored);
        }, settleTimeoutMs);

        expectMatches (*restored);
    }

    {
        SCOPED_TRACE ("preset file");

        // A preset file holds exactly the bytes the plug-in writes as its state; the source now
        // carries the changes, as the host state has just shown.
        const auto saved = ownState (*source, isVst3);
        EXPECT_EQ (juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getType().toString().toStdString(),
                   "vORN_WF_0_9_1_BUILD");

        const auto file = presetFolder().getChildFile ("Module Test").getChildFile (juce::String (GetParam().label) + ".wfrp");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (saved.getData(), saved.getSize()));

        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (file.loadFileAsData (fileBytes));

        const auto fromFile = createInstance();
        ASSERT_NE (fromFile, nullptr);
        ASSERT_GE (fromFile->getParameters().size(), numAutomatable);

        setOwnState (*fromFile, isVst3, fileBytes);
        testing::pumpUntil ([&] { return matches (*fromFile); }, settleTimeoutMs);

        expectMatches (*fromFile);
    }
}

TEST_P (ModuleTest, StateSetOnAThreadOfTheHostsIsReadBackAtOnce)
{
    // What a strict validator does: the parameters scrambled, then the saved state set and every
    // parameter read straight back, and the state saved again, all from a thread of its own,
    // whose state calls go where the format has them made (through VST3 on the host's message
    // thread). The plug-in's message thread is its own on Linux, so every host call arrives off
    // it.
    struct Change
    {
        int id;
        float value;
    };

    const Change changes[] = {
        { 3, 0.32f },        // LO BOOST (CH2), on a detent
        { 6, 2.0f / 3.0f },  // LO Hz (CH1) 60 Hz
        { 16, 0.5f },        // HI CUT KHz (CH1) 10k
        { 19, 0.25f },       // GAIN (CH2) -4 dB
        { 20, 1.0f },        // VALVE ENGAGE
        { 24, 1.0f },        // DSP HPF SLOPE (CH1) 24
        { 30, 0.0f },        // CHANNEL LINKED
    };

    const auto source = createInstance();
    const auto probe = createInstance();
    const auto restored = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (probe, nullptr);
    ASSERT_NE (restored, nullptr);

    for (auto* instance : { source.get(), probe.get(), restored.get() })
        ASSERT_GE (instance->getParameters().size(), numAutomatable);

    for (const auto& change : changes)
        source->getParameters()[change.id]->setValueNotifyingHost (change.value);

    std::vector<float> expected;

    for (int id = 0; id < numAutomatable; ++id)
        expected.push_back (source->getParameters()[id]->getValue());

    const auto readBack = [] (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;

        for (int id = 0; id < numAutomatable; ++id)
            values.push_back (instance.getParameters()[id]->getValue());

        return values;
    };

    const auto matches = [&] (const std::vector<float>& values)
    {
        for (int id = 0; id < numAutomatable; ++id)
            if (std::abs (values[(size_t) id] - expected[(size_t) id]) > 1.0e-5f)
                return false;

        return true;
    };

    // The host's changes reach the source's own values on its message thread: save until the
    // state carries them.
    juce::MemoryBlock state;
    ASSERT_TRUE (testing::pumpUntil ([&]
    {
        source->getStateInformation (state);
        probe->setStateInformation (state.getData(), (int) state.getSize());
        return matches (readBack (*probe));
    }, settleTimeoutMs));

    std::vector<float> scrambled, afterSet;
    juce::MemoryBlock savedAgain;

    // The host's own message loop runs meanwhile, as a host's would.
    runValidator ([&]
    {
        juce::Random random (7);

        for (int id = 0; id < numAutomatable; ++id)
            restored->getParameters()[id]->setValue (random.nextFloat());

        scrambled = readBack (*restored);
        setStateAsValidator (*restored, GetParam().isVst3, state);
        afterSet = readBack (*restored);
        savedAgain = getStateAsValidator (*restored, GetParam().isVst3);
    });

    ASSERT_FALSE (matches (scrambled)) << "the scrambled values must differ from the state's";
    ASSERT_EQ (afterSet.size(), expected.size());

    // The scrambled SNAPSHOT recalls a row of defaults, which the plug-in may report to the host
    // just before the state arrives. JUCE's VST3 host keeps a report made off its message thread
    // and hands it back to the plug-in's controller later as a change of its own, which replaces
    // the controller's copy of the loaded value before the plug-in can refuse it; its next
    // re-read of the controller can then show the old report until the plug-in has told it the
    // state's value again. A host that does not hand reports back reads the state at once, as
    // through VST2; through VST3 the plug-in holds the state, which the state saved on the host's
    // thread below shows, and the host reads it once its own loop has passed the echo on.
    if (! GetParam().isVst3)
    {
        for (int id = 0; id < numAutomatable; ++id)
            EXPECT_NEAR (afterSet[(size_t) id], expected[(size_t) id], 1.0e-5f) << "id " << id << " right after the state was set";
    }

    EXPECT_TRUE (testing::pumpUntil ([&] { return matches (readBack (*restored)); }, settleTimeoutMs))
        << "the state holds once the message loops have settled";

    // The state saved on that thread at once is the one just set.
    const auto fromSaved = createInstance();
    ASSERT_NE (fromSaved, nullptr);
    fromSaved->setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    const auto values = readBack (*fromSaved);

    for (int id = 0; id < numAutomatable; ++id)
        EXPECT_NEAR (values[(size_t) id], expected[(size_t) id], 1.0e-5f) << "id " << id << " of the state saved again";
}

TEST_P (ModuleTest, WhatTheHostReadsBeforeASaveItReadsAfterTheLoad)
{
    // A validator's parameter checks leave every parameter where they set it, most of the stepped
    // ones between two steps; its state check then saves at once, reads a parameter, loads the
    // state and reads it again. "SNAPSHOT" is left where it is: choosing one recalls the other
    // parameters a moment later, which is what it is for.
    const auto isVst3 = GetParam().isVst3;
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GE (instance->getParameters().size(), numAutomatable);

    // A number for every parameter but "SNAPSHOT" (left at -1), set as the validator does.
    const auto randomNumbers = [] (int seed)
    {
        juce::Random random (seed);
        std::vector<float> numbers;

        for (int id = 0; id < numAutomatable; ++id)
            numbers.push_back (id == snapshotId ? -1.0f : random.nextFloat());

        return numbers;
    };

    const auto setNumbers = [&] (const std::vector<float>& numbers)
    {
        for (int id = 0; id < numAutomatable; ++id)
            if (numbers[(size_t) id] >= 0.0f)
                instance->getParameters()[id]->setValue (numbers[(size_t) id]);
    };

    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        const auto numbers = randomNumbers (seed);
        std::vector<float> before, after;

        runValidator ([&]
        {
            setNumbers (numbers);
            const auto saved = getStateAsValidator (*instance, isVst3);
            before = readParameters (*instance);
            setStateAsValidator (*instance, isVst3, saved);
            after = readParameters (*instance);
        });

        for (int id = 0; id < numAutomatable; ++id)
        {
            if (id == snapshotId)
                continue;

            SCOPED_TRACE (std::string (expectedParameters[id].name));
            const auto steps = expectedParameters[id].texts.numSteps;
            const auto kept = stepOf (numbers[(size_t) id], steps);

            // A knob snaps to its nearest detent, less than 0.05 away; a stepped parameter keeps its
            // step. JUCE's VST3 host reads its own copy of what it set until the plug-in tells it
            // the step from its message thread, so through VST3 only the load is checked at once.
            EXPECT_NEAR (after[(size_t) id], kept, steps > 0 ? 1.0e-6f : 0.05f) << "after the load";

            if (! isVst3)
            {
                EXPECT_NEAR (before[(size_t) id], kept, 1.0e-6f) << "before the save";
                EXPECT_NEAR (after[(size_t) id], before[(size_t) id], 0.1f);
            }
        }
    }

    // The host's own copy follows the step once the plug-in's message thread has told it.
    const auto numbers = randomNumbers (99);
    runValidator ([&] { setNumbers (numbers); });

    const auto showsSteps = [&]
    {
        const auto values = readParameters (*instance);

        for (int id = 0; id < numAutomatable; ++id)
            if (id != snapshotId && values[(size_t) id] != stepOf (numbers[(size_t) id], expectedParameters[id].texts.numSteps))
                return false;

        return true;
    };

    EXPECT_TRUE (testing::pumpUntil (showsSteps, settleTimeoutMs));
}

//==============================================================================
// A strict validator's two state checks, back to back and seed after seed on one instance, as
// it repeats them. Its own thread sets and reads the parameters; it saves and loads the state on
// the host's message thread through VST3 and on its own thread through VST2.
class ValidatorStateTest : public ::testing::TestWithParam<std::tuple<ModuleUnderTest, bool>>
{
protected:
    static constexpr int numSeeds = 100;
    static constexpr float tolerance = 0.1f;

    bool isVst3() const { return std::get<0> (GetParam()).isVst3; }
    bool linked() const { return std::get<1> (GetParam()); }

    struct Failure
    {
        int seed;
        char check;
        int id;
        float before, after;
    };

    void expectWithinTolerance (int seed, char check, int id, float before, float after)
    {
        if (! (std::abs (after - before) <= tolerance))
            failures.push_back ({ seed, check, id, before, after });
    }

    /** Check A: every parameter set at random, then the state saved just before loaded. */
    void checkA (juce::AudioPluginInstance& instance, juce::Random& random, int seed)
    {
        const auto state = getStateAsValidator (instance, isVst3());
        const auto before = readParameters (instance);

        for (int id = 0; id < numAutomatable; ++id)
            instance.getParameters()[id]->setValue (random.nextFloat());

        setStateAsValidator (instance, isVst3(), state);
        const auto after = readParameters (instance);

        for (int id = 0; id < numAutomatable; ++id)
            expectWithinTolerance (seed, 'A', id, before[(size_t) id], after[(size_t) id]);
    }

    /** Check B: the state saved once; then each parameter in turn read, set at random, the
        state loaded and the parameter read again. */
    void checkB (juce::AudioPluginInstance& instance, juce::Random& random, int seed)
    {
        const auto state = getStateAsValidator (instance, isVst3());

        for (int id = 0; id < numAutomatable; ++id)
        {
            auto& parameter = *instance.getParameters()[id];
            const auto before = parameter.getValue();
            parameter.setValue (random.nextFloat());
            setStateAsValidator (instance, isVst3(), state);
            expectWithinTolerance (seed, 'B', id, before, parameter.getValue());
        }
    }

    /** The validator's thread-safety check: every parameter set from the host's message thread
        (as a control of the plug-in's window would) while the validator's own thread sets them
        too and runs audio, block after block. It leaves the plug-in with changes, steps it owes
        the host and snapshot recalls still on their way. */
    void setFromSeveralThreadsWhileAudioRuns (juce::AudioPluginInstance& instance, juce::Random& random)
    {
        constexpr int numBlocks = 500;
        constexpr int samplesPerBlock = 32;
        std::vector<juce::AudioProcessorParameter*> parameters;

        for (auto* parameter : instance.getParameters())
            if (parameter->isAutomatable() && parameter != instance.getBypassParameter())
                parameters.push_back (parameter);

        juce::WaitableEvent started, finished;

        const auto setOnTheMessageThread = [&, messageRandom = random]() mutable
        {
            started.signal();

            for (int block = 0; block < numBlocks; ++block)
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost (messageRandom.nextFloat());

            finished.signal();
        };

        const auto release = [&]
        { instance.releaseResources(); };
        const auto prepare = [&]
        { instance.prepareToPlay (44100.0, samplesPerBlock); };

        juce::MessageManager::callAsync (setOnTheMessageThread);
        callForState (isVst3(), release);
        callForState (isVst3(), prepare);

        juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                         samplesPerBlock);
        juce::MidiBuffer midi;
        started.wait();

        for (int block = 0; block < numBlocks; ++block)
        {
            for (auto* parameter : parameters)
                parameter->setValue (random.nextFloat());

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < samplesPerBlock; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            instance.processBlock (buffer, midi);
        }

        finished.wait();
    }

    /** Loads the module's one plug-in into plugin, as a host would. */
    void loadInstance()
    {
        const auto& module = std::get<0> (GetParam());
        juce::OwnedArray<juce::PluginDescription> found;
        format = module.createFormat();
        format->findAllTypesForFile (found, module.path);
        ASSERT_EQ (found.size(), 1) << "no single plug-in in " << module.path;

        juce::String error;
        plugin = format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_GE (plugin->getParameters().size(), numAutomatable);
    }

    std::vector<Failure> failures;
    // The format outlives the instance it made.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (ValidatorStateTest, TheStateLoadedLastWinsSeedAfterSeed)
{
    ASSERT_NO_FATAL_FAILURE (loadInstance());
    const auto& instance = plugin;

    // The link is on in a new instance. Whichever it is, every state saved from now on holds it,
    // and every check ends by loading such a state.
    constexpr int channelLinkedId = 30;
    instance->getParameters()[channelLinkedId]->setValueNotifyingHost (linked() ? 1.0f : 0.0f);
    ASSERT_TRUE (testing::pumpUntil ([&]
    {
        const auto saved = ownState (*instance, isVst3());
        const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
        const auto value = tree.getChildWithName ("SNAPSHOT").getChild (channelLinkedId).getProperty ("VALUE");
        return ! value.isVoid() && (double) value == (linked() ? 1.0 : 0.0);
    }, settleTimeoutMs));

    runValidator ([&]
    {
        for (int seed = 1; seed <= numSeeds; ++seed)
        {
            juce::Random random (seed);
            checkA (*instance, random, seed);
            checkB (*instance, random, seed);
        }
    });

    for (size_t i = 0; i < std::min<size_t> (failures.size(), 10); ++i)
        ADD_FAILURE() << "seed " << failures[i].seed << ", check " << failures[i].check << ", \""
                      << expectedParameters[failures[i].id].name << "\": " << failures[i].before << " before, "
                      << failures[i].after << " after the load";

    EXPECT_EQ (failures.size(), 0u) << "reads that differ by more than " << tolerance;
}

// The validator runs its checks in random order on one instance, with no pause between them:
// its state check may start while the plug-in's message thread is still taking what the
// thread-safety check handed it. The state it reads then must hold what it reads from the
// parameters, through either format. (The link is whatever the thread-safety check leaves.)
using ValidatorSequenceTest = ValidatorStateTest;

TEST_P (ValidatorSequenceTest, TheStateReadRightAfterChangesFromSeveralThreadsRestoresRoundAfterRound)
{
    ASSERT_NO_FATAL_FAILURE (loadInstance());
    const auto& instance = plugin;

    constexpr int numRounds = 30;

    const auto validator = [&]
    {
        for (int seed = 1; seed <= numRounds; ++seed)
        {
            juce::Random random (seed);
            setFromSeveralThreadsWhileAudioRuns (*instance, random);
            checkB (*instance, random, seed);
        }
    };

    runValidator (validator);

    for (size_t i = 0; i < std::min<size_t> (failures.size(), 10); ++i)
        ADD_FAILURE() << "seed " << failures[i].seed << ", \"" << expectedParameters[failures[i].id].name << "\": "
                      << failures[i].before << " before, " << failures[i].after << " after the load";

    EXPECT_EQ (failures.size(), 0u) << "reads that differ by more than " << tolerance;
}

INSTANTIATE_TEST_SUITE_P (Formats, ValidatorStateTest, ::testing::Combine (::testing::ValuesIn (modulesUnderTest), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<ModuleUnderTest, bool>>& test)
                          {
                              return std::string (std::get<0> (test.param).label) + (std::get<1> (test.param) ? "_Linked" : "_Unlinked");
                          });

INSTANTIATE_TEST_SUITE_P (Formats, ValidatorSequenceTest, ::testing::Combine (::testing::ValuesIn (modulesUnderTest), ::testing::Values (false)),
                          [] (const ::testing::TestParamInfo<std::tuple<ModuleUnderTest, bool>>& test)
                          { return std::string (std::get<0> (test.param).label); });

TEST_P (ModuleTest, WritesTheFactoryPresetsWhenCreated)
{
    // The folder is emptied first, which must never happen to a real user's presets.
    ASSERT_TRUE (isUnderTemporaryHome()) << "HOME is " << juce::File ("~").getFullPathName();
    const auto folder = presetFolder();
    ASSERT_TRUE (! folder.exists() || folder.deleteRecursively (false));

    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto subFolders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
    std::vector<int> presetsPerFolder;

    for (const auto& subFolder : subFolders)
        presetsPerFolder.push_back (subFolder.getNumberOfChildFiles (juce::File::findFiles, "*.wfrp"));

    std::sort (presetsPerFolder.begin(), presetsPerFolder.end());
    EXPECT_EQ (presetsPerFolder, (std::vector<int> { 4, 8, 10, 20 }));

    // Every file is a state the plug-in reads; part of the bank is in the previous version's
    // layout, so that loading one also converts it.
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (files.size(), 42);
    int numOldLayout = 0;
    int numCurrentLayout = 0;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getRelativePathFrom (folder).toStdString());
        EXPECT_EQ (file.getFileExtension().toStdString(), ".wfrp");

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto type = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()).getType().toString();

        if (type == "vORN_WF_0_9_0_BUILD")
            ++numOldLayout;
        else if (type == "vORN_WF_0_9_1_BUILD")
            ++numCurrentLayout;
        else
            ADD_FAILURE() << "not a state of this plug-in: \"" << type << "\"";
    }

    EXPECT_EQ (numOldLayout, 22);
    EXPECT_EQ (numCurrentLayout, 20);
}

TEST_P (ModuleTest, TakesAFactoryPresetFileAsItsState)
{
    // "Mastering/Warm Glue" is in the previous version's layout: its three frequency selectors
    // hold choice indices (60 Hz is 2, 10 kHz is 5, 20 kHz is 2) that must come back as
    // frequencies, or they would show as the lowest choices. Everything it does not name is at
    // its default.
    struct PresetText
    {
        int id;
        std::string_view text;
    };

    constexpr PresetText warmGlue[] = {
        { 2, "2.00" }, { 3, "2.00" },     // LO BOOST
        { 4, "0.80" }, { 5, "0.80" },     // LO CUT
        { 6, "60" }, { 7, "60" },         // LO Hz
        { 8, "5.00" }, { 9, "5.00" },     // HI BOOST CURVE
        { 10, "1.40" }, { 11, "1.40" },   // HI BOOST
        { 12, "10k" }, { 13, "10k" },     // HI BOOST KHz
        { 14, "1.40" }, { 15, "1.40" },   // HI CUT
        { 16, "20k" }, { 17, "20k" },     // HI CUT KHz
        { 18, "-1.00" }, { 19, "-1.00" }, // GAIN
        { 20, "ON" },                     // VALVE ENGAGE
    };

    std::vector<std::string_view> expected;

    for (const auto& parameter : expectedParameters)
        expected.push_back (parameter.texts.atDefault);

    for (const auto& value : warmGlue)
        expected[(size_t) value.id] = value.text;

    // Creating an instance writes the factory presets (again, where they are missing).
    ASSERT_NE (createInstance(), nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFolder().getChildFile ("Mastering/Warm Glue.wfrp").loadFileAsData (bytes));

    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), numAutomatable);

    setOwnState (*instance, GetParam().isVst3, bytes);

    const auto shown = [&] (int id) { return parameters[id]->getCurrentValueAsText().toStdString(); };

    testing::pumpUntil ([&]
    {
        for (int id = 0; id < numAutomatable; ++id)
            if (shown (id) != expected[(size_t) id])
                return false;

        return true;
    }, settleTimeoutMs);

    for (int id = 0; id < numAutomatable; ++id)
        EXPECT_EQ (shown (id), expected[(size_t) id]) << "id " << id;
}

TEST_P (ModuleTest, OpensAndClosesItsOwnWindowTenTimes)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);

        // The product's window at scale 1.0 with its default layout: 1332 wide.
        EXPECT_TRUE (testing::pumpUntil ([&] { return editor->getWidth() == 1332; }, settleTimeoutMs)) << "round " << round;
        testing::pumpMessages (3);
        editor.reset();
        testing::pumpMessages (3);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ModuleTest, ::testing::ValuesIn (modulesUnderTest),
                          [] (const ::testing::TestParamInfo<ModuleUnderTest>& test) { return std::string (test.param.label); });
} // namespace
