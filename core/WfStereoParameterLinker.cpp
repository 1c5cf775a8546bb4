#include "core/WfStereoParameterLinker.h"

#include "core/WfDawParameter.h"

#include <limits>
#include <locale>
#include <sstream>

namespace
{
enum MessageKind
{
    setValue = 1,
    beginGesture = 2,
    endGesture = 3
};

// Enough digits for the partner to read back exactly the float the first channel holds: a
// linked 12345.67 Hz must not become 12345.7 Hz on the other channel. The classic locale
// keeps the decimal point a point whatever locale the host has set.
juce::String valueToText (float value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.precision (std::numeric_limits<float>::max_digits10);
    stream << (double) value;
    return stream.str();
}
} // namespace

//==============================================================================
WfStereoParameterLinker::WfStereoParameterLinker (WfParamsManager* r, int link, int leftParam, int rightParam)
    : registry (r), linkId (link), leftId (leftParam), rightId (rightParam), left { leftParam }, right { rightParam }
{
    registry->addAutomatableParamListener (this, leftId, true);
    registry->addAutomatableParamListener (this, rightId, true);
    registry->addAutomatableParamListener (this, linkId, false);
    addActionListener (this);
}

WfStereoParameterLinker::~WfStereoParameterLinker()
{
    // Messages still queued find the broadcaster gone and are not delivered.
    removeAllActionListeners();
    registry->removeAutomatableParamListener (this, leftId);
    registry->removeAutomatableParamListener (this, rightId);
    registry->removeAutomatableParamListener (this, linkId);
}

WfStereoParameterLinker::Member* WfStereoParameterLinker::findMember (int id) noexcept
{
    if (id == left.id)
        return &left;

    if (id == right.id)
        return &right;

    return nullptr;
}

WfStereoParameterLinker::Member& WfStereoParameterLinker::partnerOf (const Member& member) noexcept
{
    return &member == &left ? right : left;
}

bool WfStereoParameterLinker::shouldRepeat (AutomatableParamListener* source) const
{
    if (! linked.load() || suspended || source == this)
        return false;

    // The host and the unit set both channels themselves.
    return dynamic_cast<WfDawParameter*> (source) == nullptr
           && dynamic_cast<ExternalChangeSource*> (source) == nullptr;
}

void WfStereoParameterLinker::post (int kind, const Member& target, float value)
{
    sendActionMessage (juce::String (kind) + "|" + juce::String (target.id) + "|"
                       + (kind == setValue ? valueToText (value) : juce::String ("0")));
}

//==============================================================================
void WfStereoParameterLinker::automatableParamChangedWithSource (AutomatableParamListener* source, int id, float value)
{
    if (id == linkId)
    {
        linked.store (juce::roundToInt (value) == 1);
        return;
    }

    auto* member = findMember (id);

    if (member == nullptr)
        return;

    // A bulk change that sets this member is newer than any repeat still queued for it.
    if (suspended && source != this)
        member->staleSets = member->setsQueued;

    if (! shouldRepeat (source))
        return;

    auto& target = partnerOf (*member);
    ++target.setsQueued;
    post (setValue, target, value);
}

void WfStereoParameterLinker::automatableParamGestureChangedWithSource (AutomatableParamListener* source, int id, bool starting)
{
    auto* member = findMember (id);

    if (member == nullptr || source == this)
        return;

    auto& target = partnerOf (*member);

    if (starting)
    {
        if (shouldRepeat (source))
        {
            ++member->beginsPosted;
            post (beginGesture, target, 0.0f);
        }
    }
    else if (member->beginsPosted > 0)
    {
        // Every repeated begin gets its end, whatever the link or the source say by now:
        // otherwise the partner's gesture would stay open, and neither the host nor the undo
        // history would hear of any later gesture on it.
        --member->beginsPosted;
        post (endGesture, target, 0.0f);
    }
}

void WfStereoParameterLinker::actionListenerCallback (const juce::String& message)
{
    juce::StringArray tokens;
    tokens.addTokens (message, "|", "\"");

    if (tokens.size() < 3)
        return;

    const auto kind = tokens[0].getIntValue();
    auto* target = findMember (tokens[1].getIntValue());

    // Only this linker posts to itself, and only for the two members.
    if (target == nullptr)
        return;

    switch (kind)
    {
        case setValue:
        {
            target->setsQueued = juce::jmax (0, target->setsQueued - 1);

            if (target->staleSets > 0)
            {
                --target->staleSets;
                return;
            }

            if (linked.load())
                registry->setAutomatableValue (this, target->id, (float) tokens[2].getDoubleValue());

            return;
        }

        case beginGesture:
            if (linked.load())
            {
                ++target->gesturesOpened;
                registry->beginChangeGesture (this, target->id);
            }

            return;

        case endGesture:
            // Closes only what this linker opened, so a begin dropped while the link was off
            // does not turn its end into a stray end of somebody else's gesture.
            if (target->gesturesOpened > 0)
            {
                --target->gesturesOpened;
                registry->endChangeGesture (this, target->id);
            }

            return;

        default:
            return;
    }
}

//==============================================================================
std::unique_ptr<WfStereoParameterLinker> makeStereoParameterLinker (WfParamsManager* registry, int linkId, int leftId, int rightId)
{
    return std::make_unique<WfStereoParameterLinker> (registry, linkId, leftId, rightId);
}
