#pragma once

#include "controls/ORNq_Slider.h"

#include <memory>

class ORNq_Encoder;
class ORNq_LAF;

/** The encoder's name, one word per line, left of the knob; its mouse events go to the knob. */
class ORNq_EncoderLabel : public juce::Component
{
public:
    explicit ORNq_EncoderLabel (ORNq_Encoder& owner);

    void paint (juce::Graphics& g) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    int getNumLines() const noexcept { return lines.size(); }
    const juce::StringArray& getLines() const noexcept { return lines; }
    void setLines (const juce::StringArray& newLines);
    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

private:
    juce::StringArray lines;
    juce::Colour textColour { 0xffe8e8e8 };
    juce::Font font;
    ORNq_Encoder* owner;
    bool doubleClicked = false;

    JUCE_DECLARE_NON_COPYABLE (ORNq_EncoderLabel)
};

/** The front panel's large knob: a turning cap that follows every drag, half the base knob's
    drag speed, a name label, a wheel that follows "QUANTIZE KNOBS", and for "HI BOOST CURVE"
    two pictograms that set the ends of the range. */
class ORNq_Encoder : public ORNq_Slider
{
public:
    ORNq_Encoder();
    ~ORNq_Encoder() override;

    void attachToParameter (WfParamsManager* registry, const int& id) override;
    void addToParent (juce::Component& parent, const bool& visible) override;
    void createPictograms() override;
    float getWheelDelta (float v, float d) override;

    void lookAndFeelChanged() override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    ORNq_EncoderLabel& getNameLabel() noexcept { return nameLabel; }
    bool isQuantized() const noexcept { return quantized; }
    float getWheelSensitivity() const noexcept { return wheelSensitivity; }
    float getWheelAccumulator() const noexcept { return wheelAccumulator; }
    juce::Component* getNarrowPictogram() const noexcept { return narrowPictogram.get(); }
    juce::Component* getWidePictogram() const noexcept { return widePictogram.get(); }

    /** The label's name lines for an automatable id: its words without the channel mark. */
    static juce::StringArray nameLinesForId (int id);

protected:
    /** Makes one of the "HI BOOST CURVE" pictograms (wide or narrow), owned by this knob;
        none here, so the encoder works without them. */
    virtual std::unique_ptr<juce::Component> createPictogram (bool wide);

    void startDragAt (const juce::MouseEvent& e) override;
    void applyQuantize (bool shouldQuantize);

    bool lookAndFeelFound = false;
    ORNq_LAF* productLookAndFeel = nullptr;
    ORNq_EncoderLabel nameLabel { *this };
    std::unique_ptr<juce::Component> narrowPictogram, widePictogram;
    bool pictogramsCreated = false;
    float wheelSensitivity = 1.0f;
    juce::NormalisableRange<double> continuousRange { 0.0, 1.0, 0.0 };
    float wheelAccumulator = 0.0f;
    bool quantized = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_Encoder)
};
