#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

/** Gives any component a hover call-back (true on enter, false on exit), through which it
    publishes the hint request of the parameter it stands for. */
template <typename ComponentType>
class Wf_ComponentWithHint : public ComponentType
{
public:
    using ComponentType::ComponentType;

    using HoverCallback = std::function<void (bool entered)>;

    void mouseEnter (const juce::MouseEvent& e) override
    {
        ComponentType::mouseEnter (e);
        callHoverCallback (true);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        ComponentType::mouseExit (e);
        callHoverCallback (false);
    }

    /** Hovering then writes parameterId into requestId (62 for an automatable id, 63 for a
        non-automatable one), and -1 on leaving; no source, so every listener hears it. */
    void setHintParameter (WfParamsManager* registry, int requestId, int parameterId)
    {
        hoverCallback = [registry, requestId, parameterId] (bool entered)
        {
            if (registry != nullptr)
                registry->setNonAutomatableValue (nullptr, requestId, juce::var (entered ? parameterId : -1));
        };
    }

    void setHoverCallback (HoverCallback callback) { hoverCallback = std::move (callback); }
    const HoverCallback& getHoverCallback() const noexcept { return hoverCallback; }

protected:
    void callHoverCallback (bool entered)
    {
        if (hoverCallback)
            hoverCallback (entered);
    }

    HoverCallback hoverCallback;
};
