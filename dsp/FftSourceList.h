#pragma once

#include <vector>

/** One analyser source: a copy of the block as it comes in (input) or as it goes out. */
struct FftSourceConfig
{
    bool isInput = true;
    int channels = 0;
    /** A disabled source is neither queued nor analysed. */
    bool enabled = true;
};

/** What the processor instance hands to the analyser when it is prepared. */
struct FftSourceList
{
    std::vector<FftSourceConfig> sources;
    /** Truncated to whole hertz; kept for the owner, the analyser uses the rate it is given. */
    int sampleRate = 0;
    /** The host's largest block: the analyser's FIFO holds at least two of them. */
    int maximumBlockSize = 0;
};
