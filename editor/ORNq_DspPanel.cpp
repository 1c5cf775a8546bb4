/*
 * Ties two filter knobs and two slope switches to one channel's parameters and lays them out over
 * a shared background image. The constructor derives the parameter ids, attaches the controls,
 * then adjusts the high-pass knob's travel and starts listening to both slopes. Slope changes
 * arrive in automatableParamChanged, which enables or disables the matching knob. resized prepares
 * the background and paint only draws it. The registry must outlive the panel, because the
 * destructor still unregisters from it.
 */
#include "editor/ORNq_DspPanel.h"

#include "core/ORNqParamCatalogue.h"
#include "editor/PanelBoxBackground.h"

#include <cmath>

// The channel is an offset from the first channel's ids: 0 keeps them and 1 takes the next id of
// each, so the catalogue must keep the two channels' ids adjacent.
ORNq_DspPanel::ORNq_DspPanel (WfParamsManager* r, int channel)
    : registry (r)
    , hpfFrequencyId (dspHpfFrequencyCh1 + channel)
    , hpfSlopeId (dspHpfSlopeCh1 + channel)
    , lpfFrequencyId (dspLpfFrequencyCh1 + channel)
    , lpfSlopeId (dspLpfSlopeCh1 + channel)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &hpfSlider, &hpfSwitch, &lpfSlider, &lpfSwitch })
    {
        c->setLookAndFeel (&lookAndFeel);
        c->sendLookAndFeelChange();
    }

    // "off" must stay first, since automatableParamChanged takes position 0 as off.
    const juce::StringArray slopeCaptions { "off", "12", "24" };
    hpfSwitch.setCaptionText ("HPF");
    hpfSwitch.setPositionCaptions (slopeCaptions);
    lpfSwitch.setCaptionText ("LPF");
    lpfSwitch.setPositionCaptions (slopeCaptions);

    hpfSlider.addToParent (*this, true);
    lpfSlider.addToParent (*this, true);
    hpfSwitch.addToParent (this);
    lpfSwitch.addToParent (this);

    hpfSlider.attachToParameter (registry, hpfFrequencyId);
    hpfSwitch.attachToParameter (registry, hpfSlopeId);
    lpfSlider.attachToParameter (registry, lpfFrequencyId);
    lpfSwitch.attachToParameter (registry, lpfSlopeId);

    // Only the skew changes here: the limits and interval are read back from the slider after it
    // was attached.
    const auto start = hpfSlider.getMinimum();
    const auto end = hpfSlider.getMaximum();
    hpfSlider.setNormalisableRange ({ start, end, hpfSlider.getInterval(), skewForCentre (start, end, 100.0), false });

    registry->addAutomatableParamListener (this, hpfSlopeId, false);
    registry->addAutomatableParamListener (this, lpfSlopeId, false);
}

ORNq_DspPanel::~ORNq_DspPanel()
{
    registry->removeAutomatableParamListener (this, hpfSlopeId);
    registry->removeAutomatableParamListener (this, lpfSlopeId);
    background = {};

    for (juce::Component* c : std::initializer_list<juce::Component*> { &hpfSlider, &hpfSwitch, &lpfSlider, &lpfSwitch })
        c->setLookAndFeel (nullptr);
}

double ORNq_DspPanel::skewForCentre (double start, double end, double centre)
{
    // Solves p^skew = 0.5, where p is the centre's share of the range. For 0..1000 and centre 100,
    // p is 0.1 and the skew about 0.301. The centre must lie strictly between start and end.
    return std::log (0.5) / std::log ((centre - start) / (end - start));
}

void ORNq_DspPanel::setModifierPair (int resetModifier, int fineModifier)
{
    for (auto* knob : { &hpfSlider, &lpfSlider })
    {
        knob->resetModifier = resetModifier;
        knob->fineDragModifier = fineModifier;
    }
}

void ORNq_DspPanel::automatableParamChanged (int id, float value)
{
    // Position 0 is "off": a filter that does nothing has no frequency to turn.
    const auto on = juce::roundToInt (value) != 0;

    if (id == hpfSlopeId)
        hpfSlider.setEnabled (on);
    else if (id == lpfSlopeId)
        lpfSlider.setEnabled (on);
}

int ORNq_DspPanel::getParameterIndexOf (const juce::Component& component) const
{
    if (&component == &hpfSlider)
        return hpfFrequencyId;

    if (&component == &lpfSlider)
        return lpfFrequencyId;

    // A switch also answers for components nested in it at any depth; a knob answers only for
    // itself.
    if (&component == &hpfSwitch || hpfSwitch.isParentOf (&component))
        return hpfSlopeId;

    if (&component == &lpfSwitch || lpfSwitch.isParentOf (&component))
        return lpfSlopeId;

    return -1;
}

void ORNq_DspPanel::paint (juce::Graphics& g)
{
    if (background.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (background, juce::AffineTransform::scale (0.5f));
}

void ORNq_DspPanel::resized()
{
    const auto s = (float) getHeight() / 177.0f;
    const auto r = [] (double x) { return juce::roundToInt (x); };

    background = juce::ImageCache::getFromHashCode (backgroundHash);

    // Without a size the renderer would return a 1 x 1 image, which would then be cached for every
    // panel.
    if (background.isNull() && getWidth() > 0 && getHeight() > 0)
    {
        background = renderPanelBoxBackground (2 * getWidth(), 2 * getHeight(), s, { "DIGITAL", "FILTER" });
        juce::ImageCache::addImageToCache (background, backgroundHash);
    }

    // The right column mirrors the left. At s = 1 and width 210 the left knob starts at 20 and the
    // right one at 110, each 20 from its edge.
    const auto w = getWidth();
    const auto knob = r (80.0 * s);
    const auto knobX = r (w / 3.5 - knob / 2.0);
    const auto switchW = r (63.0 * s);
    const auto switchH = r (37.5 * s);
    const auto switchX = r (w / 3.5 - switchW / 2.0);

    hpfSlider.setBounds (knobX, r (35.5 * s), knob, knob);
    hpfSwitch.setBounds (switchX, r (123.0 * s), switchW, switchH);
    lpfSlider.setBounds (w - knob - knobX, r (35.5 * s), knob, knob);
    lpfSwitch.setBounds (w - switchX - switchW, r (123.0 * s), switchW, switchH);
}
