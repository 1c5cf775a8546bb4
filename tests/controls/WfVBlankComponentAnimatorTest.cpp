/*
 * Tests the animator that moves and fades components over time and reports through action messages
 * and callbacks. In AnimatorRig the clock stands still: advanceBy moves a task forward, and
 * collect() fires the timer that removes finished tasks and then pumps the messages. A task
 * therefore runs, finishes and is collected, and it still counts as animating between the last
 * two. Expected positions along the way come from coveredShare, which works out the speed curve
 * separately. The last test uses a real window with the default clock and timers.
 */
#include "controls/WfVBlankComponentAnimator.h"

#include "support/ManualTimerService.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Records the animator's messages, and the on-start / on-end calls, in one log. */
struct Log : juce::ActionListener
{
    // JUCE delivers action messages through the message queue, so a test has to pump before it
    // finds them here, whereas a callback writes its entry the moment it runs.
    void actionListenerCallback (const juce::String& message) override { entries.add (message); }
    juce::StringArray entries;
};

/** Counts the bounds changes it receives. */
struct Panel : juce::Component
{
    // Moves and resizes are counted apart, so one setBounds that changes both position and size
    // adds 2.
    void moved() override { ++boundsChanges; }
    void resized() override { ++boundsChanges; }
    int boundsChanges = 0;
};

struct AnimatorRig
{
    AnimatorRig()
    {
        parent.setSize (600, 400);
        parent.addAndMakeVisible (panel);
        // The component ID is the name that follows the colon in the animator's messages.
        panel.setComponentID ("panel");
        panel.setBounds (0, 0, 100, 50);
        // Placing the panel has already been counted, so the counter restarts and from here on
        // shows what the animator does.
        panel.boundsChanges = 0;
        animator.addActionListener (&log);
    }

    // The body runs before any member is destroyed, so the animator and the log both still exist.
    ~AnimatorRig() { animator.removeActionListener (&log); }

    /** Lets the 100 ms collection timer run and the action messages arrive. */
    void collect()
    {
        timers.advance (100);
        testing::pumpMessages (2);
    }

    // The returned function holds a copy of the text but a plain pointer to the rig, so it must
    // not be called once the rig is gone.
    std::function<void()> logged (const juce::String& text)
    {
        return [this, text] { log.entries.add (text); };
    }

    // No test changes this, so time passes for a task through advanceBy.
    juce::uint32 nowMs = 5000;
    testing::ManualTimerService timers;
    juce::Component parent;
    Panel panel;
    Log log;
    // Declared last because it is built from nowMs and timers; it is also destroyed first, while
    // the panel and the log still exist.
    WfVBlankComponentAnimator animator { [this] { return nowMs; }, &timers };
};

/** The share of the way covered after t (0..1) when the speed runs linearly from s at the
    start to m at the middle to e at the end: the area under that speed curve. */
double coveredShare (double t, double s, double e)
{
    // With the middle speed taken as 1, the raw area is (s + e + 2) / 4, so k scales the total to
    // 1. Speeds 0 and 0 give k = 2; speeds 0 and 3 give k = 0.8.
    const auto k = 4.0 / (s + e + 2.0);
    const auto vs = s * k, vm = k, ve = e * k;

    if (t <= 0.5)
    {
        // v is the speed at t, and the area up to t is a trapezium. With s = e = 0 and t = 0.25, v
        // is 1 and the share is 0.25 * 1 / 2 = 0.125.
        const auto v = vs + (vm - vs) * t / 0.5;
        return t * (vs + v) / 2.0;
    }

    // Past the middle, the full first half is added to the trapezium covered since. With s = e = 0
    // and t = 0.9, u and v are both 0.4, and 0.5 + 0.4 * 2.4 / 2 = 0.98.
    const auto u = t - 0.5;
    const auto v = vm + (ve - vm) * u / 0.5;
    return 0.5 * (vs + vm) / 2.0 + u * (vm + v) / 2.0;
}
} // namespace

TEST (WfVBlankComponentAnimator, ParseAnimationEventByPrefix)
{
    // A message is matched by its beginning, with case, and 6 means that nothing matched. So
    // AnimEndless counts as AnimEnd, while a small first letter or a leading space gives 6.
    const std::pair<const char*, int> cases[] {
        { "AnimStart: panel", 0 },         { "AnimEnd: panel", 1 },       { "AnimEnd", 1 },
        { "AnimEndless", 1 },              { "AnimCancelled", 2 },        { "AnimAllCancelled: x", 3 },
        { "AnimSequenceStart: slide", 4 }, { "AnimSequenceEnd: slide", 5 }, { "animstart: panel", 6 },
        { "animEnd", 6 },                  { "Anim", 6 },                 { "", 6 },
        { " AnimStart", 6 },
    };

    for (const auto& [message, expected] : cases)
    {
        EXPECT_EQ (parseAnimationEvent (message), expected) << message;
        EXPECT_EQ (animationEventFromMessage (message), expected) << message;
    }
}

TEST (WfVBlankComponentAnimator, BoundsTaskFollowsTheSpeedProfileAndReportsStartAndEnd)
{
    AnimatorRig rig;
    const juce::Rectangle<int> target (200, 40, 100, 50);
    rig.animator.animateComponent (&rig.panel, target, 1.0f, 200, false, 0.0, 0.0, rig.logged ("onStart"), rig.logged ("onEnd"));

    EXPECT_TRUE (rig.animator.isAnimating (&rig.panel));
    EXPECT_TRUE (rig.animator.isCollecting());
    testing::pumpMessages (2);
    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "onStart", "AnimStart: panel" }));

    // Start and end speed 0: slow, fast, slow; half the way at half the time.
    for (const auto t : { 0.1, 0.25, 0.5, 0.75, 0.9 })
    {
        // advanceBy takes a step, not a time since the start, so the time already run is taken
        // off: at t = 0.25 that is 50 - 20 = 30 ms.
        const auto ms = juce::roundToInt (t * 200.0) - rig.animator.getElapsedMs (&rig.panel);
        EXPECT_TRUE (rig.animator.advanceBy (&rig.panel, ms)) << t;
        // Bounds are whole pixels, hence the tolerance of half a pixel.
        EXPECT_NEAR (rig.panel.getX(), 200.0 * coveredShare (t, 0.0, 0.0), 0.5) << t;
        EXPECT_NEAR (rig.panel.getY(), 40.0 * coveredShare (t, 0.0, 0.0), 0.5) << t;
        EXPECT_EQ (rig.panel.getWidth(), 100);
    }

    EXPECT_EQ (rig.panel.getX(), 196);  // 0.9 of the time: 0.98 of the way
    // 180 ms have run, so 20 more reach the duration exactly, and false says that the task has
    // finished.
    EXPECT_FALSE (rig.animator.advanceBy (&rig.panel, 20));
    EXPECT_EQ (rig.panel.getBounds(), target);
    EXPECT_TRUE (rig.animator.isAnimating (&rig.panel)); // until the timer collects it

    rig.collect();
    EXPECT_FALSE (rig.animator.isAnimating (&rig.panel));
    EXPECT_FALSE (rig.animator.isCollecting());
    // The on-end call-back runs before the message is sent.
    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "onStart", "AnimStart: panel", "onEnd", "AnimEnd: panel" }));
}

TEST (WfVBlankComponentAnimator, SpeedProfileAtStartMiddleAndEnd)
{
    struct Profile
    {
        double startSpeed, endSpeed;
    };

    // Slow ends, constant speed, a fast start and a fast end. Over 1000 pixels in 1000 ms, the
    // panel is at 500, 500, 750 and 200 pixels at half time.
    for (const auto& profile : { Profile { 0.0, 0.0 }, Profile { 1.0, 1.0 }, Profile { 2.0, 0.0 }, Profile { 0.0, 3.0 } })
    {
        // A new rig for each profile, so that each run starts at x = 0 with no task left over.
        AnimatorRig rig;
        rig.animator.animateComponentWithoutCallbacks (&rig.panel, { 1000, 0, 100, 50 }, 1.0f, 1000, false, profile.startSpeed,
                                                       profile.endSpeed);

        int elapsed = 0;

        for (const auto ms : { 10, 500, 990 })
        {
            rig.animator.advanceBy (&rig.panel, ms - elapsed);
            elapsed = ms;
            EXPECT_NEAR (rig.panel.getX(), 1000.0 * coveredShare (ms / 1000.0, profile.startSpeed, profile.endSpeed), 0.5)
                << "speeds " << profile.startSpeed << "/" << profile.endSpeed << " at " << ms << " ms";
        }
    }
}

TEST (WfVBlankComponentAnimator, AlphaTaskNeverMovesTheComponent)
{
    AnimatorRig rig;
    rig.panel.setAlpha (1.0f);
    // std::nullopt leaves the bounds out of the task. The callbacks may be empty as well; the
    // start and end messages are still sent.
    rig.animator.animateComponent (&rig.panel, std::nullopt, 0.2f, 100, false, 0.0, 0.0, {}, {});

    rig.animator.advanceBy (&rig.panel, 50);
    // Half the time is half the way here, so alpha should be 1.0 - 0.8 * 0.5 = 0.6, give or take
    // the rounding to 8 bits.
    EXPECT_NEAR (rig.panel.getAlpha(), 1.0 - 0.8 * coveredShare (0.5, 0.0, 0.0), 0.01);
    EXPECT_FALSE (rig.animator.advanceBy (&rig.panel, 60));
    // The last step overshot the 100 ms by 10, and the fade still stops on its target. 0.2 is
    // exactly 51 of 255 steps, so it survives storage and needs no wider tolerance.
    EXPECT_FLOAT_EQ (rig.panel.getAlpha(), 0.2f);
    EXPECT_EQ (rig.panel.boundsChanges, 0);
    EXPECT_EQ (rig.panel.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));

    rig.collect();
    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "AnimStart: panel", "AnimEnd: panel" }));
}

TEST (WfVBlankComponentAnimator, RetargetingKeepsTheTaskAndDropsTheOldOnEnd)
{
    AnimatorRig rig;
    rig.animator.animateComponent (&rig.panel, juce::Rectangle<int> (100, 0, 100, 50), 1.0f, 200, false, 1.0, 1.0,
                                   rig.logged ("onStart 1"), rig.logged ("onEnd 1"));
    testing::pumpMessages (2);
    rig.animator.advanceBy (&rig.panel, 100);
    EXPECT_EQ (rig.animator.getElapsedMs (&rig.panel), 100);

    // The running task is reused with its elapsed time back at 0. It has already started, so
    // neither onStart 2 nor a second AnimStart appears in the log, and onEnd 2 takes the place of
    // onEnd 1.
    rig.animator.animateComponent (&rig.panel, juce::Rectangle<int> (0, 100, 100, 50), 1.0f, 200, false, 1.0, 1.0,
                                   rig.logged ("onStart 2"), rig.logged ("onEnd 2"));
    EXPECT_EQ (rig.animator.getElapsedMs (&rig.panel), 0);

    // Goes 50 ms past the duration; the panel lands on the target and not beyond it.
    rig.animator.advanceBy (&rig.panel, 250);
    EXPECT_EQ (rig.panel.getBounds(), juce::Rectangle<int> (0, 100, 100, 50));
    rig.collect();

    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "onStart 1", "AnimStart: panel", "onEnd 2", "AnimEnd: panel" }));
}

TEST (WfVBlankComponentAnimator, RetargetingAFinishedTaskBeforeItIsCollectedRunsIt)
{
    AnimatorRig rig;
    rig.animator.animateComponentWithoutCallbacks (&rig.panel, { 100, 0, 100, 50 }, 1.0f, 100, false, 1.0, 1.0);
    EXPECT_FALSE (rig.animator.advanceBy (&rig.panel, 100)); // finished, not yet collected

    // The new target revives the finished task, so the collection that follows must leave it in
    // place. It sets off from x = 100, where the first run ended, and half of the even way to 300
    // is 200.
    rig.animator.animateComponentWithoutCallbacks (&rig.panel, { 300, 0, 100, 50 }, 1.0f, 100, false, 1.0, 1.0);
    rig.collect();
    EXPECT_TRUE (rig.animator.isAnimating (&rig.panel));

    rig.animator.advanceBy (&rig.panel, 50);
    EXPECT_EQ (rig.panel.getX(), 200);
}

TEST (WfVBlankComponentAnimator, ShortDurationsFinishOnTheFirstMillisecond)
{
    for (const auto duration : { 0, 1 })
    {
        AnimatorRig rig;
        rig.animator.animateComponentWithoutCallbacks (&rig.panel, { 300, 0, 100, 50 }, 1.0f, duration, false, 0.0, 0.0);
        // A duration of 0 behaves like 1: the first millisecond covers the whole way.
        EXPECT_FALSE (rig.animator.advanceBy (&rig.panel, 1)) << duration;
        EXPECT_EQ (rig.panel.getX(), 300) << duration;
    }
}

TEST (WfVBlankComponentAnimator, CancelAllRunsEveryOnEndAndSendsNothing)
{
    AnimatorRig rig;
    // Declared after the rig and so destroyed before its animator; by then the cancel has dropped
    // the task that points to it.
    juce::Component other;
    rig.parent.addAndMakeVisible (other);
    other.setBounds (0, 0, 10, 10);

    rig.animator.animateComponent (&rig.panel, juce::Rectangle<int> (50, 0, 100, 50), 1.0f, 300, false, 0.0, 0.0, {},
                                   rig.logged ("onEnd panel"));
    rig.animator.animateComponent (&other, juce::Rectangle<int> (50, 50, 10, 10), 1.0f, 300, false, 0.0, 0.0, {},
                                   rig.logged ("onEnd other"));
    testing::pumpMessages (2);
    // Clears out the start messages, so that what the log holds afterwards comes from the cancel.
    rig.log.entries.clear();

    rig.animator.cancelAllAnimations();
    testing::pumpMessages (2);

    EXPECT_FALSE (rig.animator.isAnimating (&rig.panel));
    EXPECT_FALSE (rig.animator.isCollecting());
    // Sorted because the order in which the tasks are cancelled is not part of the check.
    rig.log.entries.sort (false);
    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "onEnd other", "onEnd panel" }));
}

TEST (WfVBlankComponentAnimator, ProxyStandsInWhileTheComponentIsHidden)
{
    AnimatorRig rig;
    rig.animator.animateComponentWithoutCallbacks (&rig.panel, { 200, 0, 100, 50 }, 1.0f, 100, true, 0.0, 0.0);

    EXPECT_FALSE (rig.panel.isVisible());
    // The proxy is a sibling of the panel and not its child, so the parent now has one child more.
    ASSERT_EQ (rig.parent.getNumChildComponents(), 2);
    auto* proxy = dynamic_cast<WfProxyComponent*> (rig.parent.getChildComponent (0)); // just behind the panel
    ASSERT_NE (proxy, nullptr);
    EXPECT_TRUE (proxy->isVisible());
    EXPECT_EQ (proxy->getBounds(), juce::Rectangle<int> (0, 0, 100, 50));

    rig.animator.advanceBy (&rig.panel, 50);
    EXPECT_EQ (proxy->getX(), 100);                   // the proxy moves ...
    EXPECT_EQ (rig.panel.getX(), 0);                  // ... the component does not

    // At 110 of 100 ms the task is finished, and the panel takes its target bounds in one jump.
    rig.animator.advanceBy (&rig.panel, 60);
    EXPECT_EQ (rig.panel.getBounds(), juce::Rectangle<int> (200, 0, 100, 50));

    // Collection deletes the proxy, so the pointer to it must not be used after this.
    rig.collect();
    EXPECT_EQ (rig.parent.getNumChildComponents(), 1); // the proxy is gone
    EXPECT_TRUE (rig.panel.isVisible());
}

TEST (WfVBlankComponentAnimator, ProxyOutlivingItsComponentDoesNotTouchIt)
{
    testing::ManualTimerService timers;
    juce::uint32 now = 0;
    juce::Component parent;
    parent.setSize (100, 100);
    auto panel = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 20, 20);

    // Declared after timers, now and parent, so that it is destroyed while all three still exist.
    WfVBlankComponentAnimator animator ([&] { return now; }, &timers);
    animator.animateComponentWithoutCallbacks (panel.get(), { 50, 0, 20, 20 }, 1.0f, 100, true, 0.0, 0.0);
    // Deleting the panel also takes it out of parent, which leaves the proxy as the one child and
    // a task whose component is gone.
    panel.reset(); // the owner deleted it mid-animation

    animator.cancelAllAnimations(); // deletes the proxy and the vertical-blank attachment
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (WfVBlankComponentAnimator, SequenceReportsItsStartAndEndOnly)
{
    AnimatorRig rig;
    juce::Component second;
    second.setComponentID ("second");
    rig.parent.addAndMakeVisible (second);
    second.setBounds (0, 100, 50, 50);

    // The front entry is the step that is running. It stays in the queue until that step ends, so
    // the size is still 1 while the second step runs.
    rig.animator.sequenceQueue.add ({ &rig.panel, { 100, 0, 100, 50 }, 1.0f, 100, false, 0.0, 0.0 });
    rig.animator.sequenceQueue.add ({ &second, { 100, 100, 50, 50 }, 1.0f, 100, false, 0.0, 0.0 });
    rig.animator.sequenceName = "slide";
    // The test sets up the sequence by hand: it fills the queue, gives the name, raises this flag
    // and then starts the front entry itself. That start clears the flag.
    rig.animator.sequenceStartPending = true;

    // Refers to the queue's own storage, so it must not be used once collect() has removed the
    // entry.
    const auto& first = rig.animator.sequenceQueue.getReference (0);
    rig.animator.animateComponentWithoutCallbacks (first.component, first.finalBounds, first.finalAlpha, first.durationMs,
                                                   first.useProxy, first.startSpeed, first.endSpeed);
    EXPECT_FALSE (rig.animator.sequenceStartPending);

    rig.animator.advanceBy (&rig.panel, 100);
    rig.collect(); // the first step ends; the second starts
    EXPECT_TRUE (rig.animator.isAnimating (&second));
    EXPECT_EQ (rig.animator.sequenceQueue.size(), 1);

    rig.animator.advanceBy (&second, 100);
    rig.collect();

    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (100, 100, 50, 50));
    EXPECT_TRUE (rig.animator.sequenceQueue.isEmpty());
    // Without a sequence each step would send its own AnimStart and AnimEnd; here one pair for the
    // whole sequence replaces them.
    EXPECT_EQ (rig.log.entries, juce::StringArray ({ "AnimSequenceStart: slide", "AnimSequenceEnd: slide" }));
}

//==============================================================================
TEST (WfVBlankComponentAnimator, VerticalBlankOfARealWindowCompletesTheAnimation)
{
    // Real display (Xvfb): the default clock and timers, advanced by the window's vertical blank.
    juce::Component window;
    window.setSize (300, 200);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr) << "a display is needed (run under xvfb-run)";

    juce::Component panel;
    panel.setComponentID ("slider");
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 50, 50);

    Log log;
    WfVBlankComponentAnimator animator;
    animator.addActionListener (&log);
    animator.animateComponentWithoutCallbacks (&panel, { 200, 100, 50, 50 }, 0.5f, 150, false, 0.0, 0.0);

    // Waits for the end message and not for a fixed time, with 10000 as the upper limit. Once the
    // message is in, the task has been collected and the checks below can follow at once.
    EXPECT_TRUE (testing::pumpUntil ([&] { return log.entries.contains ("AnimEnd: slider"); }, 10000));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (200, 100, 50, 50));
    EXPECT_NEAR (panel.getAlpha(), 0.5f, 1.0f / 255.0f); // components keep their alpha in 8 bits
    EXPECT_FALSE (animator.isAnimating (&panel));
    animator.removeActionListener (&log);
}
