#pragma once

#include "extras/WF_FFT_Analyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The level grid drawn with the second analyser: layer 0 the dB labels, layer 1 the grid
    lines, layer 2 both. */
class WF_FFT_Ruler
{
public:
    virtual ~WF_FFT_Ruler() = default;
    virtual void setLevelRange (const float& min, const float& max);
    virtual void setSize (const int& width, const int& height);
    virtual void paint (juce::Graphics& g, const int& layer);

    float minDb = -120.0f, maxDb = 0.0f, range = 120.0f;
    int gridStep = 20;
    juce::Colour lineColour { 0x30ffffff }, textColour { 0xa0ffffff };

private:
    int width = 0, height = 0;
};

/** Solid margins and fades to transparent along the chosen edges of the analyser. */
struct WF_FFT_EdgeFade
{
    ~WF_FFT_EdgeFade() {}
    void paint (juce::Graphics& g, const juce::Colour& colour) const;
    void setSize (const int& w, const int& h)
    {
        width = w;
        height = h;
    }

    int fadeBottom = 40, fadeTop = 20, fadeLeft = 20, fadeRight = 20;
    int solidBottom = 0, solidTop = 0, solidLeft = 0, solidRight = 0;
    int width = 0, height = 0;
    bool bottomOn = true, topOn = false, leftOn = false, rightOn = false;
};

/** Hosts the second analyser's spectrum builder with a ruler and an edge fade, driven by the
    display's vertical blank while visible. Its setting handlers are meant to be bound to a
    settings panel. */
class WF_FFT_AnalyserView : public juce::Component
{
public:
    explicit WF_FFT_AnalyserView (WF_FFT_Processor& processor, std::function<double()> clock = {});
    ~WF_FFT_AnalyserView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void setSourceSelection (const int& selection);
    void setZoom (const float& v);
    void setTilt (const float& v);
    void setFreeze (const bool& on);
    void setSpeed (const float& v);
    void setResolution (const int& index);
    void setAnalyserOn (const bool& on);

    /** Replaces the per-blank work (update and repaint), from the next time the view shows. */
    void setFrameCallback (std::function<void()> f) { frameCallback = std::move (f); }
    void setLayoutMode (int mode) noexcept { layoutMode = mode; }
    void setBackgroundColour (juce::Colour c) noexcept { backgroundColour = c; }
    bool isRefreshAttached() const noexcept { return attached; }

    WF_FFT_Analyser& getAnalyser() noexcept { return *analyser; }
    WF_FFT_Ruler& getRuler() noexcept { return *ruler; }
    WF_FFT_EdgeFade& getEdgeFade() noexcept { return edgeFade; }

private:
    juce::VBlankAttachment vblank;
    bool attached = false;
    std::unique_ptr<WF_FFT_Analyser> analyser;
    std::unique_ptr<WF_FFT_Ruler> ruler;
    WF_FFT_EdgeFade edgeFade;
    std::function<void()> frameCallback;
    juce::Colour backgroundColour { 0xff181419 };
    int layoutMode = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_FFT_AnalyserView)
};
