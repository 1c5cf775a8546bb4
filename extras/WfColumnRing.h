#pragma once

#include <atomic>
#include <memory>

/** A fixed-length ring of floats whose position is both the oldest element and the next to
    be overwritten. Cells and position are atomics, so a writer and a reader on two threads
    may share one ring as the column collectors do. */
class WfColumnRing
{
public:
    /** Writes v over the oldest element and makes it the newest. */
    void push (float v) noexcept
    {
        if (length <= 0)
            return;

        const auto p = position.load();
        cells[(size_t) p].store (v);
        position.store ((p + 1) % length);
    }

    /** Element k counted from the oldest (k is brought into range). */
    float get (int k) const noexcept { return length > 0 ? cell (k).load() : 0.0f; }
    void set (int k, float v) noexcept
    {
        if (length > 0)
            cell (k).store (v);
    }

    /** The element at a fixed place of the storage (index brought into range). */
    std::atomic<float>& at (int index) const noexcept { return cells[(size_t) (((index % length) + length) % length)]; }

    std::atomic<float>& cell (int k) const noexcept
    {
        const auto index = (position.load() + ((k % length) + length) % length) % length;
        return cells[(size_t) index];
    }

    /** Reallocates n elements set to fill; the position goes to the start. */
    void resize (int n, float fill)
    {
        length = n > 0 ? n : 0;
        cells = std::make_unique<std::atomic<float>[]> ((size_t) length);
        position = 0;
        fillWith (fill);
    }

    void fillWith (float fill) noexcept
    {
        for (int i = 0; i < length; ++i)
            cells[(size_t) i].store (fill);
    }

    int size() const noexcept { return length; }

private:
    std::unique_ptr<std::atomic<float>[]> cells;
    std::atomic<int> position { 0 };
    int length = 0;
};
