#pragma once

#include "controls/ORNq_Encoder.h"
#include "controls/ORNq_LAF.h"
#include "controls/ORNq_RealButton.h"
#include "controls/ORNq_Switch.h"
#include "controls/VORN_MorvaSwitch.h"
#include "core/WfParamsManager.h"
#include "editor/Morva_Logo.h"
#include "editor/ORNq_DspPanel.h"
#include "editor/VORN_Logo.h"
#include "editor/VORN_LevelMeter.h"
#include "editor/WF_Logo.h"

#include <array>

/** One channel of the unit's front panel: the level meter, ENGAGE, the three frequency
    selectors, six encoders, the digital filter panel, the valve-stage switch and the logos over
    a noise texture, each control bound to the channel's parameter. Laid out in the editor's
    design space (2664 x 394); clicking its background selects its channel. */
class MainView : public juce::Component,
                 public WfParamsManager::NonAutomatableParamListener
{
public:
    /** The front panel's encoder, with the boost-curve pictograms beside it. */
    class Encoder : public ORNq_Encoder
    {
    protected:
        std::unique_ptr<juce::Component> createPictogram (bool wide) override;
    };

    /** ENGAGE, captioned in the panel's lettering like the switches beside it. */
    class EngageButton : public ORNq_RealButton
    {
    public:
        EngageButton();
    };

    /** Black at alpha 0x66 over the whole panel; never takes a click. */
    class OverlayComp : public juce::Component
    {
    public:
        OverlayComp();
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (overlayColour)); }
    };

    MainView (WfParamsManager& registry, ORNq_LAF& lookAndFeel, int channel);
    ~MainView() override;

    void setOverlayVisible (bool shouldBeVisible);
    bool isOverlayVisible() const { return overlay.isVisible(); }

    /** The automatable id a control of this panel edits, or -1 for anything else. */
    int getParameterIndexOf (const juce::Component& component) const;

    /** Writes the modifier keys that reset a control and that make a drag fine into every
        encoder and filter knob. */
    void setModifierPair (int resetModifier, int fineModifier);
    int getResetModifier() const noexcept { return resetModifierKeys; }
    int getFineModifier() const noexcept { return fineModifierKeys; }

    int getChannel() const noexcept { return channel; }

    void nonAutomatableParamChanged (int, juce::var) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    enum EncoderIndex
    {
        loBoostEncoder,
        loCutEncoder,
        hiBoostCurveEncoder,
        hiBoostEncoder,
        hiCutEncoder,
        gainEncoder,
        numEncoders
    };

    VORN_LevelMeter& getLevelMeter() noexcept { return levelMeter; }
    ORNq_RealButton& getEngageButton() noexcept { return engageButton; }
    ORNq_Switch& getLoHzSwitch() noexcept { return loHzSwitch; }
    ORNq_Switch& getHiBoostKHzSwitch() noexcept { return hiBoostKHzSwitch; }
    ORNq_Switch& getHiCutKHzSwitch() noexcept { return hiCutKHzSwitch; }
    Encoder& getEncoder (int index) noexcept { return encoders[(size_t) index]; }
    ORNq_DspPanel& getDspPanel() noexcept { return dspPanel; }
    VORN_MorvaSwitch& getValveSwitch() noexcept { return valveSwitch; }
    WF_Logo& getMakerLogo() noexcept { return makerLogo; }
    VORN_Logo& getProductLogo() noexcept { return productLogo; }
    Morva_Logo& getValveLogo() noexcept { return valveLogo; }
    OverlayComp& getOverlay() noexcept { return overlay; }
    const juce::Image& getBackground() const noexcept { return background; }

    /** The process-wide noise texture of width x height pixels (made on first use). */
    static juce::Image getOrCreateBackgroundTexture (int width, int height);
    /** Makes a new noise texture, outside the image cache: three draws of the C library's rand
        per pixel, row by row, then the sheen. Opaque, so an RGB image. */
    static juce::Image createBackgroundTexture (int width, int height);
    /** The one-decimal text of the five encoders that show their value. */
    static juce::String valueText (double value);

    static constexpr juce::int64 backgroundHash = 0;
    static constexpr juce::uint32 overlayColour = 0x66000000;
    static constexpr juce::uint32 logoColour = 0xfff5f6f7;
    /** The valve-stage logo's tilt, in radians. */
    static constexpr float valveLogoAngle = -0.07225663f;

private:
    void installValueTexts();

    WfParamsManager& registry;
    ORNq_LAF& lookAndFeel;
    const int channel;
    const int engageId, loBoostId, loCutId, loHzId, hiBoostCurveId, hiBoostId, hiBoostKHzId, hiCutId, hiCutKHzId, gainId;

    VORN_LevelMeter levelMeter;
    EngageButton engageButton;
    ORNq_Switch loHzSwitch { 2, 4 };
    ORNq_Switch hiBoostKHzSwitch { 2, 10 };
    ORNq_Switch hiCutKHzSwitch { 1, 3 };
    std::array<Encoder, numEncoders> encoders;
    ORNq_DspPanel dspPanel;
    VORN_MorvaSwitch valveSwitch;
    WF_Logo makerLogo;
    VORN_Logo productLogo;
    Morva_Logo valveLogo;
    OverlayComp overlay;
    juce::Image background;

    int resetModifierKeys = 0;
    int fineModifierKeys = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
