#pragma once

#include "core/WfParamsManager.h"

#include <atomic>
#include <memory>

/** Marks a change source whose changes already reach both channels on their own, because
    the host or the hardware unit holds both of them; the linker never repeats its changes.
    The hardware-mirrored parameters derive from it. */
class ExternalChangeSource
{
public:
    virtual ~ExternalChangeSource() = default;
};

/** While the link id reads 1, repeats every change and gesture of one channel's parameter on
    its partner of the other channel, one message-loop turn later and with itself as source.
    Changes from the host, from the unit and from the linker itself are not repeated.
    Message thread. */
class WfStereoParameterLinker : public juce::ActionListener,
                                public juce::ActionBroadcaster,
                                public WfParamsManager::AutomatableParamListener
{
public:
    WfStereoParameterLinker (WfParamsManager* registry, int linkId, int leftId, int rightId);
    ~WfStereoParameterLinker() override;

    void actionListenerCallback (const juce::String& message) override;

    void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value) override;
    void automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool gestureIsStarting) override;

    /** Stops repeating changes while a bulk change (state load, preset, paste, recall, undo)
        sets both members itself; repeating them would swap the channels one turn later.
        Gestures whose begin was already repeated still get their end. Repeats of older
        changes still queued for a member that the bulk change sets are dropped. */
    void setMirroringSuspended (bool shouldBeSuspended) noexcept { suspended = shouldBeSuspended; }
    bool isMirroringSuspended() const noexcept { return suspended; }

    bool isLinked() const noexcept { return linked.load(); }

private:
    // What the linker has in flight for one member of the pair.
    struct Member
    {
        int id;
        int beginsPosted = 0;   // begins repeated from this member whose end is not posted yet
        int setsQueued = 0;     // value messages targeting this member, not yet delivered
        int staleSets = 0;      // of those, the oldest ones that a bulk change has overtaken
        int gesturesOpened = 0; // gestures the linker opened on this member and has not closed
    };

    Member* findMember (int id) noexcept;
    Member& partnerOf (const Member& member) noexcept;
    bool shouldRepeat (AutomatableParamListener* source) const;
    void post (int kind, const Member& target, float value);

    WfParamsManager* registry;
    int linkId, leftId, rightId;
    std::atomic<bool> linked { false };

    Member left, right;
    bool suspended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfStereoParameterLinker)
};

std::unique_ptr<WfStereoParameterLinker> makeStereoParameterLinker (WfParamsManager* registry, int linkId, int leftId, int rightId);
