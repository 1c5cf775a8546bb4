#pragma once

#include "hardware/HidAutomatableParameter.h"

#include <memory>

/** Owns the mirrors of a CH1/CH2 pair, each in step with its own parameter from construction.
    Every field carries the plug-in's value of its own parameter, linked or not: a linked unit
    moves its other channel itself and reports it, and while linked such a copy of the other
    side's value is followed without a gesture. Follows CHANNEL LINKED for that. Registered for
    the link id and both ids from construction to destruction. Message thread, except where
    noted. */
class HidStereoLinker : public WfParamsManager::AutomatableParamListener
{
public:
    HidStereoLinker (WfParamsManager& manager, int linkId, int leftId, int rightId,
                     std::unique_ptr<HidAutomatableParameter> left,
                     std::unique_ptr<HidAutomatableParameter> right);
    ~HidStereoLinker() override;

    void automatableParamChanged (int, float) override { }
    void automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value) override;

    /** HID thread. */
    virtual void setRawFromHardware (int id, int raw);
    /** HID thread: a recall's values follow and replace any plug-in value waiting for the unit. */
    virtual void giveWayToRecall();
    /** Any thread: a new connection; both sides' plug-in values go into the next answer. */
    virtual void startConnection();
    /** Any thread: the unit went; see HidAutomatableParameter::endGesture. */
    void endGestures();
    /** HID thread: both sides, always; true if either wrote. */
    virtual bool writeToReportIfChanged (juce::uint8* payload);
    /** HID thread. */
    virtual void writeToReport (juce::uint8* payload);
    /** Flags both sides with the registry's values. */
    virtual void pushCurrentValues();
    virtual float getValue (int id) const;

    bool isLinked() const noexcept { return linked; }

private:
    WfParamsManager& manager;
    bool linked = false;
    const int leftId, rightId, linkId;
    std::unique_ptr<HidAutomatableParameter> left, right;

    JUCE_DECLARE_NON_COPYABLE (HidStereoLinker)
};

std::unique_ptr<HidStereoLinker> makeHidStereoLinker (WfParamsManager& manager, int linkId, int leftId, int rightId,
                                                      std::unique_ptr<HidAutomatableParameter> left,
                                                      std::unique_ptr<HidAutomatableParameter> right);
