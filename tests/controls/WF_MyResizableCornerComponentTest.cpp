/*
 * Feeds the corner hand-made mouse events, with no window or real mouse, and reads the outcome
 * from the registry, the editor's bounds or a rendered image. With limits set, a drag ends as a
 * scale value in the registry and the editor keeps its size; without them the drag resizes the
 * editor itself. CornerRig ties the editor, the corner and the registry together for the tests
 * with limits. A press has to come before a drag, because the drag is measured against the width
 * taken at the press.
 */
#include "controls/WF_MyResizableCornerComponent.h"

#include "core/ORNqParamCatalogue.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr int scaleFactorId = NonAutomatableParamId::scaleFactor;
constexpr int mouseOverEditorId = NonAutomatableParamId::mouseOverEditor;
constexpr int settingsWindowOpenId = NonAutomatableParamId::analyserSettingsWindowOpen;

/** The editor's settings: design size 1332 x 700, scale 0.5 to 2.0. */
struct CornerRig : testing::RegistryFixture
{
    CornerRig()
    {
        editor.setBounds (0, 0, 1332, 700);
        editor.addAndMakeVisible (corner);
        corner.setBounds (1312, 680, 20, 20);
        // The arguments are design size, least size and greatest size. The scale range follows
        // from the widths: 666 / 1332 = 0.5 and 2664 / 1332 = 2.0.
        corner.setLimits (1332, 700, 666, 350, 2664, 1400);
        corner.setFixedAspectRatio (1332.0 / 700.0);
    }

    // Both points are relative to the corner, and the drag distance is position minus down. The
    // corner is event component and originator alike, so no coordinates are converted.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, juce::Point<float> down, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner,
                                 juce::Time (1000), down, juce::Time (1000), 1, dragged);
    }

    void press (juce::ModifierKeys keys = {})
    {
        // The left button is merged into the given keys, so a Ctrl press carries both flags.
        corner.mouseDown (event ({ 10, 10 }, keys.withFlags (juce::ModifierKeys::leftButtonModifier), { 10, 10 }, false));
    }

    // The distance counts from the press point (10, 10), not from the previous drag, so repeated
    // calls do not add up.
    void dragBy (float dx, float dy)
    {
        corner.mouseDrag (event ({ 10 + dx, 10 + dy }, juce::ModifierKeys::leftButtonModifier, { 10, 10 }, true));
    }

    void release() { corner.mouseUp (event ({ 10, 10 }, {}, { 10, 10 }, false)); }

    double scale() { return (double) registry.getNonAutomatableValue (scaleFactorId); }

    juce::Component editor;
    // Takes the addresses of the editor and the registry. As the last member it is built after
    // both and destroyed before them, so the pointers stay valid for its whole life.
    WF_MyResizableCornerComponent corner { &editor, &registry };
};

juce::Image render (juce::Component& c)
{
    // Starts fully transparent, so an alpha of 0 later means that nothing was drawn there.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (WF_MyResizableCornerComponent, DragSetsTheScaleFromTheStartWidth)
{
    CornerRig rig;
    EXPECT_FLOAT_EQ (rig.corner.getMinimumScale(), 0.5f);
    EXPECT_FLOAT_EQ (rig.corner.getMaximumScale(), 2.0f);

    // scale = (start width + dx) / 1332, clamped to 0.5 .. 2.0; the vertical distance is ignored.
    const std::pair<float, double> drags[] {
        { 0.0f, 1.0 }, { 333.0f, 1665.0 / 1332.0 }, { -333.0f, 999.0 / 1332.0 }, { -1000.0f, 0.5 }, { 5000.0f, 2.0 },
        { 665.6f, 1998.0 / 1332.0 }, // the distance is rounded to whole pixels
    };

    // The corner leaves the editor at 1332 wide, so each pass starts from the same width and the
    // drags do not build on each other. For example 5000 gives 6332 / 1332 = 4.75, which is
    // clamped to 2.0.
    for (const auto& [dx, expected] : drags)
    {
        rig.press();
        rig.dragBy (dx, 123.0f);
        EXPECT_NEAR (rig.scale(), expected, 1e-6) << dx;
        rig.release();
    }

    EXPECT_EQ (rig.editor.getBounds(), juce::Rectangle<int> (0, 0, 1332, 700)); // the editor resizes itself
}

TEST (WF_MyResizableCornerComponent, StartWidthIsTheWindowsAtThePress)
{
    CornerRig rig;
    // The start width is 1998, so a drag of -666 gives 1332 / 1332 = 1.0. Measured from the design
    // width it would give 0.5.
    rig.editor.setSize (666 * 3, 1050); // at scale 1.5
    rig.press();
    rig.dragBy (-666.0f, 0.0f);
    EXPECT_NEAR (rig.scale(), 1.0, 1e-6);
}

TEST (WF_MyResizableCornerComponent, CtrlPressResetsTheScaleAndTheDragAfterItIsIgnored)
{
    CornerRig rig;
    // A value other than 1.0 makes the reset visible. It is set before the recorder exists and so
    // is not among the recorded values.
    rig.registry.setNonAutomatableValue (nullptr, scaleFactorId, 1.7);
    testing::ScopedNonAutomatableRecorder recorder (rig.registry, { scaleFactorId });

    rig.press (juce::ModifierKeys::ctrlModifier);
    EXPECT_DOUBLE_EQ (rig.scale(), 1.0);

    // No start width was recorded for this press: a drag must not jump to a stale one.
    rig.dragBy (200.0f, 0.0f);
    // The one recorded value is the reset. A drag that used the editor's width of 1332 would have
    // added a second, 1532 / 1332 = 1.15.
    EXPECT_EQ (recorder.valuesOf (scaleFactorId).size(), 1u);
    rig.release();

    // The next plain press works again.
    rig.press();
    rig.dragBy (666.0f, 0.0f);
    EXPECT_NEAR (rig.scale(), 1.5, 1e-6);
    rig.release();
}

TEST (WF_MyResizableCornerComponent, AnyPressClosesTheAnalyserSettings)
{
    for (const auto keys : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) })
    {
        // A fresh rig for each kind of press, so the second pass cannot profit from a window
        // closed by the first.
        CornerRig rig;
        rig.registry.setNonAutomatableValue (nullptr, settingsWindowOpenId, true);
        rig.press (keys);
        EXPECT_FALSE ((bool) rig.registry.getNonAutomatableValue (settingsWindowOpenId));
        rig.release();
    }

    // Closed already: not set again.
    CornerRig rig;
    testing::ScopedNonAutomatableRecorder recorder (rig.registry, { settingsWindowOpenId });
    rig.press();
    // Checks for the absence of a write, which reading the value back could not tell from writing
    // the same value again.
    EXPECT_TRUE (recorder.isEmpty());
}

TEST (WF_MyResizableCornerComponent, WithoutLimitsTheDragResizesDirectly)
{
    testing::RegistryFixture fixture;
    juce::Component editor;
    editor.setBounds (10, 20, 300, 200);
    WF_MyResizableCornerComponent corner (&editor, &fixture.registry);
    corner.setBounds (0, 0, 20, 20);

    const auto event = [&] (juce::Point<float> position, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner,
                                 juce::Time (1000), { 5, 5 }, juce::Time (1000), 1, dragged);
    };

    // No setLimits call comes first, which is what selects direct resizing.
    corner.mouseDown (event ({ 5, 5 }, false));
    corner.mouseDrag (event ({ 45, -15 }, true));
    // The pointer moved by (40, -20), so 300 x 200 becomes 340 x 180 while the upper-left corner
    // stays in place.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 20, 340, 180));

    // Never to nothing: a pixel is the least size.
    corner.mouseDrag (event ({ -500, -500 }, true));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 20, 1, 1));
    EXPECT_DOUBLE_EQ ((double) fixture.registry.getNonAutomatableValue (scaleFactorId), 1.0);
}

TEST (WF_MyResizableCornerComponent, SizeLimitsAreNeverZeroOrInverted)
{
    // JUCE's constrainer takes neither a minimum of 0 nor a maximum below the minimum.
    testing::RegistryFixture fixture;
    juce::Component editor;
    WF_MyResizableCornerComponent corner (&editor, &fixture.registry);
    // A reference, so every check below sees the limits as the latest setLimits call left them.
    const auto& c = corner.getConstrainer();

    const auto expectSane = [&c, &corner] (const char* what)
    {
        EXPECT_GE (c.getMinimumWidth(), 1) << what;
        EXPECT_GE (c.getMinimumHeight(), 1) << what;
        EXPECT_GE (c.getMaximumWidth(), c.getMinimumWidth()) << what;
        EXPECT_GE (c.getMaximumHeight(), c.getMinimumHeight()) << what;
        EXPECT_GE (corner.getMaximumScale(), corner.getMinimumScale()) << what;
    };

    // The rules must hold before setLimits was ever called, too.
    expectSane ("as built");

    struct Limits
    {
        const char* what;
        int minW, minH, maxW, maxH;
    };

    // The valid set comes last on purpose: the exact checks after the loop read the limits it
    // leaves behind, and show that sane values pass through unchanged.
    for (const auto& l : { Limits { "zero", 0, 0, 0, 0 }, Limits { "negative", -5, -1, -10, -2 }, Limits { "inverted", 600, 300, 100, 50 },
                           Limits { "the editor's", 666, 111, 2664, 444 } })
    {
        corner.setLimits (1332, 222, l.minW, l.minH, l.maxW, l.maxH);
        expectSane (l.what);
    }

    EXPECT_EQ (c.getMinimumWidth(), 666);
    EXPECT_EQ (c.getMaximumHeight(), 444);
}

TEST (WF_MyResizableCornerComponent, DrawnOnlyWhileTheMouseIsOverTheEditor)
{
    CornerRig rig;
    // Renders anew on each call, so it shows the registry's state at that moment.
    const auto lowerRight = [&] { return render (rig.corner).getPixelAt (18, 18); };

    EXPECT_EQ (lowerRight().getAlpha(), 0);

    rig.registry.setNonAutomatableValue (nullptr, mouseOverEditorId, true);
    EXPECT_EQ (lowerRight(), juce::Colour (0xffe8e8e8));
    EXPECT_EQ (render (rig.corner).getPixelAt (2, 2).getAlpha(), 0); // the upper-left half stays clear

    rig.registry.setNonAutomatableValue (nullptr, mouseOverEditorId, false);
    EXPECT_EQ (lowerRight().getAlpha(), 0);

    // Invisible, but still draggable.
    rig.press();
    // The start width doubles, 2664 / 1332 = 2.0, which is just the upper limit.
    rig.dragBy (1332.0f, 0.0f);
    EXPECT_NEAR (rig.scale(), 2.0, 1e-6);
}

TEST (WF_MyResizableCornerComponent, SensitiveAreaIsTheLowerRightTriangleWidenedUpwards)
{
    CornerRig rig;
    // y >= h - h/4 - x*h/w with integer divisions, for a 20 x 20 corner: y >= 15 - x.
    const std::tuple<int, int, bool> points[] {
        { 0, 0, false }, { 19, 19, true }, { 0, 15, true }, { 0, 14, false }, { 10, 5, true }, { 10, 4, false }, { 19, 0, true },
    };

    // At x = 10 the edge lies at y = 20 - 5 - 10 = 5, so row 5 is inside and row 4 is not.
    for (const auto& [x, y, inside] : points)
        EXPECT_EQ (rig.corner.hitTest (x, y), inside) << x << "," << y;

    // With a width of 0 the formula would divide by zero, so the hit test has to answer before it
    // gets there.
    rig.corner.setBounds (0, 0, 0, 20);
    EXPECT_FALSE (rig.corner.hitTest (0, 19));
}
