#pragma once

#include "dsp/TptFilterStage.h"

#include <array>

/** Per sample of a run of a filter side's glide: the cutoff, the coefficients its stages share,
    and the weights of the dry signal, of one stage and of two stages. */
struct TptGlideRun
{
    static constexpr int length = 64;

    std::array<double, length> hz, g, h, gPlusR2, dry, wet1, wet2;
};

/** The inner loops of the filter engine: a channel's high-pass stages, then its low-pass
    stages, one sample through all of them before the next, and two channels side by side.
    Each stage's output is rounded to single precision, as when each stage runs over the block
    on its own, so the result is the same to the bit; but the processor can overlap the
    stages' (and the channels') feedback paths instead of waiting on one stage's at a time.
    The states live in locals over a run, where the compiler keeps them in registers. */
class TptCascade
{
public:
    using Type = TptFilterStage::Type;

    /** A stage's state and tuning held in locals over a run; stored back when it ends. */
    struct StageRegister
    {
        TptFilterStage* stage = nullptr;
        double s1 = 0.0, s2 = 0.0;
        double g = 0.0, h = 1.0, gPlusR2 = 0.0;
        /** The last output, to tell whether the stage blew up. */
        double last = 0.0;

        void load (TptFilterStage& st) noexcept
        {
            stage = &st;
            s1 = st.s1;
            s2 = st.s2;
            const auto& c = st.getCoefficients();
            g = c.g;
            h = c.h;
            gPlusR2 = c.gPlusR2;
        }

        void store() const noexcept
        {
            if (stage != nullptr)
            {
                stage->s1 = s1;
                stage->s2 = s2;
            }
        }

        template <Type type>
        double process (double x) noexcept
        {
            last = (double) (float) TptFilterStage::processSample (x, s1, s2, g, h, gPlusR2, type);
            return last;
        }

        template <Type type>
        double process (double x, double gi, double hi, double gPlusR2i) noexcept
        {
            last = (double) (float) TptFilterStage::processSample (x, s1, s2, gi, hi, gPlusR2i, type);
            return last;
        }
    };

    /** One channel: its samples and its stages in the order the signal meets them. */
    struct SteadyLane
    {
        float* data = nullptr;
        StageRegister hp1, hp2, lp1, lp2;
    };

    /** Both sides at rest, with 0, 1 or 2 stages each (any other count counts as 2), over n
        samples of one or two lanes; the lanes must have the same stage counts. */
    static void runSteady (std::array<SteadyLane, 2>& lanes, int numLanes, int hpStages, int lpStages, int n) noexcept
    {
        if (numLanes == 2)
            dispatchSteady<2> (lanes, hpStages, lpStages, n);
        else
            dispatchSteady<1> (lanes, hpStages, lpStages, n);
    }

    //==============================================================================
    /** One side of a channel over a run of a glide: the coefficients its stages share per
        sample and, while it cross-fades between slopes, the weights per sample. */
    struct GlideSide
    {
        StageRegister first, second;
        const TptGlideRun* coefficients = nullptr;
        const TptGlideRun* weights = nullptr;
    };

    struct GlideLane
    {
        float* data = nullptr;
        GlideSide hp, lp;
    };

    /** How a side takes part in a glide: not at all, one or two stages at rest on their
        slope (the last stage's output alone), or one or two stages cross-faded with the dry
        signal by the weights. */
    enum GlideKind
    {
        glideNone = 0,
        glideOneStage = 1,
        glideTwoStages = 2,
        glideOneStageMixed = 3,
        glideTwoStagesMixed = 4
    };

    /** Both sides over n samples (at most one run) of one or two lanes (alike in kinds), each
        side's output rounded to single precision as it is written back. */
    static void runGlide (std::array<GlideLane, 2>& lanes, int numLanes, GlideKind hpKind, GlideKind lpKind, int n) noexcept
    {
        if (numLanes == 2)
            dispatchGlide<2> (lanes, hpKind, lpKind, n);
        else
            dispatchGlide<1> (lanes, hpKind, lpKind, n);
    }

private:
    template <int hpStages, int lpStages>
    static double steadySample (SteadyLane& lane, double x) noexcept
    {
        if constexpr (hpStages >= 1)
            x = lane.hp1.process<Type::highpass> (x);

        if constexpr (hpStages >= 2)
            x = lane.hp2.process<Type::highpass> (x);

        if constexpr (lpStages >= 1)
            x = lane.lp1.process<Type::lowpass> (x);

        if constexpr (lpStages >= 2)
            x = lane.lp2.process<Type::lowpass> (x);

        return x;
    }

    template <int kind, Type type>
    static double glideSample (GlideSide& side, int i, double x) noexcept
    {
        if constexpr (kind == glideNone)
        {
            return x;
        }
        else
        {
            const auto& c = *side.coefficients;
            const auto g = c.g[(size_t) i], h = c.h[(size_t) i], k = c.gPlusR2[(size_t) i];
            const auto y1 = side.first.process<type> (x, g, h, k);

            if constexpr (kind == glideOneStage)
                return y1;

            if constexpr (kind == glideOneStageMixed)
            {
                const auto& w = *side.weights;
                return (double) (float) (w.dry[(size_t) i] * x + w.wet1[(size_t) i] * y1);
            }

            if constexpr (kind == glideTwoStages || kind == glideTwoStagesMixed)
            {
                const auto y2 = side.second.process<type> (y1, g, h, k);

                if constexpr (kind == glideTwoStages)
                {
                    return y2;
                }
                else
                {
                    const auto& w = *side.weights;
                    return (double) (float) (w.dry[(size_t) i] * x + w.wet1[(size_t) i] * y1 + w.wet2[(size_t) i] * y2);
                }
            }
        }
    }

    template <int hpStages, int lpStages, int numLanes>
    static void runSteadyStages (std::array<SteadyLane, 2>& lanes, int n) noexcept
    {
        auto a = lanes[0];
        auto b = lanes[1];

        for (int i = 0; i < n; ++i)
        {
            a.data[i] = (float) steadySample<hpStages, lpStages> (a, (double) a.data[i]);

            if constexpr (numLanes == 2)
                b.data[i] = (float) steadySample<hpStages, lpStages> (b, (double) b.data[i]);
        }

        lanes[0] = a;
        lanes[1] = b;
    }

    template <int hpKind, int lpKind, int numLanes>
    static void runGlideKinds (std::array<GlideLane, 2>& lanes, int n) noexcept
    {
        auto a = lanes[0];
        auto b = lanes[1];

        for (int i = 0; i < n; ++i)
        {
            a.data[i] = (float) glideSample<lpKind, Type::lowpass> (a.lp, i, glideSample<hpKind, Type::highpass> (a.hp, i, (double) a.data[i]));

            if constexpr (numLanes == 2)
                b.data[i] = (float) glideSample<lpKind, Type::lowpass> (b.lp, i, glideSample<hpKind, Type::highpass> (b.hp, i, (double) b.data[i]));
        }

        lanes[0] = a;
        lanes[1] = b;
    }

    template <int hpKind, int numLanes>
    static void dispatchGlideLowPass (std::array<GlideLane, 2>& lanes, GlideKind lpKind, int n) noexcept
    {
        switch (lpKind)
        {
            case glideNone: runGlideKinds<hpKind, glideNone, numLanes> (lanes, n); break;
            case glideOneStage: runGlideKinds<hpKind, glideOneStage, numLanes> (lanes, n); break;
            case glideTwoStages: runGlideKinds<hpKind, glideTwoStages, numLanes> (lanes, n); break;
            case glideOneStageMixed: runGlideKinds<hpKind, glideOneStageMixed, numLanes> (lanes, n); break;
            case glideTwoStagesMixed: runGlideKinds<hpKind, glideTwoStagesMixed, numLanes> (lanes, n); break;
        }
    }

    template <int numLanes>
    static void dispatchGlide (std::array<GlideLane, 2>& lanes, GlideKind hpKind, GlideKind lpKind, int n) noexcept
    {
        switch (hpKind)
        {
            case glideNone: dispatchGlideLowPass<glideNone, numLanes> (lanes, lpKind, n); break;
            case glideOneStage: dispatchGlideLowPass<glideOneStage, numLanes> (lanes, lpKind, n); break;
            case glideTwoStages: dispatchGlideLowPass<glideTwoStages, numLanes> (lanes, lpKind, n); break;
            case glideOneStageMixed: dispatchGlideLowPass<glideOneStageMixed, numLanes> (lanes, lpKind, n); break;
            case glideTwoStagesMixed: dispatchGlideLowPass<glideTwoStagesMixed, numLanes> (lanes, lpKind, n); break;
        }
    }

    template <int hpStages, int numLanes>
    static void dispatchSteadyLowPass (std::array<SteadyLane, 2>& lanes, int lpStages, int n) noexcept
    {
        switch (lpStages)
        {
            case 0: runSteadyStages<hpStages, 0, numLanes> (lanes, n); break;
            case 1: runSteadyStages<hpStages, 1, numLanes> (lanes, n); break;
            default: runSteadyStages<hpStages, 2, numLanes> (lanes, n); break;
        }
    }

    template <int numLanes>
    static void dispatchSteady (std::array<SteadyLane, 2>& lanes, int hpStages, int lpStages, int n) noexcept
    {
        switch (hpStages)
        {
            case 0: dispatchSteadyLowPass<0, numLanes> (lanes, lpStages, n); break;
            case 1: dispatchSteadyLowPass<1, numLanes> (lanes, lpStages, n); break;
            default: dispatchSteadyLowPass<2, numLanes> (lanes, lpStages, n); break;
        }
    }
};
