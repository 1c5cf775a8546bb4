#pragma once

#include "chart/WfFftRuller.h"

/** The analyser ruler of the EQ chart: its grid lines follow the equalizer's -20..+20 dB scale
    (not the analyser's level range), and a second label column reads that scale. */
class VORNq_FftRuller : public WfFftRuller
{
public:
    VORNq_FftRuller();

    /** Lines at +15 .. -15 dB of the EQ scale and at the analyser's frequency lines. */
    virtual void drawGridLines (juce::Path& path);
    /** The EQ scale's labels 15, 10 .. -15, right of the analyser's own level labels. */
    virtual void drawLabels (juce::Path& path);

    void createGrid (juce::Path& path) override { drawGridLines (path); }
    void createFrequencyLabels (juce::Path& path) override { drawLabels (path); }

    /** y of an EQ-scale level (-20 .. +20 dB over the height). */
    float yOfChartLevel (float decibels) const noexcept { return (0.0f - height) * (decibels + 20.0f) / 40.0f + height; }
};
