#pragma once

#include "chart/ChartPanel.h"
#include "chart/VORNq_FftAnalyserView.h"
#include "core/ORNqProcessorServices.h"
#include "core/WfParamsManager.h"

/** The window's chart area: the spectrum analyser underneath and the EQ chart panel on top,
    both over the whole area. It fixes the chart's axes and paints the analyser's cursor
    read-out over everything; it handles no mouse and follows no parameter. */
class OrnqChartView : public juce::Component
{
public:
    static constexpr float minFrequency = 10.0f;
    static constexpr float maxFrequency = 35000.0f;
    static constexpr float minDecibels = -20.0f;
    static constexpr float maxDecibels = 20.0f;

    OrnqChartView (ORNqProcessorServices& processor, WfParamsManager* params);
    ~OrnqChartView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    ChartPanel& getChartPanel() noexcept { return chartPanel; }
    VORNq_FftAnalyserView& getAnalyserView() noexcept { return analyserView; }

private:
    WfParamsManager* params;
    VORNq_FftAnalyserView analyserView;
    ChartPanel chartPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrnqChartView)
};
