#pragma once

#include "core/CommandManager.h"
#include "core/ORNqParamCatalogue.h"
#include "core/WfDawParameter.h"
#include "core/WfParamsManager.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class ORNqPluginInstance;

/** The registry filled with this product's 31 automatable and 65 non-automatable parameters,
    with the product's rules on top of the registry's setters. */
class ORNqParamsManager : public WfParamsManager,
                          public CommandListener,
                          private juce::AsyncUpdater
{
public:
    /** Only keeps the processor: it is itself still being built. */
    explicit ORNqParamsManager (ORNqPluginInstance* processor);
    ~ORNqParamsManager() override;

    void setAutomatableValue (AutomatableParamListener* source, int id, float value) override;
    void beginChangeGesture (AutomatableParamListener* source, int id) override;
    void endChangeGesture (AutomatableParamListener* source, int id) override;
    void setNonAutomatableValue (NonAutomatableParamListener* source, int id, juce::var value) override;

    bool commandReceived (const WfCommand& command) override;

    /** The range of an automatable id; knob ids follow "QUANTIZE KNOBS". */
    juce::NormalisableRange<double> getRange (int id) const;

    static AutomatableParamKind getParamKind (int id);
    static juce::NormalisableRange<double> getNonAutomatableRange (int id);
    static bool findNonAutomatableIdByName (const juce::ValueTree& tree, int& id);

    WfDawParameter* getDawParameter (int id) const noexcept;

    /** Any thread: the thread-safe setter of a non-automatable id. */
    ThreadBarierNonAutomatableParameter* getSetter (int id) const noexcept;

private:
    void handleAsyncUpdate() override;
    void applyChannelNames (int busCount);

    ORNqPluginInstance* processor;
    std::vector<std::unique_ptr<ThreadBarierNonAutomatableParameter>> setters;
    std::array<WfDawParameter*, numAutomatableParams> hostParameters {};
    std::atomic<bool> loading { false };

    JUCE_DECLARE_NON_COPYABLE (ORNqParamsManager)
};
