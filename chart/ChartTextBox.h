#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One line of a handle's value box: a label whose editor is transparent and centred, so
    that typing happens in place over the chart. */
class HandleValueTextBox : public juce::Label
{
public:
    HandleValueTextBox();

protected:
    juce::TextEditor* createEditorComponent() override;
};

//==============================================================================
/** The small translucent box beside a chart handle that shows its section's settings, one
    line per setting, and takes typed values (one set each, without gestures). It never takes
    mouse events: its handle opens a line's editor. Message thread only. */
class ChartTextBox : public juce::Component,
                     public WfParamsManager::AutomatableParamListener,
                     public WfParamsManager::NonAutomatableParamListener
{
public:
    ChartTextBox (WfParamsManager* params, int channel);
    ~ChartTextBox() override;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    /** True while any line has its text editor open. */
    bool isEditing() const;
    /** Opens a line's editor; an index outside the lines does nothing. */
    void showEditorForLabel (int labelIndex);
    /** A line's bounds in the coordinates of the box's parent. */
    juce::Rectangle<int> getLabelBoundsInParent (int labelIndex) const;

    int getNumLabels() const noexcept { return labels.size(); }
    HandleValueTextBox* getLabel (int index) const noexcept { return labels[index]; }
    int getFirstId() const noexcept { return firstId; }
    int getSecondId() const noexcept { return secondId; }
    int getThirdId() const noexcept { return thirdId; }
    float getScale() const noexcept { return scale; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    /** The text a line shows for a parameter value. */
    static juce::String formatDisplayText (int id, float value);

protected:
    /** Sets the ids (-1 for none), creates the lines, and starts following the ids and the
        GUI scale; every line shows its current value at once. */
    void build (int first, int second, int third, int backgroundHashCode);

private:
    /** The id a line shows: the slope takes the second line of the filter boxes. */
    int idForLabel (int labelIndex) const noexcept;
    void handleTextEntry (int labelIndex);
    /** Begin, set and end of a gesture on the id. */
    void setInOneGesture (int id, float value);
    void renderBackground();

    WfParamsManager* params;
    int channel;
    juce::Image backgroundImage;
    int firstId = -1;
    int secondId = -1;
    int thirdId = -1;
    float scale = 1.0f;
    int backgroundCode = 0;
    juce::OwnedArray<HandleValueTextBox> labels;

    JUCE_DECLARE_NON_COPYABLE (ChartTextBox)
};

//==============================================================================
/** LO Hz over LO BOOST. */
class PassiveLobChartTextBox : public ChartTextBox
{
public:
    PassiveLobChartTextBox (WfParamsManager* params, int channel);
};

/** LO Hz over LO CUT. */
class PassiveLocChartTextBox : public ChartTextBox
{
public:
    PassiveLocChartTextBox (WfParamsManager* params, int channel);
};

/** HI BOOST KHz, HI BOOST and HI BOOST CURVE. */
class PassiveHibChartTextBox : public ChartTextBox
{
public:
    PassiveHibChartTextBox (WfParamsManager* params, int channel);
};

/** HI CUT KHz over HI CUT. */
class PassiveHicChartTextBox : public ChartTextBox
{
public:
    PassiveHicChartTextBox (WfParamsManager* params, int channel);
};

/** The high-pass frequency over its slope. */
class HpfChartTextBox : public ChartTextBox
{
public:
    HpfChartTextBox (WfParamsManager* params, int channel);
};

/** The low-pass frequency over its slope. */
class LpfChartTextBox : public ChartTextBox
{
public:
    LpfChartTextBox (WfParamsManager* params, int channel);
};
