#pragma once

#include "controls/ButtonDiode.h"
#include "controls/DiodeLabel.h"
#include "controls/ORNq_ToggleButton.h"
#include "controls/WfTimerService.h"
#include "controls/Wf_ComponentWithHint.h"
#include "core/WfParamsManager.h"

#include <vector>

/** A front-panel button bound to one automatable parameter: round inner buttons, an indicator
    lens per position with the lit lens over the active one, and a caption under it. It lays
    its parts out, publishes the hint request and the hover and press section masks, and
    follows its parameter. The base of the toggle button and the multi-position switch. */
class ORNq_Button : public Wf_ComponentWithHint<juce::Component>,
                    public juce::Timer,
                    public WfParamsManager::AutomatableParamListener
{
public:
    ORNq_Button();
    ~ORNq_Button() override;

    /** Binds the button to an automatable id; the registry must not be null. */
    void attachToParameter (WfParamsManager* registry, const int& id);
    /** Adds the button and its captions to parent, which then hears their mouse events too. */
    void addToParent (juce::Component* parent);

    /** Reacts to a change of an inner button's toggle state. */
    virtual void handleToggle (juce::Button* button);

    void automatableParamChanged (int id, float value) override;
    void timerCallback() override {}

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void lookAndFeelChanged() override;

    int getPressMode() const noexcept { return pressMode; }
    void setLightDiodeVisible (bool shouldBeVisible);
    void setCaptionText (const juce::String& text);

    /** Runs the repeat timer on another clock (tests advance one by hand). */
    void setTimerService (WfTimerService& service) noexcept { timerService = &service; }
    void startRepeatTimer (int intervalMs) { timerService->startTimer (*this, intervalMs); }
    void stopRepeatTimer() { timerService->stopTimer (*this); }
    bool isRepeatTimerRunning() const { return timerService->isTimerRunning (*this); }

    int getParamId() const noexcept { return paramId; }
    WfParamsManager* getRegistry() const noexcept { return registry; }
    juce::Label& getCaption() noexcept { return caption; }
    ORNq_ToggleButton* getInnerButton (int index) const noexcept { return innerButtons[index]; }
    int getNumInnerButtons() const noexcept { return innerButtons.size(); }
    ButtonDarkDiode* getDarkDiode (int index) const noexcept { return darkDiodes[index]; }
    int getNumDarkDiodes() const noexcept { return darkDiodes.size(); }
    DiodeLabel* getPositionCaption (int index) const noexcept { return positionCaptions[index]; }
    ButtonLightDiode& getLightDiode() const noexcept { return *lightDiode; }

protected:
    /** Whether the two channels are linked, so a control acts on both. */
    bool isLinked() const;

    juce::OwnedArray<ORNq_ToggleButton> innerButtons;
    juce::OwnedArray<ButtonDarkDiode> darkDiodes;
    juce::OwnedArray<DiodeLabel> positionCaptions;
    std::vector<float> optionValues;
    std::unique_ptr<ButtonLightDiode> lightDiode;
    juce::Label caption;
    int clickedButton = 0;
    WfParamsManager* registry = nullptr;
    int paramId = -1;
    int pressMode = 0;
    bool lookAndFeelFound = false;
    juce::Font captionFont;
    WfTimerService* timerService = &WfTimerService::getMessageLoopService();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORNq_Button)
};
