#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

/** The chart-side counterpart of a spectral plot provider: one value per pixel column of
    the analyser chart. Lives on the message thread; the chart builder prepares it on every
    geometry rebuild and refreshes it before a frame whenever it was marked dirty. */
class WfFilterSpectralPlotGUI
{
public:
    WfFilterSpectralPlotGUI() = default;
    explicit WfFilterSpectralPlotGUI (int isPlaceholderValue);
    virtual ~WfFilterSpectralPlotGUI();

    virtual void updateCurve (std::vector<float>& values, std::vector<float>& extraValues);
    /** Returns the number of valid points. */
    virtual int computeCurve (float minFrequency, float maxFrequency, const float* columnX, int columnCount,
                              std::vector<float>& values, std::vector<float>& extraValues);
    virtual void prepare (float minFrequency, float maxFrequency, const float* columnX, int columnCount);
    virtual float valueAt (int index) const;

    void markDirty() noexcept { dirty.store (1); }
    /** Clears the dirty flag; true when it was set. */
    bool takeDirty() noexcept { return dirty.exchange (0) != 0; }
    /** Recomputes the values and points current at them. */
    void refresh();

    bool isPlaceholderPlot() const noexcept { return isPlaceholder != 0; }
    int getPointCount() const noexcept { return pointCount; }
    int getIndex() const noexcept { return index; }
    void setIndex (int newIndex) noexcept { index = newIndex; }

protected:
    int isPlaceholder = 1;
    std::vector<float> values;
    std::vector<float> extra;
    int pointCount = 0;
    int index = -1;
    const float* current = nullptr;
    std::atomic<uint8_t> dirty { 0 };
};

/** A chart-side provider that contributes nothing: 0 for every column. */
class WfDummyFilterSpectralPlotGUI : public WfFilterSpectralPlotGUI
{
public:
    void prepare (float minFrequency, float maxFrequency, const float* columnX, int columnCount) override;
    float valueAt (int index) const override;
};
