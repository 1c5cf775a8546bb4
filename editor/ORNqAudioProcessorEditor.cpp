/*
 * Lays out the plug-in window and keeps it in step with the registry. A change of a value arrives
 * in one of the two listener methods, which recompute the window's height through updateLayout()
 * and then place, show or dim the panels, chart, strip and hint bar. The menu bar, strip and
 * panels live in design units, two to a window unit at scale 1, and are shrunk by a transform; the
 * chart, hint bar and corner are placed in window units by resized(). An animated panel change
 * runs through proxies, the animator and a timer, so its steps are spread over several callbacks.
 */
#include "editor/ORNqAudioProcessorEditor.h"

#include <cmath>

namespace
{
// Window units at scale 1, indexed by the analyser height setting: 1, 1.5 and 2 times 197, the
// same factors that resized() applies to the chart.
constexpr float analyserHeights[] = { 197.0f, 295.5f, 394.0f };
} // namespace

//==============================================================================
int ORNqAudioProcessorEditor::roundHalfEven (float x) noexcept
{
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (x);
}

// Packs the five settings into a number from 1 to 32, odd for one panel and even for two. With two
// panels, snapshots, the analyser at height 1 and hints it is 1 + 11 + 2 + 16 = 30.
// getLayoutHeight() unpacks the same numbering, so the two must change together.
int ORNqAudioProcessorEditor::getLayoutIndex (bool doubleWindow, bool snapshotsVisible, bool analyserOn, int analyserHeight, bool hintsVisible) noexcept
{
    const auto heightStep = analyserHeight == 0 ? 0 : (analyserHeight == 1 ? 2 : 4);
    int n = doubleWindow ? 1 : 0;

    if (! analyserOn)
        n += snapshotsVisible ? 3 : 1;
    else
        n += (snapshotsVisible ? 11 : 5) + heightStep;

    return n + (hintsVisible ? 16 : 0);
}

float ORNqAudioProcessorEditor::getLayoutHeight (int layout) noexcept
{
    // Layout 1 is the bare single panel, and a number out of range is given that height too.
    if (layout < 2 || layout > 32)
        return 222.0f;

    // Menu bar and one panel, then what each setting adds.
    const auto doubleWindow = layout % 2 == 0;
    // k drops the panel bit. For layout 30, k is 14, so hints are on and row is 6: snapshots, and
    // analyser entry (6 - 2) % 3 = 1. The height is 222 + 198 + 90 + 40 + 295.5 = 845.5.
    const auto k = (layout - 1) / 2;
    const auto hints = k >= 8;
    const auto row = k % 8;
    const auto snapshots = row == 1 || row >= 5;
    // Rows 2 to 4 are the analyser heights without snapshots, rows 5 to 7 the same heights with
    // them; rows 0 and 1 have no analyser.
    const auto analyser = row >= 2 ? analyserHeights[(row - 2) % 3] : 0.0f;

    return 222.0f + (doubleWindow ? 198.0f : 0.0f) + (snapshots ? 90.0f : 0.0f) + (hints ? 40.0f : 0.0f) + analyser;
}

float ORNqAudioProcessorEditor::getChartTop (bool doubleWindow, bool snapshotVisible) noexcept
{
    // Design units, hence twice the figures of getLayoutHeight(): 444 is 2 x 222, 840 is 2 x (222
    // + 198) and the strip's 180 is 2 x 90.
    return (doubleWindow ? 840.0f : 444.0f) + (snapshotVisible ? 180.0f : 0.0f);
}

float ORNqAudioProcessorEditor::getSecondPanelTop (bool doubleWindow, bool snapshotVisible) noexcept
{
    // With one panel the second lies at the first one's place, with two it is 396 design units
    // lower, which is 198 window units at scale 1.
    return (doubleWindow ? 446.0f : 50.0f) + (snapshotVisible ? 180.0f : 0.0f);
}

//==============================================================================
ORNqAudioProcessorEditor::ORNqAudioProcessorEditor (ORNqProcessorServices& p, ORNqParamsManager& r, WfTimerService* timerService,
                                                    WfVBlankComponentAnimator::Clock animationClock)
    : WfPluginEditor (p.getAudioProcessor())
    , processor (p)
    , registry (r)
    , timers (timerService != nullptr ? *timerService : WfTimerService::getMessageLoopService())
    , snapshotStrip (nullptr, &timers)
    , chartView (std::make_unique<OrnqChartView> (p, &r))
    , menuBar (std::make_unique<MenuBar> (this, p, r, lookAndFeel, &timers))
    , animator (animationClock, &timers)
{
    // The chart's fades and the analyser's frames run on the same clock as the slides.
    if (animationClock != nullptr)
    {
        chartView->getChartPanel().setTimeSource ([animationClock] { return (double) animationClock(); });
        chartView->getAnalyserView().getChartBuilder().setTimeSource ([animationClock] { return (double) animationClock(); });
    }

    chartView->setComponentID ("ChartView");
    hintBar.setComponentID ("HintBar");
    resizeCorner.setComponentID ("ResizeCorner");
    secondPanel.setComponentID ("SecondPanel");

    // applyScale() writes the current scale into this value through scaleValueIndex.
    addEditorValue (1.0);
    scaleValueIndex = 0;

    // The window's cached looks should outlive closing and reopening it.
    if (juce::ImageCache::getFromHashCode (0).isNull())
        juce::ImageCache::setCacheTimeout (86400000);

    // The pair has to be chosen before it is handed to the menu bar and both panels below.
    if (processor.getWrapperType() == (int) juce::AudioProcessor::wrapperType_AAX)
    {
        resetModifier = juce::ModifierKeys::altModifier;
        fineModifier = juce::ModifierKeys::ctrlModifier;
    }
    else
    {
        resetModifier = juce::ModifierKeys::ctrlModifier;
        fineModifier = juce::ModifierKeys::shiftModifier;
    }

    snapshotStrip.onSlideChanged = [this] { snapshotsSlideFinished(); };
    snapshotStrip.getSnapshots().onSnapshotClicked = [this] (int index) { onSnapshotChosen (index); };
    // The strip, chart and hint bar are added hidden; the slide callback and the listener methods
    // show them when their settings are on.
    addChildComponent (snapshotStrip);
    addChildComponent (*chartView);
    menuBar->setModifierPair (resetModifier, fineModifier);
    addAndMakeVisible (*menuBar);

    secondPanel.setModifierPair (resetModifier, fineModifier);
    firstPanel.setModifierPair (resetModifier, fineModifier);
    // Added before the first panel and so behind it: where both share a place, the first one
    // covers the second.
    addAndMakeVisible (secondPanel);
    addAndMakeVisible (firstPanel);
    addAndMakeVisible (resizeCorner);
    addChildComponent (hintBar);

    // These stay above the strip and the chart, so toFront() on a panel reorders it within this
    // group only.
    for (juce::Component* c : std::initializer_list<juce::Component*> { menuBar.get(), &firstPanel, &secondPanel, &resizeCorner, &hintBar })
        c->setAlwaysOnTop (true);

    // Listening to nested children too brings this editor the enter, exit and press events of the
    // controls inside.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &snapshotStrip, chartView.get(), menuBar.get(), &firstPanel,
                     &secondPanel, &resizeCorner })
        c->addMouseListener (this, true);

    // Design units: these bounds hold at every scale, since applyScale() changes just the
    // transform.
    menuBar->setBounds (0, 0, designWidth, menuBarHeight);
    snapshotStrip.setBounds (0, menuBarHeight, designWidth, stripHeight);
    firstPanel.setBounds (0, menuBarHeight, designWidth, panelHeight);
    secondPanel.setBounds (0, menuBarHeight, designWidth, panelHeight);

    // followBusCount() adds the listeners that depend on the number of channels, so they are not
    // among those registered here.
    registry.addNonAutomatableParamListener (this, processorBusCount, false);
    registry.addAutomatableParamListener (this, snapshot, false);

    for (auto id : { scaleFactor, analyserOnOff, analyserHeight, snapshotVisible, selectedChannel, hintsVisible })
        registry.addNonAutomatableParamListener (this, id, false);

    animator.addActionListener (this);
    setResizable (false, false);
}

// Proxies refer to the menu bar and the first panel, so they go first, while both still exist. The
// menu bar and chart are destroyed last, after listeners have been taken off them.
ORNqAudioProcessorEditor::~ORNqAudioProcessorEditor()
{
    // A slide cut short by closing the window leaves images of the panels behind.
    deleteProxies();
    timers.stopTimer (*this);
    // Removed before the cancelling, because a cancellation message reaching
    // actionListenerCallback() could start the timer again.
    animator.removeActionListener (this);
    animator.cancelAllAnimations();
    // The window can close under the pointer, without a mouseExit() to reset this.
    registry.setNonAutomatableValue (nullptr, mouseOverEditor, false);

    // The removals cover the listeners of both channel modes, whichever followBusCount()
    // registered last.
    registry.removeAutomatableParamListener (this, channelLinked);
    registry.removeAutomatableParamListener (this, snapshot);

    for (auto id : { scaleFactor, analyserOnOff, analyserHeight, snapshotVisible, selectedChannel, doubleWindow, processorBusCount,
                     isConnected, connectedDevChannel, hintsVisible })
        registry.removeNonAutomatableParamListener (this, id);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &snapshotStrip, chartView.get(), menuBar.get(), &firstPanel,
                     &secondPanel, &resizeCorner })
        c->removeMouseListener (this);

    menuBar.reset();
    chartView.reset();
}

//==============================================================================
bool ORNqAudioProcessorEditor::getBool (int id) const
{
    return (bool) registry.getNonAutomatableValue (id);
}

int ORNqAudioProcessorEditor::getInt (int id) const
{
    return (int) registry.getNonAutomatableValue (id);
}

float ORNqAudioProcessorEditor::getScale() const
{
    const auto s = (float) (double) registry.getNonAutomatableValue (scaleFactor);
    // A NaN or infinite scale would spoil every size computed from it, so it counts as 1.
    return std::isfinite (s) ? s : 1.0f;
}

// Takes the settings as arguments so that a caller can pass a state the registry does not hold
// yet, as snapshotsSlideFinished() does with the strip's own state.
void ORNqAudioProcessorEditor::updateLayout (bool doubleWindowOn, bool snapshotsOn, bool analyserOn, int analyserHeightIndex, bool hintsOn, float scale)
{
    const auto n = getLayoutIndex (doubleWindowOn, snapshotsOn, analyserOn, analyserHeightIndex, hintsOn);
    const auto h = getLayoutHeight (n);

    if (n != layoutState)
    {
        layoutState = n;
        // The corner may go from half to double size: layout 1 has a base height of 222, a minimum
        // of 111 and a maximum of 444.
        resizeLimits = { baseWidth, (int) h, baseWidth / 2, roundHalfEven (h / 2.0f), baseWidth * 2, roundHalfEven (2.0f * h) };
        resizeAspectRatio = juce::jmax (0.0, (double) baseWidth / (double) h);
        resizeCorner.setFixedAspectRatio (resizeAspectRatio);
        resizeCorner.setLimits (resizeLimits.baseWidth, resizeLimits.baseHeight, resizeLimits.minWidth, resizeLimits.minHeight,
                                resizeLimits.maxWidth, resizeLimits.maxHeight);
    }

    const auto newHeight = roundHalfEven (h * scale);

    // A scale outside 0.5 to 2 leaves the window's size alone. Layout 2 at scale 1.5 becomes 420 x
    // 1.5 = 630 high, and setBounds() then leads to resized().
    if (scale >= 0.5f && scale <= 2.0f && newHeight != getHeight())
        setBounds (getX(), getY(), roundHalfEven ((float) baseWidth * scale), newHeight);
}

void ORNqAudioProcessorEditor::updateLayoutFromRegistry()
{
    updateLayout (getBool (doubleWindow), getBool (snapshotVisible), getBool (analyserOnOff), getInt (analyserHeight), getBool (hintsVisible), getScale());
}

void ORNqAudioProcessorEditor::applyScale (float s)
{
    setEditorValue (nullptr, scaleValueIndex, (double) s);
    updateLayout (getBool (doubleWindow), getBool (snapshotVisible), getBool (analyserOnOff), getInt (analyserHeight), getBool (hintsVisible), s);

    // Halved because the children are laid out at double size: scale 1 draws them at 0.5, scale 2
    // at their design size.
    const auto transform = juce::AffineTransform::scale (s / 2.0f);

    for (juce::Component* c : std::initializer_list<juce::Component*> { menuBar.get(), &snapshotStrip, &firstPanel,
                     &secondPanel })
        c->setTransform (transform);
}

void ORNqAudioProcessorEditor::resized()
{
    const auto s = getScale();
    const auto c = roundHalfEven (18.0f * s);
    resizeCorner.setBounds (getWidth() - c, getHeight() - c, c, c);

    // A hidden chart is laid out when it is shown: its curves, handles and analyser scale are
    // computed for its size, and most windows open with the analyser off.
    if (chartView->isVisible())
    {
        const auto heightIndex = getInt (analyserHeight);
        const auto factor = heightIndex == 1 ? 1.5f : (heightIndex == 2 ? 2.0f : 1.0f);
        // getChartTop() is in design units, so it takes s / 2, while the height takes s. Two
        // panels without snapshots at scale 1 put the chart at 840 / 2 = 420.
        chartView->setBounds (0, roundHalfEven (getChartTop (getBool (doubleWindow), getBool (snapshotVisible)) * s / 2.0f),
                              getWidth(), roundHalfEven (197.0f * s * factor));
    }

    const auto m = roundHalfEven (40.0f * s);
    hintBar.setBounds (0, getHeight() - m, getWidth(), m);
}

void ORNqAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    if (chartView->isVisible())
    {
        // The separator lies one unit above the chart, outside its bounds, so the chart does not
        // paint over it.
        const auto y = (float) chartView->getY() - 1.0f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
        g.drawLine (0.0f, y, (float) getWidth(), y, 1.0f);
    }
}

//==============================================================================
void ORNqAudioProcessorEditor::updatePanelVisibility()
{
    // With two panels both show, except that a first panel replaced by its proxy stays hidden
    // until deleteProxies().
    if (getBool (doubleWindow))
    {
        if (firstPanelProxy == nullptr)
            firstPanel.setVisible (true);

        secondPanel.setVisible (true);
        return;
    }

    const auto k = getInt (selectedChannel);

    // While its image stands in for it, the first panel stays hidden; deleting the image shows it.
    if (firstPanelProxy == nullptr)
        firstPanel.setVisible (k == 0);

    secondPanel.setVisible (k == 1);
}

void ORNqAudioProcessorEditor::updatePanelOverlays()
{
    if (! getBool (doubleWindow))
    {
        firstPanel.setOverlayVisible (false);
        secondPanel.setOverlayVisible (false);
        return;
    }

    // With two unlinked panels the one not selected is dimmed: channel 0 selected leaves the first
    // clear and dims the second. Linked panels are both clear.
    const auto linked = registry.getAutomatableValue (channelLinked) != 0.0f;
    const auto k = getInt (selectedChannel);
    firstPanel.setOverlayVisible (k != 0 && ! linked);
    secondPanel.setOverlayVisible (k != 1 && ! linked);
}

void ORNqAudioProcessorEditor::updateOneChannelOverlay()
{
    // The panel shows one channel; dimmed while that is not the half the instance is bound to.
    firstPanel.setOverlayVisible (getBool (isConnected) && getInt (selectedChannel) != getInt (connectedDevChannel));
}

void ORNqAudioProcessorEditor::bringSelectedPanelToFront()
{
    const auto k = getInt (selectedChannel);

    if (k == 0)
        firstPanel.toFront (true);
    else if (k == 1)
        secondPanel.toFront (true);

    // The panel just raised would otherwise cover the corner.
    resizeCorner.toFront (false);
}

void ORNqAudioProcessorEditor::deleteProxies()
{
    // Each proxy shows its component again as it goes.
    for (auto* proxy : { &menuBarProxy, &firstPanelProxy })
    {
        // The pointer is cleared before the deletion, so code that runs as the component reappears
        // already finds no proxy. A null pointer is harmless here.
        auto* p = proxy->getComponent();
        *proxy = nullptr;
        delete p;
    }
}

juce::Rectangle<int> ORNqAudioProcessorEditor::getSecondPanelTarget() const
{
    // The target follows doubleWindow in the registry, so the value must be set before a slide
    // starts.
    return { 0, (int) getSecondPanelTop (getBool (doubleWindow), getBool (snapshotVisible)), designWidth, panelHeight };
}

void ORNqAudioProcessorEditor::slideSecondPanel (int durationMs, float alpha)
{
    lastSlideMs = durationMs;
    animator.animateComponent (&secondPanel, getSecondPanelTarget(), alpha, durationMs, true, 0.0, 0.0, {}, {});
}

// The registry must already hold the new doubleWindow value, as the visibility, the overlays and
// the slide's target are read from there. Without animation everything moves at once. With it,
// opening grows the window, waits for the timer and then slides; closing slides first and shrinks
// the window after another wait.
void ORNqAudioProcessorEditor::setDoublePanel (bool on, bool animate)
{
    if (! animate)
    {
        const auto snapshotsOn = getBool (snapshotVisible);
        updateLayout (on, snapshotsOn, getBool (analyserOnOff), getInt (analyserHeight), getBool (hintsVisible), getScale());
        firstPanel.setTopLeftPosition (0, menuBarHeight + (snapshotsOn ? stripHeight : 0));
        secondPanel.setTopLeftPosition (0, (int) getSecondPanelTop (on, snapshotsOn));
        updatePanelVisibility();
        updatePanelOverlays();
        return;
    }

    // A slide that is cut short must not leave its images behind.
    deleteProxies();
    menuBarProxy = new WfProxyComponent (*menuBar);
    firstPanelProxy = new WfProxyComponent (firstPanel);

    // Opening again during a closing slide skips the growth below: the window is still tall, since
    // timerCallback() shrinks it only after that slide.
    const auto interrupted = animator.isAnimating (&secondPanel);

    if (on && ! interrupted)
    {
        // The window grows first; the slide starts when the timer fires.
        updateLayout (true, getBool (snapshotVisible), getBool (analyserOnOff), getInt (analyserHeight), getBool (hintsVisible), getScale());
        updatePanelVisibility();
        updatePanelOverlays();
        timers.startTimer (*this, slideMs);
        return;
    }

    // Back the way it came, over as long as the interrupted slide had run.
    const auto duration = interrupted ? animator.getElapsedMs (&secondPanel) : slideMs;

    // The elapsed time is read above, before the cancelling ends the slide it belongs to. A slide
    // stopped after 80 ms is reversed over 80 ms.
    if (interrupted)
        animator.cancelAllAnimations();

    slideSecondPanel (duration, 1.0f);
}

void ORNqAudioProcessorEditor::timerCallback()
{
    // Makes the timer fire once per start.
    timers.stopTimer (*this);

    // With doubleWindow on, this is the wait before the opening slide. Otherwise the closing slide
    // is over, and the window can shrink without cutting off a moving panel.
    if (getBool (doubleWindow))
    {
        slideSecondPanel (slideMs, secondPanel.getAlpha());
        return;
    }

    updateLayoutFromRegistry();
    deleteProxies();
    updatePanelVisibility();
    updatePanelOverlays();
}

void ORNqAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    const auto event = animationEventFromMessage (message);

    // Other animation events pass without effect; an end and either kind of cancelling lead to the
    // same clean-up.
    if (event != (int) WfAnimationEvent::end && event != (int) WfAnimationEvent::cancelled
        && event != (int) WfAnimationEvent::allCancelled)
        return;

    // After opening, the real components can return at once. After closing, the proxies stay until
    // the timer has shrunk the window.
    if (getBool (doubleWindow))
        deleteProxies();
    else
        timers.startTimer (*this, slideMs);
}

//==============================================================================
void ORNqAudioProcessorEditor::snapshotsSlideFinished()
{
    // The strip's own state decides here, not snapshotVisible, so the window and panels agree with
    // what the strip shows.
    const auto stripOn = snapshotStrip.isShown();
    snapshotStrip.setVisible (stripOn);

    const auto doubleOn = getBool (doubleWindow);
    updateLayout (doubleOn, stripOn, getBool (analyserOnOff), getInt (analyserHeight), getBool (hintsVisible), getScale());
    firstPanel.setTopLeftPosition (0, menuBarHeight + (stripOn ? stripHeight : 0));
    // The strip pushes the second panel down by 180 design units, for instance from 50 to 230 with
    // one panel.
    secondPanel.setTopLeftPosition (0, (int) getSecondPanelTop (doubleOn, stripOn));
}

void ORNqAudioProcessorEditor::onSnapshotChosen (int index)
{
    // The gesture brackets the change so that it counts as one user edit. Selecting the button is
    // left to automatableParamChanged().
    registry.beginChangeGesture (nullptr, snapshot);
    registry.setAutomatableValue (nullptr, snapshot, (float) index);
    registry.endChangeGesture (nullptr, snapshot);
}

void ORNqAudioProcessorEditor::toggleSnapshotStrip()
{
    const auto show = ! getBool (snapshotVisible);
    registry.setNonAutomatableValue (this, snapshotVisible, show);
    snapshotStrip.slide (show, true);
}

//==============================================================================
int ORNqAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    const auto firstAnswer = firstPanel.getParameterIndexOf (component);

    // The strip and anything inside it stand for the snapshot parameter.
    if (&component == &snapshotStrip || snapshotStrip.isParentOf (&component))
        return snapshot;

    // Only the first panel's controls are named to the host: the second panel's answer -1.
    return firstAnswer;
}

void ORNqAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    // Moving from child to child brings many enter events; the check avoids writing the same value
    // again.
    if (! getBool (mouseOverEditor))
        registry.setNonAutomatableValue (nullptr, mouseOverEditor, true);
}

void ORNqAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one child for another is also an exit, so the position is converted to the editor's
    // coordinates, and only a pointer outside the window counts.
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;

    if (getBool (mouseOverEditor))
        registry.setNonAutomatableValue (nullptr, mouseOverEditor, false);
}

void ORNqAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    // A connected one-channel instance returns to the half it is bound to on a press, which also
    // lifts the dimming set by updateOneChannelOverlay().
    if (getInt (processorBusCount) == 1 && getBool (isConnected))
        registry.setNonAutomatableValue (nullptr, selectedChannel, getInt (connectedDevChannel));
}

//==============================================================================
void ORNqAudioProcessorEditor::followBusCount (int busCount)
{
    // Each mode adds its own listeners and removes the other's. Any count but 2 is handled as one
    // channel.
    if (busCount == 2)
    {
        registry.addAutomatableParamListener (this, channelLinked, false);
        registry.addNonAutomatableParamListener (this, doubleWindow, false);
        registry.removeNonAutomatableParamListener (this, isConnected);
        registry.removeNonAutomatableParamListener (this, connectedDevChannel);
        return;
    }

    // One channel: one panel, which is always the selected channel's.
    registry.setNonAutomatableValue (nullptr, doubleWindow, false);
    registry.setNonAutomatableValue (nullptr, selectedChannel, 0);
    registry.setAutomatableValue (nullptr, channelLinked, 0.0f);
    // The link and double-window listeners go only after their values are reset, so those changes
    // can still reach this editor.
    registry.removeAutomatableParamListener (this, channelLinked);
    registry.addNonAutomatableParamListener (this, isConnected, false);
    registry.addNonAutomatableParamListener (this, connectedDevChannel, false);
    registry.removeNonAutomatableParamListener (this, doubleWindow);
}

void ORNqAudioProcessorEditor::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case isConnected:
            // Without a unit there is no bound half to compare with, so the panel is never dimmed.
            if ((bool) value)
                updateOneChannelOverlay();
            else
                firstPanel.setOverlayVisible (false);
            break;

        case connectedDevChannel:
            updateOneChannelOverlay();
            break;

        case processorBusCount:
            followBusCount ((int) value);
            break;

        case scaleFactor:
        {
            const auto s = (float) (double) value;
            applyScale (std::isfinite (s) ? s : 1.0f);
            break;
        }

        case snapshotVisible:
            snapshotStrip.slide ((bool) value, false);
            break;

        case analyserOnOff:
            updateLayoutFromRegistry();
            bringSelectedPanelToFront();
            chartView->setVisible ((bool) value);
            // updateLayout() ran while a newly shown chart was still hidden, and resized() skips a
            // hidden chart, so it is placed now.
            resized();
            break;

        case analyserHeight:
            updateLayoutFromRegistry();
            // Needed as well when updateLayout() finds the height unchanged and leaves the bounds
            // alone.
            resized();
            break;

        case selectedChannel:
            if (getInt (processorBusCount) < 2)
            {
                // With one channel the first panel stays in place and only its dimming can change.
                updateOneChannelOverlay();
            }
            else if (juce::roundToInt (registry.getAutomatableValue (channelLinked)) == 0)
            {
                // While the channels are linked, a new selection changes neither which panels show
                // nor their dimming.
                updatePanelVisibility();
                updatePanelOverlays();
            }

            bringSelectedPanelToFront();
            break;

        case doubleWindow:
            setDoublePanel ((bool) value, false);
            break;

        case hintsVisible:
            updateLayoutFromRegistry();
            bringSelectedPanelToFront();
            hintBar.setVisible ((bool) value);
            break;

        default:
            break;
    }
}

void ORNqAudioProcessorEditor::automatableParamChanged (int id, float value)
{
    if (id == snapshot)
    {
        // A value that is not finite has no valid conversion to int and is ignored. Others are
        // limited to buttons 0 to 31 and lose their fraction: 40 selects 31, 3.7 selects 3.
        if (std::isfinite (value))
            snapshotStrip.getSnapshots().selectButton ((int) juce::jlimit (0.0f, 31.0f, value));
    }
    else if (id == channelLinked)
    {
        // Linking or unlinking changes both the dimming and, with one panel, which of them has to
        // show, as selections made while linked did not update it.
        updatePanelOverlays();
        updatePanelVisibility();
    }
}
