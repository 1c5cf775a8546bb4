/*
 * Each resize reloads the embedded outline and fits it and a shifted copy to the new width, so
 * scaling errors never add up; paint then layers shadow, fill and stroke.
 */
#include "editor/WF_Logo.h"

#include <BinaryData.h>

void WF_Logo::resized()
{
    const auto u = (float) getWidth() / 200.0f;
    outlineThickness = 1.25f * u;

    outline.clear();
    outline.loadPathFromData (WfResources::makerLogo_path, (size_t) WfResources::makerLogo_pathSize);
    shadow = outline;

    // At width 200 u is 1: the logo is 194 wide and about 57.7 high, with 3 at each side.
    const auto w = (float) getWidth() - 6.0f * u;
    const auto h = aspect * w;
    const juce::Rectangle<float> area (3.0f * u, ((float) getHeight() - h) / 2.0f, w, h);

    if (area.isEmpty() || outline.isEmpty())
        return;

    outline.applyTransform (outline.getTransformToScaleToFit (area, true));
    shadow.applyTransform (shadow.getTransformToScaleToFit (area.translated (outlineThickness, outlineThickness), true));
}

void WF_Logo::paint (juce::Graphics& g)
{
    g.setColour (shadowColour);
    g.fillPath (shadow);
    g.setColour (fillColour);
    g.fillPath (outline);
    g.setColour (outlineColour);
    g.strokePath (outline, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
