/*
 * Exercises the whole life of a preset on disk: installing the factory bank, listing preset files,
 * loading them from the menu or a chooser, and saving. Tests share a fixture whose home folder
 * holds the preset tree, and building a processor is what fills that tree, so tests that need an
 * empty folder look at it or call the installer before making one. Dialogs go to fakes that record
 * what was asked and answer on demand. Loads are checked through parameter values, and refusals
 * and saves by comparing state bytes or file contents.
 */
#include "core/PluginStateTree.h"
#include "core/PresetManager.h"
#include "core/SharedConstants.h"
#include "support/PluginStateFixture.h"

#include <map>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

using testing::PluginStateTest;
using testing::pumpMessages;
using testing::StateBuilder;

namespace
{
// Searches subfolders too, so a preset counts wherever it was put. Links are not followed, which
// keeps a file from being counted twice.
juce::Array<juce::File> allPresetFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.wfrp", juce::File::FollowSymlinks::no);
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The missing parent folders are made first, so nested test paths need no setup. An ASSERT leaves
// only the function it stands in and needs a void return type; a failed write is therefore
// recorded, but the calling test runs on.
void write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Joins the names in list order, so one string comparison checks content and order together. A
// file outside root shows up with a leading "../".
juce::String relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;

    for (auto& f : files)
        names.add (f.getRelativePathFrom (root));

    return names.joinIntoString (" | ");
}

const juce::String kindWarningTitle = "The preset file could not be opened.";
const juce::String kindWarningMessage =
    "It could be corrupt, from another Wrenfold plug-in, or it was written by an incompatible version of this plug-in.";
} // namespace

//==============================================================================
TEST_F (PluginStateTest, thePresetFolderLivesUnderTheDocumentsFolder)
{
    EXPECT_EQ (getPresetFolder().getFullPathName(),
               home.getHome().getFullPathName() + "/Documents/Audio/Presets/Wrenfold/WF vORN");

    // A desktop system's user-dirs file moves the documents folder, and the presets with it.
    const auto documents = home.useDocumentsFolder ("Dokumente");
    // The same call gives a new answer within one process, so the location has to be worked out
    // per call and not remembered from the first.
    EXPECT_EQ (getPresetFolder(), documents.getChildFile ("Audio/Presets/Wrenfold/WF vORN"));
}

TEST_F (PluginStateTest, aNewInstanceWritesTheFactoryBankOnceIntoFourFolders)
{
    // Without this, files already in place would make the count below pass even if the new
    // instance wrote nothing.
    ASSERT_FALSE (getPresetFolder().exists());

    auto first = makeProcessor();
    const auto files = allPresetFiles (getPresetFolder());
    ASSERT_EQ (files.size(), 42);

    std::map<juce::String, int> perFolder;

    for (auto& f : files)
    {
        // The grandparent must be the preset folder itself, so each preset sits exactly one folder
        // deep.
        EXPECT_EQ (f.getParentDirectory().getParentDirectory(), getPresetFolder()) << f.getFullPathName();
        ++perFolder[f.getParentDirectory().getFileName()];
    }

    std::vector<int> counts;

    for (auto& [folder, count] : perFolder)
        counts.push_back (count);

    // The map is ordered by folder name, not by count. Sorting makes the comparison independent of
    // the names; 4 + 8 + 10 + 20 gives the 42 files.
    std::sort (counts.begin(), counts.end());
    EXPECT_EQ (counts, (std::vector<int> { 4, 8, 10, 20 }));

    // Each file is its bank entry, folder and name included, as the bank holds it.
    const auto bankBytes = getFactoryBank();
    const auto bank = juce::ValueTree::readFromData (bankBytes.getData(), bankBytes.getSize());

    for (const auto& entry : bank)
    {
        const auto file = getPresetFolder().getChildFile (entry["PARENT_PATH"].toString())
                              .getChildFile (entry["PRESET_NAME"].toString() + ".wfrp");
        EXPECT_EQ (contentOf (file), testing::toBytes (entry)) << file.getFullPathName();
    }

    // The next instance finds them all and writes nothing.
    std::map<juce::String, juce::Time> written;

    // Taken before the second instance exists, so a rewrite by it or by the direct install call
    // below would show as a later time.
    for (auto& f : files)
        written[f.getFullPathName()] = f.getLastModificationTime();

    auto second = makeProcessor();
    EXPECT_EQ (allPresetFiles (getPresetFolder()).size(), 42);
    // The return value is the number of presets written: 0 here with all in place, 42 for an empty
    // folder in the failed-write test.
    EXPECT_EQ (installDefaultPresets (bankBytes.getData(), bankBytes.getSize(), getPresetFolder()), 0);

    for (auto& f : files)
        EXPECT_EQ (f.getLastModificationTime(), written[f.getFullPathName()]);
}

TEST_F (PluginStateTest, editedFactoryPresetsStayAndDeletedOnesComeBack)
{
    auto first = makeProcessor();
    const auto files = allPresetFiles (getPresetFolder());
    // Stops the test here if the list is short, because the fixed indices 3, 17 and 30 below rely
    // on it. They differ, so each file gets just one kind of treatment.
    ASSERT_EQ (files.size(), 42);

    const auto edited = files[3];
    const auto deleted = files[17];
    // Has to be read before the file is deleted; it is what the restored file is compared with.
    const auto original = contentOf (deleted);

    StateBuilder mine;
    mine.addDefaultRow (0, { { gainCh1, 6.0 } });
    write (edited, mine.bytes());
    ASSERT_TRUE (deleted.deleteFile());

    // Something else in the way of a third is left alone too.
    const auto blocked = files[30];
    // The file must go first, as a directory cannot be created under a name that a file still
    // holds.
    ASSERT_TRUE (blocked.deleteFile());
    ASSERT_TRUE (blocked.createDirectory().wasOk());

    auto second = makeProcessor();

    EXPECT_EQ (contentOf (edited), mine.bytes());
    EXPECT_EQ (contentOf (deleted), original);
    EXPECT_TRUE (blocked.isDirectory());
}

#if JUCE_LINUX || JUCE_MAC
// A write that fails halfway (here: the process may not write files larger than 1000 bytes,
// as on a full disk) must leave neither a cut preset, which would be kept for good, nor a
// temporary file; the next instance then writes the preset whole.
TEST_F (PluginStateTest, aFailedWriteLeavesNothingAndTheNextInstanceWritesThePresetWhole)
{
    const auto bank = getFactoryBank();
    const auto folder = getPresetFolder();

    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call returns an error instead, and the installer has to handle it.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    const auto written = installDefaultPresets (bank.getData(), bank.getSize(), folder);
    // The limit holds for the whole process, so it is lifted before any expectation can write
    // output. It is restored ahead of the signal handler, so no write can hit the small limit
    // while the signal would be fatal again.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (written, 0);
    // The pattern is "*" and not the preset extension, so temporary files under other names are
    // found as well. Directories are not counted and may remain.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).size(), 0)
        << "no preset and no temporary file may be left";

    EXPECT_EQ (installDefaultPresets (bank.getData(), bank.getSize(), folder), 42);

    // Shows that the 1000 byte limit stood in the way of every preset; a smaller one would have
    // fitted, and the failed run could not have been expected to write 0.
    for (auto& f : allPresetFiles (folder))
        EXPECT_GT (f.getSize(), 1000) << f.getFullPathName();
}
#endif

//==============================================================================
TEST_F (PluginStateTest, theFactoryBankIsTheTreeItsSourceDescribes)
{
    const auto bytes = getFactoryBank();
    const auto bank = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());

    // The build tool writes JUCE's own stream form: read and written again, the bytes agree.
    EXPECT_EQ (testing::toBytes (bank), bytes);
    EXPECT_TRUE (bank.hasType ("WF_VORN_1_0_0_DEFAULT_PRESET_MEMORY"));
    ASSERT_EQ (bank.getNumChildren(), 42);

    int oldLayout = 0;

    for (const auto& preset : bank)
    {
        const auto label = preset["PARENT_PATH"].toString() + "/" + preset["PRESET_NAME"].toString();
        const auto old = preset.hasType ("vORN_WF_0_9_0_BUILD");
        ASSERT_TRUE (old || preset.hasType ("vORN_WF_0_9_1_BUILD")) << label;
        oldLayout += old ? 1 : 0;

        EXPECT_TRUE (preset["PARENT_PATH"].isString() && preset["PRESET_NAME"].isString()) << label;
        ASSERT_EQ (preset.getNumChildren(), 2) << label;

        const auto row = preset.getChild (0);
        ASSERT_TRUE (row.hasType ("SNAPSHOT"));
        EXPECT_EQ (row["SNAP_NO"], juce::var (0));
        ASSERT_EQ (row.getNumChildren(), 31) << label;

        // A parameter's position in the row is also its id, which the PARAM_ID check below
        // confirms for each child.
        for (int id = 0; id < numAutomatableParams; ++id)
        {
            const auto param = row.getChild (id);
            auto name = getAutomatableParamName (id, false);

            // The two layouts differ in how they name the channels: a name ending in "(CH1)" is
            // stored with "(LEFT)" in the older one.
            if (old)
                name = name.replace ("(CH1)", "(LEFT)").replace ("(CH2)", "(RIGHT)");

            EXPECT_EQ (param["NAME"].toString(), name) << label;
            EXPECT_EQ (param["PARAM_ID"], juce::var (id));

            // Every value is one the plug-in would keep as it is, quantised or not.
            const auto value = PluginStateTree::toAutomatableValue (id, param["VALUE"], old);
            // An empty result means the value was refused. The ASSERT is needed because the checks
            // below dereference it.
            ASSERT_TRUE (value.has_value()) << label;

            // Six frequency parameters of the older layout are stored as positions in a list of
            // choices, so the converted value differs from the stored number and only its being
            // whole is checked. For everything else the conversion must change nothing beyond
            // narrowing the stored double to float.
            if (! old || (id != loHzCh1 && id != loHzCh2 && id != hiBoostKHzCh1 && id != hiBoostKHzCh2 && id != hiCutKHzCh1 && id != hiCutKHzCh2))
                EXPECT_EQ (*value, (float) (double) param["VALUE"]) << label << " " << name;
            else
                EXPECT_EQ ((double) param["VALUE"], std::floor ((double) param["VALUE"])) << label << " " << name << " is an index";

            // Snapping a value that already lies on a legal step returns it unchanged, so equality
            // proves the knob position is a legal one.
            if (isKnobParam (id))
                EXPECT_EQ ((float) getAutomatableRange (id, true).snapToLegalValue (*value), *value) << label << " " << name;
        }

        EXPECT_EQ ((double) row.getChild (snapshot)["VALUE"], 0.0) << label;

        const auto settings = preset.getChild (1);
        ASSERT_TRUE (settings.hasType ("SETTINGS"));
        ASSERT_EQ (settings.getNumChildren(), 2);
        EXPECT_EQ (settings.getChild (0)["NAME"].toString(), "QUANTIZE KNOBS");
        // The binary stream keeps the type of each value, so a bool written as an int would be a
        // different file even where both read as true.
        EXPECT_TRUE (settings.getChild (0)["VALUE"].isBool());
        EXPECT_EQ (settings.getChild (1)["NAME"].toString(), "SELECTED CHANNEL");
        EXPECT_TRUE (settings.getChild (1)["VALUE"].isInt());
    }

    // With the next line, this proves that both layouts occur, so both sides of the checks in the
    // loop really ran.
    EXPECT_GT (oldLayout, 0);
    EXPECT_LT (oldLayout, 42);
}

TEST_F (PluginStateTest, factoryPresetsOfBothLayoutsLoadFromTheMenu)
{
    auto p = makeProcessor();
    auto& pm = p->getParamsManager();
    auto& bank = pm.getSnapshotBank();
    // Marks row 7 with a value that the two loads below must leave alone; it is read back at the
    // end.
    bank.setValue (gainCh1, 4.0f, 7);

    // Written in the previous layout, with choice indices.
    loadPresetFile (*p, getPresetFolder().getChildFile ("Drums/Kick Punch.wfrp"));

    // These are values after conversion from the stored indices, so a load that took an index as
    // it stands would fail here.
    EXPECT_EQ (pm.getAutomatableValue (loHzCh1), 60.0f);
    EXPECT_EQ (pm.getAutomatableValue (loHzCh2), 60.0f);
    EXPECT_EQ (pm.getAutomatableValue (hiBoostKHzCh1), 4000.0f);
    EXPECT_EQ (pm.getAutomatableValue (hiCutKHzCh2), 5000.0f);
    EXPECT_EQ (pm.getAutomatableValue (loBoostCh1), 5.0f);
    EXPECT_EQ (pm.getAutomatableValue (gainCh2), -2.0f);
    EXPECT_EQ (pm.getNonAutomatableValue (quantizeKnobs), juce::var (true));

    // This version's layout, with the channels apart.
    loadPresetFile (*p, getPresetFolder().getChildFile ("Instruments/Guitars Split Left Right.wfrp"));

    // With the link off, the two channels can hold different values, as the 3.2 and 2.6 below
    // show.
    EXPECT_EQ (pm.getAutomatableValue (channelLinked), 0.0f);
    EXPECT_EQ (pm.getAutomatableValue (hiBoostCh1), 3.2f);
    EXPECT_EQ (pm.getAutomatableValue (hiBoostCh2), 2.6f);
    EXPECT_EQ (pm.getAutomatableValue (hiBoostKHzCh2), 8000.0f);
    EXPECT_EQ (pm.getAutomatableValue (dspHpfFrequencyCh2), 110.0f);
    EXPECT_EQ (pm.getNonAutomatableValue (selectedChannel), juce::var (1));
    EXPECT_EQ (pm.getNonAutomatableValue (quantizeKnobs), juce::var (false));

    // A factory preset holds one row: the others keep theirs.
    EXPECT_EQ (bank.getValue (gainCh1, 7), 4.0f);
    EXPECT_TRUE (fakes.back()->warnings.empty());
}

//==============================================================================
TEST_F (PluginStateTest, presetFilesAreListedFolderByFolderIgnoringCase)
{
    const auto root = home.getHome().getChildFile ("presets");
    // One byte is no valid preset, yet these files are expected in the list: the search goes by
    // name and place and does not look inside.
    const juce::MemoryBlock someBytes ("x", 1);

    // Besides plain presets in mixed case, the set has a wrong extension, a hidden file, and a
    // directory that itself ends in the preset extension and must be searched, not listed.
    for (auto* path : { "b.wfrp", "A.wfrp", "notes.txt", ".hidden.wfrp", "Zeta/z1.wfrp", "alpha/a1.wfrp",
                        "alpha/sub/deep.wfrp", "folder.wfrp/inner.wfrp" })
        write (root.getChildFile (path), someBytes);

    root.getChildFile ("Beta").createDirectory();
    root.getChildFile ("Empty/Deeper").createDirectory();

    // Links back up the tree: followed, they would never end.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("loop"), false));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("alpha/sub/up"), false));

    // Starts with an entry to show that the search appends to the list and neither clears nor
    // re-sorts what is there.
    juce::Array<juce::File> list { home.getHome().getChildFile ("already listed.wfrp") };
    findPresetFiles (root, list);

    // Within each folder the subfolders come first, then its own files, both sorted without regard
    // to case. So "alpha" precedes "Zeta", which a plain byte order would reverse, and
    // "alpha/sub/deep" precedes "alpha/a1".
    EXPECT_EQ (relativeNames (list, root),
               "../already listed.wfrp | alpha/sub/deep.wfrp | alpha/a1.wfrp | folder.wfrp/inner.wfrp | Zeta/z1.wfrp | A.wfrp | b.wfrp");

    juce::Array<juce::File> none;
    findPresetFiles (root.getChildFile ("Empty"), none);
    findPresetFiles (root.getChildFile ("does not exist"), none);
    EXPECT_TRUE (none.isEmpty());
}

TEST_F (PluginStateTest, anythingButAPresetOfThisPluginBringsUpTheWarningFromTheMenuOnly)
{
    auto p = makeProcessor();
    // The newest fake belongs to the processor made last, so it is fetched right after that
    // processor is built.
    auto& fake = *fakes.back();
    const auto before = getState (*p);
    const auto folder = home.getHome().getChildFile ("files");

    StateBuilder oldest ("ORNq_WF_0_9_0_BUILD");
    oldest.addDefaultRow (0, { { gainCh1, 5.0 } });
    StateBuilder foreign ("SomeOtherPlugin");
    foreign.addDefaultRow (0, { { gainCh1, 5.0 } });

    write (folder.getChildFile ("oldest.wfrp"), oldest.bytes());
    write (folder.getChildFile ("foreign.wfrp"), foreign.bytes());
    write (folder.getChildFile ("text.wfrp"), juce::MemoryBlock ("just some text", 14));

    // Neither another layout, nor another plug-in's, nor what is no value tree at all, nor
    // what cannot be read is loaded; each is refused with the warning.
    ASSERT_TRUE (folder.getChildFile ("empty.wfrp").create().wasOk());

    for (auto* name : { "oldest.wfrp", "foreign.wfrp", "text.wfrp", "empty.wfrp", "missing.wfrp", "" })
    {
        // Cleared on each pass, so the count of one below belongs to this file alone.
        fake.warnings.clear();
        EXPECT_FALSE (loadPresetFile (*p, folder.getChildFile (name))) << name;

        ASSERT_EQ (fake.warnings.size(), 1u) << name;
        EXPECT_EQ (fake.warnings[0].title, kindWarningTitle);
        EXPECT_EQ (fake.warnings[0].message, kindWarningMessage);
        EXPECT_EQ (getState (*p), before) << name;
    }

    fake.warnings.clear();

    // Through "Load preset" the oldest layout is host state and loads; the foreign one does not.
    loadPresetFromChosenFile (*p, folder.getChildFile ("foreign.wfrp"));
    EXPECT_EQ (getState (*p), before);
    loadPresetFromChosenFile (*p, folder.getChildFile ("oldest.wfrp"));
    EXPECT_EQ (p->getParamsManager().getAutomatableValue (gainCh1), 5.0f);
    // The foreign file was refused silently on this route, whereas the menu route warned about the
    // same file.
    EXPECT_TRUE (fake.warnings.empty());
}

TEST_F (PluginStateTest, savingAsksBeforeReplacingAFileTheChooserDidNotAskAbout)
{
    auto p = makeProcessor();
    auto& fake = *fakes.back();
    auto& pm = p->getParamsManager();

    p->postCommand (std::make_unique<WfCommand> (cmdSavePreset));
    // The command is only posted, and runs once the message loop turns. The chooser request is not
    // there to inspect before that.
    pumpMessages (2);

    ASSERT_EQ (fake.chooserOptions.size(), 1u);
    EXPECT_EQ (fake.chooserOptions[0].title, "Save preset...");
    EXPECT_EQ (fake.chooserOptions[0].pattern, "*.wfrp");
    EXPECT_EQ (fake.chooserOptions[0].initialLocation, home.getHome().getChildFile ("Desktop"));
    EXPECT_EQ (fake.chooserOptions[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);

    const auto folder = home.getHome().getChildFile ("Desktop");
    folder.createDirectory();
    fake.choose ({}); // cancelled
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // "Mix" becomes "Mix.wfrp", which exists: the chooser asked about "Mix", so ask again.
    const juce::MemoryBlock existing ("keep me", 7);
    write (folder.getChildFile ("Mix.wfrp"), existing);
    // Moves the state away from its starting point before the saves that follow.
    pm.setAutomatableValue (nullptr, gainCh1, 2.0f);

    savePresetToChosenFile (*p, folder.getChildFile ("Mix"));
    ASSERT_EQ (fake.replaceQuestions.size(), 1u);
    EXPECT_EQ (fake.replaceQuestions[0], folder.getChildFile ("Mix.wfrp"));
    // The save is suspended until the question is answered. Refusing must leave the old bytes,
    // while the same steps with a yes replace them with the current state.
    fake.answer (false);
    EXPECT_EQ (contentOf (folder.getChildFile ("Mix.wfrp")), existing);

    savePresetToChosenFile (*p, folder.getChildFile ("Mix"));
    fake.answer (true);
    EXPECT_EQ (contentOf (folder.getChildFile ("Mix.wfrp")), getState (*p));

    // A name the chooser itself warned about is written without a second question.
    write (folder.getChildFile ("Bus.wfrp"), existing);
    // Drops the questions left over from the two "Mix" saves, so any entry found afterwards comes
    // from "Bus.wfrp". That name already has its extension and is used unchanged.
    fake.replaceQuestions.clear();
    savePresetToChosenFile (*p, folder.getChildFile ("Bus.wfrp"));
    EXPECT_TRUE (fake.replaceQuestions.empty());
    EXPECT_EQ (contentOf (folder.getChildFile ("Bus.wfrp")), getState (*p));
    // The two are "Mix.wfrp" and "Bus.wfrp", so no bare "Mix" was written either.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "no temporary file left";
}

TEST_F (PluginStateTest, theLoadCommandOpensAChooserAndLoadsTheChosenFile)
{
    auto source = makeProcessor();
    source->getParamsManager().setAutomatableValue (nullptr, gainCh2, -3.0f);
    const auto file = home.getHome().getChildFile ("Desktop/chosen.wfrp");
    write (file, getState (*source));

    auto p = makeProcessor();
    // Two processors exist by now; this must be the fake of the second, since that is the one
    // receiving the command.
    auto& fake = *fakes.back();
    p->postCommand (std::make_unique<WfCommand> (cmdLoadPreset));
    pumpMessages (2);

    ASSERT_EQ (fake.chooserOptions.size(), 1u);
    EXPECT_EQ (fake.chooserOptions[0].title, "Load preset...");
    EXPECT_EQ (fake.chooserOptions[0].pattern, "*.wfrp");
    EXPECT_EQ (fake.chooserOptions[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // The file is loaded within this call, so the value can be checked straight away without
    // pumping messages again.
    fake.choose (file);
    EXPECT_EQ (p->getParamsManager().getAutomatableValue (gainCh2), -3.0f);
}
