/*
 * Builds a network of impedances from the bottom up, as ratios of polynomials in s, and keeps it
 * current when a component changes. Leaves come first; each combining call then links its operands
 * to the result, sizes the result from their coefficient counts and computes it at once, so the
 * operands must be complete by then. A later value change writes one coefficient and climbs the
 * parent links, refilling the existing arrays without allocating. Common factors are not
 * cancelled, so the counts depend on the structure alone, never on the values.
 */
#include "dsp/ImpedanceNode.h"

#include <algorithm>

namespace
{
/** dest += a * b, the product of two polynomials as a convolution of their coefficients. */
void accumulateProduct (float* dest, const float* a, int aCount, const float* b, int bCount) noexcept
{
    // The caller provides dest with at least aCount + bCount - 1 floats, zeroed or partly summed
    // and apart from both inputs. Powers add, so {1, 2} times {3, 4} adds {3, 10, 8}.
    for (int i = 0; i < aCount; ++i)
        for (int j = 0; j < bCount; ++j)
            dest[i + j] += a[i] * b[j];
}

/** dest += a * b * c. */
void accumulateProduct (float* dest, const float* a, int aCount, const float* b, int bCount,
                        const float* c, int cCount) noexcept
{
    for (int i = 0; i < aCount; ++i)
        for (int j = 0; j < bCount; ++j)
            for (int k = 0; k < cCount; ++k)
                dest[i + j + k] += a[i] * b[j] * c[k];
}
} // namespace

//==============================================================================
void ImpedanceNode::makeResistor (float ohms)
{
    makeLeaf (resistor, 1, 1);
    numerator[0] = ohms;
    denominator[0] = 1.0f;
}

void ImpedanceNode::makeCapacitor (float farads)
{
    makeLeaf (capacitor, 1, 2);
    numerator[0] = 1.0f;
    // D(s) = 0 + C s: the zero constant term keeps its slot because the index is the power of s.
    denominator[0] = 0.0f;
    denominator[1] = farads;
}

void ImpedanceNode::makeInductor (float henries)
{
    makeLeaf (inductor, 2, 1);
    numerator[0] = 0.0f;
    numerator[1] = henries;
    denominator[0] = 1.0f;
}

void ImpedanceNode::makeLeaf (int newKind, int nCount, int dCount)
{
    kind = newKind;
    // Wiping the links means a leaf must be made before it is combined; making it again later
    // would cut it off from the nodes above.
    parents = {};
    children = {};
    allocate (nCount, dCount);
}

void ImpedanceNode::allocate (int nCount, int dCount)
{
    numerator = std::make_unique<float[]> ((size_t) nCount);
    denominator = std::make_unique<float[]> ((size_t) dCount);
    numeratorCount = nCount;
    denominatorCount = dCount;
}

//==============================================================================
void ImpedanceNode::makeSeries (ImpedanceNode& a, ImpedanceNode& b)
{
    kind = series;
    children = { &a, &b, nullptr };
    // Only slot 0 is written, so a node can feed one series or parallel result; a second one would
    // replace the first and stop its updates.
    a.parents[0] = this;
    b.parents[0] = this;
    // N = Na Db + Nb Da and D = Da Db, where a product has the sum of the counts less one. A
    // capacitor (1 over 2) with an inductor (2 over 1) gives max(2, 4) - 1 = 3 over 2: (1 + L C
    // s²) / (C s).
    allocate (std::max (a.numeratorCount + b.denominatorCount, b.numeratorCount + a.denominatorCount) - 1,
              a.denominatorCount + b.denominatorCount - 1);
    computeFromChildren();
}

void ImpedanceNode::makeParallel (ImpedanceNode& a, ImpedanceNode& b)
{
    kind = parallel;
    children = { &a, &b, nullptr };
    a.parents[0] = this;
    b.parents[0] = this;
    allocate (a.numeratorCount + b.numeratorCount - 1,
              std::max (a.numeratorCount + b.denominatorCount, b.numeratorCount + a.denominatorCount) - 1);
    computeFromChildren();
}

void ImpedanceNode::makeDeltaToWye (ImpedanceNode& out1, ImpedanceNode& out2, ImpedanceNode& out3,
                                    ImpedanceNode& a, ImpedanceNode& b, ImpedanceNode& c)
{
    // Each output is the product of its first two children over the sum of all three.
    const std::array<std::array<ImpedanceNode*, 3>, 3> operands { { { &a, &c, &b }, { &a, &b, &c }, { &b, &c, &a } } };
    const std::array<ImpedanceNode*, 3> outputs { &out1, &out2, &out3 };

    // The whole parent array is replaced, because a change in any delta branch alters all three
    // outputs.
    for (auto* corner : { &a, &b, &c })
        corner->parents = outputs;

    // With resistors a = 10, b = 20 and c = 30 the sum is 60, so the outputs are 300 / 60 = 5, 200
    // / 60 = 3.33 and 600 / 60 = 10.
    for (size_t n = 0; n < outputs.size(); ++n)
    {
        auto& out = *outputs[n];
        const auto& x = *operands[n][0];
        const auto& y = *operands[n][1];
        const auto& z = *operands[n][2];

        out.kind = deltaToWye;
        out.children = operands[n];
        out.allocate (x.numeratorCount + y.numeratorCount + z.denominatorCount - 2,
                      std::max ({ x.numeratorCount + y.denominatorCount + z.denominatorCount,
                                  x.denominatorCount + y.denominatorCount + z.numeratorCount,
                                  x.denominatorCount + y.numeratorCount + z.denominatorCount })
                          - 2);
        out.computeFromChildren();
    }
}

//==============================================================================
void ImpedanceNode::setComponentValue (float value)
{
    switch (kind)
    {
        case resistor:
            numerator[0] = value;
            break;
        case capacitor:
            denominator[1] = value;
            break;
        case inductor:
            numerator[1] = value;
            break;
        default:
            jassertfalse;
            // Combining and cleared nodes own no component value, so nothing is written or passed
            // upwards.
            return;
    }

    for (auto* parent : parents)
        if (parent != nullptr)
            parent->recompute();
}

// The climb is depth first and ends at nodes without parents. This node is refreshed before its
// parents because they read its coefficients.
void ImpedanceNode::recompute()
{
    computeFromChildren();

    for (auto* parent : parents)
        if (parent != nullptr)
            parent->recompute();
}

void ImpedanceNode::computeFromChildren() noexcept
{
    // Leaves and cleared nodes have null children, which must not be dereferenced below.
    if (kind != series && kind != parallel && kind != deltaToWye)
        return;

    // The products below add to what is there, so results of an earlier computation have to go
    // first.
    std::fill (numerator.get(), numerator.get() + numeratorCount, 0.0f);
    std::fill (denominator.get(), denominator.get() + denominatorCount, 0.0f);

    const auto& x = *children[0];
    const auto& y = *children[1];
    const float* nx = x.numerator.get();
    const float* dx = x.denominator.get();
    const float* ny = y.numerator.get();
    const float* dy = y.denominator.get();
    const int nxc = x.numeratorCount, dxc = x.denominatorCount;
    const int nyc = y.numeratorCount, dyc = y.denominatorCount;

    if (kind == series)
    {
        accumulateProduct (numerator.get(), nx, nxc, dy, dyc);
        accumulateProduct (numerator.get(), ny, nyc, dx, dxc);
        accumulateProduct (denominator.get(), dx, dxc, dy, dyc);
    }
    else if (kind == parallel)
    {
        accumulateProduct (numerator.get(), nx, nxc, ny, nyc);
        accumulateProduct (denominator.get(), nx, nxc, dy, dyc);
        accumulateProduct (denominator.get(), ny, nyc, dx, dxc);
    }
    else
    {
        // Zx Zy / (Zx + Zy + Zz), brought over the common denominator Dx Dy Dz.
        const auto& z = *children[2];
        const float* nz = z.numerator.get();
        const float* dz = z.denominator.get();
        const int nzc = z.numeratorCount, dzc = z.denominatorCount;

        accumulateProduct (numerator.get(), nx, nxc, ny, nyc, dz, dzc);
        accumulateProduct (denominator.get(), nx, nxc, dy, dyc, dz, dzc);
        accumulateProduct (denominator.get(), dx, dxc, dy, dyc, nz, nzc);
        accumulateProduct (denominator.get(), dx, dxc, ny, nyc, dz, dzc);
    }
}

// Links are dropped on this side only; a child that still points here reaches a node whose kind
// makes computeFromChildren() return at once.
void ImpedanceNode::clear()
{
    numerator.reset();
    denominator.reset();
    numeratorCount = -1;
    denominatorCount = -1;
    parents = {};
    children = {};
    kind = cleared;
}
