#include "editor/MainView.h"

#include "controls/ORNq_LAF.h"
#include "plugin/ORNqPluginInstance.h"
#include "support/MessagePump.h"
#include "support/PluginStateFixture.h"
#include "support/RecordingListeners.h"
#include "support/Rendering.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include <stdlib.h>

namespace
{
juce::MouseEvent clickAt (juce::Component& c)
{
    return testing::makeMouseEvent (c, c.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier);
}

void press (juce::Component& c)
{
    c.mouseDown (clickAt (c));
    c.mouseUp (clickAt (c));
}

/** Both channel panels of one window at their design size, on a real processor. */
class MainViewTest : public testing::PluginStateTest
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();

        for (auto* panel : { &first, &second })
        {
            *panel = std::make_unique<MainView> (registry(), lookAndFeel, panel == &first ? 0 : 1);
            (*panel)->setBounds (0, 0, 2664, 394);
        }

        registry().setAutomatableValue (nullptr, channelLinked, 0.0f);
        testing::pumpMessages (2);

        for (int id = 0; id < numAutomatableParams; ++id)
            registry().addAutomatableParamListener (&recorder, id, true);
    }

    void TearDown() override
    {
        for (int id = 0; id < numAutomatableParams; ++id)
            registry().removeAutomatableParamListener (&recorder, id);

        first.reset();
        second.reset();
        PluginStateTest::TearDown();
    }

    WfParamsManager& registry() { return processor->getParamsManager(); }
    MainView& panel (int channel) { return channel == 0 ? *first : *second; }

    /** The ids that changed value since the last call. */
    std::set<int> changedIds()
    {
        std::set<int> ids;

        for (auto& e : recorder.events)
            if (e.kind == testing::AutomatableEvent::change)
                ids.insert (e.id);

        recorder.events.clear();
        return ids;
    }

    /** Types text into a knob's value box as a user would, and lets the knob settle. */
    static void type (ORNq_Slider& knob, const juce::String& text)
    {
        knob.getValueBox().setText (text, juce::sendNotificationSync);
        testing::pumpMessages (2);
    }

    std::unique_ptr<ORNqPluginInstance> processor;
    ORNq_LAF lookAndFeel;
    std::unique_ptr<MainView> first, second;
    testing::RecordingAutomatableListener recorder;
};
} // namespace

TEST_F (MainViewTest, EveryControlOfBothPanelsDrivesItsOwnId)
{
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        auto& p = panel (c);
        auto& dsp = p.getDspPanel();

        const std::vector<std::pair<std::function<void()>, int>> edits {
            { [&] { press (*p.getEngageButton().getInnerButton (0)); }, 0 + c },
            { [&] { type (p.getEncoder (MainView::loBoostEncoder), "3"); }, 2 + c },
            { [&] { type (p.getEncoder (MainView::loCutEncoder), "3"); }, 4 + c },
            { [&] { press (*p.getLoHzSwitch().getInnerButton (1)); }, 6 + c },
            { [&] { type (p.getEncoder (MainView::hiBoostCurveEncoder), "3"); }, 8 + c },
            { [&] { type (p.getEncoder (MainView::hiBoostEncoder), "3"); }, 10 + c },
            { [&] { press (*p.getHiBoostKHzSwitch().getInnerButton (1)); }, 12 + c },
            { [&] { type (p.getEncoder (MainView::hiCutEncoder), "3"); }, 14 + c },
            { [&] { press (*p.getHiCutKHzSwitch().getInnerButton (0)); }, 16 + c },
            { [&] { type (p.getEncoder (MainView::gainEncoder), "3"); }, 18 + c },
            { [&] { p.getValveSwitch().getHeatLabel().mouseDown (clickAt (p.getValveSwitch().getHeatLabel())); }, 20 },
            { [&] { press (*dsp.getHpfSwitch().getInnerButton (0)); }, 23 + c },
            { [&] { type (dsp.getHpfSlider(), "200"); }, 21 + c },
            { [&] { press (*dsp.getLpfSwitch().getInnerButton (0)); }, 27 + c },
            { [&] { type (dsp.getLpfSlider(), "5000"); }, 25 + c },
        };

        changedIds();

        for (auto& [edit, id] : edits)
        {
            SCOPED_TRACE ("id " + std::to_string (id));
            edit();
            EXPECT_EQ (changedIds(), std::set<int> { id });
        }
    }
}

TEST_F (MainViewTest, EncoderBoxesShowOneDecimalAndTakeTypedValues)
{
    const std::pair<double, const char*> texts[] = { { 5.0, "5.0" }, { -3.5, "-3.5" }, { 7.06, "7.1" }, { 0.0, "0.0" } };

    for (auto& [value, text] : texts)
        EXPECT_EQ (MainView::valueText (value), text);

    auto& loBoost = first->getEncoder (MainView::loBoostEncoder);
    type (loBoost, "4,5");
    EXPECT_FLOAT_EQ (registry().getAutomatableValue (loBoostCh1), 4.5f);
    EXPECT_EQ (loBoost.getValueBox().getText(), "4.5");

    // Refused, and the box shows the value again: a word, and a division by zero.
    for (auto* refused : { "loud", "3:0", "2/0" })
    {
        type (loBoost, refused);
        EXPECT_FLOAT_EQ (registry().getAutomatableValue (loBoostCh1), 4.5f) << refused;
        EXPECT_EQ (loBoost.getValueBox().getText(), "4.5") << refused;
    }
}

TEST_F (MainViewTest, HiCutBoxShowsAndTakesTheKnobPositionClampedToItsTravel)
{
    // The knob runs over the table of positions 0, 0.3, 0.7, 1.1, ... 7.4, 7.7, ... 10 (in
    // tenths of its travel); a typed position lands on the nearest entry.
    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
    };

    const Case cases[] = {
        { "7.5", 7.4f, "7.4" },  // three quarters of the travel
        { "2,2", 2.2f, "2.2" },
        { "15", 10.0f, "10.0" }, // beyond the end: the end
        { "-4", 0.0f, "0.0" },   // before the start: the start
    };

    auto& hiCut = second->getEncoder (MainView::hiCutEncoder);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (hiCut, c.typed);
        EXPECT_FLOAT_EQ (registry().getAutomatableValue (hiCutCh2), c.value);
        EXPECT_EQ (hiCut.getValueBox().getText(), c.shown);
    }
}

TEST_F (MainViewTest, AnswersWhichParameterAComponentEdits)
{
    auto& p = *second;
    auto& dsp = p.getDspPanel();

    const std::vector<std::pair<juce::Component*, int>> cases {
        { &p.getEngageButton(), engageCh2 },
        { p.getLoHzSwitch().getInnerButton (0), loHzCh2 },
        { &p.getHiBoostKHzSwitch(), hiBoostKHzCh2 },
        { p.getHiCutKHzSwitch().getInnerButton (0), hiCutKHzCh2 },
        { &p.getEncoder (MainView::hiBoostCurveEncoder), hiBoostCurveCh2 },
        { &p.getEncoder (MainView::gainEncoder), gainCh2 },
        { &p.getValveSwitch().getDiode(), valveEngage },
        { &dsp.getHpfSlider(), dspHpfFrequencyCh2 },
        { &dsp.getLpfSlider(), dspLpfFrequencyCh2 },
        { dsp.getHpfSwitch().getInnerButton (0), dspHpfSlopeCh2 },
        { dsp.getLpfSwitch().getInnerButton (0), dspLpfSlopeCh2 },
        { &p.getOverlay(), -1 },
        { &p.getLevelMeter(), -1 },
        { &p.getMakerLogo(), -1 },
        { &p.getValveLogo(), -1 },
        { &dsp, -1 },
        { &first->getEngageButton(), -1 },
        { &first->getEncoder (MainView::loBoostEncoder), -1 },
    };

    for (auto& [component, id] : cases)
        EXPECT_EQ (p.getParameterIndexOf (*component), id) << component->getName() << " expected " << id;
}

TEST_F (MainViewTest, BackgroundClickSelectsThePanelOnlyInTheUnlinkedDoubleWindow)
{
    struct Case
    {
        bool doubleOn;
        bool linked;
        int selected;
    };

    for (auto c : { Case { true, false, 1 }, Case { true, true, 0 }, Case { false, false, 0 } })
    {
        registry().setNonAutomatableValue (nullptr, doubleWindow, c.doubleOn);
        registry().setAutomatableValue (nullptr, channelLinked, c.linked ? 1.0f : 0.0f);
        registry().setNonAutomatableValue (nullptr, selectedChannel, 0);
        testing::pumpMessages (2);

        second->mouseDown (testing::makeMouseEvent (*second, { 5.0f, 390.0f }));
        EXPECT_EQ ((int) registry().getNonAutomatableValue (selectedChannel), c.selected) << c.doubleOn << c.linked;
    }
}

TEST_F (MainViewTest, ClickOnALogoClearsTheDraggedSectionOnlyWhenNoneIsHovered)
{
    auto& logo = first->getProductLogo();

    for (auto [hovered, expected] : { std::pair<int, int> { 0x4000, 0x4000 }, { 4, 8 } })
    {
        registry().setNonAutomatableValue (nullptr, mouseDragFilter, 8);
        registry().setNonAutomatableValue (nullptr, mouseOverFilter, hovered);

        // The panel hears its logos' clicks as their mouse listener.
        first->mouseDown (clickAt (logo).getEventRelativeTo (first.get()));
        EXPECT_EQ ((int) registry().getNonAutomatableValue (mouseDragFilter), expected);
    }
}

TEST_F (MainViewTest, ChildrenAreLaidOutInDesignUnits)
{
    auto& p = *first;

    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> cases {
        { &p.getLevelMeter(), { 20, 20, 70, 354 } },
        { &p.getDspPanel(), { 110, 20, 360, 354 } },
        { &p.getEngageButton(), { 666, 266, 40, 75 } },
        { &p.getLoHzSwitch(), { 908, 266, 171, 75 } },
        { &p.getHiBoostKHzSwitch(), { 1512, 266, 441, 75 } },
        { &p.getHiCutKHzSwitch(), { 1978, 266, 126, 75 } },
        { &p.getEncoder (MainView::loBoostEncoder), { 566, 17, 234, 234 } },
        { &p.getEncoder (MainView::loCutEncoder), { 874, 17, 234, 234 } },
        { &p.getEncoder (MainView::hiBoostCurveEncoder), { 1244, 127, 234, 234 } },
        { &p.getEncoder (MainView::hiBoostEncoder), { 1614, 17, 234, 234 } },
        { &p.getEncoder (MainView::hiCutEncoder), { 1924, 17, 234, 234 } },
        { &p.getEncoder (MainView::gainEncoder), { 2204, 127, 234, 234 } },
        { &p.getValveLogo(), { 2458, 34, 160, 64 } },
        { &p.getValveSwitch(), { 2458, 106, 170, 272 } },
        { &p.getMakerLogo(), { 1165, 13, 400, 119 } },
        { &p.getProductLogo(), { 2210, 29, 220, 82 } },
        { &p.getOverlay(), { 0, 0, 2664, 394 } },
    };

    for (auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The valve-stage logo leans back by 4.14 degrees about its own centre.
    const auto centre = juce::Point<float> (2458 + 80, 34 + 32);
    const auto t = p.getValveLogo().getTransform();
    EXPECT_NEAR (std::atan2 (t.mat10, t.mat00), -4.14 * juce::MathConstants<double>::pi / 180.0, 1.0e-6);
    EXPECT_NEAR (centre.transformedBy (t).getDistanceFrom (centre), 0.0f, 1.0e-3f);

    // Names the host and the hint bar know the encoders by.
    EXPECT_EQ (p.getEncoder (MainView::hiBoostCurveEncoder).getName(), "Hi Boost Curve");
    EXPECT_EQ (p.getDspPanel().getName(), "Filter Hz");
}

TEST_F (MainViewTest, TheTextureIsMadeOnceAndSharedByEveryPanelOfEveryWindow)
{
    // Panels of other tests may have left the texture in the cache: start without it.
    first.reset();
    second.reset();
    juce::ImageCache::releaseUnusedImages();
    ASSERT_TRUE (juce::ImageCache::getFromHashCode (MainView::backgroundHash).isNull());

    std::srand (77);
    const auto r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
    std::srand (77);

    first = std::make_unique<MainView> (registry(), lookAndFeel, 0);
    first->setBounds (0, 0, 2664, 394);
    const auto texture = first->getBackground();
    ASSERT_EQ (texture.getBounds(), juce::Rectangle<int> (5328, 788));

    // The first pixel comes from the first three draws, under the sheen of white at alpha 6.
    const auto sheen = [] (int v) { return v + (255 - v) * 6.0 / 255.0; };
    const auto corner = texture.getPixelAt (0, 0);
    EXPECT_NEAR (corner.getRed(), sheen (59 - r1 % 25), 1.01);
    EXPECT_NEAR (corner.getGreen(), sheen (75 - r2 % 25), 1.01);
    EXPECT_NEAR (corner.getBlue(), sheen (96 - r3 % 25), 1.01);
    EXPECT_EQ (corner.getAlpha(), 255);

    // Mid-height has no sheen: every channel lies in its own band of 25 values.
    for (int x = 0; x < 200; x += 7)
    {
        const auto c = texture.getPixelAt (x, 394);
        EXPECT_TRUE (c.getRed() >= 35 && c.getRed() <= 59 && c.getGreen() >= 51 && c.getGreen() <= 75 && c.getBlue() >= 72
                     && c.getBlue() <= 96)
            << x;
    }

    // A second panel and a second window's panels draw nothing from rand.
    std::srand (5);
    const auto expectedNext = std::rand();
    std::srand (5);

    second = std::make_unique<MainView> (registry(), lookAndFeel, 1);
    second->setBounds (0, 0, 2664, 394);
    std::unique_ptr<juce::AudioProcessorEditor> other (processor->createEditor());

    EXPECT_EQ (std::rand(), expectedNext);
    EXPECT_EQ (second->getBackground(), texture);
}

namespace
{
/** The texture as one rand call per channel and one pixel write per pixel make it, then the
    sheen: the reference the texture must match pixel for pixel. */
juce::Image textureByOneRandCallPerChannel (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto r1 = std::rand();
            const auto r2 = std::rand();
            const auto r3 = std::rand();
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (59 - r1 % 25), (juce::uint8) (75 - r2 % 25), (juce::uint8) (96 - r3 % 25)));
        }
    }

    juce::Graphics g (image);
    juce::ColourGradient sheen (juce::Colour (0x06ffffff), 0.0f, 0.0f, juce::Colour (0x06ffffff), 0.0f, (float) height, false);
    sheen.addColour (0.5, juce::Colour (0x00ffffff));
    g.setGradientFill (sheen);
    g.fillAll();
    return image;
}

std::vector<int> nextRandValues (int count)
{
    std::vector<int> values;

    for (int i = 0; i < count; ++i)
        values.push_back (std::rand());

    return values;
}

/** The process's generator as it is between tests: put back whatever a case changed. */
class TextureRandTest : public testing::Test
{
protected:
    void TearDown() override
    {
        if (ownState != nullptr)
            setstate (ownState);

        std::srand (1);
    }

    char* ownState = nullptr;
};
} // namespace

TEST_F (TextureRandTest, TheTextureHasThePixelsAndLeavesTheRandSequenceOfOneCallPerChannel)
{
    struct Case
    {
        int width, height;
        unsigned seed;
        int drawnBefore; // rand calls made after seeding, so that the generator starts mid-ring
    };

    // The last is a strip as tall as the window's texture: every row of its sheen.
    const Case cases[] = { { 1, 1, 1, 0 }, { 7, 3, 77, 0 }, { 33, 5, 12345, 5 }, { 200, 9, 4242, 30 }, { 5, 40, 9, 1 }, { 3, 788, 31, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " seed " + juce::String (c.seed));
        std::srand (c.seed);
        nextRandValues (c.drawnBefore);
        const auto reference = textureByOneRandCallPerChannel (c.width, c.height);
        const auto expectedAfter = nextRandValues (40); // more than the generator's table of 31

        std::srand (c.seed);
        nextRandValues (c.drawnBefore);
        const auto texture = MainView::createBackgroundTexture (c.width, c.height);
        EXPECT_EQ (nextRandValues (40), expectedAfter);

        ASSERT_EQ (texture.getBounds(), reference.getBounds());
        EXPECT_EQ (testing::countDifferingPixels (texture, reference), 0);
    }
}

TEST_F (TextureRandTest, AGeneratorOfAnotherSizeIsFollowedToo)
{
    // initstate with a larger table gives the generator another kind; the texture still draws
    // what rand gives and leaves it where rand would.
    static char bigTable[256];
    ownState = initstate (3, bigTable, sizeof (bigTable));

    initstate (3, bigTable, sizeof (bigTable));
    const auto reference = textureByOneRandCallPerChannel (13, 4);
    const auto expectedAfter = nextRandValues (70);

    initstate (3, bigTable, sizeof (bigTable));
    const auto texture = MainView::createBackgroundTexture (13, 4);
    EXPECT_EQ (nextRandValues (70), expectedAfter);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ (texture.getPixelAt (x, y).getARGB(), reference.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST_F (TextureRandTest, TheTextureDrawsAsItsArgbCopyAtEveryWindowScale)
{
    // The panel draws the texture at half its size, under the window's scale of s / 2, 25 s
    // pixels below the window's top: sampled between pixels, at edges that fall between pixels,
    // and see-through while a panel fades.
    const auto texture = MainView::createBackgroundTexture (666, 197);
    const auto argb = texture.convertedToFormat (juce::Image::ARGB);

    for (const auto scale : { 0.5f, 0.75f, 1.0f, 1.25f, 1.37f, 1.5f, 2.0f })
    {
        for (const auto opacity : { 1.0f, 0.6f })
        {
            SCOPED_TRACE (juce::String (scale) + " at opacity " + juce::String (opacity));
            const auto transform = juce::AffineTransform::scale (0.5f).scaled (scale / 2.0f).translated (0.0f, 25.0f * scale);

            const auto draw = [&] (const juce::Image& source)
            {
                juce::Image window (juce::Image::ARGB, 180, 80, true);
                juce::Graphics g (window);
                g.fillAll (juce::Colour (0xff102030));
                g.setOpacity (opacity);
                g.drawImageTransformed (source, transform);
                return window;
            };

            const auto drawn = draw (texture);
            const auto reference = draw (argb);
            EXPECT_EQ (testing::countDifferingPixels (drawn, reference), 0);
        }
    }
}

TEST_F (MainViewTest, OverlayDimsThePanelAndTakesNoClicks)
{
    auto& overlay = first->getOverlay();
    EXPECT_FALSE (overlay.isVisible());
    bool clicks = true, childClicks = true;
    overlay.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    const juce::Point<int> probe (10, 390); // plain background below the level meter
    const auto plain = testing::renderComponent (*first).getPixelAt (probe.x, probe.y);

    first->setOverlayVisible (true);
    const auto dimmed = testing::renderComponent (*first).getPixelAt (probe.x, probe.y);
    const auto expected = plain.overlaidWith (juce::Colour (0x66000000));
    EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 1);
    first->setVisible (true); // hit-testing only finds visible components
    EXPECT_EQ (first->getComponentAt (probe), first.get());

    first->setOverlayVisible (false);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (MainViewTest, LogosAreRenderedOnceIntoTheSharedCache)
{
    const auto& product = first->getProductLogo().getImage();
    const auto& valve = first->getValveLogo().getImage();

    EXPECT_EQ (product, juce::ImageCache::getFromHashCode (VORN_Logo::imageHash));
    EXPECT_EQ (valve, juce::ImageCache::getFromHashCode (Morva_Logo::imageHash));
    EXPECT_EQ (second->getProductLogo().getImage(), product);
    EXPECT_EQ (second->getValveLogo().getImage(), valve);

    // The valve-stage badge is drawn at twice its size: the icon lies in its middle.
    EXPECT_EQ (valve.getBounds(), juce::Rectangle<int> (320, 128));
    EXPECT_EQ (Morva_Logo::getValveIcon().getBounds(), juce::Rectangle<int> (217, 82));

    // The maker logo is filled in the panel's logo colour somewhere inside its bounds.
    auto image = testing::renderComponent (first->getMakerLogo());
    auto found = false;

    for (int y = 0; y < image.getHeight() && ! found; ++y)
        for (int x = 0; x < image.getWidth() && ! found; ++x)
            found = image.getPixelAt (x, y) == juce::Colour (MainView::logoColour);

    EXPECT_TRUE (found);
}

namespace
{
/** One piece of the panel's lettering: its text, its font and the width it may take. */
struct Lettering
{
    juce::String text;
    juce::Font font;
    float room;
    juce::Rectangle<int> bounds;
};

std::vector<Lettering> letteringOf (MainView& p)
{
    std::vector<Lettering> all;

    for (int i = 0; i < MainView::numEncoders; ++i)
    {
        auto& label = p.getEncoder (i).getNameLabel();

        for (auto& line : label.getLines())
            all.push_back ({ line, label.getFont(), (float) label.getWidth(), label.getBounds() });
    }

    // A label draws its text inside its border.
    const auto add = [&all] (juce::Label& label)
    {
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        all.push_back ({ label.getText(), label.getFont(), (float) area.getWidth(), label.getBounds() });
    };

    add (p.getEngageButton().getCaption());

    for (auto* s : { &p.getLoHzSwitch(), &p.getHiBoostKHzSwitch(), &p.getHiCutKHzSwitch(), &p.getDspPanel().getHpfSwitch(),
                     &p.getDspPanel().getLpfSwitch() })
    {
        add (s->getCaption());

        for (int i = 0; i < s->getNumPositions(); ++i)
            add (*s->getPositionCaption (i));
    }

    for (auto* v : { &p.getValveSwitch().getFlatLabel(), &p.getValveSwitch().getHeatLabel() })
        all.push_back ({ v->text, v->font, (float) v->getWidth(), v->getBounds() });

    return all;
}
} // namespace

TEST_F (MainViewTest, EveryNameAndCaptionShowsWholeAtTheDesignSizeAndLaidOutSmall)
{
    // 12 name lines, ENGAGE, 5 switch captions with 4 + 10 + 3 + 3 + 3 positions, FLAT and HEAT.
    constexpr size_t expectedPieces = 12 + 1 + 5 + 23 + 2;

    for (const auto width : { 2664, 1332, 666 })
    {
        SCOPED_TRACE ("panel width " + std::to_string (width));
        first->setBounds (0, 0, width, juce::roundToInt (394.0 * width / 2664.0));
        const auto all = letteringOf (*first);
        ASSERT_EQ (all.size(), expectedPieces);

        for (auto& piece : all)
        {
            ASSERT_TRUE (piece.text.isNotEmpty());
            // A text wider than its room is cut short with an ellipsis.
            EXPECT_LE (piece.font.getStringWidthFloat (piece.text), piece.room) << piece.text;
        }

        // Neighbouring position numbers stand apart: each ends before the next begins.
        for (auto* s : { &first->getLoHzSwitch(), &first->getHiBoostKHzSwitch(), &first->getHiCutKHzSwitch() })
        {
            for (int i = 0; i + 1 < s->getNumPositions(); ++i)
            {
                auto& a = *s->getPositionCaption (i);
                auto& b = *s->getPositionCaption (i + 1);
                const auto end = (float) a.getBounds().getCentreX() + a.getFont().getStringWidthFloat (a.getText()) * 0.5f;
                const auto start = (float) b.getBounds().getCentreX() - b.getFont().getStringWidthFloat (b.getText()) * 0.5f;
                EXPECT_LT (end, start) << a.getText() << " " << b.getText();
            }
        }
    }
}

TEST_F (MainViewTest, SwitchPositionsAreLetteringOnThePanelNotBoxes)
{
    // As when the window hands its look to the whole panel: every label draws through it.
    first->setLookAndFeel (&lookAndFeel);
    auto& box = first->getEncoder (MainView::loBoostEncoder).getValueBox();
    box.setVisible (true);
    const auto image = testing::renderComponent (*first);

    // The texture is a dark blue-grey; a value box is filled in light grey.
    const auto isPanel = [] (juce::Colour c) { return c.getRed() < 0x70 && c.getBlue() > c.getRed() + 10; };
    const auto isLight = [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() > 0xc0 && c.getBlue() > 0xc0; };

    for (auto* s : { &first->getHiBoostKHzSwitch(), &first->getHiCutKHzSwitch() })
    {
        for (int i = 0; i + 1 < s->getNumPositions(); ++i)
        {
            const auto a = s->getPositionCaption (i)->getBounds();
            const auto b = s->getPositionCaption (i + 1)->getBounds();
            ASSERT_TRUE (a.intersects (b)) << "the caption boxes overlap, so a filled box would cover its neighbour";
            const auto x = (a.getCentreX() + b.getCentreX()) / 2;

            for (int y = a.getY(); y < a.getBottom(); ++y)
                EXPECT_TRUE (isPanel (image.getPixelAt (x, y))) << i << " at y " << y << ": " << image.getPixelAt (x, y).toDisplayString (true);
        }

        // The numbers themselves are drawn, in the light caption colour.
        const auto lowest = s->getPositionCaption (0)->getBounds();
        auto lit = 0;

        for (int y = lowest.getY(); y < lowest.getBottom(); ++y)
            for (int x = lowest.getX(); x < lowest.getRight(); ++x)
                lit += isLight (image.getPixelAt (x, y)) ? 1 : 0;

        EXPECT_GT (lit, 10);
    }

    // A knob's value box is still a light box, also beside its text.
    const auto inBox = box.getBounds();
    EXPECT_TRUE (isLight (image.getPixelAt (inBox.getX() + inBox.getWidth() / 8, inBox.getCentreY())));

    first->setLookAndFeel (nullptr);
}
