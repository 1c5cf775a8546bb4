/*
 * Tests the queue that holds posted commands and offers them to listeners one command at a time.
 * postCommand takes ownership and leaves the delivery to the message loop; a test either calls
 * deliverNextCommand for a single step or pumps messages. A command goes to the listeners, newest
 * first, until one returns true, and if none does it goes to handleUnclaimedCommand. The recording
 * listener and manager write to one shared log, so a single comparison shows who saw a command and
 * in what order.
 */
#include "core/CommandManager.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace testing
{
namespace
{
/** A command that tells when it is deleted. */
class TrackedCommand : public WfCommand
{
public:
    // Holds a reference to the caller's flag, so the flag has to outlive the command.
    TrackedCommand (const juce::Identifier& id, bool& deletedFlag) : WfCommand (id), deleted (deletedFlag) {}
    ~TrackedCommand() override { deleted = true; }

private:
    bool& deleted;
};

std::unique_ptr<WfCommand> command (const char* name) { return std::make_unique<WfCommand> (juce::Identifier (name)); }

/** Logs "<name>:<command>" into a shared log for every command it is offered. */
class RecordingCommandListener : public CommandListener
{
public:
    RecordingCommandListener (juce::String listenerName, std::vector<juce::String>& sharedLog, bool takesCommands)
        : name (std::move (listenerName)), log (sharedLog), takes (takesCommands)
    {
    }

    // Logs before it runs onCommand, so whatever the hook sets off comes later in the log. The
    // fixed return value makes this listener claim either every command or none.
    bool commandReceived (const WfCommand& c) override
    {
        log.push_back (name + ":" + c.identifier.toString());

        if (onCommand)
            onCommand (c);

        return takes;
    }

    std::function<void (const WfCommand&)> onCommand;

private:
    juce::String name;
    std::vector<juce::String>& log;
    bool takes;
};

/** Logs the commands that nobody took, as the processor's override would see them. */
class RecordingCommandManager : public CommandManager
{
public:
    explicit RecordingCommandManager (std::vector<juce::String>& sharedLog) : log (sharedLog) {}

    // Owns the command from here on. Logging comes first because std::move leaves c empty; the
    // base class then does its normal handling.
    void handleUnclaimedCommand (std::unique_ptr<WfCommand> c) override
    {
        log.push_back ("unclaimed:" + c->identifier.toString());
        CommandManager::handleUnclaimedCommand (std::move (c));
    }

private:
    std::vector<juce::String>& log;
};

class CommandManagerTest : public ::testing::Test
{
protected:
    using Log = std::vector<juce::String>;

    // Declared before manager, which keeps a reference to it, so it is built first and destroyed
    // last.
    Log log;
    RecordingCommandManager manager { log };
};
} // namespace
} // namespace testing

using testing::CommandManagerTest;
using testing::RecordingCommandListener;
using testing::TrackedCommand;
using testing::command;

//==============================================================================
TEST_F (CommandManagerTest, oneCommandPerDeliveryOldestFirstAndNeverAtOnce)
{
    RecordingCommandListener menu ("menu", log, true);
    manager.addListener (&menu);

    manager.postCommand (command ("copy"));
    manager.postCommand (command ("paste"));
    manager.postCommand (command ("undo"));
    EXPECT_TRUE (log.empty());

    // A delivery by hand, ahead of the message loop. The log grows by one entry although two more
    // commands are waiting.
    manager.deliverNextCommand();
    EXPECT_EQ (log, Log { "menu:copy" });

    testing::pumpMessages (4);
    EXPECT_EQ (log, (Log { "menu:copy", "menu:paste", "menu:undo" }));

    manager.deliverNextCommand(); // an empty queue: nothing to do
    EXPECT_EQ (log.size(), 3u);
}

TEST_F (CommandManagerTest, theNewestListenerIsAskedFirstAndATakenCommandGoesNoFurther)
{
    // Both listeners claim every command, so whichever one logs is the one that was asked first.
    RecordingCommandListener registry ("registry", log, true), menu ("menu", log, true);
    manager.addListener (&registry);
    manager.addListener (&menu);

    manager.postCommand (command ("copy"));
    manager.deliverNextCommand();
    EXPECT_EQ (log, Log { "menu:copy" });

    log.clear();
    manager.removeListener (&menu);
    manager.postCommand (command ("paste"));
    manager.deliverNextCommand();
    EXPECT_EQ (log, Log { "registry:paste" });
}

TEST_F (CommandManagerTest, aCommandNobodyTakesIsOfferedToEveryoneAndThenReachesTheManagerOnce)
{
    // Both decline, so the log shows the whole round: the newer listener, the older one, then the
    // manager.
    RecordingCommandListener registry ("registry", log, false), menu ("menu", log, false);
    manager.addListener (&registry);
    manager.addListener (&menu);

    manager.postCommand (command ("pasteToAll"));
    testing::pumpMessages (2);

    EXPECT_EQ (log, (Log { "menu:pasteToAll", "registry:pasteToAll", "unclaimed:pasteToAll" }));
}

TEST_F (CommandManagerTest, aCommandIsDeletedOnceHandled)
{
    bool takenDeleted = false, unclaimedDeleted = false;
    // Starts as true, so that the check below also fails if the listener is not called at all.
    bool deletedWhileOffered = true;

    RecordingCommandListener menu ("menu", log, true);
    menu.onCommand = [&] (const WfCommand&) { deletedWhileOffered = takenDeleted; };

    manager.addListener (&menu);
    manager.postCommand (std::make_unique<TrackedCommand> ("copy", takenDeleted));
    manager.deliverNextCommand();

    EXPECT_FALSE (deletedWhileOffered);
    EXPECT_TRUE (takenDeleted);

    // A bare manager drops what nobody takes.
    CommandManager bare;
    // With no listeners the command goes straight to the default handler, which has to delete it.
    bare.postCommand (std::make_unique<TrackedCommand> ("resetPreset", unclaimedDeleted));
    bare.deliverNextCommand();
    EXPECT_TRUE (unclaimedDeleted);
}

TEST_F (CommandManagerTest, aListenerIsListedOnce)
{
    RecordingCommandListener menu ("menu", log, false);
    manager.addListener (&menu);
    manager.addListener (&menu);
    // The second add changes nothing and the null is ignored: menu logs once, and the manager
    // follows because menu declines. One removal is then enough to take menu off the list.
    manager.addListener (nullptr);

    manager.postCommand (command ("redo"));
    manager.deliverNextCommand();
    EXPECT_EQ (log, (Log { "menu:redo", "unclaimed:redo" }));

    log.clear();
    manager.removeListener (&menu);
    manager.postCommand (command ("redo"));
    manager.deliverNextCommand();
    EXPECT_EQ (log, Log { "unclaimed:redo" });
}

TEST_F (CommandManagerTest, aCommandPostedDuringDeliveryWaitsForALaterTurn)
{
    RecordingCommandListener menu ("menu", log, true);
    menu.onCommand = [&] (const WfCommand& c)
    {
        // Posts again for this one command, so the second delivery does not set off a third.
        if (c.identifier == juce::Identifier ("showDeviceSelector"))
            manager.postCommand (command ("revertHardwareSettings"));
    };

    manager.addListener (&menu);
    manager.postCommand (command ("showDeviceSelector"));
    // The command posted from inside the listener is queued and not handled on the spot, so this
    // delivery still logs one entry.
    manager.deliverNextCommand();
    EXPECT_EQ (log, Log { "menu:showDeviceSelector" });

    testing::pumpMessages (2);
    EXPECT_EQ (log, (Log { "menu:showDeviceSelector", "menu:revertHardwareSettings" }));
}

// A plain TEST needs a suite name other than the fixture's, as gtest does not let TEST and TEST_F
// share a suite. The log, the listener and the flags stand outside the inner block because the
// manager and its commands use them until they are destroyed.
TEST (CommandManager, destroyingTheManagerDropsQueuedCommandsUndelivered)
{
    std::vector<juce::String> log;
    RecordingCommandListener menu ("menu", log, true);
    bool firstDeleted = false, secondDeleted = false;

    {
        CommandManager manager;
        manager.addListener (&menu);
        manager.postCommand (std::make_unique<TrackedCommand> ("copy", firstDeleted));
        manager.postCommand (std::make_unique<TrackedCommand> ("paste", secondDeleted));
    }

    EXPECT_TRUE (firstDeleted);
    EXPECT_TRUE (secondDeleted);

    testing::pumpMessages (2); // the pending delivery was cancelled with the manager
    EXPECT_TRUE (log.empty());
}
