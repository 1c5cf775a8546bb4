/*
 * Draws a peak from seven points given in sixtieths of the component's width, so their placement
 * ignores the height, and turns a mouse press into a jump of the owner slider.
 */
#include "chart/BoostCurveNarrow.h"

void BoostCurveNarrow::renderPictogram()
{
    const auto w = (float) getWidth();
    const auto c = w / 60.0f;
    const auto m = w / 2.0f;

    renderCurve ({ { 8.5f * c, 28.0f * c },
                   { m - 11.5f * c, 28.0f * c },
                   { m - 4.1f * c, 9.0f * c },
                   { m, 4.5f * c },
                   { m + 4.1f * c, 9.0f * c },
                   { m + 11.5f * c, 28.0f * c },
                   { w - 8.5f * c, 28.0f * c } },
                 6.0f * c, 3.5f * c);
}

void BoostCurveNarrow::mouseDown (const juce::MouseEvent&)
{
    sendOwnerTo (owner.getMinimum());
}
