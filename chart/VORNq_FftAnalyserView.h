#pragma once

#include "chart/VORNq_FftRuller.h"
#include "chart/WfSpectrumComposer.h"
#include "controls/WfGradientMaskPainter.h"
#include "core/WfParamsManager.h"
#include "dsp/WfFftChartBuilder.h"
#include "dsp/WfFftProcessor.h"

#include <memory>

/** The spectrum of the plug-in's input and output under the EQ chart. Owns a chart builder on
    the instance's analyser engine, takes a frame on every display refresh while the analyser
    is on, turns the analyser settings (non-automatable values) into engine settings, installs
    the EQ overlay while a unit is connected, and draws the ruler, the edge masks and the
    spectra. Message thread only. */
class VORNq_FftAnalyserView : public juce::Component,
                              public WfParamsManager::NonAutomatableParamListener,
                              public WfParamsManager::AutomatableParamListener
{
public:
    VORNq_FftAnalyserView (WfFftProcessor& processor, WfParamsManager* params);
    ~VORNq_FftAnalyserView() override;

    void nonAutomatableParamChanged (int id, juce::var value) override;
    void automatableParamChanged (int, float) override {}

    void resized() override;
    void paint (juce::Graphics& g) override;

    VORNq_FftRuller& getRuller() noexcept { return ruller; }
    WfFftChartBuilder& getChartBuilder() noexcept { return chartBuilder; }
    WfFftProcessor& getProcessor() noexcept { return processor; }
    bool isRefreshAttached() const noexcept { return refresh != nullptr; }

    /** The display's refresh while the analyser is on: takes the newest frame and repaints what
        it changed (nothing, when the spectra stand still). */
    void onVerticalBlank();

    /** Composes the chart builder's current spectra and returns the area of the view they changed. */
    juce::RectangleList<int> composeFrame();

    const WfSpectrumComposer& getComposer() const noexcept { return composer; }

    /** When the display refreshes without saying how often, JUCE calls the view at a fallback
        100 times a second; the analyser then takes frames as a 60 Hz display would give them. */
    struct FramePacer
    {
        static constexpr double fallbackFrameMs = 1000.0 / 60.0;

        /** Whether a refresh at `nowMs` takes a frame. */
        bool isFrameDue (double nowMs, bool displayKnowsItsRate) noexcept;

        double nextDueMs = 0.0;
    };

    /** The FFT order for an "ANALYSER RESOLUTION" index; 11 outside 0..13. */
    static int fftOrderForResolution (int index) noexcept;
    /** Input and output visibility for an "ANALYSER CHANNEL" code. */
    static std::pair<bool, bool> sourcesShownForChannelCode (int code) noexcept;

    static constexpr juce::uint32 backgroundColour = 0xff0f0a0f;
    static constexpr juce::uint32 maskColour = 0xff181419;

private:
    void setAnalyserActive (bool on);
    void installOverlay (bool connected);
    void updateClipLineForTilt();
    bool displayReportsItsRefreshRate() const;
    void shownPaths (const juce::Path* (&paths)[WfSpectrumComposer::numSources]) const;
    void updateComposerStyle();

    WfFftProcessor& processor;
    WfFftChartBuilder chartBuilder;
    WfParamsManager* params;
    std::unique_ptr<juce::VBlankAttachment> refresh;
    VORNq_FftRuller ruller;
    WfGradientMaskPainter masks;
    juce::Colour inputFillColour { juce::Colour (0xff3c323c).withAlpha (0.75f) };
    juce::Colour outputFillColour { juce::Colour (0xff5a505a).withAlpha (0.5f) };
    juce::Colour outputOutlineColour { juce::Colour (0xff969696).withAlpha (0.85f) };
    float outlineThickness = 1.0f;
    WfSpectrumComposer composer;
    FramePacer framePacer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORNq_FftAnalyserView)
};
