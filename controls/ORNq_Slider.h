#pragma once

#include "controls/WfSlider.h"
#include "controls/WfTimerService.h"
#include "core/ORNqParamCatalogue.h"
#include "core/WfParamsManager.h"

#include <functional>

class ORNq_LAF;

/** The editable value box under a knob; only its editor differs from a plain label. */
class SliderValueTextBox : public juce::Label
{
public:
    SliderValueTextBox() : juce::Label ({}, {}) {}

protected:
    juce::TextEditor* createEditorComponent() override;
};

/** The product knob: a WfSlider bound to one automatable parameter. Every user edit reaches
    the registry inside a change gesture; hovering publishes the hint request and the knob's
    parameter and section masks; holding a knob that has an audition band for 200 ms starts
    that band's audition. */
class ORNq_Slider : public WfSlider,
                    public juce::Label::Listener,
                    public WfParamsManager::AutomatableParamListener,
                    public WfParamsManager::NonAutomatableParamListener,
                    public juce::Timer
{
public:
    ORNq_Slider();
    ~ORNq_Slider() override;

    /** Binds the knob to an automatable id; the registry must not be null. */
    virtual void attachToParameter (WfParamsManager* registry, const int& id);
    /** Adds the knob and its value box to the parent, which also hears the knob's mouse events. */
    virtual void addToParent (juce::Component& parent, const bool& visible);
    /** The change of value that one wheel event of delta d asks for at value v. */
    virtual float getWheelDelta (float v, float d);
    virtual void createPictograms() {}

    // juce::Slider
    void valueChanged() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;
    bool hitTest (int x, int y) override;
    void resized() override;

    // juce::Label::Listener (the value box)
    void labelTextChanged (juce::Label* label) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    // Registry listeners
    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    // The hold timer
    void timerCallback() override;

    /** Runs the hold timer on another clock (tests advance one by hand). */
    void setTimerService (WfTimerService& service) noexcept { timerService = &service; }
    bool isHoldTimerRunning() const { return timerService->isTimerRunning (*this); }

    /** Whether the pointer is over the knob itself (children not included). */
    virtual bool isMouseOverKnob() const { return isMouseOver (false); }

    int getKnobSlot() const noexcept { return knobSlot; }
    int getParamId() const noexcept { return paramId; }
    int getAuditionBand() const noexcept { return auditionBand; }
    int getChannel() const noexcept { return channel; }
    int getParamMask() const noexcept { return paramMask; }
    float getResetValue() const noexcept { return resetValue; }
    WfParamsManager* getRegistry() const noexcept { return registry; }
    SliderValueTextBox& getValueBox() noexcept { return valueBox; }

    /** Audition band of an automatable id (-1 for none) and the value-box outline colour. */
    static int auditionBandForId (int id) noexcept;
    static juce::Colour auditionOutlineColourForId (int id) noexcept;
    /** 0 for a first-channel id, 1 for a second-channel id, -1 for none. */
    static int channelForId (int id) noexcept;

    /** The modifiers (mouse buttons removed) of a reset click and of a fine drag; the
        editor writes them after construction. */
    int resetModifier = juce::ModifierKeys::ctrlModifier;
    int fineDragModifier = juce::ModifierKeys::shiftModifier;

    /** Called with true when the knob has been held for 200 ms, with false on release. */
    std::function<void (bool held)> holdCallback = [] (bool) {};

    static constexpr int holdTimeMs = 200;

protected:
    static int withoutButtons (const juce::ModifierKeys& mods) noexcept;
    bool isFineDrag (const juce::ModifierKeys& mods) const noexcept { return withoutButtons (mods) == fineDragModifier; }
    /** The range the bound registry gives the id now (knob ids follow "QUANTIZE KNOBS"). */
    juce::NormalisableRange<double> rangeFromRegistry() const;

    /** Anchors a drag at a press that is not a reset click. */
    virtual void startDragAt (const juce::MouseEvent& e);
    /** Notes the drag position; false when the event must not move the knob. */
    bool beginDragEvent (const juce::MouseEvent& e);
    /** Moves the value by dy pixels of the 250 px range travel from the anchor. */
    void dragBy (double dy, float y, bool applySnap);
    /** For knobs with a turning cap drawn by capLookAndFeel (none: no cap): settles the cap,
        anchors the drag and the cap at the press. */
    void startCapDragAt (const juce::MouseEvent& e, ORNq_LAF* capLookAndFeel);
    /** The cap knobs' drag: half speed (fine drag slower still), the cap turning with it. */
    void dragWithCap (const juce::MouseEvent& e, ORNq_LAF* capLookAndFeel, bool applySnap);
    /** The wheel event's value and delta; false when the knob must ignore the event (one that
        is not editable passes it on to its parent). */
    bool readWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, float& v, float& d);
    /** One edit in a gesture of its own, the value set before the gesture ends. */
    void setInsideGesture (double newValue);
    bool isLinked() const;
    bool isEditable() const { return isEnabled(); }

    /** The registry's begin gesture, remembered so that a release closes exactly one. */
    void beginGesture();
    void endGesture();
    void startHoldTimer();
    void stopHoldTimer();
    void publishDragSection();
    void setAuditions (bool held);

    /** Sets the value so that valueChanged and the registry's set run before this returns. */
    void setValueNow (double newValue) { setValue (newValue, juce::sendNotificationSync); }

    int knobSlot = -1;
    WfParamsManager* registry = nullptr;
    int paramId = -1;
    int auditionBand = -1;
    int channel = -1;
    int paramMask = (int) 0x80000000;
    SliderValueTextBox valueBox;
    juce::Time lastWheelEventTime;
    float dragStartValue = 0.0f;
    float dragAnchorY = 0.0f;
    float capAnchorY = 0.0f;
    float lastDragY = 0.0f;
    float resetValue = 100.0f;
    float fineDragFactor = 0.25f;
    bool fineDragActive = false;
    bool altHeld = false;
    bool resetPressed = false;
    bool valueTextRefreshed = false;
    bool gestureOpen = false;
    bool pressed = false;
    WfTimerService* timerService = &WfTimerService::getMessageLoopService();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_Slider)
};
