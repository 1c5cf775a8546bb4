/*
 * Lays out a single menu row from its height and width: a shape at the far left, a text field
 * between two arrows, then a run of shapes and hint buttons. The constructor supplies shapes and
 * visibility, while positions come from resized() alone. Most items are placed from the right edge
 * of the one before, so the order of the setBounds calls matters.
 */
#include "extras/KX_MainMenu.h"

namespace
{
juce::Path box()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    return p;
}

// The tip lies at x = 10 for right and x = 0 for left, halfway down a 10 x 10 square.
juce::Path arrow (bool right)
{
    juce::Path p;
    p.addTriangle (right ? 0.0f : 10.0f, 0.0f, right ? 0.0f : 10.0f, 10.0f, right ? 10.0f : 0.0f, 5.0f);
    return p;
}
} // namespace

KX_MainMenu::KX_MainMenu()
{
    for (size_t i = 0; i < shapeButtons.size(); ++i)
    {
        shapeButtons[i] = std::make_unique<juce::ShapeButton> ("shape " + juce::String ((int) i + 1), juce::Colour (0xffb3b6bd),
                                                               juce::Colour (0xffd63232), juce::Colour (0xff0092ff));
        shapeButtons[i]->setShape (box(), false, true, false);
        addAndMakeVisible (*shapeButtons[i]);
    }

    for (auto& b : hintButtons)
    {
        b.setShape (box());
        addAndMakeVisible (b);
    }

    previousButton.setShape (arrow (false));
    nextButton.setShape (arrow (true));
    textButton.setText ("1");

    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &textButton, &nextButton })
        addAndMakeVisible (c);

    firstMenu = std::make_unique<juce::PopupMenu>();
    secondMenu = std::make_unique<juce::PopupMenu>();
    secondMenu->setLookAndFeel (&lookAndFeel);
}

KX_MainMenu::~KX_MainMenu()
{
    // The menu lets go of lookAndFeel first, and open menus are dismissed before the menu object
    // is deleted.
    if (secondMenu != nullptr)
        secondMenu->setLookAndFeel (nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    secondMenu.reset();
}

void KX_MainMenu::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void KX_MainMenu::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto h = (float) H;
    const auto r18 = juce::roundToInt (0.18f * h), r3 = juce::roundToInt (0.3f * h), r4 = juce::roundToInt (0.4f * h);
    const auto r7 = juce::roundToInt (0.7f * h), r8 = juce::roundToInt (0.8f * h);

    shapeButtons[0]->setBounds (r18, r18, r7, r7);
    // Three gaps of r8 and 12 heights are taken from the width, and the rest divided by 2.2 goes
    // to the left. With W = 1000 and H = 20 that is 712 / 2.2, cut to 323.
    shapeButtons[1]->setBounds ((int) ((float) (W - 3 * r8 - 12 * H) / 2.2f), r3, H, r4);
    shapeButtons[2]->setBounds (shapeButtons[1]->getRight(), r3, H, r4);

    auto x = shapeButtons[2]->getRight() + r8;

    for (auto& b : hintButtons)
    {
        b.setBounds (x, 0, H, H);
        b.setContentHeight (0.36f * h);
        x = b.getRight();
    }

    shapeButtons[3]->setBounds (x + r8, r3, 2 * H, juce::roundToInt (1.23f * (float) r4));
    shapeButtons[4]->setBounds (shapeButtons[3]->getRight(), r3, 2 * H, r4);
    shapeButtons[5]->setBounds (shapeButtons[4]->getRight() + r8, r3, 2 * H, r4);

    // 0.17 W and (0.35 W - 0.17 W) / 2 in whole hundredths, so that truncation is exact.
    const auto textWidth = 17 * W / 100;
    // With W = 1000 and H = 20 the first shape ends at 18, so the text starts at 18 + 90 = 108 and
    // is 170 wide. The arrows adjoin it at 88 and 278.
    const auto textX = (int) ((double) shapeButtons[0]->getRight() + (double) (35 * W - 17 * W) / 200.0);
    textButton.setBounds (textX, 0, textWidth, H);
    textButton.setContentHeight (0.6f * h);
    previousButton.setBounds (textX - H, 0, H, H);
    previousButton.setContentHeight (0.4f * h);
    nextButton.setBounds (textButton.getRight(), 0, H, H);
    nextButton.setContentHeight (0.4f * h);

    repaint();
}
