#include "editor/ORNqAudioProcessorEditor.h"

#include "chart/ChannelGraphNode.h"
#include "chart/VORNq_FftAnalyserView.h"

#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using testing::EditorHarness;

/** Counts what moves or resizes a component. */
struct BoundsRecorder : juce::ComponentListener
{
    explicit BoundsRecorder (juce::Component& c) : component (c) { component.addComponentListener (this); }
    ~BoundsRecorder() override { component.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }

    juce::Component& component;
    int resizes = 0;
};

// The window heights at scale 1.0, layout by layout (1 to 32).
constexpr float layoutHeights[33] = { 0.0f,
                                      222, 420, 312, 510, 419, 617, 517.5f, 715.5f,
                                      616, 814, 509, 707, 607.5f, 805.5f, 706, 904,
                                      262, 460, 352, 550, 459, 657, 557.5f, 755.5f,
                                      656, 854, 549, 747, 647.5f, 845.5f, 746, 944 };

struct LayoutRow
{
    bool hints, analyser;
    int heightIndex;
    bool snapshots;
    int single, twin;
};

// Which layout five settings choose; height index 7 stands for any index but 0 and 1.
const LayoutRow layoutRows[] = {
    { false, false, 0, false, 1, 2 },   { false, false, 1, true, 3, 4 },    { false, true, 0, false, 5, 6 },
    { false, true, 1, false, 7, 8 },    { false, true, 7, false, 9, 10 },   { false, true, 0, true, 11, 12 },
    { false, true, 1, true, 13, 14 },   { false, true, 2, true, 15, 16 },   { true, false, 2, false, 17, 18 },
    { true, false, 0, true, 19, 20 },   { true, true, 0, false, 21, 22 },   { true, true, 1, false, 23, 24 },
    { true, true, 2, false, 25, 26 },   { true, true, 0, true, 27, 28 },    { true, true, 1, true, 29, 30 },
    { true, true, -1, true, 31, 32 },
};

TEST (EditorLayout, FiveSettingsChooseTheLayoutAndItsHeight)
{
    for (const auto& row : layoutRows)
    {
        for (auto twin : { false, true })
        {
            const auto n = ORNqAudioProcessorEditor::getLayoutIndex (twin, row.snapshots, row.analyser, row.heightIndex, row.hints);
            EXPECT_EQ (n, twin ? row.twin : row.single) << "hints " << row.hints << " analyser " << row.analyser << " index " << row.heightIndex;
            EXPECT_FLOAT_EQ (ORNqAudioProcessorEditor::getLayoutHeight (n), layoutHeights[n]) << "layout " << n;
        }
    }

    for (auto outside : { -1, 0, 1, 33, 1000 })
        EXPECT_FLOAT_EQ (ORNqAudioProcessorEditor::getLayoutHeight (outside), 222.0f) << outside;
}

TEST (EditorLayout, SecondPanelAndChartTopsInDesignUnits)
{
    struct Case
    {
        bool twin, snapshots;
        float secondPanel, chart;
    };

    for (const auto& c : { Case { false, false, 50, 444 }, Case { false, true, 230, 624 }, Case { true, false, 446, 840 }, Case { true, true, 626, 1020 } })
    {
        EXPECT_FLOAT_EQ (ORNqAudioProcessorEditor::getSecondPanelTop (c.twin, c.snapshots), c.secondPanel);
        EXPECT_FLOAT_EQ (ORNqAudioProcessorEditor::getChartTop (c.twin, c.snapshots), c.chart);
    }
}

//==============================================================================
struct EditorWindow : ::testing::Test
{
    EditorHarness rig;
};

TEST_F (EditorWindow, WindowSizeFollowsLayoutAndScaleRoundedHalfToEven)
{
    struct Case
    {
        bool twin, snapshots, analyser;
        int heightIndex;
        bool hints;
        double scale;
        int width, height, layout;
    };

    const Case cases[] = {
        { false, false, false, 0, false, 0.5, 666, 111, 1 },
        { true, true, true, 5, true, 2.0, 2664, 1888, 32 },
        { false, false, true, 1, false, 1.0, 1332, 518, 7 },       // 517.5 to even
        { false, false, false, 0, false, 0.75, 999, 166, 1 },      // 166.5 to even, down
        { false, true, true, 1, false, 1.0, 1332, 608, 13 },       // 607.5 to even, up
        { true, false, false, 0, true, 1.25, 1665, 575, 18 },      // 460 x 1.25
        { false, true, true, 1, true, 1.5, 1998, 971, 29 },        // 647.5 x 1.5 = 971.25
    };

    auto& editor = rig.open();

    for (const auto& c : cases)
    {
        rig.setLayoutSettings (c.twin, c.snapshots, c.analyser, c.heightIndex, c.hints, c.scale);
        EXPECT_EQ (editor.getLayout(), c.layout);
        EXPECT_EQ (editor.getWidth(), c.width) << "layout " << c.layout << " at " << c.scale;
        EXPECT_EQ (editor.getHeight(), c.height) << "layout " << c.layout << " at " << c.scale;
    }
}

TEST_F (EditorWindow, ResizeCornerGetsTheLayoutsLimits)
{
    auto& editor = rig.open();
    rig.setLayoutSettings (false, false, true, 1, false, 1.0); // layout 7, 517.5 high

    const auto& limits = editor.getResizeLimits();
    EXPECT_EQ (limits.baseWidth, 1332);
    EXPECT_EQ (limits.baseHeight, 517);
    EXPECT_EQ (limits.minWidth, 666);
    EXPECT_EQ (limits.minHeight, 259);   // 258.75
    EXPECT_EQ (limits.maxWidth, 2664);
    EXPECT_EQ (limits.maxHeight, 1035);
    EXPECT_DOUBLE_EQ (editor.getResizeAspectRatio(), 1332.0 / 517.5);
}

TEST_F (EditorWindow, ResizesOnlyWhenTheRoundedHeightChanges)
{
    auto& editor = rig.open();
    rig.setLayoutSettings (true, false, false, 0, false, 0.5); // layout 2: 420 -> 210
    ASSERT_EQ (editor.getHeight(), 210);

    // Single panel and analyser together, as the menu bar does: it names the window as the
    // source of the first change, which the window then takes with the second.
    BoundsRecorder recorder (editor);
    rig.registry().setNonAutomatableValue (&editor, doubleWindow, false);
    rig.set (analyserOnOff, true); // layout 5: 419 -> 209.5 -> 210
    EXPECT_EQ (editor.getLayout(), 5);
    EXPECT_EQ (editor.getHeight(), 210);
    EXPECT_EQ (recorder.resizes, 0);

    rig.setLayoutSettings (false, false, false, 0, false, 1.0);
    recorder.resizes = 0;
    rig.set (scaleFactor, 1.001);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1332, 222));
    EXPECT_EQ (recorder.resizes, 0);
}

TEST_F (EditorWindow, ScaleOutsideTheRangeKeepsTheSizeButScalesTheDesignSpace)
{
    auto& editor = rig.open();
    rig.set (scaleFactor, 1.5);
    const auto size = editor.getBounds();

    rig.set (scaleFactor, 2.5);
    EXPECT_EQ (editor.getBounds(), size);
    EXPECT_EQ (editor.getFirstPanel().getTransform(), juce::AffineTransform::scale (1.25f));

    // Not a number reaching the window: it reads it as 1.0.
    editor.nonAutomatableParamChanged (scaleFactor, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1332, 222));
    EXPECT_FLOAT_EQ (editor.getUserScaleFactor(), 1.0f);
}

TEST_F (EditorWindow, DesignSpaceChildrenScaleWhileChartHintsAndCornerUseWindowPixels)
{
    auto& editor = rig.open();
    rig.setLayoutSettings (false, true, true, 1, true, 1.25); // layout 29

    EXPECT_FLOAT_EQ (editor.getUserScaleFactor(), 1.25f);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &editor.getMenuBar(), &editor.getSnapshotStrip(), &editor.getFirstPanel(), &editor.getSecondPanel() })
    {
        EXPECT_EQ (c->getTransform(), juce::AffineTransform::scale (0.625f)) << c->getComponentID();
        EXPECT_EQ (c->getWidth(), 2664) << c->getComponentID();
    }

    EXPECT_EQ (editor.getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 2664, 50));
    EXPECT_EQ (editor.getSnapshotStrip().getBounds(), juce::Rectangle<int> (0, 50, 2664, 180));
    EXPECT_EQ (editor.getFirstPanel().getBounds(), juce::Rectangle<int> (0, 230, 2664, 394));

    // 647.5 x 1.25 = 809.375; the chart sits at 624 x 0.625 = 390, 295.5 x 1.25 = 369.375 high.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1665, 809));
    EXPECT_EQ (editor.getChartView().getBounds(), juce::Rectangle<int> (0, 390, 1665, 369));
    EXPECT_TRUE (editor.getChartView().isVisible());
    EXPECT_EQ (editor.getHintBar().getBounds(), juce::Rectangle<int> (0, 809 - 50, 1665, 50));
    EXPECT_TRUE (editor.getHintBar().isVisible());
    EXPECT_EQ (editor.getResizeCorner().getBounds(), juce::Rectangle<int> (1665 - 22, 809 - 22, 22, 22)); // 22.5 to even
}

TEST_F (EditorWindow, DoublePanelLaysTheSecondPanelUnderTheFirst)
{
    rig.setAutomatable (channelLinked, 0.0f);
    auto& editor = rig.open();
    rig.setLayoutSettings (false, false, false, 0, false, 1.0);
    EXPECT_TRUE (editor.getFirstPanel().isVisible());
    EXPECT_FALSE (editor.getSecondPanel().isVisible());
    EXPECT_EQ (editor.getSecondPanel().getY(), 50);

    rig.set (doubleWindow, true);
    EXPECT_EQ (editor.getLayout(), 2);
    EXPECT_EQ (editor.getHeight(), 420);
    EXPECT_TRUE (editor.getSecondPanel().isVisible());
    EXPECT_EQ (editor.getSecondPanel().getY(), 446);

    // The unselected channel's panel is dimmed unless the channels are linked.
    EXPECT_FALSE (editor.getFirstPanel().isOverlayVisible());
    EXPECT_TRUE (editor.getSecondPanel().isOverlayVisible());
    rig.set (selectedChannel, 1);
    EXPECT_TRUE (editor.getFirstPanel().isOverlayVisible());
    EXPECT_FALSE (editor.getSecondPanel().isOverlayVisible());
    rig.setAutomatable (channelLinked, 1.0f);
    EXPECT_FALSE (editor.getFirstPanel().isOverlayVisible());
    EXPECT_FALSE (editor.getSecondPanel().isOverlayVisible());

    // Single again with channel 2 selected: only its panel shows, in the first one's place.
    rig.setAutomatable (channelLinked, 0.0f);
    rig.set (doubleWindow, false);
    EXPECT_FALSE (editor.getFirstPanel().isVisible());
    EXPECT_TRUE (editor.getSecondPanel().isVisible());
    EXPECT_EQ (editor.getSecondPanel().getY(), 50);
}

TEST_F (EditorWindow, OneChannelInstanceForcesASingleUnlinkedPanel)
{
    rig.setLayoutSettings (true, false, false, 0, false);
    rig.set (selectedChannel, 1);
    rig.setAutomatable (channelLinked, 1.0f);
    rig.setOneChannel();

    auto& editor = rig.open();
    EXPECT_FALSE ((bool) rig.get (doubleWindow));
    EXPECT_EQ ((int) rig.get (selectedChannel), 0);
    EXPECT_EQ (rig.registry().getAutomatableValue (channelLinked), 0.0f);
    EXPECT_EQ (editor.getLayout(), 1);

    // A preset turning the double window on later does not reach the window.
    rig.set (doubleWindow, true);
    EXPECT_EQ (editor.getLayout(), 1);
    EXPECT_EQ (editor.getHeight(), 222);
}

TEST_F (EditorWindow, BusCountDroppingToOneWhileOpenForcesTheSingleWindow)
{
    auto& editor = rig.open();
    rig.set (doubleWindow, true);
    rig.set (selectedChannel, 1);
    ASSERT_EQ (editor.getLayout(), 2);

    rig.setOneChannel();
    EXPECT_FALSE ((bool) rig.get (doubleWindow));
    EXPECT_EQ ((int) rig.get (selectedChannel), 0);
    EXPECT_EQ (editor.getLayout(), 1);
    EXPECT_TRUE (editor.getFirstPanel().isVisible());
}

//==============================================================================
/** Where a one-channel instance is bound to the unit's right half. */
struct OneChannelWindow : EditorWindow
{
    OneChannelWindow()
    {
        rig.setOneChannel();
        rig.open();
        rig.set (connectedDevChannel, 1);
        rig.set (isConnected, true);
    }

    /** Brightness of a pixel in the middle of the panel. */
    float panelBrightness()
    {
        auto image = testing::renderComponent (*rig.editor);
        return image.getPixelAt (rig.editor->getWidth() / 2, rig.editor->getHeight() / 2).getBrightness();
    }
};

TEST_F (OneChannelWindow, PanelIsDimmedUntilAClickSelectsTheBoundChannel)
{
    auto& editor = *rig.editor;
    EXPECT_TRUE (editor.getFirstPanel().isOverlayVisible());

    const auto dimmed = panelBrightness();

    editor.mouseDown (testing::makeMouseEvent (editor, { 10.0f, 100.0f }));
    EXPECT_EQ ((int) rig.get (selectedChannel), 1);
    EXPECT_FALSE (editor.getFirstPanel().isOverlayVisible());

    // The overlay is black at alpha 0x66 over the same pixel of the panel: every channel, and so
    // the brightness, keeps 1 - 0x66 / 255 of its value.
    const auto undimmed = panelBrightness();
    EXPECT_NEAR (dimmed, undimmed * (1.0f - (float) 0x66 / 255.0f), 0.01f);
}

TEST_F (OneChannelWindow, ReconnectingToTheSameHalfDoesNotDim)
{
    auto& editor = *rig.editor;
    rig.set (selectedChannel, 1);
    ASSERT_FALSE (editor.getFirstPanel().isOverlayVisible());

    // An automatic reconnect: the unit goes and comes back; the bound channel never changes.
    rig.set (isConnected, false);
    rig.set (isConnected, true);
    EXPECT_FALSE (editor.getFirstPanel().isOverlayVisible());

    rig.set (selectedChannel, 0);
    EXPECT_TRUE (editor.getFirstPanel().isOverlayVisible());
    rig.set (isConnected, false);
    EXPECT_FALSE (editor.getFirstPanel().isOverlayVisible());
}

//==============================================================================
TEST_F (EditorWindow, MouseOverEditorFollowsThePointerIncludingChildren)
{
    auto& editor = rig.open();
    ASSERT_FALSE ((bool) rig.get (mouseOverEditor));

    editor.mouseEnter (testing::makeMouseEvent (editor, { 5.0f, 5.0f }));
    EXPECT_TRUE ((bool) rig.get (mouseOverEditor));

    // Leaving the editor for a child: the pointer is still inside.
    editor.mouseExit (testing::makeMouseEvent (editor, { 300.0f, 100.0f }));
    EXPECT_TRUE ((bool) rig.get (mouseOverEditor));

    // An event of the first panel, outside the window's bounds in editor coordinates.
    auto& panel = editor.getFirstPanel();
    const auto outside = panel.getLocalPoint (&editor, juce::Point<float> (-4.0f, 50.0f));
    editor.mouseExit (testing::makeMouseEvent (panel, outside).getEventRelativeTo (&panel));
    EXPECT_FALSE ((bool) rig.get (mouseOverEditor));

    rig.set (mouseOverEditor, true);
    rig.editor.reset();
    EXPECT_FALSE ((bool) rig.get (mouseOverEditor));
}

TEST_F (EditorWindow, HostControlLookup)
{
    auto& editor = rig.open();
    auto& strip = editor.getSnapshotStrip();

    EXPECT_EQ (editor.getControlParameterIndex (strip), (int) snapshot);
    EXPECT_EQ (editor.getControlParameterIndex (strip.getSnapshots()), (int) snapshot);
    EXPECT_EQ (editor.getControlParameterIndex (strip.getSnapshots().getButton (17)), (int) snapshot);

    for (juce::Component* other : std::initializer_list<juce::Component*> { &editor, &editor.getMenuBar(), &editor.getChartView(),
                                                                             &editor.getFirstPanel(), &editor.getSecondPanel() })
        EXPECT_EQ (editor.getControlParameterIndex (*other), -1) << other->getComponentID();

    // The first panel's controls are named to the host with their ids; the same controls of the
    // second panel are not named at all.
    struct Control
    {
        const char* name;
        std::function<juce::Component& (MainView&)> find;
        int firstId;
    };

    const Control controls[] {
        { "engage", [] (MainView& p) -> juce::Component& { return p.getEngageButton(); }, engageCh1 },
        { "LO Hz", [] (MainView& p) -> juce::Component& { return p.getLoHzSwitch(); }, loHzCh1 },
        { "Lo Boost", [] (MainView& p) -> juce::Component& { return p.getEncoder (MainView::loBoostEncoder); }, loBoostCh1 },
        { "Gain", [] (MainView& p) -> juce::Component& { return p.getEncoder (MainView::gainEncoder); }, gainCh1 },
        { "HPF Hz", [] (MainView& p) -> juce::Component& { return p.getDspPanel().getHpfSlider(); }, dspHpfFrequencyCh1 },
        { "LPF slope", [] (MainView& p) -> juce::Component& { return p.getDspPanel().getLpfSwitch(); }, dspLpfSlopeCh1 },
    };

    for (const auto& c : controls)
    {
        EXPECT_EQ (editor.getControlParameterIndex (c.find (editor.getFirstPanel())), c.firstId) << c.name;
        EXPECT_EQ (editor.getControlParameterIndex (c.find (editor.getSecondPanel())), -1) << c.name;
    }

    // The valve switch is shared, yet only the first panel's answers.
    EXPECT_EQ (editor.getControlParameterIndex (*editor.getFirstPanel().getValveSwitch().getChildComponent (0)), (int) valveEngage);
    EXPECT_EQ (editor.getControlParameterIndex (*editor.getSecondPanel().getValveSwitch().getChildComponent (0)), -1);
}

TEST_F (EditorWindow, SnapshotValueLightsItsButtonAndAButtonSetsTheValue)
{
    auto& editor = rig.open();
    auto& strip = editor.getSnapshotStrip().getSnapshots();

    struct Case
    {
        float value;
        int lit;
    };

    for (const auto& c : { Case { 3.0f, 3 }, Case { 31.7f, 31 }, Case { 40.0f, 31 }, Case { -2.0f, 0 }, Case { 0.0f, 0 } })
    {
        rig.setAutomatable (snapshot, c.value);
        EXPECT_EQ (strip.getLitButton(), c.lit) << c.value;
    }

    strip.getButton (9).triggerClick();
    testing::pumpUntil ([&] { return rig.registry().getAutomatableValue (snapshot) == 9.0f; });
    EXPECT_EQ (rig.registry().getAutomatableValue (snapshot), 9.0f);
    EXPECT_EQ (strip.getLitButton(), 9);
}

TEST_F (EditorWindow, ModifierPairOutsideAax)
{
    auto& editor = rig.open();
    EXPECT_EQ (editor.getResetModifier(), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (editor.getFineModifier(), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (editor.getFirstPanel().getResetModifier(), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (editor.getSecondPanel().getFineModifier(), juce::ModifierKeys::shiftModifier);
}

TEST_F (EditorWindow, PaintsBlackWithALineAboveTheChart)
{
    auto& editor = rig.open();
    rig.setLayoutSettings (false, false, true, 0, false, 1.0); // layout 5: chart at 222

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }

    // White at alpha 0x40 over black, one pixel thick, centred on the boundary of two rows.
    const auto y = editor.getChartView().getY();
    EXPECT_NEAR (image.getPixelAt (5, y - 2).getRed() + image.getPixelAt (5, y - 1).getRed(), 0x40, 3);
    EXPECT_EQ (image.getPixelAt (5, editor.getChartView().getY() + 3), juce::Colour (0xff000000));
}

TEST_F (EditorWindow, HostGetsTheProductWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<ORNqAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (rig.processor->hasEditor());

    // A host tells the processor before it deletes the window it was given.
    rig.processor->editorBeingDeleted (editor.get());
}
} // namespace

namespace
{
//==============================================================================
/** The double-panel slide as the menu bar starts it, stepped through the animator. */
struct DoublePanelSlide : EditorWindow
{
    DoublePanelSlide()
    {
        rig.open();
        rig.setLayoutSettings (false, false, false, 0, false, 1.0);
    }

    ORNqAudioProcessorEditor& editor() { return *rig.editor; }

    void press (bool on)
    {
        rig.registry().setNonAutomatableValue (&editor(), doubleWindow, on);
        editor().setDoublePanel (on, true);
    }

    int countProxies()
    {
        int n = 0;

        for (auto* c : editor().getChildren())
            n += dynamic_cast<WfProxyComponent*> (c) != nullptr ? 1 : 0;

        return n;
    }

    /** The animator's collection pass reports the finished slide; its message arrives later. */
    void reportEnd()
    {
        rig.timers.fireEvery (100);
        testing::pumpMessages (2);
    }

    juce::Component& second() { return editor().getSecondPanel(); }
};

TEST_F (DoublePanelSlide, SlideOutGrowsWaitsSlidesAndCleansUp)
{
    press (true);
    EXPECT_EQ (editor().getHeight(), 420); // the window grows first
    EXPECT_NE (editor().getMenuBarProxy(), nullptr);
    EXPECT_NE (editor().getFirstPanelProxy(), nullptr);
    EXPECT_FALSE (editor().getFirstPanel().isVisible()); // its image stands in for it
    EXPECT_EQ (rig.timers.getInterval (editor()), 250);
    EXPECT_FALSE (editor().getAnimator().isAnimating (&second()));

    rig.timers.fire (editor());
    ASSERT_TRUE (editor().getAnimator().isAnimating (&second()));
    EXPECT_EQ (editor().getLastSlideDurationMs(), 250);
    // Slow, fast, slow: half the way at half the time, drawn by the panel's own image.
    EXPECT_TRUE (editor().getAnimator().advanceBy (&second(), 125));
    bool imageHalfWay = false;

    for (auto* c : editor().getChildren())
        if (auto* proxy = dynamic_cast<WfProxyComponent*> (c); proxy != nullptr && proxy != editor().getFirstPanelProxy() && proxy != editor().getMenuBarProxy())
            imageHalfWay = proxy->getY() == 50 + (446 - 50) / 2;

    EXPECT_TRUE (imageHalfWay);
    EXPECT_FALSE (editor().getAnimator().advanceBy (&second(), 125));
    EXPECT_EQ (second().getBounds(), juce::Rectangle<int> (0, 446, 2664, 394));

    reportEnd();
    EXPECT_EQ (editor().getMenuBarProxy(), nullptr);
    EXPECT_EQ (editor().getFirstPanelProxy(), nullptr);
    EXPECT_EQ (countProxies(), 0);
    EXPECT_TRUE (editor().getFirstPanel().isVisible());
    EXPECT_TRUE (second().isVisible());
}

TEST_F (DoublePanelSlide, PressingAgainMidSlideGoesBackOverTheTimeItHadRun)
{
    press (true);
    rig.timers.fire (editor());
    editor().getAnimator().advanceBy (&second(), 100);
    ASSERT_EQ (editor().getAnimator().getElapsedMs (&second()), 100);

    press (false);
    EXPECT_LE (countProxies(), 3); // the old images went before the new ones came
    ASSERT_TRUE (editor().getAnimator().isAnimating (&second()));
    EXPECT_EQ (editor().getLastSlideDurationMs(), 100);
    editor().getAnimator().advanceBy (&second(), 100);
    EXPECT_EQ (second().getY(), 50);

    // 250 ms after the animator's last word the window shrinks and the images go.
    reportEnd();
    EXPECT_EQ (rig.timers.getInterval (editor()), 250);
    EXPECT_EQ (editor().getHeight(), 420);
    rig.timers.fire (editor());
    EXPECT_EQ (editor().getHeight(), 222);
    EXPECT_EQ (countProxies(), 0);
    EXPECT_TRUE (editor().getFirstPanel().isVisible());
    EXPECT_FALSE (second().isVisible());
}

TEST_F (DoublePanelSlide, ImagesOfAnInterruptedSlideGoWithTheWindow)
{
    press (true);
    press (true);
    EXPECT_EQ (countProxies(), 2);

    juce::Component::SafePointer<WfProxyComponent> menuBarImage (editor().getMenuBarProxy());
    juce::Component::SafePointer<WfProxyComponent> panelImage (editor().getFirstPanelProxy());
    rig.editor.reset();
    EXPECT_EQ (menuBarImage, nullptr);
    EXPECT_EQ (panelImage, nullptr);
}

//==============================================================================
/** Counts and records the repaints that the window's own components ask for. What the display
    server asks for (another window uncovering this one) goes straight to the peer and is not
    counted. */
struct RepaintRequests : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return all = true; }
    bool invalidate (const juce::Rectangle<int>& area) override { ++count; areas.add (area); return true; }
    void releaseResources() override {}
    void forget() { count = 0; areas.clear(); all = false; }
    int count = 0;
    juce::RectangleList<int> areas;
    bool all = false;
};

/** Counts the display's refreshes of a window. */
struct RefreshCounter
{
    explicit RefreshCounter (juce::Component& c) : attachment (&c, [this] { ++count; }) {}

    /** Waits until n more refreshes have passed. */
    bool waitFor (int n)
    {
        const auto target = count + n;
        return testing::pumpUntil ([&] { return count >= target; }, 60000);
    }

    int count = 0;
    juce::VBlankAttachment attachment;
};

/** Opens the window on the desktop and lets it settle, then half a minute passes on its clocks
    without input or audio: the number of repaints its components asked for meanwhile. */
static int repaintsOfAnIdleWindow (testing::EditorHarness& rig)
{
    auto& editor = rig.open();
    auto* requests = new RepaintRequests();
    editor.setCachedComponentImage (requests);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);

    // Keyboard focus moving between the windows of a shared display is input, not idling: no
    // control here takes it.
    std::function<void (juce::Component&)> noFocus = [&] (juce::Component& c)
    {
        c.setWantsKeyboardFocus (false);

        for (auto* child : c.getChildren())
            noFocus (*child);
    };

    noFocus (editor);
    juce::Component::unfocusAllComponents();
    RefreshCounter refreshes (editor);

    // Time passes on the window's clocks: its timers fire and its fades and slides reach their
    // ends at the next refreshes.
    const auto letTimePass = [&] (juce::uint32 ms)
    {
        rig.now += ms;
        rig.timers.fireAll();
        EXPECT_TRUE (refreshes.waitFor (2));
        testing::pumpMessages (2);
    };

    // The opening settles...
    letTimePass (10000);
    letTimePass (10000);
    requests->count = 0;

    // ...and then half a minute without input or audio.
    for (int second = 0; second < 30; ++second)
        letTimePass (1000);

    editor.removeFromDesktop();
    return requests->count;
}

TEST_F (EditorWindow, IdleWindowRepaintsNothing)
{
    EXPECT_EQ (repaintsOfAnIdleWindow (rig), 0);
}

TEST_F (EditorWindow, IdleWindowWithTheAnalyserOnRepaintsNothing)
{
    // No audio: once the spectra have settled at the floor, refreshes take frames that change
    // nothing, and nothing is drawn.
    rig.set (analyserOnOff, true);
    EXPECT_EQ (repaintsOfAnIdleWindow (rig), 0);
}

namespace
{
/** A noisy spectrum, one bin level (as a y position) per bin, for both sources. */
WfFftChartBuilder::Frame noisySpectrumFrame (VORNq_FftAnalyserView& view, int seed, float lift)
{
    const auto n = juce::jmax (64, view.getProcessor().getAppliedFftSize());
    const auto clip = view.getChartBuilder().getClipY();
    juce::Random random (seed);
    WfFftChartBuilder::Frame frame;

    for (int s = 0; s < 2; ++s)
    {
        auto& bins = frame.emplace_back (2, 2 * n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2 * n; ++i)
                bins.setSample (ch, i, clip * (0.3f + lift + 0.05f * random.nextFloat()));
    }

    return frame;
}

} // namespace

TEST_F (EditorWindow, AnAnalyserFrameRepaintsOnlyWhatItChangedInTheAnalyser)
{
    rig.processor->prepareToPlay (48000.0, 512);
    rig.set (analyserOnOff, true);
    auto& editor = rig.open();
    auto* requests = new RepaintRequests();
    editor.setCachedComponentImage (requests);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    testing::pumpMessages (2);

    auto& view = editor.getChartView().getAnalyserView();
    view.getProcessor().timerCallback(); // applies the analyser's settings (its FFT size)
    const auto analyserArea = editor.getLocalArea (&view, view.getLocalBounds());
    auto& builder = view.getChartBuilder();

    // The first frame draws the spectra; a new one repaints inside the analyser only, and less
    // than all of it.
    builder.buildFrame (noisySpectrumFrame (view, 1, 0.0f));
    view.onVerticalBlank();
    requests->forget();

    rig.now += 16;
    builder.buildFrame (noisySpectrumFrame (view, 2, 0.0f));
    view.onVerticalBlank();

    ASSERT_FALSE (requests->areas.isEmpty());
    EXPECT_FALSE (requests->all);
    EXPECT_TRUE (analyserArea.contains (requests->areas.getBounds())) << requests->areas.getBounds().toString();
    EXPECT_LT (requests->areas.getBounds().getHeight(), analyserArea.getHeight());

    // The same spectra again: the curves rise and fall towards them frame by frame, then stand
    // still, and from then on nothing is painted; nor does a frozen analyser given lower levels.
    const auto steady = noisySpectrumFrame (view, 2, 0.0f);
    auto settled = false;

    for (int frame = 0; frame < 1000 && ! settled; ++frame)
    {
        rig.now += 16;
        builder.buildFrame (steady);
        settled = view.composeFrame().isEmpty();
    }

    ASSERT_TRUE (settled);
    requests->forget();
    rig.now += 16;
    builder.buildFrame (steady);
    view.onVerticalBlank();
    EXPECT_TRUE (requests->areas.isEmpty());

    rig.set (analyserFreeze, true);
    requests->forget();

    for (int frame = 0; frame < 10; ++frame)
    {
        rig.now += 16;
        builder.buildFrame (noisySpectrumFrame (view, 3 + frame, 0.3f));
        view.onVerticalBlank();
    }

    EXPECT_TRUE (requests->areas.isEmpty()) << requests->areas.getBounds().toString();
    editor.removeFromDesktop();
}

TEST_F (EditorWindow, HiddenChartIsLaidOutWhenTheAnalyserIsShown)
{
    auto& editor = rig.open();
    auto& chart = editor.getChartView();
    auto* channel = dynamic_cast<ChannelGraphNode*> (chart.getChartPanel().getGraphRoot().getChannelSwitch()->getChannel (0));
    ASSERT_NE (channel, nullptr);

    // The analyser is off: nothing of the chart is computed, not even after a scale change.
    EXPECT_FALSE (chart.isVisible());
    rig.set (scaleFactor, 1.5);
    EXPECT_EQ (channel->getNodeWidth(), 0);
    EXPECT_TRUE (channel->getValues().empty());

    // Shown, it takes its place: top 444 x 1.5 / 2 = 333, 197 x 1.5 x 1.5 = 443.25 high, and one
    // curve point per pixel column.
    rig.set (analyserHeight, 1);
    rig.set (analyserOnOff, true);
    EXPECT_EQ (chart.getBounds(), juce::Rectangle<int> (0, 333, 1998, 443));
    EXPECT_EQ (channel->getNodeWidth(), 1998);
    EXPECT_EQ (channel->getValues().size(), 1998u);

    // Hidden again it keeps its old layout until it is shown at the new scale.
    rig.set (analyserOnOff, false);
    rig.set (scaleFactor, 1.0);
    EXPECT_EQ (channel->getNodeWidth(), 1998);
    rig.set (analyserOnOff, true);
    EXPECT_EQ (chart.getBounds(), juce::Rectangle<int> (0, 222, 1332, 296)); // 295.5 to even
    EXPECT_EQ (channel->getNodeWidth(), 1332);
    EXPECT_EQ (channel->getValues().size(), 1332u);
}
} // namespace
