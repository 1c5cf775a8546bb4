/*
 * Turns hops of audio from shared ring buffers into magnitude spectra of one FFT size. Each hop is
 * copied into several staggered windows; the one that has just filled up is weighted, transformed
 * and published. A reader then copies the newest result out under a spin lock, with an atomic flag
 * telling whether anything new has come. The windows, work buffers and write positions have no
 * lock of their own, so hops and changes of overlap must come from one thread at a time.
 */
#include "extras/WF_FFT_FrameEngine.h"

#include <cmath>

// Index 8 gives 1 << 11 = 2048 and index 13 gives 65536; index 0 shares the result 8 with values
// outside the range.
int fftSizeForResolutionIndex (int index) noexcept
{
    return index >= 1 && index <= 13 ? 1 << (index + 3) : 8;
}

// Allocates what later frames need, so that processing a hop only fills existing memory. The size
// is rounded to a power of two by its logarithm (3000 becomes 4096) and read back from the
// transform. The ring is kept by reference: it must outlive the engine and keep its channel
// counts.
WF_FFT_FrameEngine::WF_FFT_FrameEngine (int fftSize, const std::vector<juce::AudioBuffer<float>>& ring)
    : fft (juce::roundToInt (std::log2 ((double) juce::jmax (2, fftSize)))), fifoBuffers (ring)
{
    size = fft.getSize();

    for (int i = 0; i < numWindowTables; ++i)
    {
        auto& table = windowTables[(size_t) i];
        table.resize ((size_t) size);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (table.data(), (size_t) size,
                                                                  (juce::dsp::WindowingFunction<float>::WindowingMethod) i,
                                                                  false);
    }

    currentWindow = windowTables[0].data();
    scratch.resize ((size_t) size);

    const auto numSources = ring.size();
    auto allMono = true, allStereo = true;

    for (const auto& source : ring)
    {
        allMono = allMono && source.getNumChannels() == 1;
        allStereo = allStereo && source.getNumChannels() == 2;
    }

    // 0 is all mono, 1 a mono source followed by a stereo one, 2 all stereo. Anything else, such
    // as stereo followed by mono, gives -1, and pullFrame then refuses to deliver.
    if (allMono)
        sourceLayout = 0;
    else if (numSources == 2 && ring[0].getNumChannels() == 1 && ring[1].getNumChannels() == 2)
        sourceLayout = 1;
    else if (allStereo)
        sourceLayout = 2;
    else
        sourceLayout = -1;

    for (auto& w : windows)
    {
        w.resize (numSources);

        for (size_t s = 0; s < numSources; ++s)
            w[s].setSize (ring[s].getNumChannels(), size);
    }

    work.resize (numSources);
    published.resize (numSources);

    for (size_t s = 0; s < numSources; ++s)
    {
        // The transform writes size complex values, which take two floats each; only the lower
        // half of the magnitudes is published.
        work[s].setSize (ring[s].getNumChannels(), 2 * size);
        published[s].setSize (ring[s].getNumChannels(), size / 2);
    }

    setOverlap (1);
}

int WF_FFT_FrameEngine::selectWindow (int index) noexcept
{
    const auto i = juce::jlimit (0, numWindowTables - 1, index);
    currentWindow = windowTables[(size_t) i].data();
    return i;
}

// Spreads the windows' write positions evenly: size 2048 with overlap 4 gives a hop of 512 and
// positions 0, 512, 1024 and 1536. The limit to size keeps the hop at 1 or more. The windows are
// cleared because their contents no longer match the new positions.
void WF_FFT_FrameEngine::setOverlap (int newOverlap) noexcept
{
    overlap = juce::jlimit (1, juce::jmin (maxOverlap, size), newOverlap);
    hop = size / overlap;

    for (int w = 0; w < maxOverlap; ++w)
        writePos[(size_t) w] = w < overlap ? w * hop : 0;

    reset();
}

// Takes exactly one hop, so size1 + size2 must equal getHop(); the second block is used when the
// hop wraps around the end of the ring.
void WF_FFT_FrameEngine::processHop (int start1, int size1, int start2, int size2) noexcept
{
    const auto numSources = fifoBuffers.size();

    for (size_t s = 0; s < numSources; ++s)
    {
        const auto& ring = fifoBuffers[s];

        for (int w = 0; w < overlap; ++w)
        {
            auto& window = windows[(size_t) w][s];
            const auto position = overlap == 1 ? 0 : writePos[(size_t) w];

            for (int ch = 0; ch < window.getNumChannels(); ++ch)
            {
                auto* dest = window.getWritePointer (ch, position);
                juce::FloatVectorOperations::copy (dest, ring.getReadPointer (ch, start1), size1);

                if (size2 > 0)
                    juce::FloatVectorOperations::copy (dest + size1, ring.getReadPointer (ch, start2), size2);
            }
        }
    }

    auto complete = 0;

    if (overlap > 1)
    {
        complete = -1;

        for (int w = 0; w < overlap; ++w)
        {
            auto& position = writePos[(size_t) w];
            // A position that returns to 0 marks a window just filled from start to end, with its
            // samples in order of time. With size 2048 and overlap 4, the first hop moves window 3
            // from 1536 to 0, the next hop window 2. When the hop divides the size evenly, exactly
            // one window completes per hop.
            position = (position + hop) % size;

            if (position == 0 && complete < 0)
                complete = w;
        }

        if (complete < 0)
            complete = overlap - 1;
    }

    for (size_t s = 0; s < numSources; ++s)
    {
        auto& buffer = work[s];
        const auto& window = windows[(size_t) complete][s];

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            // The complex transform into our own scratch: the real-only one would take its
            // scratch from the heap for the largest sizes.
            const auto* x = window.getReadPointer (ch);
            auto* data = buffer.getWritePointer (ch);

            for (int i = 0; i < size; ++i)
                scratch[(size_t) i] = { x[i] * currentWindow[i], 0.0f };

            auto* spectrum = reinterpret_cast<juce::dsp::Complex<float>*> (data);
            fft.perform (scratch.data(), spectrum, false);

            // Magnitudes over the first N values, in place (entry i reads entry i of the
            // complex pairs, at or beyond it), zeros after.
            for (int i = 0; i < size; ++i)
                data[i] = std::sqrt (data[2 * i] * data[2 * i] + data[2 * i + 1] * data[2 * i + 1]);

            juce::FloatVectorOperations::clear (data + size, size);
        }
    }

    {
        // Held for the copy alone; the transform is already done, so a reader waits only briefly.
        const juce::SpinLock::ScopedLockType lock (publishLock);

        for (size_t s = 0; s < numSources; ++s)
            for (int ch = 0; ch < work[s].getNumChannels(); ++ch)
                juce::FloatVectorOperations::copy (published[s].getWritePointer (ch), work[s].getReadPointer (ch), size / 2);
    }

    // Set after the copy, so a reader that sees it finds this frame or a newer one. A frame that
    // is not pulled in time is simply overwritten.
    frameReady.store (true, std::memory_order_release);
}

// Taking the flag and clearing it is one atomic step, so a frame is delivered once. It happens
// before the arguments are checked, so a refused call uses the frame up as well.
bool WF_FFT_FrameEngine::pullFrame (std::vector<juce::AudioBuffer<float>>& dest, int channelMode) noexcept
{
    if (! frameReady.exchange (false, std::memory_order_acq_rel))
        return false;

    if (channelMode < 0 || channelMode > 4 || sourceLayout < 0 || dest.size() < published.size())
        return false;

    const juce::SpinLock::ScopedLockType lock (publishLock);

    for (size_t s = 0; s < published.size(); ++s)
    {
        const auto& frame = published[s];
        auto& out = dest[s];

        if (out.getNumChannels() < 1)
            continue;

        // Never more than the destination holds, whatever size it was made for.
        const auto n = juce::jmin (size / 2, out.getNumSamples());
        auto* o = out.getWritePointer (0);

        // A mono source has no difference between channels, so mode 4 yields zeros and the other
        // modes all give the same copy.
        if (frame.getNumChannels() == 1)
        {
            if (channelMode == 4)
                juce::FloatVectorOperations::clear (o, n);
            else
                juce::FloatVectorOperations::copy (o, frame.getReadPointer (0), n);

            continue;
        }

        const auto* l = frame.getReadPointer (0);
        const auto* r = frame.getReadPointer (1);

        // These combine magnitudes, not samples: 0.6 left and 0.2 right give 0.6 in mode 0, 0.4 in
        // mode 3 and 0.2 in mode 4, where a louder right channel gives a negative value.
        switch (channelMode)
        {
            case 0: juce::FloatVectorOperations::max (o, l, r, n); break;
            case 1: juce::FloatVectorOperations::copy (o, l, n); break;
            case 2: juce::FloatVectorOperations::copy (o, r, n); break;
            case 3:
                juce::FloatVectorOperations::add (o, l, r, n);
                juce::FloatVectorOperations::multiply (o, 0.5f, n);
                break;
            default:
                juce::FloatVectorOperations::subtract (o, l, r, n);
                juce::FloatVectorOperations::multiply (o, 0.5f, n);
                break;
        }
    }

    return true;
}

// The write positions stay as they are, so the stagger carries on from where it was. Windows that
// are already clear are skipped, and the flag is dropped under the lock together with the
// published data.
void WF_FFT_FrameEngine::reset() noexcept
{
    for (auto& w : windows)
        for (auto& b : w)
            if (! b.hasBeenCleared())
                b.clear();

    for (auto& b : work)
        b.clear();

    const juce::SpinLock::ScopedLockType lock (publishLock);

    for (auto& b : published)
        b.clear();

    frameReady = false;
}
