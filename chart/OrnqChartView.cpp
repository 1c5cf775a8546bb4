/*
 * Stacks two full-size children, the analyser below and the chart panel above, and gives the
 * panel's nodes their axis ranges once, in the constructor.
 */
#include "chart/OrnqChartView.h"

OrnqChartView::OrnqChartView (ORNqProcessorServices& p, WfParamsManager* registry)
    : params (registry)
    , analyserView (p.getAnalyser(), registry)
    , chartPanel (registry)
{
    analyserView.setVisible (true);
    addAndMakeVisible (analyserView);

    const juce::Range<float> frequencies (minFrequency, maxFrequency);
    chartPanel.getGraphRoot().setFrequencyRange (frequencies, true);

    for (int c = 0; c < chartPanel.getNumAuditionNodes(); ++c)
        chartPanel.getAuditionNode (c)->setFrequencyRange (frequencies, false);

    // A new range leaves the bounds as they were, so JUCE sends no resized() of its own; the call
    // is made by hand if the panel has an area.
    if (chartPanel.getWidth() > 0 && chartPanel.getHeight() > 0)
        chartPanel.resized();

    const juce::Range<float> decibels (minDecibels, maxDecibels);
    chartPanel.getGraphRoot().setDecibelRange (decibels, true);

    for (int c = 0; c < chartPanel.getNumAuditionNodes(); ++c)
        chartPanel.getAuditionNode (c)->setDecibelRange (decibels, false);

    if (chartPanel.getWidth() > 0 && chartPanel.getHeight() > 0)
        chartPanel.resized();

    // Added after the analyser, so it lies in front, and added hidden: visibilityChanged shows it
    // together with this view.
    addChildComponent (chartPanel);
}

OrnqChartView::~OrnqChartView() = default;

void OrnqChartView::visibilityChanged()
{
    chartPanel.setVisible (isVisible());
}

void OrnqChartView::paintOverChildren (juce::Graphics& g)
{
    // The read-out stays on top of every curve, handle and value box.
    analyserView.getRuller().paintCursorReadout (g);
}

void OrnqChartView::resized()
{
    analyserView.setBounds (getLocalBounds());
    chartPanel.setBounds (getLocalBounds());
}
