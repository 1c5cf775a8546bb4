#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** One impedance of the passive network, held as Z(s) = N(s) / D(s) with both polynomials in
    ascending powers of s. A leaf holds a component; a combining node holds the combination of
    its children and is recomputed whenever one of them changes. Node references are plain
    pointers into the owning model, which keeps every node at a fixed address. */
struct ImpedanceNode
{
    enum Kind
    {
        cleared = 0,
        resistor = 1,
        capacitor = 2,
        inductor = 3,
        series = 4,
        parallel = 5,
        deltaToWye = 6
    };

    ImpedanceNode() = default;

    std::unique_ptr<float[]> numerator;
    std::unique_ptr<float[]> denominator;
    int numeratorCount = 0;
    int denominatorCount = 0;
    /** The nodes to recompute when this one changes; null where unused. */
    std::array<ImpedanceNode*, 3> parents {};
    /** The operands of a combining node; null where unused. */
    std::array<ImpedanceNode*, 3> children {};
    int kind = cleared;

    /** Z = R. */
    void makeResistor (float ohms);
    /** Z = 1 / (sC). */
    void makeCapacitor (float farads);
    /** Z = sL. */
    void makeInductor (float henries);

    /** Becomes a + b and takes the first parent slot of both. */
    void makeSeries (ImpedanceNode& a, ImpedanceNode& b);
    /** Becomes a b / (a + b) and takes the first parent slot of both. */
    void makeParallel (ImpedanceNode& a, ImpedanceNode& b);
    /** Turns the delta a, b, c into the wye outputs ac, ab and bc over (a + b + c); the three
        outputs become the three parents of each of a, b and c. */
    static void makeDeltaToWye (ImpedanceNode& out1, ImpedanceNode& out2, ImpedanceNode& out3,
                                ImpedanceNode& a, ImpedanceNode& b, ImpedanceNode& c);

    /** Sets a leaf's resistance, capacitance or inductance and recomputes everything above it. */
    void setComponentValue (float value);
    /** Recomputes this node from its children, then its parents, up to the top of the network. */
    void recompute();
    /** Releases the polynomials and forgets the node's links. */
    void clear();

private:
    void makeLeaf (int newKind, int nCount, int dCount);
    void allocate (int nCount, int dCount);
    void computeFromChildren() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ImpedanceNode)
};
