#include "editor/MainView.h"

#include "chart/BoostCurveNarrow.h"
#include "chart/BoostCurveWide.h"
#include "controls/PanelLettering.h"
#include "controls/ValueTextParser.h"
#include "core/LargePages.h"
#include "core/ORNqParamCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <stdlib.h>

namespace
{
/** The layout's rounding: single precision, halves to even. */
int designRound (float x)
{
    return (int) std::nearbyint (x);
}

const char* const encoderNames[] = { "Lo Boost", "Lo Cut", "Hi Boost Curve", "Hi Boost", "Hi Cut", "Gain" };

/** Successive values of the C library's rand, as many calls of it would give them, and leaving
    the process's generator exactly where those calls would have.

    glibc's rand is random(): an additive generator, x[k] = x[k-31] + x[k-3] over a table of 31
    words, each draw being the new word shifted right by one, with a lock taken on every call.
    For the millions of draws of a texture the lock dominates, so the table is copied out of the
    process's generator, advanced here without it, and copied back when done. setstate hands out
    the generator's table (its first word holding the read position) when it is parked on another
    one for a moment. A generator of another kind (initstate with another size) and other C
    libraries are simply called once per value. */
class RandDraws
{
public:
    RandDraws()
    {
#if defined(__GLIBC__)
        // The live table, with its read position saved in its first word by the parking.
        table = reinterpret_cast<std::int32_t*> (setstate (reinterpret_cast<char*> (parking)));
        setstate (reinterpret_cast<char*> (table));

        if (table == nullptr || table[0] % maxTypes != type3)
        {
            table = nullptr;
            return;
        }

        // Oldest word first: the one the next draw replaces, then round the ring.
        const auto front = (table[0] / maxTypes + separation) % degree;

        for (int j = 0; j < degree; ++j)
            words[(size_t) j] = (std::uint32_t) table[1 + (front + j) % degree];

        position = front;
#endif
    }

    ~RandDraws()
    {
#if defined(__GLIBC__)
        if (table == nullptr)
            return;

        const auto live = reinterpret_cast<std::int32_t*> (setstate (reinterpret_cast<char*> (parking)));

        if (live == table) // else someone replaced the generator meanwhile: leave theirs alone
        {
            for (int j = 0; j < degree; ++j)
                table[1 + (position + j) % degree] = (std::int32_t) words[(size_t) j];

            table[0] = maxTypes * ((position + degree - separation) % degree) + type3;
        }

        setstate (reinterpret_cast<char*> (live));
#endif
    }

    RandDraws (const RandDraws&) = delete;
    RandDraws& operator= (const RandDraws&) = delete;

    void next (int* destination, size_t count)
    {
#if defined(__GLIBC__)
        if (table != nullptr)
        {
            // words holds the last 31 words, oldest first; the new ones follow them. The three
            // newest stay in registers: a word is needed three draws after it is made, too soon
            // to read it back from memory without a stall.
            if (words.size() < (size_t) degree + count)
                words.resize ((size_t) degree + count);

            auto* word = words.data();
            auto back3 = word[degree - 3], back2 = word[degree - 2], back1 = word[degree - 1];

            for (size_t i = 0; i < count; ++i)
            {
                const auto made = word[i] + back3;
                word[i + (size_t) degree] = made;
                destination[i] = (int) (made >> 1);
                back3 = back2;
                back2 = back1;
                back1 = made;
            }

            std::copy (word + count, word + count + degree, word);
            position = (int) (((size_t) position + count) % (size_t) degree);
            return;
        }
#endif
        for (size_t i = 0; i < count; ++i)
            destination[i] = std::rand();
    }

private:
#if defined(__GLIBC__)
    static constexpr int maxTypes = 5, type3 = 3, degree = 31, separation = 3;

    std::int32_t parking[2] = { 0, 1 }; // a TYPE_0 state, for the moment the generator is parked
    std::int32_t* table = nullptr;
    std::vector<std::uint32_t> words = std::vector<std::uint32_t> ((size_t) degree);
    int position = 0; // ring index of the oldest word
#endif
};

/** Each draw's remainder by 25, the offset of its channel in its band. rand never gives a
    negative number, so unsigned remainders are the same, and they vectorise: eight at a time
    where the processor can. The loader runs the clones' resolver before a sanitizer's runtime
    is ready, so sanitizer builds keep the one plain version. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(WFVORN_SANITIZER_BUILD)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void remaindersBy25 (const int* draws, juce::uint8* remainders, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        remainders[i] = (juce::uint8) ((juce::uint32) draws[i] % 25u);
}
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

    image = createBackgroundTexture (width, height);
    juce::ImageCache::addImageToCache (image, backgroundHash);
    return image;
}

juce::Image MainView::createBackgroundTexture (int width, int height)
{
    // Opaque through and through (the sheen over opaque noise leaves alpha at 255), so three
    // bytes a pixel: JUCE draws an RGB image exactly as an ARGB one whose alpha is 255 everywhere,
    // for a quarter less memory to map and to write. Every pixel is written below, so the image
    // needs no clearing first. Nothing has touched its memory yet: its 13 MB at the window's
    // design size are mapped in one go, on large pages where the system has them, rather than
    // page by page as the rows are written.
    juce::Image image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false);
    const auto w = image.getWidth(), h = image.getHeight();
    prepareLargeImage (image);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // The sheen: white at alpha 6 at the top and bottom edges, clear in the middle. Its colour
    // depends on the row only, so JUCE's own fill of a one-pixel column gives each row's colour,
    // and each row's noise is blended with it as that fill would blend it, through a table of
    // the 25 values each channel can have.
    juce::Image sheenColumn (juce::Image::ARGB, 1, h, true);

    {
        juce::Graphics g (sheenColumn);
        juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 6), 0.0f, 0.0f,
                                    juce::Colours::white.withAlpha ((juce::uint8) 6), 0.0f, (float) h, false);
        sheen.addColour (0.5, juce::Colour (0x00ffffff));
        g.setGradientFill (sheen);
        g.fillRect (0, 0, 1, h);
    }

    const juce::Image::BitmapData sheenRows (sheenColumn, juce::Image::BitmapData::readOnly);

    constexpr int bandWidth = 25;
    constexpr juce::uint8 bandTops[] = { 59, 75, 96 }; // red, green, blue
    std::array<std::array<juce::uint8, bandWidth>, 3> channelTables {};

    const auto fillTables = [&] (const juce::PixelARGB& rowSheen)
    {
        for (int k = 0; k < bandWidth; ++k)
        {
            juce::PixelARGB p (255, (juce::uint8) (bandTops[0] - k), (juce::uint8) (bandTops[1] - k), (juce::uint8) (bandTops[2] - k));
            p.blend (rowSheen);
            jassert (p.getAlpha() == 255);
            // The blend treats every channel alone, so each table holds its channel only.
            channelTables[0][(size_t) k] = p.getRed();
            channelTables[1][(size_t) k] = p.getGreen();
            channelTables[2][(size_t) k] = p.getBlue();
        }
    };

    std::vector<int> draws ((size_t) (3 * w));
    std::vector<juce::uint8> offsets (draws.size());
    RandDraws rand;
    juce::uint32 tablesSheen = 0;
    fillTables (juce::PixelARGB (0, 0, 0, 0));

    for (int y = 0; y < h; ++y)
    {
        const auto& rowSheen = *reinterpret_cast<const juce::PixelARGB*> (sheenRows.getLinePointer (y));

        if (rowSheen.getNativeARGB() != tablesSheen)
        {
            tablesSheen = rowSheen.getNativeARGB();
            fillTables (rowSheen);
        }

        rand.next (draws.data(), draws.size());
        remaindersBy25 (draws.data(), offsets.data(), offsets.size());
        auto* pixel = pixels.getLinePointer (y);
        const auto stride = pixels.pixelStride;
        const auto* offset = offsets.data();
        const auto* red = channelTables[0].data();
        const auto* green = channelTables[1].data();
        const auto* blue = channelTables[2].data();

        for (int x = 0; x < w; ++x, offset += 3, pixel += stride)
        {
            pixel[juce::PixelRGB::indexR] = red[offset[0]];
            pixel[juce::PixelRGB::indexG] = green[offset[1]];
            pixel[juce::PixelRGB::indexB] = blue[offset[2]];
        }
    }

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
