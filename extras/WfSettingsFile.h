#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** The framework's process-wide settings store: one value tree in memory, written to one
    file in the binary value-tree format after a change (asynchronously, once per message-loop
    turn however many changes came) and once more at shut-down over a file that exists. Each
    save goes to a temporary sibling that then replaces the file, so a failed save never
    costs the previous contents. */
class WfSettingsFile : public juce::AsyncUpdater,
                       public juce::DeletedAtShutdown
{
public:
    /** A store over `file` (an empty File writes nowhere) holding `tree`. */
    explicit WfSettingsFile (juce::File file, juce::ValueTree tree = juce::ValueTree ("S"));
    ~WfSettingsFile() override;

    /** The one instance, made on first request over the default file. Any thread. */
    static WfSettingsFile* getInstance();
    /** "Wrenfold/WF_Settings.wfs" in the user's application-data folder. */
    static juce::File getDefaultFile();

    /** Asks for a save on a later message-loop turn; a pending request is not repeated. */
    void requestSave() { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    juce::ValueTree& getTree() noexcept { return tree; }
    const juce::File& getFile() const noexcept { return file; }
    /** Where a save is written before it replaces the file. */
    juce::File getTemporaryFile() const { return file.getSiblingFile (file.getFileName() + ".tmp"); }

private:
    /** Writes the tree; false when nothing could be written (the old file is then kept). */
    bool save();

    juce::File file;
    juce::ValueTree tree;

    static juce::CriticalSection creationLock;
    static std::atomic<WfSettingsFile*> instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WfSettingsFile)
};
