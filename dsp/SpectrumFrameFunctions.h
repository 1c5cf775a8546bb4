#pragma once

#include "dsp/WfFftProcessor.h"

/** The analyser's frame functions: per source, window and transform the analysis input,
    convert every bin to dB, add the source's provider curve and map the level to a y pixel
    of the chart, clipped at the clip line. The analysis mode decides which channels are
    analysed and how they are combined:
    0 every channel, the louder per bin; 1 the first channel; 2 the second channel (the first
    of a mono source); 3 the sum of the first two; 4 their difference (a flat line on the clip
    line for a mono source); 5 the correlation spectra of stereo sources. */
struct SpectrumFrameFunctions
{
    /** The member for an analysis mode (0..5) and a source layout (0..3). */
    static SpectrumFrameFunction make (WfFftProcessor& processor, int mode, int layout);
    static SpectrumFrameFunction makeNothing();

    /** Bins below this level, silence and non-finite magnitudes read this. */
    static constexpr float floorDb = -400.0f;
};
