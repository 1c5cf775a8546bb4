// JUCE's VST3 wrapper and host hand a report of the plug-in back to it as if it were the host's
// own change: at once, from inside a report that arrives once a state has been shown, or later,
// from the host's copy of a report that reached it after the host last handed its copies over.
// Such an echo never replaces a loaded value, however long the host's call or the message thread
// take; a change the host makes after the load is its own, whatever its value. The host here is
// the wrapper and host of JUCE as written down in Vst3HostModel, its thread held at each step.
#include "support/PluginStateFixture.h"
#include "support/Vst3HostModel.h"

#include <functional>
#include <thread>
#include <utility>
#include <vector>

using testing::pumpMessages;
using testing::Vst3HostModel;

namespace
{
class PluginStateEchoTest : public testing::PluginStateTest
{
protected:
    /** A state whose row 0 holds the defaults but VALVE ENGAGE off and DSP HPF SLOPE (CH1) 24. */
    static juce::MemoryBlock loadedState()
    {
        testing::StateBuilder state;
        state.addDefaultRow (0, { { valveEngage, 0.0 }, { dspHpfSlopeCh1, 24.0 } });
        return state.bytes();
    }

    struct Reads
    {
        float plugin, host, registry;
    };

    static Reads readsOf (ORNqPluginInstance& p, const Vst3HostModel& host, int id)
    {
        return { p.getParameters()[id]->getValue(), host.hostReads (id), p.getParamsManager().getAutomatableValue (id) };
    }

    /** Runs the host's message thread for a while; the plug-in's (this one) waits meanwhile. */
    static void onTheHostsThread (const std::function<void()>& host) { std::thread (host).join(); }

    WfParamsManager::AutomatableParamListener control;
};

/** A one-off signal between the plug-in's message thread and the host's. */
struct Signal
{
    void give() { event.signal(); }
    void await() { event.wait(); }
    juce::WaitableEvent event { true };
};

/** The host's thread sets the state, waits once it has handed its copy over (flushed, until
    reported), then hands back what it holds: on its timer, or at the start of its next save. */
std::thread setStateThenHandBack (Vst3HostModel& host, const juce::MemoryBlock& state, bool atTheNextSave,
                                  Signal& flushed, Signal& reported)
{
    return std::thread ([&host, &state, atTheNextSave, &flushed, &reported]
    {
        host.setState (state, [&] (Vst3HostModel::SetStep step)
        {
            if (step == Vst3HostModel::SetStep::flushed)
            {
                flushed.give();
                reported.await();
            }
        });

        if (atTheNextSave)
            host.getState();
        else
            host.flush();
    });
}
} // namespace

//==============================================================================
TEST_F (PluginStateEchoTest, aReportUnderWayAcrossTheHostsStateCallNeverReplacesTheLoadedValue)
{
    // A report is read on the plug-in's message thread and goes out to the host only once the
    // host's state call has returned: the host's call reached the plug-in before the report was
    // read, or after. The report is a control's change (VALVE ENGAGE switched on) or the step
    // owed to the host for a number it set between two (DSP HPF SLOPE (CH1) at 0.35 keeps
    // 12 dB, 0.5). The state holds VALVE ENGAGE off (0) and the slope 24 dB (1).
    struct Case
    {
        const char* what;
        int id;
        bool stepOwed;
        bool readOnceTheCallIsIn;
        float loaded;
        float loadedPlain;
    };

    const Case cases[] = {
        { "a control's change read before the call", valveEngage, false, false, 0.0f, 0.0f },
        { "a control's change read once the call is in", valveEngage, false, true, 0.0f, 0.0f },
        { "a step owed to the host read before the call", dspHpfSlopeCh1, true, false, 1.0f, 24.0f },
        { "a step owed to the host read once the call is in", dspHpfSlopeCh1, true, true, 1.0f, 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        Vst3HostModel host (*p);
        const auto state = loadedState();
        Signal callIsIn, goOn, callDone;

        if (c.stepOwed)
            onTheHostsThread ([&] { host.hostSets (c.id, 0.35f); });

        const auto makeTheReport = [&]
        {
            if (c.stepOwed)
                pumpMessages(); // the message thread tells the host the step
            else
                pm.setAutomatableValue (&control, c.id, 1.0f);
        };

        std::thread hostThread;

        // The plug-in's message thread, about to report, lets the host's call run to its end.
        pm.getDawParameter (c.id)->setBeforeReportHook ([&, once = true] (float) mutable
        {
            if (! std::exchange (once, false))
                return;

            if (c.readOnceTheCallIsIn)
                goOn.give();
            else
                hostThread = std::thread ([&] { host.setState (state); callDone.give(); });

            callDone.await();
        });

        if (c.readOnceTheCallIsIn)
        {
            p->getStateHandOver().setSetStateHook ([&] (PluginStateHandOver::SetStep step)
            {
                if (step == PluginStateHandOver::SetStep::entered)
                {
                    callIsIn.give();
                    goOn.await();
                }
            });

            hostThread = std::thread ([&] { host.setState (state); callDone.give(); });
            callIsIn.await();
        }

        makeTheReport();
        hostThread.join();
        pumpMessages (4);
        onTheHostsThread ([&] { host.flush(); }); // the host's timer
        pumpMessages (4);

        const auto reads = readsOf (*p, host, c.id);
        EXPECT_EQ (reads.plugin, c.loaded);
        EXPECT_EQ (reads.host, c.loaded);
        EXPECT_EQ (reads.registry, c.loadedPlain);
        pm.getDawParameter (c.id)->setBeforeReportHook (nullptr);
    }
}

TEST_F (PluginStateEchoTest, theHostHandingBackAReportAfterAStateCallIsDroppedHoweverLongTheCallTakes)
{
    // VALVE ENGAGE is switched on by a control and the report reaches the host after the host
    // has handed its copies over for its state call, but before the call reaches the plug-in.
    // The call takes long before and after the state is shown (no clock decides anything), and
    // the host hands its copy of the report back afterwards: on its timer, or at the start of
    // its next save. The state holds VALVE ENGAGE off.
    for (const bool atTheNextSave : { false, true })
    {
        SCOPED_TRACE (atTheNextSave ? "handed back at the next save" : "handed back on the host's timer");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0); // the message thread does not run meanwhile
        Vst3HostModel host (*p);
        const auto state = loadedState();
        Signal flushed, reported;

        auto hostThread = setStateThenHandBack (host, state, atTheNextSave, flushed, reported);

        flushed.await();
        pm.setAutomatableValue (&control, valveEngage, 1.0f);
        reported.give();
        hostThread.join();

        EXPECT_GT (host.handedToPlugin(), 0) << "the host handed the report back";
        pumpMessages (4);

        const auto reads = readsOf (*p, host, valveEngage);
        EXPECT_EQ (reads.plugin, 0.0f);
        EXPECT_EQ (reads.host, 0.0f);
        EXPECT_EQ (reads.registry, 0.0f);
    }
}

TEST_F (PluginStateEchoTest, aHostChangeEqualToAReportMadeBeforeALoadIsTheHostsOwn)
{
    // A control switches VALVE ENGAGE on and the host takes the report in; a state switches it
    // off; right after the load the user switches it on again in the host's window: once the
    // plug-in has told the host the state's value, or once the host has saved since.
    for (const bool hostSavedSince : { false, true })
    {
        SCOPED_TRACE (hostSavedSince ? "the host has saved since" : "the load is applied and the host told");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0); // the message thread does not run meanwhile
        Vst3HostModel host (*p);
        const auto state = loadedState();

        pm.setAutomatableValue (&control, valveEngage, 1.0f);
        onTheHostsThread ([&] { host.flush(); });

        onTheHostsThread ([&]
        {
            host.setState (state);

            if (hostSavedSince)
                host.getState();
        });

        if (! hostSavedSince)
            pumpMessages (4);

        EXPECT_EQ (host.hostReads (valveEngage), 0.0f) << "the load";
        onTheHostsThread ([&] { host.hostSets (valveEngage, 1.0f); });
        pumpMessages (4);

        const auto reads = readsOf (*p, host, valveEngage);
        EXPECT_EQ (reads.plugin, 1.0f);
        EXPECT_EQ (reads.host, 1.0f);
        EXPECT_EQ (reads.registry, 1.0f);
    }
}

TEST_F (PluginStateEchoTest, aReportTheWrapperDropsAsTheStateCallReturnsDoesNotLetTheHostsCopyBackIn)
{
    // VALVE ENGAGE is switched on by a control and the report reaches the host after the host
    // has handed its copies over for its state call. The state holds VALVE ENGAGE off. The
    // plug-in's message thread runs while the host's thread is about to leave the plug-in's
    // call, with the wrapper's flag still up: whatever it tells the host then is dropped. The
    // host then hands its copy of the report back, on its timer or at the start of its next
    // save: the loaded value stays, in the plug-in, the registry and the host.
    for (const bool atTheNextSave : { false, true })
    {
        SCOPED_TRACE (atTheNextSave ? "handed back at the next save" : "handed back on the host's timer");
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        p->getStateHandOver().setSettleTime (0);
        Vst3HostModel host (*p);
        const auto state = loadedState();
        Signal flushed, reported, leaving, ranMeanwhile;

        p->getStateHandOver().setSetStateHook ([&] (PluginStateHandOver::SetStep step)
        {
            if (step == PluginStateHandOver::SetStep::leaving)
            {
                leaving.give();
                ranMeanwhile.await();
            }
        });

        auto hostThread = setStateThenHandBack (host, state, atTheNextSave, flushed, reported);

        flushed.await();
        pm.setAutomatableValue (&control, valveEngage, 1.0f);
        reported.give();
        leaving.await();
        pumpMessages (4);
        ranMeanwhile.give();
        hostThread.join();

        EXPECT_GT (host.handedToPlugin(), 0) << "the host handed the report back";
        pumpMessages (4);

        const auto reads = readsOf (*p, host, valveEngage);
        EXPECT_EQ (reads.plugin, 0.0f);
        EXPECT_EQ (reads.host, 0.0f);
        EXPECT_EQ (reads.registry, 0.0f);
    }
}

TEST_F (PluginStateEchoTest, aGestureMadeWhileTheHostSetsAStateReachesTheHostInTurn)
{
    // A control opens and closes a gesture on HI BOOST (CH1) before the host's set-state call,
    // while the host's thread is inside it, and after it has returned; JUCE's wrapper drops what
    // is reported while the host is inside. The host's gesture follows the registry's once the
    // call has returned, and every begin and end reaches it in turn, up to one more edit made
    // after the load.
    struct Case
    {
        const char* what;
        std::vector<bool> before, during, after; // true: a gesture begins
    };

    const Case cases[] = {
        { "begun before, ended during", { true }, { false }, {} },
        { "begun during, ended after", {}, { true }, { false } },
        { "begun and ended during", {}, { true, false }, {} },
        { "begun before, ended and begun again during, ended after", { true }, { false, true }, { false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& pm = p->getParamsManager();
        Vst3HostModel host (*p);
        const auto state = loadedState();
        Signal callIsIn, goOn;
        bool open = false;

        const auto gestures = [&] (const std::vector<bool>& made)
        {
            for (const bool starting : made)
            {
                if (starting)
                    pm.beginChangeGesture (&control, hiBoostCh1);
                else
                    pm.endChangeGesture (&control, hiBoostCh1);

                open = starting;
            }
        };

        gestures (c.before);

        p->getStateHandOver().setSetStateHook ([&] (PluginStateHandOver::SetStep step)
        {
            if (step == PluginStateHandOver::SetStep::entered)
            {
                callIsIn.give();
                goOn.await();
            }
        });

        std::thread hostThread ([&] { host.setState (state); });
        callIsIn.await();
        gestures (c.during);
        goOn.give();
        hostThread.join();
        pumpMessages (4);
        EXPECT_EQ (host.hostGestureOpen (hiBoostCh1), open) << "once the call has returned";

        gestures (c.after);
        gestures ({ true, false });
        pumpMessages (4);
        EXPECT_FALSE (host.hostGestureOpen (hiBoostCh1));
        EXPECT_EQ (host.gesturesOutOfTurn(), 0);
    }
}
