#include "extras/WfWaveformVisualiser.h"

#include "support/MessagePump.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
void pushSamples (WfWaveformProcessor& p, float a, float b, int n, float c = 1.0f)
{
    const float frame[] { a, b, c };

    for (int i = 0; i < n; ++i)
        p.pushFrame (frame);
}
} // namespace

TEST (WfWaveformProcessor, ColumnsHoldTheirPeaks)
{
    WfWaveformProcessor collector (4);
    collector.setActive (true);

    // No complete column: the one being accumulated is handed out and a fresh one goes on.
    pushSamples (collector, 0.25f, -0.5f, 2);
    auto* column = collector.popColumn();
    EXPECT_FLOAT_EQ (column->first, 0.25f);
    EXPECT_FLOAT_EQ (column->second, 0.5f);
    EXPECT_EQ (collector.getPendingColumns(), 0);

    // The rest of that column's samples fill the fresh cell, so the partial peak is not shown
    // again; then a whole column and a partial third, taken in order.
    pushSamples (collector, 0.1f, 0.2f, 2);
    pushSamples (collector, -0.9f, 0.3f, 4);
    pushSamples (collector, 0.05f, 0.0f, 1);
    EXPECT_EQ (collector.getPendingColumns(), 2);

    for (const auto& [first, second] : { std::pair { 0.1f, 0.2f }, std::pair { 0.9f, 0.3f }, std::pair { 0.05f, 0.0f } })
    {
        column = collector.popColumn();
        EXPECT_FLOAT_EQ (column->first, first);
        EXPECT_FLOAT_EQ (column->second, second);
    }

    // Nothing came since the last hand-out: an empty column.
    EXPECT_EQ (collector.getPendingColumns(), 0);
    EXPECT_FLOAT_EQ (collector.popColumn()->first, 0.0f);

    // The partial column's remaining three samples complete it.
    pushSamples (collector, 0.6f, 0.6f, 3);
    EXPECT_EQ (collector.getPendingColumns(), 1);
    EXPECT_FLOAT_EQ (collector.popColumn()->first, 0.6f);
}

TEST (WfWaveformProcessor, AStoppedReaderLosesTheOldestColumns)
{
    WfWaveOutlineProcessor collector (1);
    collector.setActive (true);

    // Column k holds k / 1000; the reader takes nothing for 300 columns.
    for (int k = 1; k <= 300; ++k)
    {
        const float frame[] { (float) k / 1000.0f, 0.0f, (float) k / 1000.0f };
        collector.pushFrame (frame);
        ASSERT_EQ (collector.getPendingColumns(), std::min (k, WfWaveformProcessor::maxPending));
    }

    // The 127 kept are the latest ones, in order: the display shows the newest audio.
    for (int k = 174; k <= 300; ++k)
    {
        const auto* column = collector.popColumn();
        ASSERT_FLOAT_EQ (column->first, (float) k / 1000.0f) << k;
        ASSERT_FLOAT_EQ (column->third, (float) k / 1000.0f) << k;
    }

    EXPECT_EQ (collector.getPendingColumns(), 0);
}

TEST (WfWaveformProcessor, StressAWriterAndAReaderOnTwoThreadsKeepEveryColumnOnce)
{
    WfWaveformProcessor collector (1, 256);
    collector.setActive (true);
    constexpr int total = 100000;
    std::atomic<bool> broken { false };

    // One sample per column, value k: the reader must see 1, 2, 3 ... with nothing lost,
    // so the writer keeps below the cap.
    std::thread writer ([&]
                        {
                            for (int k = 1; k <= total; ++k)
                            {
                                while (collector.getPendingColumns() >= 100)
                                    std::this_thread::yield();

                                const float frame[] { (float) k, (float) -k };
                                collector.pushFrame (frame);
                            }
                        });

    int expected = 1;

    while (expected <= total)
    {
        if (collector.getPendingColumns() == 0)
        {
            std::this_thread::yield();
            continue;
        }

        const auto* column = collector.popColumn();

        if (column->first != (float) expected || column->second != (float) expected)
            broken = true;

        ++expected;
    }

    writer.join();
    EXPECT_FALSE (broken.load());
}

TEST (WfWaveformProcessor, StressAReaderThatTakesPartialColumnsSeesEverySampleAtMostOnce)
{
    WfWaveformProcessor collector (4, 256);
    collector.setActive (true);
    constexpr int total = 200000;
    constexpr float top = 16777216.0f; // 2^24: every count below it is exact
    std::atomic<bool> writing { true };

    // Sample n carries n in the first channel and top - n in the second, so a column's two
    // peaks are its last and its first sample: the columns shown must cover disjoint, rising
    // runs of samples, partial ones included.
    std::thread writer ([&]
                        {
                            for (int n = 1; n <= total; ++n)
                            {
                                while (collector.getPendingColumns() >= 100)
                                    std::this_thread::yield();

                                const float frame[] { (float) n, top - (float) n };
                                collector.pushFrame (frame);
                            }

                            writing = false;
                        });

    float lastShown = 0.0f;
    int overlaps = 0, columnsShown = 0;

    while (writing.load() || collector.getPendingColumns() > 0)
    {
        const auto* column = collector.popColumn();

        if (column->first == 0.0f)
            continue;

        const auto firstSample = top - column->second;
        overlaps += firstSample <= lastShown ? 1 : 0;
        lastShown = column->first;
        ++columnsShown;
    }

    writer.join();
    EXPECT_EQ (overlaps, 0);
    EXPECT_GT (columnsShown, 0);
}

TEST (WfWaveformVisualiser, BuildsScrollingEnvelopesAtAnySize)
{
    double columnsPerSecond = 100.0;
    double now = 0.0;
    WfWaveformProcessor collector (1);
    collector.setActive (true);
    WfWaveformVisualiser view (&collector, &columnsPerSecond, [&now] { return now; });
    view.verticalScale = 1.0f;
    view.showScale = true;

    for (const auto& [w, h] : { std::pair { 0, 50 }, std::pair { 1, 1 }, std::pair { 100, 60 }, std::pair { 3000, 200 } })
    {
        view.setSize (w, h);

        if (w == 0)
        {
            EXPECT_EQ (view.getNumColumns(), 0);
            continue;
        }

        EXPECT_EQ (view.getNumColumns(), (int) std::lround (w / 2.0)) << w;

        // Full-scale first channel, half-scale second: 50 ms at 100 columns per second.
        pushSamples (collector, 1.0f, 0.5f, 5);
        now += 50.0;
        EXPECT_TRUE (view.buildNextFrame());

        for (const auto scale : { 1.0f, 2.0f })
        {
            if (scale == 2.0f)
            {
                pushSamples (collector, 1.0f, 0.5f, 5);
                now += 50.0;
                ASSERT_TRUE (view.buildNextFrame());
            }

            const auto image = testing::renderScaled (view, scale);

            if (w >= 100)
            {
                // The newest columns at the right edge: the centre shows the overlap colour,
                // a quarter height from the top only the first channel reaches.
                const auto x = (int) ((float) (w - 2) * scale);
                EXPECT_EQ (image.getPixelAt (x, (int) ((float) h / 2 * scale)), view.overlapColour) << w;
                EXPECT_EQ (image.getPixelAt (x, (int) ((float) h / 8 * scale)), view.firstOnlyColour) << w;
            }
        }
    }

    // A paint without a new frame draws no envelope; the scale is still drawn.
    EXPECT_EQ (view.getNumFramesWaiting(), 0);
    EXPECT_FALSE (view.getScalePath().isEmpty());
}

TEST (WfWaveformVisualiser, TheColumnRemainderCarriesOver)
{
    double columnsPerSecond = 1000.0;
    double now = 0.0;
    WfWaveformProcessor collector (1);
    collector.setActive (true);
    WfWaveformVisualiser view (&collector, &columnsPerSecond, [&now] { return now; });
    view.setSize (100, 40);

    pushSamples (collector, 0.5f, 0.5f, 10);
    now += 2.6; // 2.6 columns: three are taken, 0.4 of a column is owed
    ASSERT_TRUE (view.buildNextFrame());
    EXPECT_NEAR (view.getColumnRemainder(), -0.4, 1e-9);
    EXPECT_EQ (collector.getPendingColumns(), 7);

    // Three slots wait for paint at most; a fourth frame waits for one to free.
    ASSERT_TRUE (view.buildNextFrame());
    ASSERT_TRUE (view.buildNextFrame());
    EXPECT_FALSE (view.buildNextFrame());
}

TEST (WfWaveOutlineVisualiser, BuildsItsThreeTraces)
{
    double columnsPerSecond = 100.0;
    double now = 0.0;
    WfWaveOutlineProcessor collector (1);
    collector.setActive (true);
    WfWaveOutlineVisualiser view (&collector, &columnsPerSecond, [&now] { return now; });
    view.bottomDb = -60.0f;
    view.topDb = 0.0f;

    for (const auto w : { 0, 1, 200 })
    {
        view.setSize (w, 60);
        pushSamples (collector, 1.0f, 0.1f, 5, 0.01f);
        now += 50.0;
        view.buildNextFrame();

        for (const auto scale : { 1.0f, 2.0f })
            EXPECT_TRUE (testing::renderScaled (view, scale).isValid());
    }

    // The worker runs and stops on its own.
    view.startThread();
    view.notify();
    ASSERT_TRUE (testing::pumpUntil ([&] { return view.getNumFramesWaiting() > 0; }));
}

namespace
{
/** Exposes the outline view's built paths of slot 0 (the first frame built). */
struct OutlineProbe : WfWaveOutlineVisualiser
{
    using WfWaveOutlineVisualiser::WfWaveOutlineVisualiser;

    const juce::Path& envelope (int group) const { return paths[group][0]; }
    const juce::Path& trace() const { return tracePaths[0]; }
};

/** The y of the path's vertex at x (NaN when none lies there). */
float vertexYAt (const juce::Path& path, float x)
{
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo && std::abs (it.x1 - x) < 1e-3f)
            return it.y1;

    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace

TEST (WfWaveOutlineVisualiser, TracesShowEachColumnsPeaksAndMinimumInDecibels)
{
    constexpr int samplesPerColumn = 4, columns = 100;
    constexpr float width = 200.0f, height = 600.0f, topDb = 0.0f, bottomDb = -60.0f;

    // A decaying sine in the first channel, half of it in the second, and a slow sine around
    // 0.3 as the third input (gentle enough for its 2 px stroke to stay near its line); column 10 is silent in the first channel and column 20 holds a
    // level below the -90 dB floor.
    const auto sample = [] (int n, int channel)
    {
        const auto column = n / samplesPerColumn;
        const auto decay = std::exp (-0.05 * column);
        const auto a = 0.9 * decay * std::sin (0.7 * n + 0.3);

        if (channel == 0)
            return (float) (column == 10 ? 0.0 : (column == 20 ? 1e-5 : a));

        if (channel == 1)
            return (float) (-0.5 * a);

        return (float) (0.3 + 0.05 * std::sin (0.01 * n));
    };

    // The collector's rules, plainly: peak magnitudes of the first two inputs, smallest
    // magnitude of the third, each shown as 20 log10, never below -90 dB.
    const auto expectedDb = [&] (int column, int channel)
    {
        auto v = channel == 2 ? 1.0f : 0.0f;

        for (int n = column * samplesPerColumn; n < (column + 1) * samplesPerColumn; ++n)
            v = channel == 2 ? std::min (v, std::abs (sample (n, 2))) : std::max (v, std::abs (sample (n, channel)));

        return v > 0.0f ? std::max (-90.0f, 20.0f * std::log10 (v)) : -90.0f;
    };

    const auto yOf = [&] (float db) { return height * (db - topDb) / (bottomDb - topDb); };

    double columnsPerSecond = 1000.0;
    double now = 0.0;
    WfWaveOutlineProcessor collector (samplesPerColumn);
    collector.setActive (true);
    OutlineProbe view (&collector, &columnsPerSecond, [&now] { return now; });
    view.topDb = topDb;
    view.bottomDb = bottomDb;
    view.setSize ((int) width, (int) height); // 100 columns of 2 px

    for (int n = 0; n < columns * samplesPerColumn; ++n)
    {
        const float frame[] { sample (n, 0), sample (n, 1), sample (n, 2) };
        collector.pushFrame (frame);
    }

    // Exactly the 100 columns: the oldest is column 0 at the left edge, the newest at the right.
    now += 100.0;
    ASSERT_TRUE (view.buildNextFrame());
    EXPECT_EQ (collector.getPendingColumns(), 0);

    for (const auto column : { 0, 1, 10, 20, 37, 64, 99 })
    {
        const auto x = (float) column * width / (float) columns;
        EXPECT_NEAR (vertexYAt (view.envelope (0), x), yOf (expectedDb (column, 0)), 1e-2f) << column;
        EXPECT_NEAR (vertexYAt (view.envelope (2), x), yOf (expectedDb (column, 1)), 1e-2f) << column;

        // The third trace is stroked 2 px thick about its line.
        const auto y = yOf (expectedDb (column, 2));
        EXPECT_TRUE (view.trace().contains (x, y)) << column;
        EXPECT_FALSE (view.trace().contains (x, y - 3.0f)) << column;
        EXPECT_FALSE (view.trace().contains (x, y + 3.0f)) << column;
    }

    // The silent column and the one below the floor lie on -90 dB, beyond the bottom edge.
    EXPECT_NEAR (vertexYAt (view.envelope (0), 20.0f), yOf (-90.0f), 1e-2f);
    EXPECT_NEAR (vertexYAt (view.envelope (0), 40.0f), yOf (-90.0f), 1e-2f);
}

TEST (WfWaveformVisualiser, StressViewsDestroyedWhileTheirWorkerBuilds)
{
    // Destroyed right after the worker has started a frame: the worker must be stopped before
    // any member its overrides use is gone (the sanitizers watch).
    double columnsPerSecond = 1000.0;
    WfWaveOutlineProcessor collector (1);
    collector.setActive (true);

    for (int round = 0; round < 40; ++round)
    {
        std::atomic<int> clockCalls { 0 };
        const auto clock = [&clockCalls]
        {
            // Each frame takes 200 columns.
            return 200.0 * (double) ++clockCalls;
        };

        std::unique_ptr<WfWaveformVisualiser> view;

        if (round % 2 == 0)
            view = std::make_unique<WfWaveOutlineVisualiser> (&collector, &columnsPerSecond, clock);
        else
            view = std::make_unique<WfWaveformVisualiser> (&collector, &columnsPerSecond, clock);

        view->setSize (1000, 100);
        const auto callsBefore = clockCalls.load();
        view->startThread();
        view->notify();
        ASSERT_TRUE (testing::pumpUntil ([&] { return clockCalls.load() > callsBefore; })) << round;
        view.reset();
    }
}
