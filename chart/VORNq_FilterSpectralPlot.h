#pragma once

#include "core/WfParamsManager.h"
#include "dsp/PassiveEqModel.h"
#include "dsp/ResponseCurve.h"
#include "dsp/WfFilterSpectralPlot.h"

#include <array>

/** The analyser's EQ overlay while a unit is connected: per channel of the input source, the
    negated sum of the unit's modelled response in dB and that channel's GAIN, so the input
    spectrum is shown with the unit's equalization taken out. A channel whose ENGAGE is off
    adds 0 dB.

    The parameter callbacks (message thread) only write a small settings record under a lock;
    the FFT worker copies the record under the same lock and evaluates its own models, so a
    curve is never computed from a half-updated network. */
class VORNq_FilterSpectralPlot : public WfFilterSpectralPlot,
                                 public WfParamsManager::AutomatableParamListener
{
public:
    static constexpr int numChannels = 2;
    static constexpr int numLeaves = 16;

    explicit VORNq_FilterSpectralPlot (WfParamsManager* params);
    ~VORNq_FilterSpectralPlot() override;

    void automatableParamChanged (int id, float value) override;

    /** FFT worker. */
    int computeCurve (double sampleRate, int fftSize, Curves& curvesPerChannel, Curves& extraPerChannel) override;
    /** FFT worker. */
    void updateCurves (Curves& curvesPerChannel, Curves& extraPerChannel) override;

    /** What the worker evaluates for one channel. */
    struct ChannelSettings
    {
        /** Component values by leaf number - 1. */
        std::array<float, numLeaves> leaves {};
        bool enabled = false;
        float gain = -10000.0f;
    };

    /** Any thread: a consistent copy of a channel's settings. */
    ChannelSettings getSettings (int channel) const;

    //==============================================================================
    /** The knob taper of the Lo Boost and Lo Cut potentiometers, by round(10 x knob). */
    static int taperEntry (int index) noexcept;
    /** The curve potentiometer's taper, by round(10 x knob). */
    static int curveTaperEntry (int index) noexcept;
    /** Index of the HI CUT knob step nearest to a value; a tie takes the upper step. */
    static int nearestHiCutStep (float value) noexcept;
    /** The HI CUT resistance of a step. */
    static float hiCutResistance (int step) noexcept;

private:
    void setLeaf (int channel, int leafNumber, float value);

    WfParamsManager* params;
    double sampleRate = 44100.0;
    int pointCount = 4096;

    // Message thread's record, and the lock the worker takes only to copy it.
    mutable juce::SpinLock settingsLock;
    std::array<ChannelSettings, numChannels> settings;

    // Change detection of the callbacks (message thread).
    struct LastValues
    {
        float loBoost = -1, loCut = -1, loHz = -1, hiBoost = -1, hiBoostCurve = -1, hiBoostKHz = -1, hiCut = -1, hiCutKHz = -1;
    };
    std::array<LastValues, numChannels> last;

    // The worker's own models and the leaves last applied to them.
    PassiveEqModel models[numChannels];
    std::array<std::array<float, numLeaves>, numChannels> appliedLeaves {};
    std::array<ResponseCurve, numChannels> responses;

    JUCE_DECLARE_NON_COPYABLE (VORNq_FilterSpectralPlot)
};
