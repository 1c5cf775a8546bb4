#include "core/CommandManager.h"

CommandManager::CommandManager() = default;

CommandManager::~CommandManager()
{
    asyncCallback.cancelPendingUpdate();
}

void CommandManager::postCommand (std::unique_ptr<WfCommand> command)
{
    if (command == nullptr)
        return;

    queue.push_back (std::move (command));
    asyncCallback.triggerAsyncUpdate();
}

void CommandManager::addListener (CommandListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void CommandManager::removeListener (CommandListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void CommandManager::deliverNextCommand()
{
    if (queue.empty())
        return;

    auto command = std::move (queue.front());
    queue.erase (queue.begin());

    bool taken = false;

    // Newest listener first; the index is re-clamped because a listener may remove
    // listeners while it handles the command.
    for (int i = listeners.size() - 1; i >= 0 && ! taken; i = juce::jmin (i, listeners.size()) - 1)
        taken = listeners.getUnchecked (i)->commandReceived (*command);

    // Re-arm before handing the command on: a handler may post further commands, and
    // those wait for a later turn either way.
    if (! queue.empty())
        asyncCallback.triggerAsyncUpdate();

    if (! taken)
        handleUnclaimedCommand (std::move (command));
}

void CommandManager::handleUnclaimedCommand (std::unique_ptr<WfCommand>) {}
