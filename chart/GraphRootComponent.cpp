/*
 * Ties the curve tree to the window: it sizes and paints the nodes, turns their change notices
 * into repaints and sends handle calls to the channel on show. Parameter changes for engagement,
 * hover and drag start a fade clock that runs on the display refresh. Each tick steps the children
 * until 250 ms have passed, then finishes their fades and removes the clock.
 */
#include "chart/GraphRootComponent.h"

#include "core/ORNqParamCatalogue.h"

GraphRootComponent::GraphRootComponent()
    : timeSource ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    setInterceptsMouseClicks (false, false);
}

GraphRootComponent::~GraphRootComponent()
{
    // The refresh callback must not outlive the component it is attached to.
    vBlank.reset();
}

void GraphRootComponent::addChildNode (GraphNode* node)
{
    if (node == nullptr)
        return;

    GraphNode::addChildNode (node);

    // Keeps a typed pointer to the switch node for finding the shown channel; the child list
    // remains the owner.
    if (auto* sw = dynamic_cast<ChannelSwitchGraphNode*> (node))
        channelSwitch = sw;
}

void GraphRootComponent::childNodeChanged (GraphNode*)
{
    // The climb of change notices ends here, and the whole component is redrawn whichever node
    // changed.
    repaint();
}

void GraphRootComponent::paintNode (juce::Graphics& g)
{
    for (auto* child : children)
        child->paintNode (g);
}

void GraphRootComponent::paint (juce::Graphics& g)
{
    paintNode (g);
}

void GraphRootComponent::resized()
{
    GraphNode::setNodeSize (getWidth(), getHeight(), false);

    for (auto* child : children)
        child->setNodeSize (getWidth(), getHeight(), true);

    repaint();
}

void GraphRootComponent::visibilityChanged()
{
    if (channelSwitch != nullptr)
        channelSwitch->setActive (isVisible());
}

void GraphRootComponent::automatableParamChanged (int id, float)
{
    if (id == engageCh1 || id == engageCh2)
        startFade();
}

void GraphRootComponent::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::scaleFactor:
            lineThickness = (float) value;

            if (getWidth() >= 1 && getHeight() >= 1)
            {
                // The size is the same, but sending it again runs the children's size handling
                // after the scale has changed.
                GraphNode::setNodeSize (getWidth(), getHeight(), false);

                for (auto* child : children)
                    child->setNodeSize (getWidth(), getHeight(), true);

                repaint();
            }
            break;

        case NonAutomatableParamId::mouseOverEditor:
        case NonAutomatableParamId::mouseOverFilter:
        case NonAutomatableParamId::mouseDragFilter:
            startFade();
            break;

        default:
            break;
    }
}

//==============================================================================
void GraphRootComponent::setTimeSource (std::function<double()> millisecondClock)
{
    // An empty function would throw as soon as the fade clock called it.
    if (millisecondClock == nullptr)
        return;

    timeSource = std::move (millisecondClock);
    // A running fade continues on the new clock from now.
    lastTick = timeSource();
}

void GraphRootComponent::startFade()
{
    // A restart during a running fade grants a full 250 ms from now, but keeps lastTick, so the
    // next step still covers the time since the last frame.
    elapsedFadeTime = 0.0;

    if (vBlank != nullptr)
        return;

    // A lastTick left over from an earlier fade would make the first step far too long.
    lastTick = timeSource();
    vBlank = std::make_unique<juce::VBlankAttachment> (this, [this] { advanceFadeClock(); });
}

void GraphRootComponent::advanceFadeClock()
{
    const auto now = timeSource();
    const auto dt = now - lastTick;
    lastTick = now;
    elapsedFadeTime += dt;

    // With ticks 100 ms apart, the first two step the alphas and the third, at 300 ms, finishes
    // them.
    if (elapsedFadeTime < chartFadeMilliseconds)
    {
        for (auto* child : children)
            child->animationStep (dt);

        repaint();
        return;
    }

    for (auto* child : children)
        child->finishAnimation();

    repaint();
    // Comes last, because it destroys the attachment whose callback is running.
    vBlank.reset();
}

//==============================================================================
GraphMainNode* GraphRootComponent::getShownChannel() const noexcept
{
    // Looked up on every routed call, so the handle calls follow the switch. With no channel, the
    // queries answer false or 0x4000 and the actions do nothing.
    return channelSwitch != nullptr ? channelSwitch->getShownChannel() : nullptr;
}

bool GraphRootComponent::isValueBoxEditing() const
{
    auto* channel = getShownChannel();
    return channel != nullptr && channel->isValueBoxEditing();
}

int GraphRootComponent::findNearestHandle (juce::Point<float> point) const
{
    auto* channel = getShownChannel();
    return channel != nullptr ? channel->findNearestHandle (point) : noSectionMask;
}

void GraphRootComponent::beginHandleDrag (int section, juce::Point<float> point)
{
    if (auto* channel = getShownChannel())
        channel->beginHandleDrag (section, point);
}

void GraphRootComponent::dragHandle (int section, juce::Point<float> point)
{
    if (auto* channel = getShownChannel())
        channel->dragHandle (section, point);
}

void GraphRootComponent::endHandleDrag (int section)
{
    if (auto* channel = getShownChannel())
        channel->endHandleDrag (section);
}

void GraphRootComponent::wheelHandle (int section, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (auto* channel = getShownChannel())
        channel->wheelHandle (section, event, wheel);
}

void GraphRootComponent::clickHandleValueBox (int section, const juce::MouseEvent& event)
{
    if (auto* channel = getShownChannel())
        channel->clickHandleValueBox (section, event);
}
