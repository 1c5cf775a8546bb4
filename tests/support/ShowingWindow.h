#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing
{
/** A window on the desktop that shows a component as its child for as long as it lives. A
    control only opens its text editor where a user can double-click it, on the screen: the
    editor takes the keyboard focus, which a component that is not showing cannot have. The
    component keeps its bounds, so nothing is laid out anew. */
class ShowingWindow
{
public:
    explicit ShowingWindow (juce::Component& c)
        : content (c)
    {
        jassert (content.getParentComponent() == nullptr);
        window.setBounds (0, 0, 16, 16);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        // Added once the window is up, since a component may hide itself whenever its parents
        // change (as the chart's value boxes do until their handle shows them).
        window.addChildComponent (content);
        content.setVisible (true);
    }

    ~ShowingWindow()
    {
        window.removeChildComponent (&content);
        window.removeFromDesktop();
    }

private:
    juce::Component window;
    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (ShowingWindow)
};
} // namespace testing
