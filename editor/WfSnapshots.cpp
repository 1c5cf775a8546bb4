/*
 * Builds a strip of numbered buttons whose digits are vector segments, and reports clicks and
 * hovering. Segment outlines are turned into paths once and shared; each button combines them into
 * a ghost path of all segments and a digit path of the lit ones, both drawn through one transform.
 * The strip's layout gives a button its bounds first and its digit area second, because the area
 * is expressed in the button's own coordinates. The radio group keeps the buttons exclusive, and
 * the toggle states are the sole record of which one is lit.
 */
#include "editor/WfSnapshots.h"

#include "controls/DrawingEffects.h"

#include <cmath>
#include <vector>

namespace
{
struct Point2
{
    float x, y;
};

// One place of the display in path units: 16 segments (S0..S15), the decimal point follows.
const std::vector<std::vector<Point2>> segmentOutlines {
    { { 12.30f, 7.67f }, { 15.80f, 7.67f }, { 15.54f, 8.88f }, { 12.59f, 8.88f }, { 11.90f, 8.07f } },
    { { 16.08f, 7.68f }, { 18.84f, 7.68f }, { 19.11f, 8.04f }, { 18.13f, 8.87f }, { 15.83f, 8.87f } },
    { { 18.19f, 13.65f }, { 18.69f, 13.65f }, { 19.58f, 8.69f }, { 19.25f, 8.25f }, { 18.31f, 9.05f }, { 17.56f, 13.18f } },
    { { 17.22f, 15.08f }, { 18.21f, 14.41f }, { 18.57f, 14.41f }, { 17.71f, 19.29f }, { 17.21f, 19.81f }, { 16.51f, 19.03f } },
    { { 13.98f, 20.36f }, { 16.63f, 20.35f }, { 17.01f, 19.98f }, { 16.34f, 19.18f }, { 14.18f, 19.18f } },
    { { 10.77f, 19.18f }, { 13.88f, 19.18f }, { 13.66f, 20.36f }, { 10.21f, 20.36f }, { 9.84f, 19.99f } },
    { { 10.23f, 14.30f }, { 10.74f, 14.30f }, { 11.40f, 14.77f }, { 10.66f, 18.95f }, { 9.66f, 19.83f }, { 9.30f, 19.50f } },
    { { 10.33f, 13.76f }, { 10.75f, 13.76f }, { 11.68f, 13.10f }, { 12.39f, 9.05f }, { 11.72f, 8.24f }, { 11.23f, 8.74f } },
    { { 11.63f, 13.44f }, { 14.62f, 13.44f }, { 14.40f, 14.62f }, { 11.63f, 14.62f }, { 10.82f, 14.01f } },
    { { 14.88f, 13.43f }, { 17.50f, 13.43f }, { 18.30f, 14.03f }, { 17.49f, 14.62f }, { 14.66f, 14.62f } },
    { { 16.30f, 9.15f }, { 15.08f, 9.15f }, { 14.60f, 11.84f }, { 14.60f, 13.25f }, { 15.12f, 13.25f }, { 15.84f, 11.86f } },
    { { 14.41f, 14.81f }, { 14.85f, 14.81f }, { 15.06f, 16.17f }, { 14.55f, 18.97f }, { 13.35f, 18.97f }, { 13.85f, 16.04f } },
    { { 15.66f, 13.26f }, { 16.11f, 13.26f }, { 17.65f, 11.10f }, { 18.06f, 9.12f }, { 17.85f, 9.12f }, { 16.02f, 12.11f } },
    { { 13.20f, 14.82f }, { 13.86f, 14.82f }, { 13.56f, 16.06f }, { 11.44f, 18.96f }, { 10.94f, 18.96f }, { 11.23f, 17.48f } },
    { { 13.68f, 13.24f }, { 14.16f, 13.24f }, { 14.16f, 11.99f }, { 12.90f, 9.17f }, { 12.61f, 9.17f }, { 12.45f, 10.11f } },
    { { 16.28f, 18.99f }, { 16.05f, 18.99f }, { 15.18f, 16.18f }, { 15.18f, 14.80f }, { 15.74f, 14.80f }, { 16.56f, 17.46f } },
};

// Row d lists the segments lit for digit d, as indices into segmentOutlines. Digit 1, for example,
// lights 0, 10, 11, 4 and 5: a centre stroke between the left part of the top bar and the whole
// bottom bar. No row holds index 16, so the decimal point appears in the ghost only.
const std::array<std::vector<int>, 10> digitSegments { {
    { 0, 1, 2, 3, 4, 5, 6, 7 },
    { 0, 10, 11, 4, 5 },
    { 0, 1, 2, 9, 8, 6, 5, 4 },
    { 0, 1, 2, 9, 3, 4, 5 },
    { 7, 8, 9, 2, 3 },
    { 1, 0, 7, 8, 9, 3, 4, 5 },
    { 1, 0, 7, 6, 5, 4, 3, 9, 8 },
    { 0, 1, 2, 3 },
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 },
    { 0, 1, 2, 3, 4, 5, 7, 8, 9 },
} };

// One past the last index of segmentOutlines, so a loop up to and including it covers the whole
// place.
constexpr int decimalPoint = 16;

// Takes 0 to 15 for a table outline or decimalPoint for the dot; other values would read outside
// the table.
juce::Path makeSegment (int index)
{
    juce::Path p;

    if (index == decimalPoint)
    {
        constexpr int corners = 136;

        // The dot is a polygon of 136 corners. The loop stops one step short of the full turn, and
        // closing the subpath supplies the last edge.
        for (int i = 0; i < corners; ++i)
        {
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) corners;
            const juce::Point<float> pt { 18.96f + 0.737f * std::cos (angle), 19.62f + 0.737f * std::sin (angle) };

            if (i == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }
    }
    else
    {
        const auto& outline = segmentOutlines[(size_t) index];
        p.startNewSubPath (outline[0].x, outline[0].y);

        for (size_t i = 1; i < outline.size(); ++i)
            p.lineTo (outline[i].x, outline[i].y);
    }

    p.closeSubPath();
    return p;
}

// The list is built on the first call and then reused by every button. Its order must match the
// segment indices, since digitSegments looks paths up by position.
const std::vector<juce::Path>& getSegments()
{
    static const std::vector<juce::Path> segments = []
    {
        std::vector<juce::Path> list;

        for (int i = 0; i <= decimalPoint; ++i)
            list.push_back (makeSegment (i));

        return list;
    }();

    return segments;
}
} // namespace

//==============================================================================
void WfSnapshots::buildDigitPaths (int number, juce::Path& ghost, juce::Path& digits)
{
    const auto& segments = getSegments();
    ghost.clear();
    digits.clear();

    for (auto& s : segments)
        ghost.addPath (s);

    // The width of one place, measured before the second is added.
    const auto placeWidth = ghost.getBounds().getWidth();
    // Ghost and digits share this shift, which keeps lit segments exactly on top of their ghosts
    // in the second place too.
    const auto secondPlace = juce::AffineTransform::translation (placeWidth, 0.0f);

    for (auto& s : segments)
        ghost.addPath (s, secondPlace);

    // Tens go in the first place and units in the second, with a leading zero: 7 gives 0 and 7, 32
    // gives 3 and 2. From 100 on only the last two digits remain. The number must not be negative,
    // as the remainder would then be a negative index.
    for (auto segment : digitSegments[(size_t) ((number / 10) % 10)])
        digits.addPath (segments[(size_t) segment]);

    for (auto segment : digitSegments[(size_t) (number % 10)])
        digits.addPath (segments[(size_t) segment], secondPlace);
}

//==============================================================================
WfSnapshots::SnapshotNumber::SnapshotNumber (int n)
    : juce::Button ("SnapButton_" + juce::String (n))
    , number (n)
{
    setComponentID (getName());
    setClickingTogglesState (true);
    // In a radio group a click can light a button but not turn it off, so clicking the lit one
    // leaves it lit and still fires onClick.
    setRadioGroupId (radioGroup);
    buildDigitPaths (number, ghostPath, digitPath);
}

// Keeps the hue, saturation and alpha of the lit colour and sets only the brightness, to 0.4.
juce::Colour WfSnapshots::SnapshotNumber::getDimDigitColour()
{
    const juce::Colour display (displayColour);
    return juce::Colour (display.getHue(), display.getSaturation(), 0.4f, display.getFloatAlpha());
}

// Goes 95 % of the way from the display colour to the body colour: red falls from 243 to about 28,
// just above the body's 17.
juce::Colour WfSnapshots::SnapshotNumber::getGhostColour()
{
    return juce::Colour (displayColour).interpolatedWith (juce::Colour (bodyColour), 0.95f);
}

void WfSnapshots::SnapshotNumber::setDigitArea (juce::Rectangle<float> area)
{
    digitArea = area;
    // The transform depends on the area and not on the bounds alone, so it has to be recomputed
    // even if the button's size stays the same.
    resized();
}

void WfSnapshots::SnapshotNumber::resized()
{
    const auto ghostBounds = ghostPath.getBounds();

    // An empty ghost would mean a division by zero below, and an empty area leaves nothing to fit.
    if (ghostBounds.isEmpty() || digitArea.isEmpty())
    {
        pathTransform = {};
        return;
    }

    // The digits take about 77 % of the area's height, 23 of 30. Measuring the ghost instead of
    // the lit digits gives all numbers the same size and position, however narrow their own
    // segments are.
    const auto k = 0.76666665f * digitArea.getHeight() / ghostBounds.getHeight();
    const auto scaled = ghostBounds.transformedBy (juce::AffineTransform::scale (k));
    // Scaling comes first, so the translation is the distance between the centre of the scaled
    // ghost and that of the area.
    pathTransform = juce::AffineTransform::scale (k).translated (digitArea.getCentreX() - scaled.getCentreX(),
                                                                 digitArea.getCentreY() - scaled.getCentreY());
}

// The layers depend on their order: body, ghost, lit digits over the ghost, and the inner shadow
// last so that it also darkens the digits near the edge.
void WfSnapshots::SnapshotNumber::paintButton (juce::Graphics& g, bool, bool)
{
    if (digitArea.isEmpty() || g.getClipBounds().isEmpty())
        return;

    juce::Path body;
    body.addRoundedRectangle (digitArea, digitArea.getWidth() / 10.0f);

    g.setColour (juce::Colour (bodyColour));
    g.fillPath (body);

    g.setColour (getGhostColour());
    g.fillPath (ghostPath, pathTransform);

    g.setColour (getToggleState() ? juce::Colour (displayColour) : getDimDigitColour());
    g.fillPath (digitPath, pathTransform);

    // The casts drop fractions: a 60 by 36 area gives 2.4, hence an offset of 2, and 6 for the
    // width term.
    const ShadowParameters shadow { juce::Colours::black,
                                    { 0, (int) (digitArea.getHeight() * 0.066666666f) },
                                    (int) (digitArea.getWidth() / 10.0f),
                                    0 };
    drawInnerShadowForPath (shadow, g, body);
}

//==============================================================================
WfSnapshots::WfSnapshots()
{
    setComponentID ("SnapshotStrip");

    for (int i = 0; i < numButtons; ++i)
    {
        auto button = std::make_unique<SnapshotNumber> (i + 1);
        // The handler is stored inside the button, so it holds a weak pointer, taken before
        // ownership moves into the array.
        juce::Component::SafePointer<SnapshotNumber> safe (button.get());

        button->onClick = [this, safe, i]
        {
            // The button that loses the light in a radio group receives a click message as well;
            // the toggle test lets only the newly lit one report. The index passed on is 0-based,
            // one less than the number displayed.
            if (onSnapshotClicked != nullptr && safe != nullptr && safe->getToggleState())
                onSnapshotClicked (i);
        };

        addAndMakeVisible (*button);
        buttons[(size_t) i] = std::move (button);
    }

    // Enter and exit of the buttons reach the strip too, so the hover spans the whole strip.
    addMouseListener (this, true);
}

WfSnapshots::~WfSnapshots()
{
    removeMouseListener (this);

    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        it->reset();
}

// The radio group turns the previously lit button off. An index of 40 lights button 31, and -1
// lights button 0.
void WfSnapshots::selectButton (int index)
{
    buttons[(size_t) juce::jlimit (0, numButtons - 1, index)]->setToggleState (true, juce::dontSendNotification);
}

// Gives -1 as long as no button has been lit, for nothing is selected at construction.
int WfSnapshots::getLitButton() const
{
    for (int i = 0; i < numButtons; ++i)
        if (buttons[(size_t) i]->getToggleState())
            return i;

    return -1;
}

// Asks every pointer of the desktop instead of using the event, because one pointer may leave
// while another stays.
bool WfSnapshots::isAnyPointerOver() const
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if (under == nullptr || (under != this && ! isParentOf (under)))
            continue;

        // A mouse counts by merely being over the strip, a touch only while it is pressed.
        if (! source.isTouch() || source.isDragging())
            return true;
    }

    return false;
}

// Crossing from one button to the next also produces exit and enter events. Checking both the flag
// and the real pointer positions makes the callback run once per change for the strip as a whole.
void WfSnapshots::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered && isAnyPointerOver())
    {
        hovered = true;
        callHoverCallback (true);
    }
}

void WfSnapshots::mouseExit (const juce::MouseEvent&)
{
    if (hovered && ! isAnyPointerOver())
    {
        hovered = false;
        callHoverCallback (false);
    }
}

void WfSnapshots::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void WfSnapshots::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    // Designed as 97 x 9 units; the side that is short for that aspect decides the unit.
    const auto e = h / w >= 0.0927835f ? w / 97.0f : h / 9.0f;
    // Buttons use whole pixels and are centred as a block. At 970 x 90 e is 10, so a button is 60
    // x 40 and the block starts at (5, 5).
    const auto bw = (int) (6.0f * e);
    const auto bh = (int) (4.0f * e);
    const auto x0 = (getWidth() - 16 * bw) / 2;
    const auto y0 = (getHeight() - 2 * bh) / 2;

    // The digit areas span 16 * 6 - 1 = 95 by 2 * 4 - 1 = 7 units, since no gap follows the last
    // column or row.
    const auto areaX0 = (w - 95.0f * e) / 2.0f;
    const auto areaY0 = (h - 7.0f * e) / 2.0f;

    for (int i = 0; i < numButtons; ++i)
    {
        const auto column = i % 16;
        const auto row = i / 16;
        auto& b = *buttons[(size_t) i];
        b.setBounds (x0 + column * bw, y0 + row * bh, bw, bh);

        // The area is placed on the unrounded grid in strip coordinates, then moved into the
        // button's. At 970 x 90, index 17 has its bounds at (65, 45) and its area at (70, 50),
        // which becomes (5, 5) inside the button.
        const juce::Rectangle<float> area (areaX0 + (float) column * 6.0f * e, areaY0 + (float) row * 4.0f * e, 5.0f * e, 3.0f * e);
        b.setDigitArea (area.translated ((float) -b.getX(), (float) -b.getY()));
    }

    repaint();
}
