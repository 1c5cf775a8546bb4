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

    // While linked, a side the unit moved to the value the plug-in holds on the other side is
    // the unit's own copy of what it was sent: followed, but nobody touched it.
    const auto copiesOther = [this] (int otherId, float value)
    {
        return std::nearbyint (manager.getAutomatableValue (linkId)) == 1.0f
               && value == manager.getAutomatableValue (otherId);
    };
    left->setFollowedQuietlyWhen ([this, copiesOther] (float value)
                                  { return copiesOther (rightId, value); });
    right->setFollowedQuietlyWhen ([this, copiesOther] (float value)
                                   { return copiesOther (leftId, value); });
}

HidStereoLinker::~HidStereoLinker()
{
    for (auto id : { linkId, leftId, rightId })
        manager.removeAutomatableParamListener (this, id);

    right.reset();
    left.reset();
}

void HidStereoLinker::automatableParamChangedWithSource (AutomatableParamListener*, int id, float value)
{
    // Each field carries the plug-in's value of its own parameter. What linking does to the
    // other channel is done by the plug-in's own parameters (the user's link copies, its
    // linkers repeat), or by the unit itself, which then reports it.
    if (id == linkId)
        linked = std::nearbyint (value) == 1.0f; // to nearest, ties to even

    if (id == leftId)
        left->automatableParamChanged (leftId, value);

    if (id == rightId)
        right->automatableParamChanged (rightId, value);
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

void HidStereoLinker::endGestures()
{
    left->endGesture();
    right->endGesture();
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
