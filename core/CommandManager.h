#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** A named action on the whole plug-in, posted to a CommandManager. */
class WfCommand
{
public:
    explicit WfCommand (const juce::Identifier& id) : identifier (id) {}
    virtual ~WfCommand() = default;

    juce::Identifier identifier;
};

class CommandListener
{
public:
    virtual ~CommandListener() = default;

    /** Returns true when the command was taken; it is then offered to nobody else. */
    virtual bool commandReceived (const WfCommand& command) = 0;
};

/** Delivers posted commands one per message-loop turn, oldest first, to the listeners
    from the newest to the oldest; a command nobody takes goes to handleUnclaimedCommand. */
class CommandManager
{
public:
    CommandManager();
    virtual ~CommandManager();

    void postCommand (std::unique_ptr<WfCommand> command);
    void addListener (CommandListener* listener);
    void removeListener (CommandListener* listener);
    void deliverNextCommand();

    /** Receives a command that no listener took; the base drops it. */
    virtual void handleUnclaimedCommand (std::unique_ptr<WfCommand> command);

private:
    class CommandAsyncCallback : public juce::AsyncUpdater
    {
    public:
        explicit CommandAsyncCallback (CommandManager& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.deliverNextCommand(); }

    private:
        CommandManager& owner;
    };

    CommandAsyncCallback asyncCallback { *this };
    juce::Array<CommandListener*> listeners;
    std::vector<std::unique_ptr<WfCommand>> queue;

    JUCE_DECLARE_NON_COPYABLE (CommandManager)
};
