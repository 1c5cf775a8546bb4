/*
 * Builds a strip of buttons and keeps the snapshot number in step with its label. The array owns
 * the seven indexed buttons, while the four snapshot controls are plain members, so loops over the
 * array miss them and they are handled separately. Clicks go through lambdas to the virtual menu
 * hooks, to an optional callback or to stepSnapshot(). Colours come from the look and feel, and
 * resized() derives the whole layout from the strip's height.
 */
#include "controls/WfMainMenu.h"

#include <BinaryData.h>

namespace
{
juce::Path loadIcon (const void* data, int size)
{
    juce::Path path;
    path.loadPathFromData (data, (size_t) size);
    return path;
}

std::unique_ptr<MenuBarShapeButton> makeIconButton (const void* data, int size)
{
    auto button = std::make_unique<MenuBarShapeButton>();
    button->setShape (loadIcon (data, size));
    return button;
}

std::unique_ptr<MenuBarTextButton> makeTextButton (const juce::String& text)
{
    auto button = std::make_unique<MenuBarTextButton>();
    button->setText (text);
    return button;
}

int roundToInt (double value)
{
    return juce::roundToInt (value);
}
} // namespace

WfMainMenu::WfMainMenu()
{
    // The order of the add() calls has to match ButtonIndex, since the buttons are later fetched
    // by those values. release() passes ownership to the array.
    buttons.add (makeIconButton (WfResources::menuLogo_path, WfResources::menuLogo_pathSize).release());
    buttons.add (makeIconButton (WfResources::undo_path, WfResources::undo_pathSize).release());
    buttons.add (makeIconButton (WfResources::redo_path, WfResources::redo_pathSize).release());

    snapshotLabel.setText ("Snapshot:");
    previousArrow.setShape (loadIcon (WfResources::arrowPrevious_path, WfResources::arrowPrevious_pathSize));
    nextArrow.setShape (loadIcon (WfResources::arrowNext_path, WfResources::arrowNext_pathSize));

    buttons.add (makeTextButton ("Copy").release());
    buttons.add (makeTextButton ("Paste").release());
    buttons.add (makeTextButton ("Reset").release());
    buttons.add (new MenuBarUsbButton());

    for (auto* button : buttons)
        addAndMakeVisible (button);

    addAndMakeVisible (snapshotLabel);
    addAndMakeVisible (previousArrow);
    addAndMakeVisible (snapshotNumber);
    addAndMakeVisible (nextArrow);

    snapshotNumber.setText (juce::String (snapshotIndex + 1));

    // The hooks are called at click time, so the overrides of a derived class run although the
    // lambdas are created in this constructor.
    buttons[menuButton]->onClick = [this] { showMainMenu(); };
    buttons[usbButton]->onClick = [this] { showDeviceMenu(); };
    snapshotLabel.onClick = [this]
    {
        if (snapshotLabelCallback)
            snapshotLabelCallback();
    };
    previousArrow.onClick = [this] { stepSnapshot (-1); };
    nextArrow.onClick = [this] { stepSnapshot (1); };

    // Colours the new children at once. Inside a constructor this call reaches this class's
    // version, not an override further down.
    lookAndFeelChanged();
}

WfMainMenu::~WfMainMenu() = default;

MenuBarButton* WfMainMenu::getButton (int index) const
{
    return buttons[index];
}

MenuBarUsbButton& WfMainMenu::getUsbButton() const
{
    // The cast holds because the constructor puts a MenuBarUsbButton at this index.
    return *static_cast<MenuBarUsbButton*> (buttons[usbButton]);
}

// Clamps at both ends without wrapping: from index 31 a step of 1 stays at 31, shown as 32, and
// the callback still receives 31.
void WfMainMenu::stepSnapshot (int delta)
{
    snapshotIndex = juce::jlimit (0, numSnapshots - 1, snapshotIndex + delta);
    snapshotNumber.setText (juce::String (snapshotIndex + 1));

    if (snapshotChangedCallback)
        snapshotChangedCallback (snapshotIndex);
}

void WfMainMenu::setSnapshotIndex (int index)
{
    snapshotIndex = juce::jlimit (0, numSnapshots - 1, index);
    snapshotNumber.setText (juce::String (snapshotIndex + 1));
}

void WfMainMenu::lookAndFeelChanged()
{
    MenuBarColourScheme scheme;

    // A look and feel that holds no menu colours leaves the default scheme in place.
    if (auto* holder = dynamic_cast<MenuBarColourSchemeHolder*> (&getLookAndFeel()))
        scheme = holder->menuBarColourScheme;

    topColour = scheme[MenuBarColourScheme::backgroundTop];
    bottomColour = scheme[MenuBarColourScheme::backgroundBottom];

    for (auto* button : buttons)
        button->setColourScheme (scheme);

    snapshotLabel.setColourScheme (scheme);
    previousArrow.setColourScheme (scheme);
    snapshotNumber.setColourScheme (scheme);
    nextArrow.setColourScheme (scheme);
    repaint();
}

void WfMainMenu::paint (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (topColour, 0.0f, 0.0f, bottomColour, 0.0f, height, false));
    g.fillRect (getLocalBounds());
    g.setColour (juce::Colours::black);
    // The line is centred on the lower border, so half of its thickness falls inside the strip.
    g.drawLine (0.0f, height, (float) getWidth(), height, 1.0f);
}

void WfMainMenu::resized()
{
    // All sizes scale with the height. At h = 40 the text height e is 24, the gap between groups
    // 32 and the padding added to each text width 16.
    const auto h = getHeight();
    const auto hf = (float) h;
    const auto e = 0.6f * hf;
    const auto gap = roundToInt (0.8 * h);
    const auto pad = h - roundToInt (0.6 * h);

    auto* copy = buttons[copyButton];
    auto* paste = buttons[pasteButton];
    auto* reset = buttons[resetButton];

    const auto labelWidth = pad + snapshotLabel.getWidthForHeight (e);
    const auto copyWidth = pad + copy->getWidthForHeight (e);
    const auto pasteWidth = pad + paste->getWidthForHeight (e);
    const auto resetWidth = pad + reset->getWidthForHeight (e);

    // Has to add up the same widths and gaps that the place() calls below use, or the group is no
    // longer centred.
    const auto groupWidth = h + h + gap + labelWidth + h + h + h + gap + copyWidth + pasteWidth + gap + resetWidth;
    auto x = (getWidth() - groupWidth) / 2;

    // Each call moves x on by the width it used, so the order of the calls is the order on screen
    // from left to right.
    const auto place = [&] (MenuBarButton& button, int width, float contentHeight)
    {
        button.setBounds (x, 0, width, h);
        button.setContentHeight (contentHeight);
        x += width;
    };

    buttons[menuButton]->setBounds (0, 0, h, h);
    buttons[menuButton]->setContentHeight (0.7f * hf);

    place (*buttons[undoButton], h, 0.75f * hf);
    place (*buttons[redoButton], h, 0.75f * hf);
    x += gap;
    place (snapshotLabel, labelWidth, e);
    place (previousArrow, h, 0.4f * hf);
    place (snapshotNumber, h, e);
    place (nextArrow, h, 0.4f * hf);
    x += gap;
    place (*copy, copyWidth, e);
    place (*paste, pasteWidth, e);
    x += gap;
    place (*reset, resetWidth, e);

    // Sits outside the centred group and leaves 0.2 of the height free on the right: at width 1000
    // and height 40 it covers x 952 to 992.
    buttons[usbButton]->setBounds ((int) ((float) getWidth() - 1.2f * hf), 0, h, h);
    buttons[usbButton]->setContentHeight (hf);

    repaint();
}
