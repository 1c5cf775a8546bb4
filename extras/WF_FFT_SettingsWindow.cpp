/*
 * Builds a panel of controls, each tied by id to one value of the registry, and a window that
 * shows it. A change by the user runs the control's callback, then a handleParam method, and
 * reaches the registry only if the stored value differs. Only the on/off value travels the other
 * way, through the listener callback. The window holds the panel as a member and deletes itself
 * when closed.
 */
#include "extras/WF_FFT_SettingsWindow.h"

WF_FFT_SettingsComponent::WF_FFT_SettingsComponent (WfParamsManager& registry, Ids ids, bool withButtons)
    : paramsManager (registry),
      paramId1 (ids.onOff), paramId2 (ids.sources), paramId3 (ids.zoom), paramId4 (ids.freeze),
      paramId5 (ids.tilt), paramId6 (ids.speed), paramId7 (ids.resolution), scaleParamId (ids.scale)
{
    toggleButton = std::make_unique<juce::ToggleButton> ("Analyser");
    toggleButton->onClick = [this] { handleParam1 (toggleButton->getToggleState()); };

    // Each callback keeps a raw pointer to its own slider. The slider owns the callback, so the
    // pointer cannot outlive what it points to.
    const auto makeSlider = [this] (double min, double max, double step, std::function<void (double)> handler)
    {
        auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        s->setRange (min, max, step);
        s->setTextBoxIsEditable (true);
        s->onValueChange = [raw = s.get(), handler] { handler (raw->getValue()); };
        addAndMakeVisible (*s);
        return s;
    };

    slider1 = makeSlider (30.0, 120.0, 0.1, [this] (double v) { handleParam3 ((float) v); });
    slider2 = makeSlider (-6.0, 6.0, 0.1, [this] (double v) { handleParam5 ((float) v); });
    slider3 = makeSlider (0.0, 1.0, 0.01, [this] (double v) { handleParam6 ((float) v); });
    // The range 0 to 2 in steps of 1 yields a whole source number. It writes the same value as the
    // Input (0) and Output (1) buttons below.
    slider4 = makeSlider (0.0, 2.0, 1.0, [this] (double v) { handleParam2 (juce::roundToInt (v)); });

    centreControl = std::make_unique<juce::ComboBox>();

    // Sizes double from 8 (i = 0) through 2048 (i = 8) to 65536 (i = 13). Item ids start at 1
    // because a ComboBox reserves 0 for "nothing selected".
    for (int i = 0; i < 14; ++i)
        centreControl->addItem (juce::String (1 << (i == 0 ? 3 : i + 3)), i + 1);

    // The zero-based item index is stored, not the id or the FFT size: choosing 2048 writes 8.
    centreControl->onChange = [this] { handleParam7 (centreControl->getSelectedItemIndex()); };

    addAndMakeVisible (*toggleButton);
    addAndMakeVisible (*centreControl);

    // The three buttons exist together or not at all, which is why resized() tests only the first.
    if (withButtons)
    {
        button1 = std::make_unique<juce::TextButton> ("Freeze");
        button1->setClickingTogglesState (true);
        button1->onClick = [this] { handleParam4 (button1->getToggleState()); };
        button2 = std::make_unique<juce::TextButton> ("Input");
        button2->onClick = [this] { handleParam2 (0); };
        button3 = std::make_unique<juce::TextButton> ("Output");
        button3->onClick = [this] { handleParam2 (1); };

        for (auto* b : { button1.get(), button2.get(), button3.get() })
            addAndMakeVisible (*b);
    }

    if (paramId1 >= 0)
        paramsManager.addNonAutomatableParamListener (this, paramId1, false);
}

WF_FFT_SettingsComponent::~WF_FFT_SettingsComponent()
{
    // Uses the same test as the constructor, so adding and removing stay paired. It runs before
    // the members go, since the callback uses toggleButton.
    if (paramId1 >= 0)
        paramsManager.removeNonAutomatableParamListener (this, paramId1);

    extraComponent.reset();
}

void WF_FFT_SettingsComponent::write (int id, const juce::var& value)
{
    if (id <= 0)
        return;

    // Unchanged values send nothing (an unknown id reads as -1 and is ignored by the registry).
    if (paramsManager.getNonAutomatableValue (id) != value)
        paramsManager.setNonAutomatableValue (nullptr, id, value);
}

// Unlike write(), this has no check for an unbound id, so paramId7 goes to the registry whatever
// it is.
void WF_FFT_SettingsComponent::handleParam7 (const int& v)
{
    if (paramsManager.getNonAutomatableValue (paramId7) != juce::var (v))
        paramsManager.setNonAutomatableValue (nullptr, paramId7, v);
}

void WF_FFT_SettingsComponent::nonAutomatableParamChanged (int id, juce::var value)
{
    // The notification runs onClick and so handleParam1(). The comparison in write() stops the
    // echo there when the registry already holds this value.
    if (id == paramId1)
        toggleButton->setToggleState ((bool) value, juce::sendNotification);
}

// Any index other than 1, 2 or 3 gives the fourth slider, so the reference is always to a real
// slider.
juce::Slider& WF_FFT_SettingsComponent::getSlider (int index) noexcept
{
    switch (index)
    {
        case 1: return *slider1;
        case 2: return *slider2;
        case 3: return *slider3;
        default: return *slider4;
    }
}

// Returns null for an index outside 1 to 3, and for every index when the panel was built without
// buttons.
juce::TextButton* WF_FFT_SettingsComponent::getButton (int index) noexcept
{
    return index == 1 ? button1.get() : index == 2 ? button2.get() : index == 3 ? button3.get() : nullptr;
}

void WF_FFT_SettingsComponent::resized()
{
    // A stored value of 1.5 gives scale 1, and 3.0 gives 2. With a scale id bound, this replaces
    // whatever setLayoutScale() set.
    if (scaleParamId >= 0)
        scale = (float) (double) paramsManager.getNonAutomatableValue (scaleParamId) / 1.5f;

    const auto a = scale;
    const auto r = [] (float x, float y, float w, float h) { return juce::Rectangle<int> ((int) x, (int) y, (int) w, (int) h); };

    toggleButton->setBounds (r (40 * a, 53 * a, 120 * a, 150 * a));

    auto x = 230.0f;

    // At scale 1 the sliders start at x = 230, 420, 610 and 800, so the last ends at 925 of the
    // 960 wide panel. The text box is set again here because its size follows the scale too.
    for (auto* s : { slider1.get(), slider2.get(), slider3.get(), slider4.get() })
    {
        s->setBounds (r (x * a, 53 * a, 125 * a, 150 * a));
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (125 * a), (int) (30 * a));
        x += 190.0f;
    }

    // Centres the box under the second slider: 420 + 62.5 = 482.5 at scale 1, giving a left edge
    // of 422 after truncation.
    const auto centreX = 420.0f * a + 125.0f * a / 2.0f;
    centreControl->setBounds (r (centreX - 60 * a, 213 * a, 120 * a, 50 * a));

    if (button1 != nullptr)
    {
        // The buttons hang from the bottom edge. At height 320 and scale 1 they start at y = 270,
        // just below the box that ends at 263.
        const auto h = (float) getHeight();
        button1->setBounds (r (15 * a, h - 50 * a, 120 * a, 40 * a));
        button2->setBounds (r (139 * a, h - 50 * a, 120 * a, 40 * a));
        button3->setBounds (r (263 * a, h - 50 * a, 120 * a, 40 * a));
    }
}

//==============================================================================
WF_FFT_SettingsWindow::WF_FFT_SettingsWindow (WfParamsManager& registry, WF_FFT_SettingsComponent::Ids ids, bool withButtons)
    : juce::DocumentWindow ("Analyser settings", juce::Colour (0xff252629), juce::DocumentWindow::closeButton),
      panel (registry, ids, withButtons)
{
    setUsingNativeTitleBar (false);
    // Non-owned because the panel is a member; an owning window would delete it as well.
    setContentNonOwned (&panel, false);
    panel.setSize (960, 320);
    setSize (960, 320 + getTitleBarHeight());
    setWantsKeyboardFocus (true);
}

WF_FFT_SettingsWindow::~WF_FFT_SettingsWindow()
{
    // Members are destroyed before the base class, so the base must let go of the panel first.
    clearContentComponent();
}

bool WF_FFT_SettingsWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        // This deletes the window, so nothing of the object may be touched afterwards; the return
        // uses only a constant.
        closeButtonPressed();
        return true;
    }

    return false;
}

// Requires a window created with new.
void WF_FFT_SettingsWindow::closeButtonPressed()
{
    // The window goes on its own; owners keep a SafePointer, which then reads null.
    delete this;
}
