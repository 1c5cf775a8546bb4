#pragma once

#include "chart/ORN_FFT_Slider_LAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ORN_FFT_Slider;

/** A value printed around a knob; a press sets the knob to it. */
class ORN_FFT_SliderValueLabel : public juce::Label
{
public:
    ORN_FFT_SliderValueLabel (const juce::String& text, double value, ORN_FFT_Slider* owner);

    void mouseDown (const juce::MouseEvent&) override;

    double value = 0.0;
    bool hasValue = false;
    ORN_FFT_Slider* owner = nullptr;
};

/** A label that can act as the caption of a toggle button; unlinked it is a plain label. */
class SliderDescLabel : public juce::Label
{
public:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Colour normalTextColour;
    bool hovered = false;
    juce::Button* linkedButton = nullptr;
    bool clickable = false;
    bool lastToggleState = false;
};

/** A knob of the analyser settings with a name above, clickable value labels around it and an
    optional value box below. It knows nothing of the registry: its owner connects it through
    onValueChange and the text functions. */
class ORN_FFT_Slider : public juce::Slider,
                       public juce::Label::Listener
{
public:
    ORN_FFT_Slider();
    ~ORN_FFT_Slider() override;

    static void configure (ORN_FFT_Slider& slider, const juce::String& name, const juce::StringArray& valueLabels,
                           juce::NormalisableRange<double> range, double resetValue, float fineFactor, bool withValueBox);

    /** Adds the name label, the value labels, the knob and (hidden) the value box. */
    void addToParent (juce::Component& parent);
    virtual void setBoundsWithLabels (int x, int y, int width, int height) = 0;
    virtual void setTransformWithLabels (const juce::AffineTransform& transform) = 0;

    void valueChanged() override;
    void labelTextChanged (juce::Label* label) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    juce::Label& getValueBox() noexcept { return valueBox; }
    SliderDescLabel& getNameLabel() noexcept { return nameLabel; }
    int getNumValueLabels() const noexcept { return valueLabels.size(); }
    ORN_FFT_SliderValueLabel* getValueLabel (int index) const noexcept { return valueLabels[index]; }
    bool hasValueBox() const noexcept { return valueBoxShown; }

    double resetValue = 0.0;
    float fineFactor = 1.0f;
    /** Modifier flags (mouse buttons ignored) that reset the knob on a press / make a drag fine. */
    int resetModifier = juce::ModifierKeys::ctrlModifier;
    int fineModifier = juce::ModifierKeys::shiftModifier;
    juce::Colour valueLabelColour { 0xffb3b6bd };

protected:
    bool heldModifiersEqual (const juce::ModifierKeys& mods, int flags) const noexcept;
    void refreshValueBox();

    juce::Label valueBox;
    bool valueBoxShown = true;
    SliderDescLabel nameLabel;
    juce::OwnedArray<ORN_FFT_SliderValueLabel> valueLabels;
    juce::Time lastWheelTime;
    juce::Colour valueBoxTextColour { 0xff181419 };
    double dragStartValue = 0.0;
    float dragStartY = 0.0f, currentY = 0.0f;
    bool fine = false;
    bool valuePicked = false;
    bool dragging = false, mouseIsDown = false, wheelMoving = false;
    bool valueChangedFlag = false;
};

/** The round knob form: vertical drags, value dots, reset on the reset modifier. */
class ORN_FFT_RotarySlider : public ORN_FFT_Slider
{
public:
    ORN_FFT_RotarySlider();
    ~ORN_FFT_RotarySlider() override;

    void setBoundsWithLabels (int x, int y, int width, int height) override;
    void setTransformWithLabels (const juce::AffineTransform& transform) override;

    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int getHoveredValueDot() const noexcept { return hoveredValueDot; }
    ORN_FFT_Slider_LAF& getKnobLook() noexcept { return look; }

private:
    ORN_FFT_Slider_LAF look;
    int hoveredValueDot = -1;
};
