#include "dsp/PassiveEqModel.h"

#include <cmath>

namespace
{
/** A polynomial in s with real coefficients, read on the imaginary axis s = jw: the even powers
    give the real part and the odd powers the imaginary part, both polynomials in w² once the
    signs of j^k are folded into the coefficients. Evaluating those by Horner's rule costs one
    multiply-add per coefficient and needs no table of powers. */
struct AxisPolynomial
{
    // Six coefficients (up to s^5) cover the top nodes of the network with room to spare.
    static constexpr int maxCoefficients = 6;
    float even[maxCoefficients / 2] {};
    float odd[maxCoefficients / 2] {};

    explicit AxisPolynomial (const ImpedanceNode& node, bool numerator) noexcept
    {
        const float* c = numerator ? node.numerator.get() : node.denominator.get();
        const int n = numerator ? node.numeratorCount : node.denominatorCount;
        jassert (n <= maxCoefficients);

        for (int k = 0; k < juce::jmin (n, maxCoefficients); ++k)
        {
            const float signedCoefficient = ((k / 2) % 2 == 0) ? c[k] : -c[k];
            (k % 2 == 0 ? even : odd)[k / 2] = signedCoefficient;
        }
    }

    void evaluate (float w, float w2, float& re, float& im) const noexcept
    {
        re = (even[2] * w2 + even[1]) * w2 + even[0];
        im = ((odd[2] * w2 + odd[1]) * w2 + odd[0]) * w;
    }
};
} // namespace

//==============================================================================
PassiveEqModel::PassiveEqModel()
{
    R1.makeResistor (20001.0f);
    R2.makeResistor (1.0f);
    C3.makeCapacitor (1.44e-8f);
    L4.makeInductor (0.175f);
    R5.makeResistor (1.0f);
    R6.makeResistor (100.0f);
    R7.makeResistor (2107.0f);
    R8.makeResistor (1.0f);
    R9.makeResistor (150.0f);
    C10.makeCapacitor (1.27e-7f);
    R11.makeResistor (1.0f);
    C12.makeCapacitor (4.7e-8f);
    R13.makeResistor (2000.0f);
    C14.makeCapacitor (1e-6f);
    R15.makeResistor (1.0f);
    R16.makeResistor (20000.0f);

    S1.makeSeries (C3, L4);
    S2.makeSeries (R5, R6);
    S3.makeSeries (S1, S2);
    P1.makeParallel (S3, R2);
    S4.makeSeries (R1, P1);
    S5.makeSeries (R9, C10);
    P2.makeParallel (R8, S5);
    S6.makeSeries (R7, P2);
    P3.makeParallel (R11, C12);
    S7.makeSeries (P3, R13);
    P4.makeParallel (C14, R15);
    ImpedanceNode::makeDeltaToWye (T1, T2, T3, S7, R16, S6);
    seriesTop.makeSeries (S4, T1);
    shuntTop.makeSeries (P4, T3);
}

ImpedanceNode& PassiveEqModel::getLeaf (int number) noexcept
{
    ImpedanceNode* const leaves[] = { &R1, &R2, &C3, &L4, &R5, &R6, &R7, &R8,
                                      &R9, &C10, &R11, &C12, &R13, &C14, &R15, &R16 };
    jassert (number >= 1 && number <= 16);
    return *leaves[juce::jlimit (1, 16, number) - 1];
}

void PassiveEqModel::multiplyMagnitudeInto (ResponseCurve& curve) const noexcept
{
    const AxisPolynomial seriesN (seriesTop, true), seriesD (seriesTop, false);
    const AxisPolynomial shuntN (shuntTop, true), shuntD (shuntTop, false);

    float* const values = curve.values;
    const float* const omega = curve.omega;

    for (int i = 0; i < curve.count; ++i)
    {
        const float w = omega[i];
        const float w2 = w * w;
        float nsRe, nsIm, dsRe, dsIm, nhRe, nhIm, dhRe, dhIm;
        seriesN.evaluate (w, w2, nsRe, nsIm);
        seriesD.evaluate (w, w2, dsRe, dsIm);
        shuntN.evaluate (w, w2, nhRe, nhIm);
        shuntD.evaluate (w, w2, dhRe, dhIm);

        // H = Zshunt / (Zseries + Zshunt) = Nh Ds / (Ns Dh + Nh Ds). Working with the
        // polynomials rather than the impedances keeps every term finite at w = 0, where a
        // capacitor's 1 / (jwC) is not.
        const float mRe = nhRe * dsRe - nhIm * dsIm;
        const float mIm = nhRe * dsIm + nhIm * dsRe;
        const float qRe = nsRe * dhRe - nsIm * dhIm + mRe;
        const float qIm = nsRe * dhIm + nsIm * dhRe + mIm;

        // The products grow as w^8 or so; their squares would leave the float range near the
        // top of an FFT grid, so the modulus is taken in double.
        const double m2 = (double) mRe * mRe + (double) mIm * mIm;
        const double q2 = (double) qRe * qRe + (double) qIm * qIm;
        values[i] *= (float) (12.5 * std::sqrt (m2 / q2));
    }
}
