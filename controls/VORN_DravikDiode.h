#pragma once

#include "core/WfParamsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The valve stage's red indicator lamp: lit while HEAT is selected; a click toggles the
    stage. Its two looks are rendered once per process at twice its size. */
class VORN_DravikDiode : public juce::Component,
                         public WfParamsManager::AutomatableParamListener
{
public:
    explicit VORN_DravikDiode (WfParamsManager* registry);
    ~VORN_DravikDiode() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void automatableParamChanged (int id, float value) override;

    bool isLit() const noexcept { return lit; }
    const juce::Image& getLitImage() const noexcept { return litImage; }
    const juce::Image& getUnlitImage() const noexcept { return unlitImage; }

    /** The white reflection of the glass, for an image of side h: the first (larger) or the
        second one. The valve knob reuses them for its own sheen. */
    static juce::Path createReflectionPath (float h, bool second);

    static constexpr juce::int64 litHash = 17;
    static constexpr juce::int64 unlitHash = 18;

private:
    void renderImages();
    static void renderLamp (juce::Image& image, bool isLitImage);

    WfParamsManager* manager;
    juce::Image litImage, unlitImage;
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORN_DravikDiode)
};
