/*
 * Checks how a settings tree gets to disk. A request only marks a save as due; the write happens
 * when messages are pumped or, if the file already exists, when the store is destroyed first. Each
 * test works inside a temporary home folder and compares the bytes or the tree read back. A
 * temporary sibling file takes part in each write, so that a failed save leaves the old contents
 * alone.
 */
#include "extras/WfSettingsFile.h"

#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the saves that reach the file. */
struct CountingSettingsFile : WfSettingsFile
{
    using WfSettingsFile::WfSettingsFile;

    void handleAsyncUpdate() override
    {
        ++saves;
        // Passed on to the base class, which does the writing; without this the count would rise
        // but the file would stay as it was.
        WfSettingsFile::handleAsyncUpdate();
    }

    int saves = 0;
};

// A file that cannot be read gives an empty block, so a comparison with expected bytes fails
// instead of stopping here.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}
} // namespace

TEST (WfSettingsFile, AnEmptyTreeIsItsTypeAndTwoZeroCounts)
{
    testing::TemporaryHome home;
    // Neither folder exists yet, so the save has to create them.
    const auto file = home.getHome().getChildFile ("new/folder/settings.wfs");
    WfSettingsFile store (file);
    store.requestSave();
    testing::pumpMessages();

    // "S", its terminating zero, no properties, no children: each count one zero byte.
    const juce::uint8 expected[] { 'S', 0, 0, 0 };
    EXPECT_EQ (bytesOf (file), juce::MemoryBlock (expected, sizeof (expected)));
    EXPECT_FALSE (store.getTemporaryFile().exists());
}

TEST (WfSettingsFile, RequestsInOneTurnMakeOneWriteThatReplacesTheOldContents)
{
    testing::TemporaryHome home;
    const auto file = home.getHome().getChildFile ("settings.wfs");
    file.replaceWithText ("an older and much longer file that must not leave a tail behind");

    CountingSettingsFile store (file);
    store.getTree().setProperty ("scale", 1.5, nullptr);
    store.requestSave();
    store.getTree().setProperty ("hints", true, nullptr);
    store.requestSave();
    testing::pumpMessages (2);
    // Both requests came before messages were pumped, so they share one update, and it writes the
    // tree as it is by then, with both properties.
    EXPECT_EQ (store.saves, 1);

    const auto bytes = bytesOf (file);
    // The stream reads from bytes without copying it (false), so the block must outlive it.
    juce::MemoryInputStream in (bytes, false);
    const auto read = juce::ValueTree::readFromStream (in);
    EXPECT_TRUE (read.isEquivalentTo (store.getTree()));
    // Nothing may follow the tree: leftovers of the longer old text would be counted here.
    EXPECT_EQ (in.getNumBytesRemaining(), 0);
}

TEST (WfSettingsFile, AFailedSaveKeepsTheOldFile)
{
    testing::TemporaryHome home;
    const auto file = home.getHome().getChildFile ("settings.wfs");
    file.replaceWithText ("old contents");

    // The temporary sibling cannot be opened (a folder stands in its place).
    WfSettingsFile store (file);
    ASSERT_TRUE (store.getTemporaryFile().createDirectory());
    store.requestSave();
    testing::pumpMessages();
    EXPECT_EQ (file.loadFileAsString(), "old contents");

    // An empty path writes nowhere and does not complain.
    WfSettingsFile nowhere { juce::File() };
    // There is no file to look at, so the check is just that the request and the pumping get
    // through.
    nowhere.requestSave();
    testing::pumpMessages();
}

TEST (WfSettingsFile, ShutdownSavesOnlyOverAnExistingFile)
{
    testing::TemporaryHome home;
    const auto existing = home.getHome().getChildFile ("existing.wfs");
    const auto absent = home.getHome().getChildFile ("absent.wfs");
    existing.replaceWithText ("before");

    {
        WfSettingsFile store (existing);
        store.getTree().setProperty ("x", 1, nullptr);
        store.requestSave(); // still pending when the store goes
    }

    // No messages were pumped since the request, so the value found here was written by the
    // store's destructor.
    const auto bytes = bytesOf (existing);
    juce::MemoryInputStream in (bytes, false);
    EXPECT_EQ ((int) juce::ValueTree::readFromStream (in).getProperty ("x"), 1);

    {
        WfSettingsFile store (absent);
        store.getTree().setProperty ("x", 1, nullptr);
        store.requestSave();
    }

    // Pumped after the store is gone, so that a write arriving late would be noticed too.
    testing::pumpMessages();
    EXPECT_FALSE (absent.exists());
}

TEST (WfSettingsFile, TheInstanceLivesInTheUsersSettingsFolder)
{
    // Set up before the first getInstance call, so that the instance takes its path from the
    // temporary home.
    testing::TemporaryHome home;
    auto* store = WfSettingsFile::getInstance();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (WfSettingsFile::getInstance(), store);
    EXPECT_TRUE (store->getFile().getFullPathName().endsWith ("Wrenfold/WF_Settings.wfs"));

    delete store; // shut-down does the same; nothing was saved, so nothing is written
    EXPECT_FALSE (WfSettingsFile::getDefaultFile().exists());
}
