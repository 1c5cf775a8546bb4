#pragma once

#include "chart/OrnqChartView.h"
#include "controls/HintBar.h"
#include "controls/ORNq_LAF.h"
#include "controls/WF_MyResizableCornerComponent.h"
#include "controls/WfProxyComponent.h"
#include "controls/WfTimerService.h"
#include "controls/WfVBlankComponentAnimator.h"
#include "core/ORNqParamsManager.h"
#include "core/ORNqProcessorServices.h"
#include "core/WfPluginEditor.h"
#include "editor/MainView.h"
#include "editor/MenuBar.h"
#include "editor/WfSnapshotsAnimated.h"

#include <memory>

/** The plug-in window. It picks one of 32 layouts from the hint bar, analyser, snapshot strip
    and double-panel settings, sizes itself for that layout and the window scale, and slides the
    second channel panel in and out. The menu bar, the strip and the panels live in a design
    space 2664 units wide drawn at half the window scale; the chart, the hint bar and the resize
    corner are placed in window pixels. Every setting it follows is a value of the registry. */
class ORNqAudioProcessorEditor : public WfPluginEditor,
                                 public WfParamsManager::NonAutomatableParamListener,
                                 public WfParamsManager::AutomatableParamListener,
                                 public juce::Timer,
                                 public juce::ActionListener
{
public:
    /** timerService runs the window's timers (the message loop's when null); animationClock
        times the slides and the chart's fades (JUCE's millisecond counters when empty). */
    ORNqAudioProcessorEditor (ORNqProcessorServices& processor, ORNqParamsManager& registry,
                              WfTimerService* timerService = nullptr,
                              WfVBlankComponentAnimator::Clock animationClock = {});
    ~ORNqAudioProcessorEditor() override;

    /** Shows or hides the second channel panel, at once or by a slide. */
    void setDoublePanel (bool on, bool animate);

    /** The menu bar's snapshot button: flips "SNAPSHOT VISIBLE" and slides the strip. */
    void toggleSnapshotStrip();

    //==============================================================================
    // The window's geometry

    static constexpr int designWidth = 2664;
    static constexpr int baseWidth = 1332;
    static constexpr int menuBarHeight = 50;
    static constexpr int stripHeight = 180;
    static constexpr int panelHeight = 394;
    static constexpr int slideMs = 250;

    /** x rounded in single precision to the nearest integer, halves to even. */
    static int roundHalfEven (float x) noexcept;

    static int getLayoutIndex (bool doubleWindow, bool snapshotsVisible, bool analyserOn, int analyserHeight, bool hintsVisible) noexcept;
    /** The window height at scale 1.0; 222 for a number outside 2..32. */
    static float getLayoutHeight (int layout) noexcept;
    /** Design units. */
    static float getChartTop (bool doubleWindow, bool snapshotVisible) noexcept;
    static float getSecondPanelTop (bool doubleWindow, bool snapshotVisible) noexcept;

    /** The current layout, 1..32. */
    int getLayout() const noexcept { return layoutState; }

    /** What the resize corner is given for the current layout: the window at scale 1.0 and
        the smallest and largest sizes. */
    struct ResizeLimits
    {
        int baseWidth = 0, baseHeight = 0, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    const ResizeLimits& getResizeLimits() const noexcept { return resizeLimits; }
    double getResizeAspectRatio() const noexcept { return resizeAspectRatio; }

    //==============================================================================
    // Parts of the window

    WfSnapshotsAnimated& getSnapshotStrip() noexcept { return snapshotStrip; }
    MainView& getFirstPanel() noexcept { return firstPanel; }
    MainView& getSecondPanel() noexcept { return secondPanel; }
    OrnqChartView& getChartView() noexcept { return *chartView; }
    MenuBar& getMenuBar() noexcept { return *menuBar; }
    HintBar& getHintBar() noexcept { return hintBar; }
    WF_MyResizableCornerComponent& getResizeCorner() noexcept { return resizeCorner; }
    WfVBlankComponentAnimator& getAnimator() noexcept { return animator; }
    ORNq_LAF& getProductLookAndFeel() noexcept { return lookAndFeel; }

    /** The duration of the second panel's slide started last, in ms. */
    int getLastSlideDurationMs() const noexcept { return lastSlideMs; }

    /** The images that stand in for the menu bar and the first panel during a slide. */
    WfProxyComponent* getMenuBarProxy() const noexcept { return menuBarProxy.getComponent(); }
    WfProxyComponent* getFirstPanelProxy() const noexcept { return firstPanelProxy.getComponent(); }

    /** The modifier keys that reset a control, and that make a drag fine. */
    int getResetModifier() const noexcept { return resetModifier; }
    int getFineModifier() const noexcept { return fineModifier; }

    //==============================================================================
    int getControlParameterIndex (juce::Component& component) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void nonAutomatableParamChanged (int id, juce::var value) override;
    void automatableParamChanged (int id, float value) override;
    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;

private:
    void updateLayout (bool doubleWindow, bool snapshotsVisible, bool analyserOn, int analyserHeight, bool hintsVisible, float scale);
    void updateLayoutFromRegistry();
    void applyScale (float scale);
    void updatePanelVisibility();
    void updatePanelOverlays();
    void updateOneChannelOverlay();
    void bringSelectedPanelToFront();
    void snapshotsSlideFinished();
    void onSnapshotChosen (int index);
    void followBusCount (int busCount);
    void deleteProxies();
    void slideSecondPanel (int durationMs, float alpha);
    juce::Rectangle<int> getSecondPanelTarget() const;

    bool getBool (int id) const;
    int getInt (int id) const;
    float getScale() const;

    ORNqProcessorServices& processor;
    ORNqParamsManager& registry;
    WfTimerService& timers;

    ORNq_LAF lookAndFeel;
    WfSnapshotsAnimated snapshotStrip;
    MainView firstPanel { registry, lookAndFeel, 0 };
    MainView secondPanel { registry, lookAndFeel, 1 };
    std::unique_ptr<OrnqChartView> chartView;
    std::unique_ptr<MenuBar> menuBar;
    HintBar hintBar { registry };
    juce::Component::SafePointer<WfProxyComponent> menuBarProxy;
    juce::Component::SafePointer<WfProxyComponent> firstPanelProxy;
    WfVBlankComponentAnimator animator;
    WF_MyResizableCornerComponent resizeCorner { this, &registry };

    int layoutState = 0;
    int lastSlideMs = 0;
    ResizeLimits resizeLimits;
    double resizeAspectRatio = 0.0;
    int resetModifier = 0;
    int fineModifier = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNqAudioProcessorEditor)
};
