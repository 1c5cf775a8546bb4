#pragma once

#include "controls/WfVBlankComponentAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

/** Turns the animator's sequence messages into named callbacks: sequences are kept by key,
    and the start or end of the first one (in key order) whose name ends a message runs the
    callback registered under that name. Message thread. */
class WfAnimatorComposer : public juce::ActionListener
{
public:
    struct Sequence
    {
        juce::Array<WfVBlankComponentAnimator::AnimationStep> steps;
        juce::String name;
    };

    explicit WfAnimatorComposer (std::unique_ptr<WfVBlankComponentAnimator> animator = nullptr);
    ~WfAnimatorComposer() override;

    void addSequence (juce::int64 key, Sequence sequence);
    void setStartCallback (const juce::String& name, std::function<void()> callback);
    void setEndCallback (const juce::String& name, std::function<void()> callback);
    /** Hands the sequence's steps to the animator and starts the first; false for an unknown key. */
    bool playSequence (juce::int64 key);

    void actionListenerCallback (const juce::String& message) override;

    WfVBlankComponentAnimator& getAnimator() noexcept { return *animator; }

private:
    std::unique_ptr<WfVBlankComponentAnimator> animator;
    std::map<juce::int64, Sequence> sequences;
    std::map<juce::String, std::function<void()>> startCallbacks;
    std::map<juce::String, std::function<void()>> endCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfAnimatorComposer)
};
