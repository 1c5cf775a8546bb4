/*
 * Turns drags of a corner handle into a scale value in the registry or, without a base width, into
 * direct resizing of the target component. setLimits() supplies the base size and the scale range,
 * mouseDown() stores the bounds that mouseDrag() measures from, and mouseUp() ends the action. In
 * scale mode this class only publishes the number and leaves the target's bounds alone.
 */
#include "controls/WF_MyResizableCornerComponent.h"

#include "core/ORNqParamCatalogue.h"

namespace
{
constexpr int mouseOverEditorId = NonAutomatableParamId::mouseOverEditor;
constexpr int scaleFactorId = NonAutomatableParamId::scaleFactor;
constexpr int analyserSettingsWindowOpenId = NonAutomatableParamId::analyserSettingsWindowOpen;
} // namespace

WF_MyResizableCornerComponent::WF_MyResizableCornerComponent (juce::Component* componentToResize, WfParamsManager* paramsManager)
    : component (componentToResize), registry (paramsManager)
{
    // Practically unlimited until setLimits() is called; a ratio of 0 leaves the proportions free.
    constrainer.setSizeLimits (1, 1, 0x3fffffff, 0x3fffffff);
    constrainer.setFixedAspectRatio (0.0);

    triangle.addTriangle (0.0f, 20.0f, 20.0f, 20.0f, 20.0f, 0.0f);

    if (registry != nullptr)
        registry->addNonAutomatableParamListener (this, mouseOverEditorId, true);

    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

WF_MyResizableCornerComponent::~WF_MyResizableCornerComponent()
{
    if (registry != nullptr)
        registry->removeNonAutomatableParamListener (this, mouseOverEditorId);
}

void WF_MyResizableCornerComponent::setLimits (int newBaseWidth, int newBaseHeight, int minimumWidth, int minimumHeight,
                                               int maximumWidth, int maximumHeight)
{
    baseWidth = newBaseWidth;
    baseHeight = newBaseHeight;

    // The constrainer takes no size below one pixel and no maximum below its minimum.
    const auto minW = juce::jmax (1, minimumWidth);
    const auto minH = juce::jmax (1, minimumHeight);
    constrainer.setSizeLimits (minW, minH, juce::jmax (minW, maximumWidth), juce::jmax (minH, maximumHeight));

    // A base size of 0 means no scale: the corner then resizes directly.
    if (baseWidth > 0 && baseHeight > 0)
    {
        // The stricter side decides, so neither breaks its limit. With a base of 800 x 600, a
        // minimum of 400 x 450 gives max (0.5, 0.75) = 0.75 and a maximum of 1600 x 900 gives min
        // (2, 1.5) = 1.5. The outer jmax keeps the range from inverting, which jlimit needs.
        minimumScale = juce::jmax ((float) minimumWidth / (float) baseWidth, (float) minimumHeight / (float) baseHeight);
        maximumScale = juce::jmax (minimumScale, juce::jmin ((float) maximumWidth / (float) baseWidth, (float) maximumHeight / (float) baseHeight));
    }
}

void WF_MyResizableCornerComponent::setFixedAspectRatio (double widthOverHeight)
{
    // Negative ratios become 0, which switches the constraint off.
    constrainer.setFixedAspectRatio (juce::jmax (0.0, widthOverHeight));
}

void WF_MyResizableCornerComponent::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id != mouseOverEditorId)
        return;

    shown = (bool) value;
    repaint();
}

void WF_MyResizableCornerComponent::paint (juce::Graphics& g)
{
    // Only the drawing depends on this flag; hitTest() accepts the mouse while the triangle is
    // hidden too.
    if (! shown)
        return;

    g.setColour (juce::Colour (0xffe8e8e8));
    g.fillPath (triangle);
}

void WF_MyResizableCornerComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    triangle.clear();
    triangle.addTriangle (0.0f, h, w, h, w, 0.0f);
}

bool WF_MyResizableCornerComponent::hitTest (int x, int y)
{
    if (getWidth() <= 0)
        return false;

    const auto h = getHeight();
    // The triangle plus a margin of a quarter of the height: at 20 x 20, x = 0 accepts y from 15
    // and x = 10 from 5. The check above prevents a division by zero.
    return y >= h - h / 4 - x * h / getWidth();
}

void WF_MyResizableCornerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;

    if (registry != nullptr && (bool) registry->getNonAutomatableValue (analyserSettingsWindowOpenId))
        registry->setNonAutomatableValue (this, analyserSettingsWindowOpenId, false);

    if (e.mods.isCtrlDown())
    {
        if (registry != nullptr)
            registry->setNonAutomatableValue (this, scaleFactorId, 1.0);

        // Makes mouseDrag() ignore this press and mouseUp() skip resizeEnd(), since no resize was
        // started.
        resetPending = true;
        return;
    }

    // Drag distances count from the press, so each event starts from these bounds and rounding
    // errors do not add up.
    startBounds = component->getBounds();
    constrainer.resizeStart();
}

void WF_MyResizableCornerComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A reset press recorded no start size: dragging on from it would jump to a stale one.
    if (component == nullptr || resetPending)
        return;

    if (baseWidth >= 1)
    {
        // Only horizontal movement counts: from a start width of 800 on a base of 800, dragging
        // 200 to the right gives 1.25, then limited to the range.
        const auto scale = juce::jlimit (minimumScale, maximumScale,
                                         (float) (startBounds.getWidth() + juce::roundToInt (e.getDistanceFromDragStartX()))
                                             / (float) baseWidth);

        if (registry != nullptr)
            registry->setNonAutomatableValue (this, scaleFactorId, (double) scale);

        return;
    }

    auto bounds = startBounds;
    bounds.setWidth (juce::jmax (0, startBounds.getWidth() + e.getDistanceFromDragStartX()));
    bounds.setHeight (juce::jmax (0, startBounds.getHeight() + e.getDistanceFromDragStartY()));
    // The flags stand for top, left, bottom and right: only the last two edges move, so the
    // top-left corner stays put while limits are applied.
    constrainer.setBoundsForComponent (component, bounds, false, false, true, true);
}

void WF_MyResizableCornerComponent::mouseUp (const juce::MouseEvent&)
{
    if (resetPending)
        resetPending = false;
    else
        constrainer.resizeEnd();
}

void WF_MyResizableCornerComponent::mouseExit (const juce::MouseEvent&)
{
    resetPending = false;
}
