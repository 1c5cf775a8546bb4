#include "extras/WF_OscVisualisation.h"

#include "extras/DesktopWindowSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
void fill (WF_OscSource& source, const std::vector<float>& samples)
{
    source.enabled = true;
    source.viewActive = true;
    source.push (samples.data(), (int) samples.size());
}

/** A 99 x 100 scope over frames of 100 samples, with a flat taper, so a point lies at its
    sample's value. */
struct FlatScope
{
    FlatScope (bool withSparks, float clipLevel) : scope (&source, &frame, withSparks)
    {
        std::fill (scope.taper.begin(), scope.taper.end(), 1.0f);
        scope.clipLevel = clipLevel;
        scope.setSize (99, 100);
    }

    WF_OscSource source { 4096, 100 };
    juce::AudioBuffer<float> frame { 1, 100 };
    WF_OscVisualisation scope;
};
} // namespace

TEST (WF_OscVisualisation, PeaksKeepTheLargerMagnitudeWithItsSign)
{
    for (const auto frameLength : { 1000, 1, 150, 4096 })
    {
        WF_OscSource source (8192, frameLength);
        juce::AudioBuffer<float> frame (1, frameLength);
        WF_OscVisualisation scope (&source, &frame, false);
        scope.setSize (200, 100);

        // A ramp from -1 to +1 over the frame: every stretch's peak is its outer end.
        std::vector<float> ramp ((size_t) frameLength);

        for (int i = 0; i < frameLength; ++i)
            ramp[(size_t) i] = frameLength > 1 ? -1.0f + 2.0f * (float) i / (float) (frameLength - 1) : 0.5f;

        fill (source, ramp);
        scope.refresh();
        const auto& peaks = scope.getPeaks();

        if (frameLength == 1000)
        {
            // Stretch i covers samples 10 i .. 10 i + 9.
            EXPECT_FLOAT_EQ (peaks[0], ramp[0]);
            EXPECT_FLOAT_EQ (peaks[99], ramp[999]);
            EXPECT_FLOAT_EQ (peaks[60], ramp[609]);
            EXPECT_FLOAT_EQ (peaks[30], ramp[300]);
        }

        // Short and long frames stay inside the buffer (the sanitizer watches) and give values
        // of the ramp.
        for (const auto p : peaks)
            ASSERT_LE (std::abs (p), 1.0f) << frameLength;
    }
}

TEST (WF_OscVisualisation, TheTraceIsClippedExceptItsFirstPoint)
{
    FlatScope rig (true, 0.5f);
    auto& source = rig.source;
    auto& scope = rig.scope;
    scope.setActive (true); // not visible on screen: no refresh attached
    EXPECT_FALSE (scope.isRefreshAttached());

    // Every sample at +0.9: clipped to 0.5 (25 px below the centre), except point 0.
    fill (source, std::vector<float> (100, 0.9f));
    scope.refresh();
    const auto bounds = scope.getTracePath().getBounds();
    EXPECT_NEAR (bounds.getBottom(), 50.0f + 0.9f * 50.0f, 1e-3f);
    EXPECT_NEAR (bounds.getY(), 75.0f, 1e-3f);
    EXPECT_EQ (scope.getSparks()->activeCount, 33); // points 3, 6, ... 99

    // A clip level above every value: no sparks.
    scope.clipLevel = 2.0f;
    fill (source, std::vector<float> (100, 0.9f));
    scope.refresh();
    EXPECT_EQ (scope.getSparks()->activeCount, 0);

    // A silent (cleared) frame: a flat trace on the centre line.
    fill (source, std::vector<float> (100, 0.0f));
    scope.refresh();
    EXPECT_NEAR (scope.getTracePath().getBounds().getHeight(), 0.0f, 1e-3f);

    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Image image (juce::Image::ARGB, (int) (99 * scale), (int) (100 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        scope.paintEntireComponent (g, false);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << scale; // outside the ellipse
        EXPECT_EQ (image.getPixelAt ((int) (25 * scale), (int) (30 * scale)), scope.backgroundColour) << scale;
    }
}

TEST (WF_OscVisualisation, RefreshesOnTheVerticalBlankWhileActiveAndShown)
{
    juce::Component window;
    window.setBounds (0, 0, 120, 120);
    testing::tolerateXErrors();
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    WF_OscSource source (4096, 100);
    juce::AudioBuffer<float> frame (1, 100);
    WF_OscVisualisation scope (&source, &frame, true);
    scope.setBounds (10, 10, 100, 100);
    window.addAndMakeVisible (scope);

    scope.setActive (true);
    EXPECT_TRUE (scope.isRefreshAttached());
    EXPECT_TRUE (source.viewActive.load());

    // Audio fed while the view is active reaches the trace on a later refresh.
    std::vector<float> tone (100, 0.3f);
    ASSERT_TRUE (testing::pumpUntil ([&]
                                     {
                                         source.push (tone.data(), 100);
                                         return scope.getTracePath().getBounds().getBottom() > 60.0f;
                                     }));

    scope.setVisible (false);
    EXPECT_FALSE (scope.isRefreshAttached());
    EXPECT_FALSE (source.viewActive.load());

    // Size 0: nothing changes.
    scope.setSize (0, 0);
    SUCCEED();
}

TEST (WF_OscVisualisation, TheSourceTakesAudioWhileItsViewIsActiveAndShown)
{
    FlatScope rig (false, 2.0f);
    auto& source = rig.source;
    auto& scope = rig.scope;
    const std::vector<float> tone (100, 0.4f);

    // Neither shown nor active: nothing is taken.
    source.push (tone.data(), 100);
    EXPECT_EQ (source.fifo.getNumReady(), 0);

    scope.setVisible (true);
    scope.setActive (true);
    source.push (tone.data(), 100);
    ASSERT_EQ (source.fifo.getNumReady(), 100);

    // The frame reaches the trace: every point 0.4 of the half height below the centre.
    scope.refresh();
    EXPECT_EQ (source.fifo.getNumReady(), 0);
    EXPECT_NEAR (scope.getTracePath().getBounds().getY(), 50.0f + 0.4f * 50.0f, 1e-3f);

    // Hidden: dropped; shown again: taken again.
    scope.setVisible (false);
    source.push (tone.data(), 100);
    EXPECT_EQ (source.fifo.getNumReady(), 0);

    scope.setVisible (true);
    source.push (tone.data(), 100);
    EXPECT_EQ (source.fifo.getNumReady(), 100);
}
