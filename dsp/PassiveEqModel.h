#pragma once

#include "dsp/ImpedanceNode.h"
#include "dsp/ResponseCurve.h"

/** The equalizer's passive network: sixteen component leaves combined into a series impedance
    and a shunt impedance, read as a voltage divider. The fits of the chart set the leaves; the
    curves multiply in 12.5 |Zshunt / (Zseries + Zshunt)| at s = j omega. The nodes point at
    each other, so a model is neither copied nor moved: every owner builds its own. */
struct PassiveEqModel
{
    PassiveEqModel();

    /** Leaf 1 to 16, in the order of the members below. */
    ImpedanceNode& getLeaf (int number) noexcept;

    /** value[i] *= 12.5 |H(j omega[i])| for every point of the curve. */
    void multiplyMagnitudeInto (ResponseCurve& curve) const noexcept;

    // The component leaves, by their designators.
    ImpedanceNode R1, R2, C3, L4, R5, R6, R7, R8, R9, C10, R11, C12, R13, C14, R15, R16;

    // The combining nodes, in the order they are built.
    ImpedanceNode S1, S2, S3, P1, S4, S5, P2, S6, P3, S7, P4;
    /** The wye equivalent of the delta (S7, R16, S6); T2 is computed but nothing uses it. */
    ImpedanceNode T1, T2, T3;
    ImpedanceNode seriesTop, shuntTop;

    JUCE_DECLARE_NON_COPYABLE (PassiveEqModel)
};
