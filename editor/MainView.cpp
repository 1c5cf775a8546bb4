#include "editor/MainView.h"

#include "chart/BoostCurveNarrow.h"
#include "chart/BoostCurveWide.h"
#include "controls/PanelLettering.h"
#include "controls/ValueTextParser.h"
#include "core/ORNqParamCatalogue.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** The layout's rounding: single precision, halves to even. */
int designRound (float x)
{
    return (int) std::nearbyint (x);
}

const char* const encoderNames[] = { "Lo Boost", "Lo Cut", "Hi Boost Curve", "Hi Boost", "Hi Cut", "Gain" };
} // namespace

//==============================================================================
std::unique_ptr<juce::Component> MainView::Encoder::createPictogram (bool wide)
{
    if (wide)
        return std::make_unique<BoostCurveWide> (*this);

    return std::make_unique<BoostCurveNarrow> (*this);
}

MainView::EngageButton::EngageButton()
{
    captionFont = getPanelLetteringFont (captionFont.getHeight());
    caption.setBorderSize ({});
}

MainView::OverlayComp::OverlayComp()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

//==============================================================================
MainView::MainView (WfParamsManager& r, ORNq_LAF& laf, int channelIndex)
    : registry (r)
    , lookAndFeel (laf)
    , channel (channelIndex)
    , engageId (engageCh1 + channelIndex)
    , loBoostId (loBoostCh1 + channelIndex)
    , loCutId (loCutCh1 + channelIndex)
    , loHzId (loHzCh1 + channelIndex)
    , hiBoostCurveId (hiBoostCurveCh1 + channelIndex)
    , hiBoostId (hiBoostCh1 + channelIndex)
    , hiBoostKHzId (hiBoostKHzCh1 + channelIndex)
    , hiCutId (hiCutCh1 + channelIndex)
    , hiCutKHzId (hiCutKHzCh1 + channelIndex)
    , gainId (gainCh1 + channelIndex)
    , levelMeter (&r, channelIndex)
    , dspPanel (&r, channelIndex)
    , valveSwitch (&r)
{
    setComponentID ("ChannelPanel" + juce::String (channel + 1));

    engageButton.setLookAndFeel (&lookAndFeel);
    engageButton.setCaptionText ("ENGAGE");
    engageButton.attachToParameter (&registry, engageId);

    const std::pair<ORNq_Switch*, juce::StringArray> switches[] = {
        { &loHzSwitch, { "20", "30", "60", "100" } },
        { &hiBoostKHzSwitch, { "3", "4", "5", "6", "8", "10", "12", "16", "20", "28" } },
        { &hiCutKHzSwitch, { "5", "10", "20" } },
    };
    const int switchIds[] = { loHzId, hiBoostKHzId, hiCutKHzId };

    for (size_t i = 0; i < 3; ++i)
    {
        auto* s = switches[i].first;
        s->setLookAndFeel (&lookAndFeel);
        s->setCaptionText (i == 0 ? "Hz" : "KHz");
        s->setPositionCaptions (switches[i].second);
        s->attachToParameter (&registry, switchIds[i]);
    }

    installValueTexts();

    const int encoderIds[] = { loBoostId, loCutId, hiBoostCurveId, hiBoostId, hiCutId, gainId };

    for (size_t i = 0; i < encoders.size(); ++i)
    {
        encoders[i].setLookAndFeel (&lookAndFeel);
        encoders[i].attachToParameter (&registry, encoderIds[i]);
        encoders[i].setName (encoderNames[i]);
    }

    dspPanel.setName ("Filter Hz");

    makerLogo.fillColour = juce::Colour (logoColour);
    productLogo.textColour = juce::Colour (logoColour);

    engageButton.addToParent (this);

    for (auto* s : { &loHzSwitch, &hiBoostKHzSwitch, &hiCutKHzSwitch })
        s->addToParent (this);

    for (auto& encoder : encoders)
        encoder.addToParent (*this, true);

    addAndMakeVisible (dspPanel);
    addAndMakeVisible (makerLogo);
    addAndMakeVisible (productLogo);
    addAndMakeVisible (valveLogo);
    addAndMakeVisible (valveSwitch);
    addAndMakeVisible (levelMeter);
    addChildComponent (overlay);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &dspPanel, &valveSwitch, &makerLogo, &productLogo, &valveLogo })
        c->addMouseListener (this, true);

    setOpaque (true);
}

MainView::~MainView()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &dspPanel, &valveSwitch, &makerLogo, &productLogo, &valveLogo })
        c->removeMouseListener (this);

    for (auto& encoder : encoders)
        encoder.setLookAndFeel (nullptr);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &engageButton, &loHzSwitch, &hiBoostKHzSwitch, &hiCutKHzSwitch })
        c->setLookAndFeel (nullptr);
}

//==============================================================================
juce::String MainView::valueText (double value)
{
    return juce::String ((float) value, 1);
}

void MainView::installValueTexts()
{
    for (auto& encoder : encoders)
    {
        auto* e = &encoder;
        const auto isHiCut = e == &encoders[hiCutEncoder];

        if (isHiCut)
            e->textFromValueFunction = [e] (double v) { return valueText (10.0 * e->valueToProportionOfLength (v)); };
        else
            e->textFromValueFunction = [] (double v) { return valueText (v); };

        e->valueFromTextFunction = [e, isHiCut] (const juce::String& typed)
        {
            auto text = typed;

            if (! evaluateValueText (text, {}))
            {
                e->getValueBox().setText (e->getTextFromValue (e->getValue()), juce::dontSendNotification);
                return e->getValue();
            }

            const auto n = text.getDoubleValue();

            if (! isHiCut)
                return n;

            // The box shows the knob's position 0..10; a number beyond it means an end.
            return e->proportionOfLengthToValue (juce::jlimit (0.0, 10.0, n) / 10.0);
        };
    }
}

void MainView::setModifierPair (int resetModifier, int fineModifier)
{
    resetModifierKeys = resetModifier;
    fineModifierKeys = fineModifier;

    for (auto& encoder : encoders)
    {
        encoder.resetModifier = resetModifier;
        encoder.fineDragModifier = fineModifier;
    }

    dspPanel.setModifierPair (resetModifier, fineModifier);
}

void MainView::setOverlayVisible (bool shouldBeVisible)
{
    overlay.setVisible (shouldBeVisible);

    if (shouldBeVisible)
        overlay.toFront (false);
}

//==============================================================================
int MainView::getParameterIndexOf (const juce::Component& component) const
{
    const auto isOrIsInside = [&component] (const juce::Component& c) { return &component == &c || c.isParentOf (&component); };

    if (isOrIsInside (engageButton))
        return engageId;

    if (isOrIsInside (loHzSwitch))
        return loHzId;

    if (isOrIsInside (hiBoostKHzSwitch))
        return hiBoostKHzId;

    if (isOrIsInside (hiCutKHzSwitch))
        return hiCutKHzId;

    for (auto& encoder : encoders)
        if (&component == &encoder)
            return encoder.getParamId();

    if (valveSwitch.isParentOf (&component))
        return valveEngage;

    if (dspPanel.isParentOf (&component))
        return dspPanel.getParameterIndexOf (component);

    return -1;
}

//==============================================================================
juce::Image MainView::getOrCreateBackgroundTexture (int width, int height)
{
    auto image = juce::ImageCache::getFromHashCode (backgroundHash);

    if (image.isValid() || width <= 0 || height <= 0)
        return image;

    image = juce::Image (juce::Image::ARGB, width, height, true);

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto r1 = std::rand();
                const auto r2 = std::rand();
                const auto r3 = std::rand();
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) (59 - r1 % 25), (juce::uint8) (75 - r2 % 25), (juce::uint8) (96 - r3 % 25)));
            }
        }
    }

    {
        juce::Graphics g (image);
        juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 6), 0.0f, 0.0f,
                                    juce::Colours::white.withAlpha ((juce::uint8) 6), 0.0f, (float) height, false);
        sheen.addColour (0.5, juce::Colour (0x00ffffff));
        g.setGradientFill (sheen);
        g.fillAll();
    }

    juce::ImageCache::addImageToCache (image, backgroundHash);
    return image;
}

void MainView::paint (juce::Graphics& g)
{
    if (background.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (background, juce::AffineTransform::scale (0.5f));
}

void MainView::resized()
{
    background = getOrCreateBackgroundTexture (2 * getWidth(), 2 * getHeight());

    const auto a = (float) getWidth() / 1332.0f;
    const auto r = [a] (float k) { return designRound (k * a); };

    levelMeter.setBounds (r (10), r (10), r (35), r (177));
    dspPanel.setBounds (r (55), r (10), r (180), r (177));
    engageButton.setBounds (r (333), r (133), r (20), r (37.5f));
    loHzSwitch.setBounds (r (454), r (133), r (85.5f), r (37.5f));
    hiBoostKHzSwitch.setBounds (r (756), r (133), r (220.5f), r (37.5f));
    hiCutKHzSwitch.setBounds (r (989), r (133), r (63), r (37.5f));

    const auto upper = r (133) - r (124.5f);
    const auto lower = upper + r (55);
    const auto knob = r (117);
    const float encoderX[] = { 283, 437, 622, 807, 962, 1102 };
    const bool onLowerRow[] = { false, false, true, false, false, true };

    for (size_t i = 0; i < encoders.size(); ++i)
        encoders[i].setBounds (r (encoderX[i]), onLowerRow[i] ? lower : upper, knob, knob);

    valveLogo.setTransform ({});
    valveLogo.setBounds (r (1229), r (17), r (80), r (32));
    valveLogo.setTransform (juce::AffineTransform::rotation (valveLogoAngle, valveLogo.getBounds().toFloat().getCentreX(),
                                                             valveLogo.getBounds().toFloat().getCentreY()));
    valveSwitch.setBounds (r (1229), r (53), r (85), r (136));

    makerLogo.setBounds (encoders[hiBoostCurveEncoder].getX() - r (16) - r (23.46f),
                         lower - r (47.5f) - r (9.523808f),
                         r (200),
                         r (59.523808f));

    productLogo.setBounds (juce::Rectangle<int> (r (110), r (41)).withCentre ({ r (1160), r (35) }));

    overlay.setBounds (getLocalBounds());
}

void MainView::mouseDown (const juce::MouseEvent&)
{
    if ((bool) registry.getNonAutomatableValue (doubleWindow) && (int) registry.getAutomatableValue (channelLinked) == 0
        && (int) registry.getNonAutomatableValue (selectedChannel) != channel)
        registry.setNonAutomatableValue (nullptr, selectedChannel, channel);

    if ((int) registry.getNonAutomatableValue (mouseOverFilter) == 0x4000)
        registry.setNonAutomatableValue (nullptr, mouseDragFilter, 0x4000);
}
