#include "extras/WfWaveformVisualiser.h"

#include "support/MessagePump.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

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

    // No complete column: the reader is shown the one being accumulated, which carries on.
    pushSamples (collector, 0.25f, -0.5f, 2);
    auto* column = collector.popColumn();
    EXPECT_FLOAT_EQ (column->first, 0.25f);
    EXPECT_FLOAT_EQ (column->second, 0.5f);
    EXPECT_EQ (collector.getPendingColumns(), 0);

    // Its last two samples, a second column and a partial third, taken in order.
    pushSamples (collector, 0.1f, 0.2f, 2);
    pushSamples (collector, -0.9f, 0.3f, 4);
    pushSamples (collector, 0.05f, 0.0f, 1);
    EXPECT_EQ (collector.getPendingColumns(), 2);
    EXPECT_FLOAT_EQ (collector.popColumn()->first, 0.25f);
    EXPECT_FLOAT_EQ (collector.popColumn()->first, 0.9f);
    EXPECT_FLOAT_EQ (collector.popColumn()->first, 0.05f);
    EXPECT_EQ (collector.getPendingColumns(), 0);
}

TEST (WfWaveformProcessor, AStoppedReaderCostsOnlyTheNewestColumns)
{
    WfWaveOutlineProcessor collector (1);
    collector.setActive (true);

    // Column k holds k / 1000; the reader takes nothing for 300 columns.
    for (int k = 1; k <= 300; ++k)
    {
        const float frame[] { (float) k / 1000.0f, 0.0f, (float) k / 1000.0f };
        collector.pushFrame (frame);
        ASSERT_LE (collector.getPendingColumns(), WfWaveformProcessor::maxPending);
    }

    // The 127 kept are the first ones, in order; what came later was dropped.
    for (int k = 1; k <= 127; ++k)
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
