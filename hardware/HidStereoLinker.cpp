#include "hardware/HidStereoLinker.h"

#include <cmath>

HidStereoLinker::HidStereoLinker (WfParamsManager& m, int link, int leftIdToUse, int rightIdToUse,
                                  std::unique_ptr<HidAutomatableParameter> l,
                                  std::unique_ptr<HidAutomatableParameter> r)
    : manager (m)
    , leftId (leftIdToUse)
    , rightId (rightIdToUse)
    , linkId (link)
    , left (std::move (l))
    , right (std::move (r))
{
    jassert (left != nullptr && right != nullptr);

    // Each side starts from its own parameter's value, flagged for the first push. Initial
    // call-backs would run the link's handling before both sides are known and could leave a
    // side believing it holds the other's value, so that a later change to that value of its
    // own would never be sent.
    linked = std::nearbyint (manager.getAutomatableValue (linkId)) == 1.0f;
    left->automatableParamChanged (leftId, manager.getAutomatableValue (leftId));
    right->automatableParamChanged (rightId, manager.getAutomatableValue (rightId));

    for (auto id : { linkId, leftId, rightId })
        manager.addAutomatableParamListener (this, id, true);
}

HidStereoLinker::~HidStereoLinker()
{
    for (auto id : { linkId, leftId, rightId })
        manager.removeAutomatableParamListener (this, id);

    right.reset();
    left.reset();
}

void HidStereoLinker::automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value)
{
    const auto fromUnit = dynamic_cast<HidAutomatableParameter*> (source) != nullptr;

    if (id == linkId)
    {
        const auto wasLinked = linked;
        linked = std::nearbyint (value) == 1.0f; // to nearest, ties to even

        // The unit links its own channels: a link turned on there (a recall included) copies
        // nothing here, or the copy would go out over the values the unit is reporting.
        if (linked && ! wasLinked && ! fromUnit)
            right->automatableParamChanged (rightId, left->getValue());
    }

    if (id == leftId)
    {
        left->automatableParamChanged (leftId, value);

        if (linked && ! fromUnit)
            right->automatableParamChanged (rightId, value);
    }

    if (id == rightId)
    {
        right->automatableParamChanged (rightId, value);

        if (linked && ! fromUnit)
            left->automatableParamChanged (leftId, value);
    }
}

void HidStereoLinker::setRawFromHardware (int id, int raw)
{
    if (id == leftId)
        left->setRawFromHardware (raw);
    else if (id == rightId)
        right->setRawFromHardware (raw);
}

void HidStereoLinker::giveWayToRecall()
{
    left->giveWayToRecall();
    right->giveWayToRecall();
}

void HidStereoLinker::startConnection()
{
    left->startConnection();
    right->startConnection();
}

bool HidStereoLinker::writeToReportIfChanged (juce::uint8* payload)
{
    const auto leftWrote = left->writeToReportIfChanged (payload);
    const auto rightWrote = right->writeToReportIfChanged (payload);
    return leftWrote || rightWrote;
}

void HidStereoLinker::writeToReport (juce::uint8* payload)
{
    left->writeToReport (payload);
    right->writeToReport (payload);
}

void HidStereoLinker::pushCurrentValues()
{
    left->setValue (manager.getAutomatableValue (leftId));
    right->setValue (manager.getAutomatableValue (rightId));
}

float HidStereoLinker::getValue (int id) const
{
    if (id == leftId)
        return left->getValue();

    return id == rightId ? right->getValue() : 0.0f;
}

//==============================================================================
std::unique_ptr<HidStereoLinker> makeHidStereoLinker (WfParamsManager& manager, int linkId, int leftId, int rightId,
                                                      std::unique_ptr<HidAutomatableParameter> left,
                                                      std::unique_ptr<HidAutomatableParameter> right)
{
    return std::make_unique<HidStereoLinker> (manager, linkId, leftId, rightId, std::move (left), std::move (right));
}
