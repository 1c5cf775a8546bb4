#include "dsp/SpectrumFrameFunctions.h"
#include "dsp/WfFftChartBuilder.h"

#include <cmath>
#include <limits>

namespace
{
using Frame = std::vector<juce::AudioBuffer<float>>;
using Complex = juce::dsp::Complex<float>;

WfFftChartGeometry readGeometry (const std::atomic<WfFftChartBuilder*>& builder)
{
    if (auto* b = builder.load())
        return b->getGeometry();

    return {};
}

/** In place: the complex bins 0 .. count - 1 become their level in dB. Reading bin k
    (floats 2k, 2k + 1) never meets a float already written. */
void binsToDecibels (float* data, int count) noexcept
{
    const auto* bins = reinterpret_cast<const Complex*> (data);
    constexpr auto maxPower = std::numeric_limits<float>::max();

    for (int k = 0; k < count; ++k)
    {
        const auto re = bins[k].real();
        const auto im = bins[k].imag();
        const auto power = re * re + im * im;
        auto db = SpectrumFrameFunctions::floorDb;

        if (power > 0.0f && power <= maxPower)
            db = 10.0f * std::log10 (power);
        else if (power > maxPower && std::isfinite (re) && std::isfinite (im))
            db = (float) (10.0 * std::log10 ((double) re * re + (double) im * im));

        // NaN and infinite magnitudes were left at the floor: they read as silence.
        data[k] = juce::jmax (db, SpectrumFrameFunctions::floorDb);
    }
}

/** y = top + height - (level - minDb) * height / (maxDb - minDb), no lower than the clip line. */
void levelsToChart (float* data, int count, const WfFftChartGeometry& g) noexcept
{
    const auto range = juce::jmax (1.0e-3f, g.maxDb - g.minDb);
    const auto scale = -(g.height / range);
    const auto offset = g.top + g.height;
    const auto minDb = g.minDb;
    const auto clipY = g.clipY;

    for (int k = 0; k < count; ++k)
        data[k] = juce::jmin ((data[k] - minDb) * scale + offset, clipY);
}

class FrameComputer
{
public:
    FrameComputer (const std::vector<float>& singleWindow, const std::vector<float>& pairWindow,
                   juce::dsp::FFT* transform, Complex* scratchArea, int size)
        : single (singleWindow), pair (pairWindow), fft (transform), scratch (scratchArea), n (size)
    {
    }

    bool canAnalyse (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output) const noexcept
    {
        return fft != nullptr && fft->getSize() == n && input.getNumSamples() == n
            && output.getNumSamples() >= 2 * n && (int) single.size() == n && (int) pair.size() == n;
    }

    /** One signal (a, or a + sign b) through the pipeline into output channel data. */
    void analyse (const float* a, const float* b, float sign, float* out, WfFilterSpectralPlot* provider,
                  int curve, const WfFftChartGeometry& g) const noexcept
    {
        if (b == nullptr)
        {
            const auto* w = single.data();

            for (int i = 0; i < n; ++i)
                scratch[i] = { a[i] * w[i], 0.0f };
        }
        else
        {
            const auto* w = pair.data();

            for (int i = 0; i < n; ++i)
                scratch[i] = { (a[i] + sign * b[i]) * w[i], 0.0f };
        }

        // The complex transform with our own work area: the real-only one would allocate
        // its scratch on the heap for the largest sizes.
        fft->perform (scratch, reinterpret_cast<Complex*> (out), false);
        toChart (out, provider, curve, g);
    }

    /** Two channels through the pipeline at the cost of one transform: a real signal's spectrum is
        conjugate-symmetric, so one complex transform of a + i b holds both, A[k] = (Z[k] +
        conj Z[n - k]) / 2 and B[k] = (Z[k] - conj Z[n - k]) / 2i. */
    void analyseBoth (const float* a, const float* b, float* outA, float* outB, WfFilterSpectralPlot* provider,
                      const WfFftChartGeometry& g) const noexcept
    {
        const auto* w = single.data();

        for (int i = 0; i < n; ++i)
            scratch[i] = { a[i] * w[i], b[i] * w[i] };

        auto* z = reinterpret_cast<Complex*> (outA);
        auto* second = reinterpret_cast<Complex*> (outB);
        fft->perform (scratch, z, false);

        // Bin k of each is written where bin k of z was read; the bins read from the top half
        // of z are never written.
        for (int k = 0; k < n / 2; ++k)
        {
            const auto zk = z[k];
            const auto zm = std::conj (z[(n - k) & (n - 1)]);
            const auto sum = zk + zm, difference = zk - zm;
            z[k] = { 0.5f * sum.real(), 0.5f * sum.imag() };
            second[k] = { 0.5f * difference.imag(), -0.5f * difference.real() };
        }

        toChart (outA, provider, 0, g);
        toChart (outB, provider, 1, g);
    }

    /** The interleaved complex spectrum of one scaled, windowed channel into a 2N work area. */
    void transform (const float* a, float* out) const noexcept
    {
        const auto* w = pair.data();

        for (int i = 0; i < n; ++i)
            scratch[i] = { a[i] * w[i], 0.0f };

        fft->perform (scratch, reinterpret_cast<Complex*> (out), false);
    }

    int size() const noexcept { return n; }

private:
    /** Complex bins 0 .. n / 2 - 1 to levels, the provider's curve added, then to chart rows. */
    void toChart (float* out, WfFilterSpectralPlot* provider, int curve, const WfFftChartGeometry& g) const noexcept
    {
        const auto half = n / 2;
        binsToDecibels (out, half);

        if (provider != nullptr)
            provider->addCurveTo (out, curve, half);

        levelsToChart (out, half, g);
    }

    const std::vector<float>& single;
    const std::vector<float>& pair;
    juce::dsp::FFT* fft;
    Complex* scratch;
    int n;
};
} // namespace

//==============================================================================
SpectrumFrameFunction SpectrumFrameFunctions::makeNothing()
{
    return [] (Frame&, Frame&) {};
}

SpectrumFrameFunction SpectrumFrameFunctions::make (WfFftProcessor& p, int mode, int layout)
{
    if (mode == 5)
    {
        if (layout != 1)
            return makeNothing();

        return [&p] (Frame&, Frame& input)
        {
            const FrameComputer computer (p.scaledWindowSingle, p.scaledWindowPair, p.fft.get(), p.fftScratch.getData(), p.appliedFftSize);
            const auto n = computer.size();
            const auto half = n / 2;

            p.averagingLength = 1;
            // Never the set the chart side holds.
            p.writeFirstOutput = p.correlationPublished != &p.correlationFrames[0];
            auto& idle = p.writeFirstOutput ? p.correlationFrames[0] : p.correlationFrames[1];
            auto published = false;

            for (int s = 0; s < p.numSources && s < (int) input.size(); ++s)
            {
                const auto i = (size_t) s;

                if (! p.sourceEnabled[i].load() || input[i].getNumChannels() < 2)
                    continue;

                auto& work = p.correlationWork[i];

                if (! computer.canAnalyse (input[i], work) || p.correlationSums.cross[i].getNumSamples() < half)
                    continue;

                work.clear();
                computer.transform (input[i].getReadPointer (0), work.getWritePointer (0));
                computer.transform (input[i].getReadPointer (1), work.getWritePointer (1));

                const auto* l = work.getReadPointer (0);
                const auto* r = work.getReadPointer (1);
                auto* cross = p.correlationSums.cross[i].getWritePointer (0);
                auto* left = p.correlationSums.left[i].getWritePointer (0);
                auto* right = p.correlationSums.right[i].getWritePointer (0);

                for (int k = 1; k < half; ++k)
                {
                    const auto a = l[2 * k], b = l[2 * k + 1];
                    const auto c = r[2 * k], d = r[2 * k + 1];
                    cross[k - 1] += a * c + b * d;
                    left[k - 1] += a * a + b * b;
                    right[k - 1] += c * c + d * d;
                }

                auto& counter = p.averagingCounters[i];
                counter = (counter + 1) % juce::jmax (1, p.averagingLength);

                if (counter == 0)
                {
                    idle.cross[i].copyFrom (0, 0, p.correlationSums.cross[i], 0, 0, half);
                    idle.left[i].copyFrom (0, 0, p.correlationSums.left[i], 0, 0, half);
                    idle.right[i].copyFrom (0, 0, p.correlationSums.right[i], 0, 0, half);
                    p.correlationSums.cross[i].clear();
                    p.correlationSums.left[i].clear();
                    p.correlationSums.right[i].clear();
                    p.correlationLatest = &idle;
                    published = true;
                }
            }

            if (published)
            {
                p.writeFirstOutput = ! p.writeFirstOutput;
                p.frameTaken = false;
            }
        };
    }

    juce::ignoreUnused (layout);

    // Every layout's member applies the same per-source rules; a mono layout simply never
    // meets a second channel.
    return [&p, mode] (Frame& output, Frame& input)
    {
        const FrameComputer computer (p.scaledWindowSingle, p.scaledWindowPair, p.fft.get(), p.fftScratch.getData(), p.appliedFftSize);
        const auto g = readGeometry (p.chartBuilder);
        const auto half = computer.size() / 2;

        for (int s = 0; s < p.numSources && s < (int) input.size() && s < (int) output.size(); ++s)
        {
            const auto i = (size_t) s;

            if (! p.sourceEnabled[i].load())
                continue;

            auto& out = output[i];
            const auto& in = input[i];
            out.clear();

            const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());

            if (channels == 0 || ! computer.canAnalyse (in, out))
                continue;

            auto* provider = p.providerSlots[i].active.load();

            switch (mode)
            {
                case 0:
                    if (channels == 2)
                        computer.analyseBoth (in.getReadPointer (0), in.getReadPointer (1), out.getWritePointer (0), out.getWritePointer (1), provider, g);
                    else
                        for (int ch = 0; ch < channels; ++ch)
                            computer.analyse (in.getReadPointer (ch), nullptr, 0.0f, out.getWritePointer (ch), provider, ch, g);

                    // A smaller y is a higher level: the louder channel wins every bin.
                    for (int ch = 1; ch < channels; ++ch)
                        juce::FloatVectorOperations::min (out.getWritePointer (0), out.getReadPointer (0), out.getReadPointer (ch), half);
                    break;

                case 1:
                    computer.analyse (in.getReadPointer (0), nullptr, 0.0f, out.getWritePointer (0), provider, 0, g);
                    break;

                case 2:
                {
                    const auto ch = channels >= 2 ? 1 : 0;
                    computer.analyse (in.getReadPointer (ch), nullptr, 0.0f, out.getWritePointer (0), provider, ch, g);
                    break;
                }

                case 3:
                    if (channels >= 2)
                        computer.analyse (in.getReadPointer (0), in.getReadPointer (1), 1.0f, out.getWritePointer (0), provider, 0, g);
                    else
                        computer.analyse (in.getReadPointer (0), nullptr, 0.0f, out.getWritePointer (0), provider, 0, g);
                    break;

                case 4:
                    if (channels >= 2)
                        computer.analyse (in.getReadPointer (0), in.getReadPointer (1), -1.0f, out.getWritePointer (0), provider, 1, g);
                    else
                        juce::FloatVectorOperations::fill (out.getWritePointer (0), g.clipY, half);
                    break;

                default:
                    break;
            }
        }
    };
}
