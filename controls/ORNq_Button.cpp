/*
 * Ties a push button or a multi-position switch to one registry parameter and lays out its inner
 * buttons, lenses, glow and captions. The parts must exist before attachToParameter and
 * addToParent, which work on whatever they find. handleToggle carries a press to the registry and
 * automatableParamChanged carries a value back; each stops when both sides agree, which prevents a
 * loop. Hovering and pressing also publish which filter section the parameter belongs to.
 */
#include "controls/ORNq_Button.h"

#include "controls/ORNq_LAF.h"
#include "controls/SectionMasks.h"
#include "core/ORNqParamCatalogue.h"
#include "core/SharedConstants.h"

#include <cmath>

namespace
{
int roundedSize (float v) { return (int) std::round (v); }
int ceiled (float v) { return (int) std::ceil (v); }
} // namespace

ORNq_Button::ORNq_Button()
    : caption ({}, {})
    , captionFont (getFontBold())
{
}

ORNq_Button::~ORNq_Button()
{
    timerService->stopTimer (*this);

    // lookAndFeelChanged gave these buttons an explicit look-and-feel; it is released here so that
    // none still refers to it.
    for (auto* inner : innerButtons)
        inner->setLookAndFeel (nullptr);

    if (registry != nullptr)
        registry->removeAutomatableParamListener (this, paramId);

    lightDiode.reset();
    positionCaptions.clear();
    darkDiodes.clear();
    innerButtons.clear();
}

//==============================================================================
void ORNq_Button::attachToParameter (WfParamsManager* newRegistry, const int& id)
{
    jassert (newRegistry != nullptr);

    registry = newRegistry;
    paramId = id;

    if (registry != nullptr && id >= 0)
        setHintParameter (registry, automatableParamId, id);

    // One value per lens, so the lenses must have been created by now.
    optionValues.resize ((size_t) darkDiodes.size());

    for (int i = 0; i < darkDiodes.size(); ++i)
        optionValues[(size_t) i] = choiceIndexToValue (id, i);

    // Registered last, so a callback finds paramId and optionValues ready.
    if (registry != nullptr)
        registry->addAutomatableParamListener (this, id, false);
}

void ORNq_Button::addToParent (juce::Component* parent)
{
    if (parent == nullptr)
        return;

    parent->addAndMakeVisible (this);
    parent->addAndMakeVisible (caption);
    // The parent hears the button's own events only; false leaves out those of its children.
    addMouseListener (parent, false);
    caption.addMouseListener (parent, false);

    for (auto* positionCaption : positionCaptions)
    {
        parent->addAndMakeVisible (positionCaption);
        positionCaption->addMouseListener (parent, false);
        // Position captions are children of the parent, not of the button, so the button must
        // listen to them explicitly.
        positionCaption->addMouseListener (this, false);
    }

    // Events on the button's parts reach the button itself as well.
    for (auto* diode : darkDiodes)
        diode->addMouseListener (this, true);

    for (auto* inner : innerButtons)
        inner->addMouseListener (this, true);

    if (lightDiode != nullptr)
        lightDiode->addMouseListener (this, true);
}

bool ORNq_Button::isLinked() const
{
    // Without a registry the channels count as unlinked.
    return registry != nullptr && registry->getAutomatableValue (channelLinked) != 0.0f;
}

//==============================================================================
void ORNq_Button::handleToggle (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto on = button->getToggleState();
    // The glow follows the button even when no registry is attached.
    setLightDiodeVisible (on);

    if (registry == nullptr)
        return;

    // The release of a press, and a change that came from the registry, find it equal.
    const auto current = juce::roundToInt (registry->getAutomatableValue (paramId));

    if (current == (on ? 1 : 0))
        return;

    // Begin and end must stay paired around the write, so no return may come between them.
    registry->beginChangeGesture (this, paramId);
    registry->setAutomatableValue (this, paramId, on ? 1.0f : 0.0f);
    registry->endChangeGesture (this, paramId);
}

void ORNq_Button::automatableParamChanged (int id, float value)
{
    if (id != paramId || innerButtons.isEmpty())
        return;

    auto* first = innerButtons.getFirst();
    const auto rounded = juce::roundToInt (value);

    // A value the button already shows ends here, so a write made by handleToggle cannot bounce
    // back.
    if (rounded == (first->getToggleState() ? 1 : 0))
        return;

    first->setToggleState (rounded != 0, juce::sendNotification);
    setLightDiodeVisible (first->getToggleState());
}

//==============================================================================
void ORNq_Button::mouseEnter (const juce::MouseEvent& e)
{
    Wf_ComponentWithHint<juce::Component>::mouseEnter (e);

    if (registry != nullptr)
        registry->setNonAutomatableValue (nullptr, mouseOverFilter, parameterIdToFilterSectionMask (paramId, isLinked()));
}

void ORNq_Button::mouseExit (const juce::MouseEvent& e)
{
    // The base class sees every exit, including those the check below ignores for the filter
    // highlight.
    Wf_ComponentWithHint<juce::Component>::mouseExit (e);

    // Moving onto one of the button's own parts is not leaving it.
    if (getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position))
        return;

    if (registry != nullptr)
        registry->setNonAutomatableValue (nullptr, mouseOverFilter, noFilterSectionMask);
}

void ORNq_Button::mouseDown (const juce::MouseEvent&)
{
    // The mask depends on the link state, so it is worked out anew at each press.
    if (registry != nullptr)
        registry->setNonAutomatableValue (nullptr, mouseDragFilter, parameterIdToFilterSectionMask (paramId, isLinked()));
}

//==============================================================================
void ORNq_Button::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The layout is designed for a height of 37.5 and scaled from there: a height of 75 gives s =
    // 2 and 39-pixel buttons.
    const auto s = (float) h / 37.5f;

    auto btn = roundedSize (s * 19.5f);

    if (lookAndFeelFound)
        if (auto* laf = dynamic_cast<ORNq_LAF*> (&getLookAndFeel()))
            laf->renderButtonImages (btn);

    if (innerButtons.size() == 1)
    {
        innerButtons[0]->setBounds ((w - btn) / 2, h - btn, btn, btn);
    }
    else if (innerButtons.size() == 2)
    {
        // The gap is measured between centres: with w = 100 and s = 2 it is 66, putting the
        // centres at 17 and 83.
        const auto gap = roundedSize (s * 33.0f);
        innerButtons[0]->setSize (btn, btn);
        innerButtons[0]->setCentrePosition ((w - gap) / 2, h - btn / 2);
        innerButtons[1]->setSize (btn, btn);
        innerButtons[1]->setCentrePosition ((w + gap) / 2, h - btn / 2);
    }

    // Everything below, the caption included, is laid out only when there is a glow.
    if (lightDiode == nullptr)
        return;

    const auto dd = roundedSize (s * 15.0f);
    lightDiode->setSize (dd, dd);
    const auto cy = ceiled ((float) dd * 0.5f);
    const auto n = darkDiodes.size();

    if (n == 1)
    {
        darkDiodes[0]->setSize (dd, dd);
        darkDiodes[0]->setCentrePosition (w / 2, cy);
        lightDiode->setCentrePosition (w / 2, cy);
    }
    else if (n > 1)
    {
        const auto half = ceiled (s * 7.5f * 0.5f);
        const auto pitch = ceiled (s * 20.4f);
        // The lead depends on the number of positions. With three and s = 2, lead is 14, half 8
        // and pitch 41, so the lenses centre on 22, 63 and 104.
        const auto lead = ceiled ((n == 3 ? 6.6f : n == 4 ? 8.5f : 14.0f) * s);
        // The glow goes to the position the parameter holds now, or to the first one without a
        // registry.
        const auto current = registry != nullptr ? valueToChoiceIndex (paramId, registry->getAutomatableValue (paramId)) : 0;
        const auto positionFont = captionFont.withHeight (s * 12.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto x = lead + half + i * pitch;
            darkDiodes[i]->setSize (dd, dd);
            darkDiodes[i]->setCentrePosition (x, cy);

            if (i == current)
                lightDiode->setCentrePosition (x, cy);

            if (auto* positionCaption = positionCaptions[i])
            {
                const auto captionHeight = roundedSize (s * 12.75f);
                positionCaption->setFont (positionFont);
                positionCaption->setSize ((int) (s * 30.0f), captionHeight);
                // The captions live in the parent's coordinates, hence the added getX and getY.
                positionCaption->setCentrePosition (getX() + x, getY() + cy - captionHeight);
            }
        }
    }

    caption.setFont (captionFont.withHeight (s * 12.0f));
    caption.setSize (roundedSize (s * 43.25f), roundedSize (s * 10.75f));
    // Half the caption's height is added so that its top edge meets the button's bottom edge.
    caption.setCentrePosition (getX() + w / 2, getY() + h + caption.getHeight() / 2);
}

void ORNq_Button::lookAndFeelChanged()
{
    auto& laf = getLookAndFeel();

    for (int i = 0; i < juce::jmin (2, innerButtons.size()); ++i)
        if (&innerButtons[i]->getLookAndFeel() != &laf)
            innerButtons[i]->setLookAndFeel (&laf);

    // Cached for resized, which renders the button images only when this is set.
    lookAndFeelFound = dynamic_cast<ORNq_LAF*> (&laf) != nullptr;

    // A look-and-feel set after the layout still needs its button images.
    if (lookAndFeelFound && ! getLocalBounds().isEmpty())
        resized();
}

//==============================================================================
void ORNq_Button::setLightDiodeVisible (bool shouldBeVisible)
{
    if (lightDiode != nullptr)
        lightDiode->setVisible (shouldBeVisible);
}

void ORNq_Button::setCaptionText (const juce::String& text)
{
    // Sent silently, so label listeners do not take it for an edit.
    caption.setText (text, juce::dontSendNotification);
}
