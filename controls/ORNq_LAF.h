#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** The product's look-and-feel. Knobs are composed at paint time from six layer images kept
    in the process-wide ImageCache (so every instance of the process shares them); the round
    push buttons likewise from four images. Popup menus and value boxes get the dark style. */
class ORNq_LAF : public juce::LookAndFeel_V4
{
public:
    ORNq_LAF();
    ~ORNq_LAF() override;

    /** Sets the knob geometry for this width and makes sure the layers exist. All knobs that
        draw through one instance share one width; the same width again does nothing. */
    virtual void setKnobSize (const int& width);
    /** Makes sure the four push-button images of this size exist. */
    virtual void renderButtonImages (const int& size);
    /** Body with the detent dots, and the lit detent marker. */
    virtual void renderKnobBody();
    virtual void renderKnobHighlight();
    /** Cap outline and the knob's cast shadow. */
    virtual void renderKnobRing();
    /** The metallic bevel and the noisy cap that turns with drags. */
    virtual void renderKnobPointer();

    /** Appends a cap slot for one knob and returns its index. */
    int registerKnob();
    /** Moves a knob's cap during a drag; returns the new cap angle in radians. */
    float updateCapRotation (float delta, int slotIndex);
    /** The knob's drag start turn becomes its current turn. */
    void commitCapRotation (int slotIndex);

    int getNumKnobSlots() const noexcept { return knobCount; }
    /** The slot's cap angle, 0 for an unknown slot. */
    float getCapAngle (int slotIndex) const noexcept;

    /** The lit detent dot (0 to 16) of a knob bound to paramId, for its slider proportion and value. */
    static int detentIndexFor (int paramId, float sliderPos, double value) noexcept;
    /** The cap turn (a fraction of one turn, in hundredths) after a drag of delta from startTurn. */
    static float capTurnAfterDrag (float startTurn, float delta) noexcept;

    /** Composes a registered knob's layers; drawRotarySlider calls this once it has checked the slot. */
    void drawKnobLayers (juce::Graphics& g, int slotIndex, int detentIndex, float startAngle, float endAngle);

    float getKnobScale() const noexcept { return knobScale; }
    int getKnobWidth() const noexcept { return knobWidth; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override {}

    void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    /** The cap slot a product knob registered with this instance, or -1 when the slider is not
        a product knob or its slot is not one of ours. */
    int findKnobSlot (juce::Slider& slider) const;
    /** The automatable id a product knob is bound to, or -1. */
    static int findKnobParamId (juce::Slider& slider);

    /** A label that is not a value box: its text in its own font and colours, as lettering. */
    static void drawPlainLabel (juce::Graphics& g, juce::Label& label);

    /** Draws an image only when it exists and there is something to paint into. */
    static void drawLayer (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

    float knobScale = 1.0f;
    float knobCentre = 0.0f;
    float capDiameter = 0.0f;
    float capRadius = 0.0f;
    float ringWidth = 0.0f;
    float lineWidth = 0.0f;
    int knobWidth = 0;

    juce::Image bodyImage, ringImage, highlightImage, capImage, bevelImage, markerImage;

    std::vector<std::unique_ptr<std::atomic<float>>> startTurns;
    std::vector<float> currentTurns;
    std::vector<float> capAngles;
    int knobCount = 0;

    juce::Font labelFont;
    juce::Colour labelFillColour { 0xffe8e8e8 };
    juce::Colour labelOutlineColour { 0xff181419 };
    juce::Colour labelTextColour { 0xff181419 };

    juce::Image buttonFaceImage, buttonGlowImage, buttonShadowImage, buttonDarkImage;
    float buttonFaceOffset = 0.0f;
    float buttonSize = 2.0f;
    float buttonShadowOffset = 0.0f;

    juce::int64 ringHash = 4, bevelHash = 5, capHash = 6, highlightHash = 7;

    static constexpr juce::int64 bodyHash = 3;
    static constexpr juce::int64 markerHash = 8;
    static constexpr juce::int64 buttonFaceHash = 13;
    static constexpr juce::int64 buttonShadowHash = 14;
    static constexpr juce::int64 buttonDarkHash = 15;
    static constexpr juce::int64 buttonGlowHash = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_LAF)
};
