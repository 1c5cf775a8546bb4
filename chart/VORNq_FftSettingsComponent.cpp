/*
 * Builds the analyser's settings window and keeps its controls in step with the registry's
 * non-automatable values. A control's callback writes to the registry, and changes made elsewhere
 * come back through nonAutomatableParamChanged, which moves the control. Sliders are then set with
 * a deferred notification and buttons with none, so an incoming change does not set off an endless
 * exchange. The panel height stands apart: it is written but not followed. The interface scale is
 * read again at every layout and shared by pointer with the tooltip's look. Without a registry the
 * controls still exist, but nothing is written.
 */
#include "chart/VORNq_FftSettingsComponent.h"

#include "controls/ValueTextParser.h"
#include "core/ORNqParamCatalogue.h"
#include "core/ORNqParamsManager.h"
#include "core/SharedConstants.h"

namespace
{
const int followedIds[] = { NonAutomatableParamId::hintsVisible,   NonAutomatableParamId::analyserOnOff,
                            NonAutomatableParamId::analyserResolution, NonAutomatableParamId::analyserSpeed,
                            NonAutomatableParamId::analyserFreeze, NonAutomatableParamId::analyserSlope,
                            NonAutomatableParamId::analyserZoom,   NonAutomatableParamId::analyserChannel };

juce::NormalisableRange<double> rangeOf (int id)
{
    return ORNqParamsManager::getNonAutomatableRange (id);
}
} // namespace

VORNq_FftSettingsComponent::VORNq_FftSettingsComponent (WfParamsManager* p)
    : params (p)
{
    powerLabel.setEditable (false);
    addAndMakeVisible (powerButton);
    powerButton.onClick = [this] { onPowerClicked(); };
    powerButton.setTooltip ("POWER BUTTON - opens the analyzer and chart panel.");

    powerLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb3b6bd));
    powerLabel.setJustificationType (juce::Justification::centred);
    powerLabel.setText ("POWER", juce::dontSendNotification);
    addAndMakeVisible (powerLabel);

    // Five labels for the five whole positions 6 to 10, so the starting value 8 is "med".
    ORN_FFT_Slider::configure (resolution, "RESOLUTION", { "min", "low", "med", "high", "max" },
                               juce::NormalisableRange<double> (6.0, 10.0, 1.0), 8.0, 0.1f, false);
    resolution.onValueChange = [this] { onResolutionChanged(); };
    resolution.addToParent (*this);
    resolution.setTooltip ("RESOLUTION SWITCH - changes the resolution of analyzer frequencies. Higher resolution increases CPU "
                           "usage but displays lower frequencies more precisely.");

    ORN_FFT_Slider::configure (speed, "SPEED", { "slow", "fast" }, rangeOf (NonAutomatableParamId::analyserSpeed), 0.75, 0.1f, true);
    speed.onValueChange = [this] { onSpeedChanged(); };
    speed.addToParent (*this);
    speed.setTooltip ("SPEED SLIDER - changes the fall speed of the analyzer in the gain domain.");

    freezeButton.setButtonText ("Freeze");
    freezeButton.onClick = [this] { onFreezeClicked(); };
    addAndMakeVisible (freezeButton);
    freezeButton.setTooltip ("FREEZE BUTTON - when activated, it sets the fall speed to zero, so the analyzer always shows the "
                             "highest gain values. In this case, changing the SPEED SLIDER has no effect.");

    ORN_FFT_Slider::configure (slope, "SLOPE", { "-6dB", "-3dB", "0dB", "3dB", "6dB" }, rangeOf (NonAutomatableParamId::analyserSlope),
                               (double) getNonAutomatableDefault (NonAutomatableParamId::analyserSlope), 0.1f, true);
    slope.onValueChange = [this] { onSlopeChanged(); };
    slope.addToParent (*this);
    slope.setTooltip ("TILT SLIDER - adjusts the slope of the spectrum analyzer display around 1kHz. Higher frequencies tend to have "
                      "weaker power compared to lower frequencies. This slider allows you to compensate for this difference. The "
                      "parameter value is expressed in dB per octave.");

    // The labels show the span as a positive number, while the value itself is the negative lower
    // end of the scale; the text functions below turn the sign.
    ORN_FFT_Slider::configure (zoom, "ZOOM", { "120dB", "90dB", "60dB", "30dB" }, rangeOf (NonAutomatableParamId::analyserZoom),
                               (double) getNonAutomatableDefault (NonAutomatableParamId::analyserZoom), 0.1f, true);
    zoom.onValueChange = [this] { onZoomChanged(); };
    zoom.addToParent (*this);
    zoom.setTooltip ("ZOOM SLIDER - adjusts the analyzer's gain range in dB.");

    inputButton.setButtonText ("Input");
    inputButton.onClick = [this] { toggleInputSource(); };
    addAndMakeVisible (inputButton);
    inputButton.setTooltip ("INPUT BUTTON - sets the analyzer to show the input signal.");

    outputButton.setButtonText ("Output");
    outputButton.onClick = [this] { toggleOutputSource(); };
    addAndMakeVisible (outputButton);
    outputButton.setTooltip ("OUTPUT BUTTON - sets the analyser to show the output signal.");

    const char* tips[] = { "PANEL SIZE (SMALL) BUTTON - adjusts the height of the analyzer panel to small.",
                           "PANEL SIZE (MEDIUM) BUTTON - adjusts the height of the analyzer panel to medium.",
                           "PANEL SIZE (LARGE) BUTTON - adjusts the height of the analyzer panel to large." };

    for (int k = 0; k < 3; ++k)
    {
        auto& button = heightButtons[k];
        addAndMakeVisible (button);
        button.setButtonText ("Height x" + juce::String (k + 1));
        // The shared group number makes the three buttons exclusive: switching one on switches the
        // others off.
        button.setRadioGroupId (123);
        // The number is captured by value, since the loop variable is gone by the time the icon is
        // painted.
        button.iconPainter = [this, kind = k + 1] (juce::Image& image, int w, int h, juce::Colour colour)
        { renderHeightIcon (kind, image, w, h, colour); };
        button.onClick = [this] { heightButtonClicked(); };
        button.setTooltip (tips[k]);
    }

    // The height is taken once, when the window opens.
    const int height = params != nullptr ? (int) params->getNonAutomatableValue (NonAutomatableParamId::analyserHeight) : 0;
    // Any value other than 1 or 2 selects the small panel, so exactly one button starts switched
    // on.
    const int on = height == 1 ? 1 : (height == 2 ? 2 : 0);

    for (int k = 0; k < 3; ++k)
        heightButtons[k].setToggleState (k == on, juce::dontSendNotification);

    // The scale must be known before setSize, which depends on it: at 1.5 the window is 1080 by
    // 300.
    scale = params != nullptr ? (float) params->getNonAutomatableValue (NonAutomatableParamId::scaleFactor) : 1.0f;
    installTextFunctions();
    setAlwaysOnTop (true);
    setSize ((int) (720.0f * scale), (int) (200.0f * scale));

    // Done last, when the controls are complete, because registering reports the present values at
    // once and these replace the starting values given above.
    if (params != nullptr)
        for (auto id : followedIds)
            params->addNonAutomatableParamListener (this, id, false);
}

VORNq_FftSettingsComponent::~VORNq_FftSettingsComponent()
{
    // Listening ends before the tooltip is torn down, so a late change of hintsVisible cannot
    // create it again.
    if (params != nullptr)
        for (auto id : followedIds)
            params->removeNonAutomatableParamListener (this, id);

    setTooltipsShown (false);
}

// Sets the modifier keys of the four sliders: the first resets a value, the second gives fine
// control. The resolution takes the reset key only.
void VORNq_FftSettingsComponent::setSliderModifiers (int resetModifier, int fineModifier)
{
    // The resolution steps whole orders: its fine key stays shift in every module.
    resolution.resetModifier = resetModifier;
    resolution.fineModifier = juce::ModifierKeys::shiftModifier;

    for (auto* s : { &speed, &slope, &zoom })
    {
        s->resetModifier = resetModifier;
        s->fineModifier = fineModifier;
    }
}

//==============================================================================
void VORNq_FftSettingsComponent::installTextFunctions()
{
    speed.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 0) + "%"; };
    speed.valueFromTextFunction = [this] (const juce::String& text)
    {
        // The parser gets a copy because the text is const and the number is read back from the
        // same string. Typing 80 gives 0.8.
        auto t = text;
        if (evaluateValueText (t, "%"))
            return t.getDoubleValue() / 100.0;

        // Unreadable text gives back the present value. A JUCE slider announces nothing when its
        // value stays the same, so valueChanged is called by hand here and in the two functions
        // below.
        speed.valueChanged();
        return speed.getValue();
    };

    slope.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB/oct."; };
    slope.valueFromTextFunction = [this] (const juce::String& text)
    {
        auto t = text;
        if (evaluateValueText (t, "dB"))
        {
            // Clamping can land on the value the slider already has, for instance when it stands
            // at its maximum and a larger number is typed. That too would pass without a
            // notification, hence the call by hand.
            const auto v = juce::jlimit (slope.getMinimum(), slope.getMaximum(), t.getDoubleValue());
            if (v == slope.getValue())
                slope.valueChanged();
            return v;
        }

        slope.valueChanged();
        return slope.getValue();
    };

    // A stored -90 reads "90.0 dB".
    zoom.textFromValueFunction = [] (double v) { return juce::String (-v, 1) + " dB"; };
    zoom.valueFromTextFunction = [this] (const juce::String& text)
    {
        auto t = text;
        // The sign typed does not matter: 90 and -90 both become -90.
        if (evaluateValueText (t, "dB"))
            return -std::abs (t.getDoubleValue());

        zoom.valueChanged();
        return zoom.getValue();
    };

    // The sliders got their values before these functions existed, so each is told once to go
    // through its change handling again. The resolution has no text functions and is left out.
    for (auto* s : { &speed, &slope, &zoom })
        s->valueChanged();
}

// The way to the registry for every control except the height buttons. It passes this component
// along with the value, where heightButtonClicked passes null.
void VORNq_FftSettingsComponent::write (int id, juce::var value)
{
    if (params != nullptr)
        params->setNonAutomatableValue (this, id, value);
}

void VORNq_FftSettingsComponent::onPowerClicked() { write (NonAutomatableParamId::analyserOnOff, powerButton.getToggleState()); }
// Rounded so that the registry receives a whole number; the view uses it as an index.
void VORNq_FftSettingsComponent::onResolutionChanged() { write (NonAutomatableParamId::analyserResolution, juce::roundToInt (resolution.getValue())); }
void VORNq_FftSettingsComponent::onSpeedChanged() { write (NonAutomatableParamId::analyserSpeed, speed.getValue()); }
void VORNq_FftSettingsComponent::onFreezeClicked() { write (NonAutomatableParamId::analyserFreeze, freezeButton.getToggleState()); }
void VORNq_FftSettingsComponent::onSlopeChanged() { write (NonAutomatableParamId::analyserSlope, slope.getValue()); }
void VORNq_FftSettingsComponent::onZoomChanged() { write (NonAutomatableParamId::analyserZoom, zoom.getValue()); }

// Flips the input and leaves the output as it is. It works from the stored code and not from the
// button's own state, so the two cannot drift apart.
void VORNq_FftSettingsComponent::toggleInputSource()
{
    if (params == nullptr)
        return;

    // Channel codes: 0 input only, 1 output only, 2 both, 3 none.
    const int next[] = { 3, 2, 1, 0 };
    const int code = (int) params->getNonAutomatableValue (NonAutomatableParamId::analyserChannel);

    // A code outside 0..3 is left alone; it would also read past the table.
    if (juce::isPositiveAndBelow (code, 4))
        write (NonAutomatableParamId::analyserChannel, next[code]);
}

void VORNq_FftSettingsComponent::toggleOutputSource()
{
    if (params == nullptr)
        return;

    // The same for the output: input only becomes both and back (0 and 2), output only becomes
    // none and back (1 and 3).
    const int next[] = { 2, 3, 0, 1 };
    const int code = (int) params->getNonAutomatableValue (NonAutomatableParamId::analyserChannel);

    if (juce::isPositiveAndBelow (code, 4))
        write (NonAutomatableParamId::analyserChannel, next[code]);
}

// All three buttons share this handler, so it looks for the one that is on; its index, 0 to 2, is
// the stored height.
void VORNq_FftSettingsComponent::heightButtonClicked()
{
    if (params == nullptr)
        return;

    for (int k = 0; k < 3; ++k)
    {
        if (heightButtons[k].getToggleState())
        {
            // Clicking the button of the present height writes nothing, so listeners are not told
            // of a change that did not happen.
            if ((int) params->getNonAutomatableValue (NonAutomatableParamId::analyserHeight) != k)
                params->setNonAutomatableValue (nullptr, NonAutomatableParamId::analyserHeight, k);

            return;
        }
    }
}

void VORNq_FftSettingsComponent::nonAutomatableParamChanged (int id, juce::var value)
{
    // Reads the registry instead of the value passed in, so the control gets the newest state. The
    // registry needs no null check here: this object registers only when there is one.
    auto current = [this, id] { return params->getNonAutomatableValue (id); };

    switch (id)
    {
        // The deferred notification runs the slider's handler later, outside the registry's call.
        // It writes back the value just received, and setting a slider to the value it already has
        // ends the exchange.
        case NonAutomatableParamId::analyserResolution: resolution.setValue ((double) current(), juce::sendNotificationAsync); break;
        case NonAutomatableParamId::analyserSpeed:      speed.setValue ((double) current(), juce::sendNotificationAsync); break;
        case NonAutomatableParamId::analyserSlope:      slope.setValue ((double) current(), juce::sendNotificationAsync); break;
        case NonAutomatableParamId::analyserZoom:       zoom.setValue ((double) current(), juce::sendNotificationAsync); break;
        // Without a notification the button's onClick does not run, so nothing is written back.
        case NonAutomatableParamId::analyserFreeze:     freezeButton.setToggleState ((bool) current(), juce::dontSendNotification); break;
        case NonAutomatableParamId::analyserOnOff:      powerButton.setToggleState ((bool) value, juce::dontSendNotification); break;

        case NonAutomatableParamId::analyserChannel:
        {
            const int code = (int) value;
            // Code 2 lights both buttons and code 3 neither.
            inputButton.setToggleState (code == 0 || code == 2, juce::dontSendNotification);
            outputButton.setToggleState (code == 1 || code == 2, juce::dontSendNotification);
            break;
        }

        case NonAutomatableParamId::hintsVisible:
            setTooltipsShown ((bool) value);
            break;

        default:
            break;
    }
}

// Creates or removes the tooltip window together with its look. Asking for the state that already
// holds does nothing, so repeated calls are harmless.
void VORNq_FftSettingsComponent::setTooltipsShown (bool shown)
{
    if (shown && tooltipWindow == nullptr)
    {
        // As a child of this component the tip appears inside the window, after the mouse has
        // rested for 500 ms.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 500);
        // The look keeps the address of scale, so tips follow a later change of scale without
        // being created again.
        tooltipLook = std::make_unique<ToolTipWindow_LAF> (&scale);
        tooltipWindow->setLookAndFeel (tooltipLook.get());
        // The tip has rounded corners and a slightly transparent fill, so what lies behind it must
        // be painted too.
        tooltipWindow->setOpaque (false);
    }
    else if (! shown && tooltipWindow != nullptr)
    {
        // The look is detached and the window destroyed before the look itself, since a JUCE
        // component must not outlive the look it uses.
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
        tooltipLook.reset();
    }
}

//==============================================================================
void VORNq_FftSettingsComponent::renderHeightIcon (int kind, juce::Image& image, int w, int h, juce::Colour colour) const
{
    // Drawn at twice the button's size, and at least one pixel each way, as a button without a
    // size would ask for an empty image. A button of 40 by 20 gets 80 by 40.
    image = juce::Image (juce::Image::ARGB, juce::jmax (1, 2 * w), juce::jmax (1, 2 * h), true);
    juce::Graphics g (image);
    const auto W = (float) (2 * w), H = (float) (2 * h), t = 2.0f * scale;

    g.setColour (colour);
    g.drawLine (W / 5.0f, H / 5.0f, 4.0f * W / 5.0f, H / 5.0f, 4.0f * t);

    // Shares of the tallest box. In an image 40 high the boxes start at 8 and are 14, 21 and 28
    // high, so even the largest ends at 36, inside the image.
    const float heights[] = { 0.5f, 0.75f, 1.0f };

    // Guards the table index; any other kind draws just the bar.
    if (kind >= 1 && kind <= 3)
        g.drawRect (W / 5.0f, H / 5.0f, 3.0f * W / 5.0f, 0.7f * H * heights[kind - 1], t);
}

void VORNq_FftSettingsComponent::resized()
{
    // Read at each layout, so a window resized after a change of scale is laid out with the new
    // one.
    if (params != nullptr)
        scale = (float) params->getNonAutomatableValue (NonAutomatableParamId::scaleFactor);

    const float s = scale;
    const int H = getHeight();
    // Cuts the fraction off instead of rounding: 75 at a scale of 1.3 is 97.
    auto at = [] (float v) { return (int) v; };

    powerLabel.setBounds (at (40 * s), at (15 * s), at (75 * s), at (20 * s));
    powerLabel.setFont (getFontRegular().withHeight (juce::jlimit (0.1f, 10000.0f, 17.0f * s)));
    powerButton.setBounds (at (44 * s), at (54 * s), at (70 * s), at (70 * s));
    resolution.setBoundsWithLabels (at (180 * s), at (50 * s), at (75 * s), at (75 * s));
    speed.setBoundsWithLabels (at (320 * s), at (50 * s), at (75 * s), at (75 * s));
    slope.setBoundsWithLabels (at (460 * s), at (50 * s), at (75 * s), at (75 * s));
    zoom.setBoundsWithLabels (at (600 * s), at (50 * s), at (75 * s), at (75 * s));

    // Measured from the bottom edge. At scale 1 the row runs from 165 to 185, inside the dark
    // strip that paint draws from 150 down.
    const int rowY = at ((float) H - 35 * s);
    inputButton.setBounds (juce::roundToInt (31 * s), rowY, juce::roundToInt (46 * s), at (20 * s));
    // Each button starts from its neighbour's actual right edge, so rounding cannot open or close
    // the gaps: at scale 1 they begin at 31, 81 and 143.
    outputButton.setBounds (at ((float) inputButton.getRight() + 4 * s), rowY, juce::roundToInt (46 * s), at (20 * s));
    freezeButton.setBounds (at ((float) outputButton.getRight() + 16 * s), rowY, at (40 * s), at (20 * s));

    // At scale 1 the three buttons begin at 572, 616 and 660, each 40 wide with a gap of 4, and
    // end 20 short of the window's edge.
    const auto base = (float) juce::roundToInt (412 * s);
    heightButtons[0].setBounds (at (120 * s + base + 40 * s), rowY, at (40 * s), at (20 * s));
    heightButtons[1].setBounds (at (160 * s + base + 44 * s), rowY, at (40 * s), at (20 * s));
    heightButtons[2].setBounds (at (200 * s + base + 48 * s), rowY, at (40 * s), at (20 * s));
}

void VORNq_FftSettingsComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b4b60), 0, 0, juce::Colour (0xff223247), 0, (float) getHeight(), false));
    g.fillAll();

    const int quarter = juce::roundToInt ((float) getHeight() / 4.0f);
    // The cast picks the byte version of withAlpha, where 0x40 is about a quarter of full opacity;
    // a plain int would fit the byte and the float version equally well and not compile.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRect (0, getHeight() - quarter, getWidth(), quarter);
}

//==============================================================================
juce::TextLayout VORNq_FftSettingsComponent::ToolTipWindow_LAF::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    // Both measuring and drawing lay the text out here, so the line breaks in the tip match the
    // size worked out for it.
    const auto s = *scale;
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, juce::Font (juce::jlimit (0.1f, 10000.0f, 14.0f * s)), colour);

    juce::TextLayout layout;
    // Lines are at most 400 wide at scale 1 and broken to similar lengths, so the last one is not
    // left with a single word.
    layout.createLayoutWithBalancedLineLengths (string, (float) juce::roundToInt (400.0f * s));
    return layout;
}

juce::Rectangle<int> VORNq_FftSettingsComponent::ToolTipWindow_LAF::getTooltipBounds (const juce::String& text, juce::Point<int> mouse,
                                                                                   juce::Rectangle<int> parentArea)
{
    const auto s = *scale;
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    // The extra 20 leaves a margin of 10 on each side, the same that drawTooltip takes off again.
    const int w = (int) layout.getWidth() + juce::roundToInt (20 * s);
    const int h = (int) layout.getHeight() + juce::roundToInt (20 * s);
    // The tip opens towards the roomier half. In an area 720 wide at scale 1, a tip 200 wide goes
    // to 288 for a mouse at 500, and to 124 for a mouse at 100.
    const int x = mouse.x > parentArea.getCentreX() ? mouse.x - juce::roundToInt (12 * s) - w : mouse.x + juce::roundToInt (24 * s);
    const int y = mouse.y > parentArea.getCentreY() ? mouse.y - juce::roundToInt (6 * s) - h : mouse.y + juce::roundToInt (6 * s);
    // Moves the tip back inside when it would still stick out, as a wide tip near the centre can.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VORNq_FftSettingsComponent::ToolTipWindow_LAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto s = *scale;
    const juce::Rectangle<float> area (0, 0, (float) width, (float) height);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (area, 10 * s);
    g.setColour (juce::Colours::black);
    // Pulled in by half the line's width so the stroke is not cut off at the edge; the radius
    // shrinks by the same half to stay parallel to the corner.
    g.drawRoundedRectangle (area.reduced (s / 2), 9.5f * s, s);
    layoutTooltipText (text, juce::Colours::black).draw (g, area.reduced (10 * s));
}
