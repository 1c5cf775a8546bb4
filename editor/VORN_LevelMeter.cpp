/*
 * Turns input levels into lit lamp counts and draws them as columns of prerendered images. The bus
 * count decides whether the meter follows the double-panel setting, and that setting decides which
 * columns are shown and which levels are listened to. Each such switch updates the shown flags
 * first and then lays the meter out again, because resized positions only the shown columns. Level
 * changes skip all this: they store a count and repaint. Images come from JUCE's image cache, so
 * meters share them.
 */
#include "editor/VORN_LevelMeter.h"

#include "controls/DrawingEffects.h"
#include "core/ORNqParamCatalogue.h"
#include "editor/PanelBoxBackground.h"

#include <cmath>

VORN_LevelMeter::VORN_LevelMeter (WfParamsManager* r, int c)
    : registry (r), channel (c)
{
    // Only the bus count is subscribed here; the other subscriptions are made and dropped as its
    // value and the double-panel setting change.
    registry->addNonAutomatableParamListener (this, processorBusCount, false);
}

VORN_LevelMeter::~VORN_LevelMeter()
{
    // Which of the last three are registered depends on the current mode, so the destructor
    // removes all of them.
    for (auto id : { processorBusCount, doubleWindow, hardwareInLevelL, hardwareInLevelR })
        registry->removeNonAutomatableParamListener (this, id);
}

int VORN_LevelMeter::litCountForLevel (double v) noexcept
{
    // Shifts -16..+24 dB to -40..0 and clamps. A level of -15 dB gives x = -39, then 0.5, which
    // rounds up to one lamp; -16 dB gives exactly 0.
    const auto x = juce::jlimit (-40.0, 0.0, v - 24.0);
    // (x + 40) * N / 40 rather than / 40 * N: exact at every lamp boundary.
    return (int) std::lround (std::ceil ((x + 40.0) * numLamps / 40.0));
}

juce::int64 VORN_LevelMeter::litHashForLamp (int lamp) noexcept
{
    // With 20 lamps the limits round to 10 and 14: lamps 0 to 9 are low, 10 to 13 middle and 14 to
    // 19 top. Lamp 10 therefore lights above +4 dB and lamp 14 above +12 dB.
    if (lamp < juce::roundToInt (numLamps * 0.523))
        return lowLampHash;

    if (lamp < juce::roundToInt (numLamps * 0.72))
        return middleLampHash;

    return topLampHash;
}

void VORN_LevelMeter::nonAutomatableParamChanged (int id, juce::var value)
{
    if (id == hardwareInLevelL || id == hardwareInLevelR)
    {
        lit[id == hardwareInLevelL ? 0 : 1] = litCountForLevel ((double) value);
        repaint();
        return;
    }

    if (id == processorBusCount)
    {
        // With one bus the double-panel setting must not bring back the second column, so its
        // listener goes before the layout is fixed.
        if ((int) value == 1)
        {
            registry->removeNonAutomatableParamListener (this, doubleWindow);
            showOwnChannelOnly();
        }
        else
        {
            registry->addNonAutomatableParamListener (this, doubleWindow, false);
        }

        return;
    }

    if (id == doubleWindow)
    {
        if ((bool) value)
            showOwnChannelOnly();
        else
            showBothChannels();
    }
}

void VORN_LevelMeter::showBothChannels()
{
    shown = { true, true };
    registry->addNonAutomatableParamListener (this, hardwareInLevelL, false);
    registry->addNonAutomatableParamListener (this, hardwareInLevelR, false);
    setHintParameter (registry, nonAutomatableParamId, hardwareInLevelL);
    relayout();
}

void VORN_LevelMeter::showOwnChannelOnly()
{
    // Any channel other than 0 counts as the second.
    const auto own = channel == 0 ? 0 : 1;
    const auto other = 1 - own;
    const int levelIds[] = { hardwareInLevelL, hardwareInLevelR };

    shown[(size_t) own] = true;
    shown[(size_t) other] = false;
    registry->removeNonAutomatableParamListener (this, levelIds[other]);
    // Cleared after its listener is removed, so a column shown again later starts dark instead of
    // with an old level.
    lit[(size_t) other] = 0;
    registry->addNonAutomatableParamListener (this, levelIds[own], false);
    setHintParameter (registry, nonAutomatableParamId, levelIds[own]);
    relayout();
}

void VORN_LevelMeter::relayout()
{
    // Called directly because the bounds have not changed, so JUCE would not call resized itself,
    // yet the columns must move.
    if (getWidth() > 0 && getHeight() > 0)
        resized();

    repaint();
}

void VORN_LevelMeter::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    s = H / 177.0f;

    // Lamp images are drawn at twice their final size. The canvas is wider than the disc to leave
    // room for the glow: at s = 1 it is 25 pixels around a disc of 8, shown as 12.5 and 4.
    const auto canvasSize = juce::roundToInt (25.0f * s);
    const auto b = std::round (7.5f * s);
    const auto a = 25.0f * s;

    const auto newLamp = [canvasSize] { return juce::Image (juce::Image::ARGB, juce::jmax (1, canvasSize), juce::jmax (1, canvasSize), true); };

    unlitLamp = juce::ImageCache::getFromHashCode (unlitLampHash);

    if (unlitLamp.isNull())
    {
        unlitLamp = newLamp();
        auto disc = newLamp();
        const juce::Rectangle<float> circle ((a - b) / 2.0f, (a - b) / 2.0f, b, b);

        {
            // The inner scope ends this context, completing the disc before it is copied into the
            // lamp.
            juce::Graphics g (disc);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2a), circle.getCentre(), juce::Colour (0xff232323),
                                                     { circle.getCentreX() + b / 2.0f, circle.getCentreY() }, true));
            g.fillEllipse (circle);
        }

        juce::Graphics g (unlitLamp);
        g.drawImageAt (disc, 0, 0);
        g.setColour (juce::Colour (0xff787878));
        g.drawEllipse (circle, 0.25f * s);
        juce::ImageCache::addImageToCache (unlitLamp, unlitLampHash);
    }

    const std::pair<juce::int64, juce::uint32> zones[] = { { lowLampHash, 0xff9acd32 }, { middleLampHash, 0xffffff00 }, { topLampHash, 0xffff0000 } };

    for (auto [hash, colour] : zones)
    {
        if (juce::ImageCache::getFromHashCode (hash).isValid())
            continue;

        juce::Image glow;
        renderGlowImage (glow, b, juce::Colour (colour));
        auto lamp = newLamp();

        if (glow.isValid())
        {
            juce::Graphics g (lamp);
            // Centres the glow on the canvas; one larger than the canvas gets a negative corner
            // and is cropped.
            const auto corner = (int) ((a - (float) glow.getWidth()) / 2.0f);
            g.drawImageAt (glow, corner, corner);
        }

        juce::ImageCache::addImageToCache (lamp, hash);
    }

    // Copies of a juce::Image share pixels, and holding them keeps the cache from purging the
    // lamps as unused.
    for (int i = 0; i < numLamps; ++i)
    {
        const auto image = juce::ImageCache::getFromHashCode (litHashForLamp (i));
        litLamps[0][(size_t) i] = image;
        litLamps[1][(size_t) i] = image;
    }

    background = juce::ImageCache::getFromHashCode (backgroundHash);

    if (background.isNull())
    {
        background = renderPanelBoxBackground (2 * getWidth(), 2 * getHeight(), s, { "IN" });
        juce::ImageCache::addImageToCache (background, backgroundHash);
    }

    // The bottom lamp's centre lies 25 * s above the lower edge and the top one's 35 * s below the
    // upper edge. At height 177 these are y = 152 and y = 35, so the 19 gaps are about 6.16 each.
    const auto d = 12.5f * s;
    const auto m = d / 2.0f;
    const auto y0 = H - (25.0f * s - m) - d;
    const auto gap = (H - ((35.0f * s - m) + (25.0f * s - m)) - d) / (float) (numLamps - 1);

    const auto placeColumn = [&] (int meterChannel, float left)
    {
        for (int i = 0; i < numLamps; ++i)
            placements[(size_t) meterChannel][(size_t) i] = juce::AffineTransform::scale (0.5f).translated (left, y0 - (float) i * gap);
    };

    // Two columns are centred at one and two thirds of the width, a single one at half. A hidden
    // column keeps its old placements, which paint never uses.
    if (shown[0] && shown[1])
    {
        placeColumn (0, W / 3.0f - m);
        placeColumn (1, W - (W / 3.0f - m) - d);
    }
    else
    {
        placeColumn (channel == 0 ? 0 : 1, W / 2.0f - m);
    }
}

juce::Rectangle<float> VORN_LevelMeter::getLampArea (int meterChannel, int lamp) const
{
    const auto size = (float) juce::roundToInt (25.0f * s);
    return juce::Rectangle<float> (size, size).transformedBy (placements[(size_t) meterChannel][(size_t) lamp]);
}

void VORN_LevelMeter::paint (juce::Graphics& g)
{
    if (background.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (background, juce::AffineTransform::scale (0.5f));

    for (int c = 0; c < 2; ++c)
    {
        if (! shown[(size_t) c])
            continue;

        for (int i = 0; i < numLamps; ++i)
        {
            // Lamps fill from the bottom: a count of 3 lights lamps 0, 1 and 2.
            const auto& image = i < lit[(size_t) c] ? litLamps[(size_t) c][(size_t) i] : unlitLamp;

            if (image.isValid())
                g.drawImageTransformed (image, placements[(size_t) c][(size_t) i]);
        }
    }
}
