/*
 * Draws a bump mirrored about the middle, with points in sixtieths of the width so that it scales
 * with width alone, and moves the owner slider on a mouse press.
 */
#include "chart/BoostCurveWide.h"

void BoostCurveWide::renderPictogram()
{
    const auto w = (float) getWidth();
    const auto c = w / 60.0f;
    const auto m = w / 2.0f;

    renderCurve ({ { 8.5f * c, 22.5f * c },
                   { m - 16.0f * c, 22.5f * c },
                   { m - 6.33f * c, 15.635f * c },
                   { m, 13.5f * c },
                   { m + 6.33f * c, 15.635f * c },
                   { m + 16.0f * c, 22.5f * c },
                   { w - 8.5f * c, 22.5f * c } },
                 3.5f * c, 3.0f * c);
}

void BoostCurveWide::mouseDown (const juce::MouseEvent&)
{
    sendOwnerTo (owner.getMaximum());
}
