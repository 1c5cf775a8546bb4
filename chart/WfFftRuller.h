#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** The analyser's scale: grid lines, level labels down the left edge, frequency labels along
    the bottom and a cursor read-out of the level and frequency under the mouse, each cached as
    an outline path and rebuilt only after a change. Not a component: its owner sizes it and
    calls the paint operations from its own paint. Message thread only. */
class WfFftRuller
{
public:
    WfFftRuller();
    virtual ~WfFftRuller();

    /** x and y are ignored; only the size counts. */
    virtual void setSize (int x, int y, int width, int height);
    virtual void paintFrequencyLabels (juce::Graphics& g);
    virtual void paintCursorReadout (juce::Graphics& g);
    virtual void createLevelLabels (juce::Path& path);
    virtual void createGrid (juce::Path& path);
    virtual void createCursorLabel (juce::Path& path);
    virtual void createFrequencyLabels (juce::Path&) {}

    void paintGrid (juce::Graphics& g);
    void paintLevelLabels (juce::Graphics& g);

    void setFrequencyRange (float minHz, float maxHz);
    void setLevelRange (float minDecibels, float maxDecibels);
    void setLineThickness (float thickness);
    void setLabelFont (const juce::Font& font);
    /** Sets the read-out font and renders the read-out boxes' shaded backgrounds. */
    void setFontAndRender (const juce::Font& font, juce::Colour shadowColour);
    void setCursorVisible (bool visible);
    void setCursorPosition (float x, float y);

    void setGridColour (juce::Colour c) { gridColour = c; }
    void setFrequencyLabelColour (juce::Colour c) { frequencyLabelColour = c; }
    void setCursorColour (juce::Colour c) { cursorColour = c; }
    void setLevelLabelColour (juce::Colour c) { levelLabelColour = c; }
    void resetBackgroundColour() { backgroundColour = juce::Colour (0xff181419); }

    float frequencyAtX (float x) const noexcept;
    float levelAtY (float y) const noexcept;
    float xOfFrequency (float hz) const noexcept;
    float yOfLevel (float decibels) const noexcept;

    //==============================================================================
    /** Level spacing of grid and labels: 5 dB below a 40 dB range, 10 below 100, else 20. */
    static float getLevelStep (float minDecibels, float maxDecibels) noexcept;
    /** Visits 2, 3 ... 9, 10, 20 ... times minHz below maxHz; index 0 marks a decade's first
        line (so 0, 1 and 4 are the decade, twice and five times it). Visits nothing unless
        0 < minHz and 2 minHz < maxHz. */
    static void forEachFrequencyLine (float minHz, float maxHz, const std::function<void (float hz, int index)>& visit);
    /** "20", "500", "1k", "2.5k". */
    static juce::String formatFrequencyLabel (float hz);
    /** "56.7", "440", "1.23k", "12.3k". */
    static juce::String formatCursorFrequency (float hz);
    /** "-12.5", "-123". */
    static juce::String formatCursorLevel (float decibels);

    bool isCursorVisible() const noexcept { return cursorVisible; }
    juce::Point<float> getCursorPosition() const noexcept { return { cursorX, cursorY }; }
    juce::Range<float> getLevelRange() const noexcept { return { minDb, maxDb }; }
    juce::Range<float> getFrequencyRange() const noexcept { return { minFreq, maxFreq }; }
    float getLineThickness() const noexcept { return lineThickness; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }
    const juce::Image& getFrequencyReadoutImage() const noexcept { return frequencyReadoutImage; }
    const juce::Image& getLevelReadoutImage() const noexcept { return levelReadoutImage; }
    juce::Rectangle<float> getLevelReadoutBounds() const noexcept;
    juce::Rectangle<float> getFrequencyReadoutBounds() const noexcept;

    void markGridDirty() noexcept { gridDirty = 1; }
    void markLevelLabelsDirty() noexcept { levelLabelsDirty = 1; }
    void markFrequencyLabelsDirty() noexcept { frequencyLabelsDirty = 1; }
    /** Clears the flag and reports whether it was set. */
    static bool takeDirtyFlag (std::atomic<juce::uint8>& flag) noexcept;

protected:
    /** A box relative to the level's y or the frequency's x. */
    struct Box
    {
        float x = 0, y = 0, w = 0, h = 0;
    };

    juce::Colour backgroundColour { 0xff000000 };
    juce::Colour levelLabelColour { 0xffffffff };
    juce::Colour cursorColour { 0xffffffff };
    juce::Colour gridColour { 0xffffffff };
    juce::Colour frequencyLabelColour { 0xffffffff };
    float minDb = -90.0f, maxDb = -0.0f;
    float minFreq = 10.0f, maxFreq = 30000.0f;
    float width = 1000.0f, height = 200.0f;
    Box levelLabelBox, frequencyLabelBox, levelReadoutBox, frequencyReadoutBox;
    juce::Font labelFont { 20.0f };
    juce::Font readoutFont { 20.0f };
    float lineThickness = 0.25f;
    std::atomic<juce::uint8> levelLabelsDirty { 0 }, gridDirty { 0 }, frequencyLabelsDirty { 0 };
    juce::uint8 cursorDirty = 0;
    juce::Path gridPath, levelLabelPath, frequencyLabelPath, cursorPath;
    bool cursorVisible = false;
    float cursorY = 0.0f, cursorX = 0.0f;
    float levelReadoutOffsetX = 0.0f, levelReadoutOffsetY = 0.0f;
    float frequencyReadoutOffsetX = 0.0f, frequencyReadoutOffsetY = 0.0f;
    juce::Image frequencyReadoutImage, levelReadoutImage;

private:
    static juce::Image renderReadoutBox (float w, float h, juce::Colour shadowColour);

    JUCE_DECLARE_NON_COPYABLE (WfFftRuller)
};
