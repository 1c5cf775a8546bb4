#pragma once

#include "chart/ChartTextBox.h"
#include "chart/GraphNode.h"
#include "core/WfParamsManager.h"

#include <memory>

/** The round marker of one equalizer section on the chart. Its node paints it and places it
    on the section's curve; the chart routes the pointer to it. A drag never sets the
    section's parameters directly: the handle publishes the dragged values in the section's
    drag value, which the node turns into parameter changes, and wraps the drag in change
    gestures. A drag held for 200 ms with automatic audition on auditions the band. Message
    thread only. */
class ChartHandle : public WfParamsManager::NonAutomatableParamListener,
                    public juce::Timer
{
public:
    ChartHandle (WfParamsManager* params, int sectionBit, int channel, juce::Colour colour);
    ~ChartHandle() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;
    virtual void setDecibelRange (float min, float max);
    virtual void setFrequencyRange (float min, float max);
    /** Follows the chart's hover, drag and scale values (true) or stops (false). */
    virtual void setListening (bool) {}
    virtual void animationStep (double milliseconds);
    virtual void finishAnimation();
    virtual void setXValue (float x) = 0;
    virtual void setYValue (float y) = 0;
    virtual void setShapeValue (float v) = 0;
    virtual void setValues (float x, float y, float third) = 0;
    virtual void setHandleSize (float w, float h) = 0;
    virtual void dragTo (juce::Point<float> point) = 0;
    /** Centres the handle on its node's point and moves the value box beside it. */
    virtual void updateBounds() = 0;
    virtual void beginDrag() {}
    virtual void endDrag() {}
    virtual void valueBoxClicked (const juce::MouseEvent&) {}
    virtual void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
    virtual void paint (juce::Graphics& g);

    /** The 200 ms drag hold has passed: audition the band. */
    void timerCallback() override;

    void setChartSize (int width, int height);
    void setEngaged (bool shouldBeEngaged);
    void setDragged (bool isDragged);
    void setHovered (bool isHovered);
    void setMouseOverEditor (bool isOverEditor);
    void setHitOffset (float x, float y) noexcept { hitOffset = { x, y }; }
    ChartTextBox* getValueBox() const noexcept { return valueBox.get(); }

    /** Chart x to Hz on the chart's axis, clamped to the dragged frequency's limits. */
    float xToFrequency (float x) const noexcept;
    /** Chart y to dB on the chart's axis, clamped to the handle's level limits. */
    float yToDecibels (float y) const noexcept;

    /** Asks the audio path to play the band alone (both channels when linked); nothing while
        automatic audition is off. */
    void beginAudition (int band);
    /** Ends any audition, whatever the automatic-audition switch says. */
    void endAudition();

    //==============================================================================
    // Pointer routing for this one handle (the chart's root does the same by section).
    void beginHandleDrag (juce::Point<float> point);
    void dragHandle (juce::Point<float> point);
    void endHandleDrag();
    void wheelHandle (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
    void clickHandleValueBox (const juce::MouseEvent& event);
    /** Distance from the handle's centre to the pointer shifted by the hit offset. */
    float distanceTo (juce::Point<float> point) const noexcept;

    //==============================================================================
    int getSectionBit() const noexcept { return sectionBit; }
    int getChannel() const noexcept { return channel; }
    int getDragId() const noexcept { return dragId; }
    int getAuditionBand() const noexcept { return auditionBand; }
    float getXValue() const noexcept { return xValue; }
    float getYValue() const noexcept { return yValue; }
    float getShapeValue() const noexcept { return shapeValue; }
    HighlightState getHighlightState() const noexcept { return highlightState; }
    float getRingAlpha() const noexcept { return ring.value; }
    float getPictureAlpha() const noexcept { return pictureFade.value; }
    float getDiscAlpha() const noexcept { return disc.value; }
    const juce::Image& getPicture() const noexcept { return picture; }
    float getScale() const noexcept { return scale; }

    // Read and written by the chart's pointer routing.
    juce::Rectangle<float> bounds;
    juce::Point<float> hitOffset;
    juce::Point<float> dragStartPoint;
    juce::Rectangle<float> dragStartBounds;
    bool dragging = false;
    bool skipNextDrag = false;
    std::unique_ptr<ChartTextBox> valueBox;

protected:
    void updateHighlight();
    /** Adds or removes the four chart listeners. */
    void listenToChart (bool shouldListen);
    /** Sets the size and the gap, and takes the kind's picture from the image cache, drawing
        it there first when the cache has none. A key below 0 means no picture. */
    void applyHandleSize (float w, float h, int pictureKey);
    /** The common placement: the handle on its point, the box above or below it. */
    void placeAround (juce::Point<float> centre, bool boxAbove);
    void startAuditionTimer();
    void writeDragValue (const juce::var& value);
    float snap (int id, float value) const;
    bool readsAsTrue (int nonAutomatableId) const;

    WfParamsManager* params;
    int sectionBit;
    int channel;
    juce::Colour colour;
    int dragId = -1;
    int xParamId = -1;
    int yParamId = -1;
    int shapeParamId = -1;
    int slopeParamId = -1;
    int auditionBand = 0;
    float xValue = -1.0f;
    float yValue = -1.0f;
    float shapeValue = -1.0f;
    juce::Range<float> decibelRange { -20.0f, 20.0f };
    juce::Range<float> frequencyRange { 10.0f, 50000.0f };
    juce::Range<double> decibelLimits { -20.0, 20.0 };
    juce::Range<double> frequencyLimits { 10.0, 50000.0 };
    juce::NormalisableRange<double> shapeRange { 0.0, 1.0 };
    int chartWidth = 0;
    int chartHeight = 0;
    float gap = 0.0f;
    juce::Image picture;
    FadingAlpha ring;
    FadingAlpha pictureFade;
    FadingAlpha disc;
    float scale = 1.0f;
    juce::Time lastWheelTime;
    HighlightState highlightState = highlightHidden;
    bool dragged = false;
    bool engaged = false;
    bool hovered = false;
    bool overEditor = false;

private:
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (ChartHandle)
};
