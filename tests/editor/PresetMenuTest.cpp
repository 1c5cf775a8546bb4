/*
 * Drives the preset menu of an open editor window and checks that the pop-up menu, the flat preset
 * list and the arrows agree. The fixture swaps dialogs for a recorder, so a refused load shows up
 * as an entry in a vector. Tests that need extra presets write files, refresh the list or open the
 * menu, choose or step, then compare the list index, the shown name and the stored selectedPreset
 * value. Those three can part ways after a refused file, so they are checked separately.
 */
#include "editor/MenuBar.h"

#include "core/PluginStateTree.h"
#include "core/PresetManager.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** Keeps warnings instead of showing them. */
struct RecordingPresetUserInterface : PresetUserInterface
{
    explicit RecordingPresetUserInterface (std::vector<std::string>& w) : warnings (w) {}
    void launchChooser (const ChooserOptions&, std::function<void (const juce::File&)>) override {}
    void showWarning (const juce::String& title, const juce::String&) override { warnings.push_back (title.toStdString()); }
    void askToReplace (const juce::File&, std::function<void (bool)> onAnswer) override { onAnswer (false); }
    std::vector<std::string>& warnings;
};

void writeTree (const juce::File& file, const juce::ValueTree& tree)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // A FileOutputStream on an existing file starts at its end, so without the rewind and truncate
    // a second write would append a tree after the old one.
    out.setPosition (0);
    out.truncate();
    tree.writeToStream (out);
}

/** A preset of this plug-in: the processor's own state, with a stored preset name of its own. */
void writePreset (ORNqPluginInstance& p, const juce::File& file)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    auto tree = PluginStateTree::read (state.getData(), state.getSize());
    // A fatal assertion in a helper leaves just the helper; the calling test runs on, without the
    // file.
    ASSERT_TRUE (tree.isValid());
    file.getParentDirectory().createDirectory();
    file.replaceWithData (state.getData(), state.getSize());
}

struct PresetMenu : ::testing::Test
{
    PresetMenu()
    {
        rig.processor->setPresetUserInterface (std::make_unique<RecordingPresetUserInterface> (warnings));
        rig.open();
    }

    MenuBar& bar() { return rig.editor->getMenuBar(); }
    juce::String selected() { return rig.get (selectedPreset).toString(); }

    // Declared before the rig so that it is destroyed after it: the recorder given to the rig's
    // processor refers to this vector.
    std::vector<std::string> warnings;
    testing::EditorHarness rig;
};

std::vector<std::string> topLevel (const juce::PopupMenu& menu)
{
    std::vector<std::string> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back (item.isSeparator ? "-" : (item.subMenu != nullptr ? "[" + item.text.toStdString() + "]" : item.text.toStdString()));
    }

    return entries;
}

TEST_F (PresetMenu, FoldersComeFirstEachLevelSortedWithoutCase)
{
    const auto folder = juce::File::createTempFile ("presets");
    const juce::ValueTree preset (PluginStateTree::currentRootType);

    // The folder named empty holds a text file two levels down and no preset, so it must be
    // missing from the menu. A bare tree of the right root type is enough for a file to be listed.
    for (auto path : { "b/one.wfrp", "A/two.wfrp", "z.wfrp", "B.wfrp", "A/deeper/three.wfrp", "empty/emptier/readme.txt" })
        writeTree (folder.getChildFile (path), preset);

    juce::PopupMenu menu;
    bar().addPresetFolder (menu, folder);
    EXPECT_EQ (topLevel (menu), (std::vector<std::string> { "[A]", "[b]", "B", "z" }));

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (topLevel (*it.getItem().subMenu), (std::vector<std::string> { "[deeper]", "two" }));
    folder.deleteRecursively();
}

TEST_F (PresetMenu, FactoryBankFillsTheListInMenuOrder)
{
    const auto& files = bar().getPresetFiles();
    ASSERT_EQ (files.size(), 42);

    juce::PopupMenu menu;
    bar().addPresetFolder (menu, getPresetFolder());
    const auto entries = topLevel (menu);
    ASSERT_EQ (entries.size(), 4u);

    // The flat list follows the menu: the first folder's files first.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (files.getFirst().getParentDirectory().getFileName().toStdString(), it.getItem().text.toStdString());
}

TEST_F (PresetMenu, ArrowsStepWithinTheListAcrossFolders)
{
    const auto& files = bar().getPresetFiles();
    ASSERT_GT (files.size(), 2);
    ASSERT_EQ (bar().getSelectedPresetIndex(), -1);

    // With nothing selected both arrows choose the first preset.
    bar().previousPreset();
    EXPECT_EQ (bar().getSelectedPresetIndex(), 0);
    bar().previousPreset();
    EXPECT_EQ (bar().getSelectedPresetIndex(), 0);

    // Into the next folder.
    int lastOfFirstFolder = 0;

    // Finds the last index before the parent folder changes: with three presets in the first
    // folder it stops at 2, and the next step must land on 3.
    while (files[lastOfFirstFolder + 1].getParentDirectory() == files[0].getParentDirectory())
        ++lastOfFirstFolder;

    bar().presetChosen (files[lastOfFirstFolder]);
    bar().nextPreset();
    EXPECT_EQ (bar().getSelectedPresetIndex(), lastOfFirstFolder + 1);
    EXPECT_NE (files[lastOfFirstFolder + 1].getParentDirectory(), files[0].getParentDirectory());

    bar().presetChosen (files.getLast());
    bar().nextPreset();
    EXPECT_EQ (bar().getSelectedPresetIndex(), files.size() - 1);
    EXPECT_EQ (selected(), files.getLast().getFullPathName());
}

/** The entries of a preset menu as relative paths (sub-menus joined by "/"), up to the
    separator before its fixed items. */
void collectPresets (const juce::PopupMenu& menu, const juce::String& prefix, juce::StringArray& into)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            return;

        if (item.subMenu != nullptr)
            collectPresets (*item.subMenu, prefix + item.text + "/", into);
        else
            into.add (prefix + item.text);
    }
}

TEST_F (PresetMenu, ArrowsWalkExactlyWhatTheMenuShows)
{
    const auto root = getPresetFolder();
    const auto walk = root.getChildFile ("Walk");

    // The set covers what a scan can get wrong: a hidden file, a visible file in a hidden folder,
    // two names differing in case and a chain deeper than the menu goes. The tie pair needs a
    // case-sensitive file system, or the second write replaces the first.
    for (auto* path : { "Walk/a.wfrp", "Walk/.hidden/in-hidden-folder.wfrp", "Walk/.hidden-file.wfrp", "Walk/Ties/tie.wfrp",
                        "Walk/Ties/Tie.wfrp", "Walk/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/deep.wfrp" })
        writePreset (*rig.processor, root.getChildFile (path));

    // A linked preset is one; a linked folder leads back up the tree and is never followed.
    walk.getChildFile ("Links").createDirectory();
    // The object called on is the target and the first argument the link to create, so loop points
    // at the preset folder that contains it.
    ASSERT_TRUE (walk.getChildFile ("a.wfrp").createSymbolicLink (walk.getChildFile ("Links/linked.wfrp"), false));
    ASSERT_TRUE (root.createSymbolicLink (walk.getChildFile ("Links/loop"), false));

    // The list isn't refreshed by hand after the files were written: opening the menu has to bring
    // it up to date, or the comparison below fails.
    bar().showPresetMenu();
    ASSERT_NE (bar().getPresetMenu(), nullptr);
    juce::StringArray shown;
    collectPresets (*bar().getPresetMenu(), {}, shown);
    juce::PopupMenu::dismissAllActiveMenus();

    const auto& files = bar().getPresetFiles();
    juce::StringArray listed;

    for (const auto& f : files)
        listed.add (f.withFileExtension ({}).getRelativePathFrom (root));

    EXPECT_EQ (shown.joinIntoString ("\n"), listed.joinIntoString ("\n"));
    EXPECT_TRUE (shown.contains ("Walk/Links/linked"));
    EXPECT_TRUE (shown.contains ("Walk/Ties/Tie") && shown.contains ("Walk/Ties/tie"));
    EXPECT_FALSE (shown.joinIntoString ("|").contains ("hidden"));
    EXPECT_FALSE (shown.joinIntoString ("|").contains ("deep"));
    EXPECT_FALSE (shown.joinIntoString ("|").contains ("loop"));

    // From nothing selected, the arrows visit every listed preset once, in the menu's order,
    // the two whose names differ only in case included.
    bar().previousPreset();

    // No messages are pumped in the loop, so index and stored path must be set by the time
    // nextPreset returns.
    for (int i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ (bar().getSelectedPresetIndex(), i);
        EXPECT_EQ (selected(), files[i].getFullPathName());
        bar().nextPreset();
    }

    EXPECT_TRUE (warnings.empty());
    // False keeps the deletion from following links; through loop it would reach the whole preset
    // folder.
    walk.deleteRecursively (false);
}

TEST_F (PresetMenu, ArrowsStepPastARefusedFile)
{
    // The leading zeros sort this folder first, so a, b and c take indices 0, 1 and 2.
    const auto folder = getPresetFolder().getChildFile ("000 Refusals");
    writePreset (*rig.processor, folder.getChildFile ("a.wfrp"));
    writeTree (folder.getChildFile ("b.wfrp"), juce::ValueTree ("SomeOtherPlugin"));
    writePreset (*rig.processor, folder.getChildFile ("c.wfrp"));
    bar().refreshPresetList();
    ASSERT_EQ (bar().getPresetFiles()[1], folder.getChildFile ("b.wfrp"));

    bar().presetChosen (folder.getChildFile ("a.wfrp"));
    testing::pumpMessages (2);

    // The refused file is passed, with its warning; what is shown and saved stays with a.
    bar().nextPreset();
    testing::pumpMessages (2);
    EXPECT_EQ (warnings.size(), 1u);
    // The index moves on to the refused file while name and stored path stay with a. If it stayed
    // at 0, the next press would try b again and the arrow would not get to c.
    EXPECT_EQ (bar().getSelectedPresetIndex(), 1);
    EXPECT_EQ (bar().getShownPresetName(), "a");
    EXPECT_EQ (selected(), folder.getChildFile ("a.wfrp").getFullPathName());

    bar().nextPreset();
    testing::pumpMessages (2);
    EXPECT_EQ (warnings.size(), 1u);
    EXPECT_EQ (bar().getSelectedPresetIndex(), 2);
    EXPECT_EQ (bar().getShownPresetName(), "c");

    // And back the other way.
    bar().previousPreset();
    bar().previousPreset();
    testing::pumpMessages (2);
    EXPECT_EQ (warnings.size(), 2u);
    EXPECT_EQ (bar().getSelectedPresetIndex(), 0);
    EXPECT_EQ (bar().getShownPresetName(), "a");
    folder.deleteRecursively();
}

TEST_F (PresetMenu, ChosenNameSurvivesTheLoad)
{
    // A preset file that carries another preset's name in its stored state.
    const auto& files = bar().getPresetFiles();
    // The stored name is set just before the state is written, so it ends up in the file. It is
    // then reset to Default, so a path seen later comes from the load or the choice.
    rig.set (selectedPreset, files[3].getFullPathName());
    writePreset (*rig.processor, getPresetFolder().getChildFile ("Mine/carries-a-name.wfrp"));
    rig.set (selectedPreset, juce::String ("Default"));
    bar().refreshPresetList();

    const auto mine = getPresetFolder().getChildFile ("Mine/carries-a-name.wfrp");
    bar().presetChosen (mine);
    testing::pumpMessages (3);

    EXPECT_EQ (selected(), mine.getFullPathName());
    EXPECT_EQ (bar().getShownPresetName(), "carries-a-name");
    EXPECT_EQ (bar().getPresetFiles()[bar().getSelectedPresetIndex()], mine);
    EXPECT_TRUE (warnings.empty());
}

TEST_F (PresetMenu, RefusedLoadChangesNothing)
{
    const auto& files = bar().getPresetFiles();
    bar().presetChosen (files[2]);
    testing::pumpMessages (2);
    const auto index = bar().getSelectedPresetIndex();
    const auto name = bar().getShownPresetName();

    const auto foreign = getPresetFolder().getChildFile ("zz-foreign.wfrp");
    writeTree (foreign, juce::ValueTree ("SomeOtherPlugin"));
    bar().refreshPresetList();
    bar().presetChosen (foreign);
    testing::pumpMessages (2);

    EXPECT_EQ (warnings, (std::vector<std::string> { "The preset file could not be opened." }));
    EXPECT_EQ (bar().getShownPresetName(), name);
    // Unlike a step with the arrows, a direct choice that is refused leaves the index where it
    // was.
    EXPECT_EQ (bar().getSelectedPresetIndex(), index);
    EXPECT_EQ (selected(), files[2].getFullPathName());
    foreign.deleteFile();
}

TEST_F (PresetMenu, SelectionIsFoundAgainAfterARefresh)
{
    const auto chosen = bar().getPresetFiles()[5];
    bar().presetChosen (chosen);
    testing::pumpMessages (2);
    ASSERT_EQ (bar().getSelectedPresetIndex(), 5);

    // A folder that sorts first moves every preset down by one.
    writePreset (*rig.processor, getPresetFolder().getChildFile ("000/first.wfrp"));
    bar().refreshPresetList();
    // The index has to be looked up anew for the selected preset; a kept 5 would now point at the
    // one before it.
    EXPECT_EQ (bar().getPresetFiles()[bar().getSelectedPresetIndex()], chosen);
    EXPECT_EQ (bar().getSelectedPresetIndex(), 6);
}

TEST_F (PresetMenu, SelectedPresetValueDecidesTheShownName)
{
    const auto file = bar().getPresetFiles()[1];

    struct Case
    {
        juce::String value, shown;
        int index;
    };

    // An upper-cased path still finds its file, and the shown name comes from the file, not from
    // the value. The word default and a path not in the list both give index -1 and the name
    // Default. Since the arrows tell tie from Tie, an exact match has to win over one that ignores
    // case.
    for (const auto& c : { Case { file.getFullPathName(), file.getFileNameWithoutExtension(), 1 },
                           Case { file.getFullPathName().toUpperCase(), file.getFileNameWithoutExtension(), 1 },
                           Case { "default", "Default", -1 }, Case { "/nowhere/gone.wfrp", "Default", -1 } })
    {
        rig.set (selectedPreset, c.value);
        EXPECT_EQ (bar().getShownPresetName(), c.shown) << c.value;
        EXPECT_EQ (bar().getSelectedPresetIndex(), c.index) << c.value;
    }

    EXPECT_EQ (MenuBar::getPresetDisplayName (juce::File ("/a/b/Warm Bus.v2.wfrp")), "Warm Bus.v2");
}
} // namespace
