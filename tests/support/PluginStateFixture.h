#pragma once

#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace testing
{
/** The bytes of a value tree, as JUCE writes them. */
inline juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}

/** Builds state trees by hand, in whatever layout a test needs. */
struct StateBuilder
{
    explicit StateBuilder (const juce::String& rootType = "vORN_WF_0_9_1_BUILD") : root (juce::Identifier (rootType)) {}

    /** A "SNAPSHOT" node; row < 0 leaves "SNAP_NO" out. */
    juce::ValueTree addSnapshot (int row)
    {
        juce::ValueTree node ("SNAPSHOT");

        if (row >= 0)
            node.setProperty ("SNAP_NO", row, nullptr);

        root.appendChild (node, nullptr);
        return node;
    }

    static juce::ValueTree addParam (juce::ValueTree snapshotNode, int id, const juce::var& value, const juce::String& name = {})
    {
        juce::ValueTree node ("PARAM");
        node.setProperty ("NAME", name.isNotEmpty() ? name : getAutomatableParamName (id, false), nullptr);
        node.setProperty ("PARAM_ID", id, nullptr);

        if (! value.isVoid())
            node.setProperty ("VALUE", value, nullptr);

        snapshotNode.appendChild (node, nullptr);
        return node;
    }

    /** Row 0 with every id at its default, then the given values. */
    juce::ValueTree addDefaultRow (int row, std::initializer_list<std::pair<int, juce::var>> values = {})
    {
        auto node = addSnapshot (row);

        for (int id = 0; id < numAutomatableParams; ++id)
        {
            juce::var value = getParamDefaultValue (id);

            for (auto& [valueId, v] : values)
                if (valueId == id)
                    value = v;

            addParam (node, id, value);
        }

        return node;
    }

    juce::ValueTree settings()
    {
        auto node = root.getChildWithName ("SETTINGS");

        if (! node.isValid())
        {
            node = juce::ValueTree ("SETTINGS");
            root.appendChild (node, nullptr);
        }

        return node;
    }

    StateBuilder& setting (const juce::String& name, int fileId, const juce::var& value)
    {
        juce::ValueTree node ("NA_PARAM");
        node.setProperty ("NAME", name, nullptr);
        node.setProperty ("PARAM_ID", fileId, nullptr);

        if (! value.isVoid())
            node.setProperty ("VALUE", value, nullptr);

        settings().appendChild (node, nullptr);
        return *this;
    }

    StateBuilder& setting (int id, const juce::var& value) { return setting (getNonAutomatableParamName (id), id, value); }

    juce::MemoryBlock bytes() const { return toBytes (root); }

    juce::ValueTree root;
};

/** Everything the host hears from a processor's parameters, in order. */
struct HostEars : juce::AudioProcessorParameter::Listener
{
    explicit HostEars (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostEars() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { heard.push_back ({ index, value }); }
    void parameterGestureChanged (int index, bool starting) override { gestures.push_back ({ index, starting }); }

    std::vector<float> heardOf (int id) const
    {
        std::vector<float> values;

        for (const auto& [index, value] : heard)
            if (index == id)
                values.push_back (value);

        return values;
    }

    std::map<int, float> last() const
    {
        std::map<int, float> values;

        for (const auto& [index, value] : heard)
            values[index] = value;

        return values;
    }

    juce::AudioProcessor& processor;
    std::vector<std::pair<int, float>> heard;
    std::vector<std::pair<int, bool>> gestures;
};

/** Runs an action once, from inside the registry's news of the id it listens to. */
struct OnceOnChange : WfParamsManager::AutomatableParamListener
{
    std::function<void()> action;

    void automatableParamChanged (int, float) override
    {
        if (action != nullptr)
            std::exchange (action, nullptr)();
    }
};

/** Stands in for the file choosers and alerts: records what was asked and lets the test give
    the answers. */
class FakePresetUserInterface : public PresetUserInterface
{
public:
    struct Warning
    {
        juce::String title, message;
    };

    void launchChooser (const ChooserOptions& options, std::function<void (const juce::File&)> onResult) override
    {
        chooserOptions.push_back (options);
        pendingChooser = std::move (onResult);
    }

    void showWarning (const juce::String& title, const juce::String& message) override { warnings.push_back ({ title, message }); }

    void askToReplace (const juce::File& file, std::function<void (bool)> onAnswer) override
    {
        replaceQuestions.push_back (file);
        pendingAnswer = std::move (onAnswer);
    }

    /** The user picks a file (an empty File cancels). */
    void choose (const juce::File& file)
    {
        ASSERT_TRUE (pendingChooser != nullptr);
        auto handler = std::exchange (pendingChooser, nullptr);
        handler (file);
    }

    void answer (bool replace)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        auto handler = std::exchange (pendingAnswer, nullptr);
        handler (replace);
    }

    std::vector<ChooserOptions> chooserOptions;
    std::vector<Warning> warnings;
    std::vector<juce::File> replaceQuestions;

private:
    std::function<void (const juce::File&)> pendingChooser;
    std::function<void (bool)> pendingAnswer;
};

/** A real processor as a host makes it, in a home of its own, with the fake user interface. */
class PluginStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<ORNqPluginInstance> makeProcessor()
    {
        std::unique_ptr<ORNqPluginInstance> p (dynamic_cast<ORNqPluginInstance*> (createPluginFilter()));
        EXPECT_NE (p, nullptr);

        auto fake = std::make_unique<FakePresetUserInterface>();
        fakes.push_back (fake.get());
        p->setPresetUserInterface (std::move (fake));

        // The undo history tells steps apart by time: it reads the test's clock, so that it does
        // not depend on how busy the machine is.
        p->getParamsManager().getUndoHistory().setClock ([this] { return undoClockMs; });

        // The bus count and other setters settle one turn after construction.
        pumpMessages();
        return p;
    }

    /** Moves the undo history's clock on, e.g. past its 500 ms step interval. */
    void advanceUndoClock (juce::uint32 ms) noexcept { undoClockMs += ms; }

    void TearDown() override { pumpMessages(); }

    static juce::MemoryBlock getState (ORNqPluginInstance& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static void setState (ORNqPluginInstance& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    TemporaryHome home;
    std::vector<FakePresetUserInterface*> fakes;
    juce::uint32 undoClockMs = 1000;
};
} // namespace testing
