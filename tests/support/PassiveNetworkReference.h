#pragma once

#include <array>
#include <cmath>
#include <complex>

namespace testing
{
/** Component values of the passive network by leaf number (index 0 unused), in ohms, farads
    and henries. */
using PassiveComponents = std::array<double, 17>;

inline PassiveComponents defaultPassiveComponents()
{
    return { 0.0, 20001, 1, 1.44e-8, 0.175, 1, 100, 2107, 1, 150, 1.27e-7, 1, 4.7e-8, 2000, 1e-6, 1, 20000 };
}

/** 12.5 |Zshunt / (Zseries + Zshunt)| of the network, from the complex impedances of its
    components at s = jw: the reference a chart curve of the model must match. */
inline double passiveNetworkMagnitude (const PassiveComponents& v, double w)
{
    using Complex = std::complex<double>;
    const Complex s (0.0, w);
    const auto cap = [&] (int n) { return 1.0 / (s * v[(size_t) n]); };
    const auto res = [&] (int n) { return Complex (v[(size_t) n]); };
    const auto par = [] (Complex a, Complex b) { return a * b / (a + b); };

    const Complex s4 = res (1) + par (cap (3) + s * v[4] + res (5) + res (6), res (2));
    const Complex s6 = res (7) + par (res (8), res (9) + cap (10));
    const Complex s7 = par (res (11), cap (12)) + res (13);
    const Complex deltaSum = s7 + res (16) + s6;
    const Complex zSeries = s4 + s7 * s6 / deltaSum;
    const Complex zShunt = par (cap (14), res (15)) + res (16) * s6 / deltaSum;

    return 12.5 * std::abs (zShunt / (zSeries + zShunt));
}
} // namespace testing
