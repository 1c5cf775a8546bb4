#pragma once

#include "controls/Wf_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The 32 snapshot buttons, two rows of 16, each showing its number on a two-digit segment
    display; the button of the current snapshot is lit. */
class WfSnapshots : public Wf_ComponentWithHint<juce::Component>
{
public:
    static constexpr int numButtons = 32;
    static constexpr int radioGroup = 897132;

    /** One button: a slanted 16-segment display of two places. */
    class SnapshotNumber : public juce::Button
    {
    public:
        explicit SnapshotNumber (int number);

        int getNumber() const noexcept { return number; }

        /** Where the display sits, in the button's own coordinates. */
        void setDigitArea (juce::Rectangle<float> area);
        juce::Rectangle<float> getDigitArea() const noexcept { return digitArea; }

        const juce::Path& getGhostPath() const noexcept { return ghostPath; }
        const juce::Path& getDigitPath() const noexcept { return digitPath; }
        const juce::AffineTransform& getPathTransform() const noexcept { return pathTransform; }

        /** The unlit number's colour, and the colour of segments that are no part of it. */
        static juce::Colour getDimDigitColour();
        static juce::Colour getGhostColour();

        static constexpr juce::uint32 bodyColour = 0xff111111;
        static constexpr juce::uint32 displayColour = 0xfff32426;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void resized() override;

    private:
        int number;
        juce::Path ghostPath;
        juce::Path digitPath;
        juce::AffineTransform pathTransform;
        juce::Rectangle<float> digitArea;

        JUCE_DECLARE_NON_COPYABLE (SnapshotNumber)
    };

    WfSnapshots();
    ~WfSnapshots() override;

    /** Called with the index 0..31 of a button clicked on (also when it was lit already). */
    std::function<void (int)> onSnapshotClicked;

    /** Lights button clamp(index, 0, 31) without calling onSnapshotClicked. */
    void selectButton (int index);

    SnapshotNumber& getButton (int index) { return *buttons[(size_t) juce::jlimit (0, numButtons - 1, index)]; }
    int getLitButton() const;

    bool isHovered() const noexcept { return hovered; }

    /** The paths of a button's two places: every segment, and those of its own number. */
    static void buildDigitPaths (int number, juce::Path& ghost, juce::Path& digits);

    static constexpr juce::uint32 backgroundColour = 0xff1d1c1c;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool isAnyPointerOver() const;

    std::array<std::unique_ptr<SnapshotNumber>, numButtons> buttons;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE (WfSnapshots)
};
