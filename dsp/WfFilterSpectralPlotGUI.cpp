/*
 * Computes a row of chart values through overridable hooks and serves them by index through a raw
 * pointer into the vector. prepare must run first, since it sets the point count; refresh
 * recomputes values but leaves that count as it was.
 */
#include "dsp/WfFilterSpectralPlotGUI.h"

WfFilterSpectralPlotGUI::WfFilterSpectralPlotGUI (int isPlaceholderValue)
    : isPlaceholder (isPlaceholderValue)
{
}

WfFilterSpectralPlotGUI::~WfFilterSpectralPlotGUI() = default;

void WfFilterSpectralPlotGUI::updateCurve (std::vector<float>&, std::vector<float>&) {}

int WfFilterSpectralPlotGUI::computeCurve (float, float, const float*, int, std::vector<float>&, std::vector<float>&)
{
    return 0;
}

void WfFilterSpectralPlotGUI::prepare (float minFrequency, float maxFrequency, const float* columnX, int columnCount)
{
    pointCount = computeCurve (minFrequency, maxFrequency, columnX, columnCount, values, extra);
    // The hook may have reallocated the vector, so the pointer is taken again after the call,
    // never before it.
    current = values.data();
    dirty.store (1);
}

float WfFilterSpectralPlotGUI::valueAt (int i) const
{
    return current[i];
}

void WfFilterSpectralPlotGUI::refresh()
{
    updateCurve (values, extra);
    current = values.data();
}

void WfDummyFilterSpectralPlotGUI::prepare (float, float, const float*, int)
{
    pointCount = 0;
    std::vector<float>().swap (values);
    std::vector<float>().swap (extra);
    current = nullptr;
}

// Never reads the pointer, which prepare leaves null.
float WfDummyFilterSpectralPlotGUI::valueAt (int) const
{
    return 0.0f;
}
