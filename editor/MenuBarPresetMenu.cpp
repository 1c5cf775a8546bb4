#include "editor/MenuBar.h"

#include "core/PluginStateTree.h"
#include "core/PresetManager.h"

// The preset box of the menu bar: the preset name between its arrows, and the menu of the
// preset folder's files that opens from the name.

juce::String MenuBar::getPresetDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::String MenuBar::getShownPresetName() const
{
    return presetNameButton.getText();
}

void MenuBar::refreshPresetList()
{
    presetFiles.clear();
    findPresetFiles (getPresetFolder(), presetFiles);

    // The shown preset may sit elsewhere in the new list, or be gone from it.
    const auto path = registry.getNonAutomatableValue (selectedPreset).toString();
    selectedPresetIndex = -1;

    if (path != "Default")
        for (int i = 0; i < presetFiles.size(); ++i)
            if (presetFiles.getReference (i).getFullPathName().equalsIgnoreCase (path))
                selectedPresetIndex = i;
}

namespace
{
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToLookFor, false, pattern);
    children.removeIf ([] (const juce::File& f) { return f.isHidden() || f.isSymbolicLink(); });
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return children;
}

bool hasRealItem (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

void MenuBar::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder)
{
    for (auto& sub : sortedChildren (folder, juce::File::findDirectories, "*"))
    {
        juce::PopupMenu subMenu;
        addPresetFolder (subMenu, sub);

        if (hasRealItem (subMenu))
            menu.addSubMenu (sub.getFileName(), subMenu, true);
    }

    for (auto& file : sortedChildren (folder, juce::File::findFiles, "*" + presetFileExtension))
        menu.addItem (getPresetDisplayName (file), [this, file] { presetChosen (file); });
}

void MenuBar::showPresetMenu()
{
    refreshPresetList();
    presetMenu = std::make_unique<juce::PopupMenu>();
    addPresetFolder (*presetMenu, getPresetFolder());

    if (! endsWithSeparatorOrIsEmpty (*presetMenu))
        presetMenu->addSeparator();

    presetMenu->addItem ("Save as...", [this] { post ("Save preset"); });
    presetMenu->addItem ("Open preset from file...", [this] { post ("Load preset"); });
    presetMenu->addItem ("Show preset folder...", [] { getPresetFolder().revealToUser(); });
    presetMenu->setLookAndFeel (&menuLookAndFeel);
    presetMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetNameButton));
}

void MenuBar::presetChosen (const juce::File& file)
{
    int index = -1;

    for (int i = 0; i < presetFiles.size(); ++i)
        if (presetFiles.getReference (i).getFullPathName().equalsIgnoreCase (file.getFullPathName()))
            index = i;

    // Whether the processor will take it: it refuses, with its warning, what is not this
    // plug-in's preset, and then nothing here changes either.
    juce::MemoryBlock bytes;
    bool accepted = false;

    if (readPresetFile (file, bytes))
    {
        const auto tree = PluginStateTree::read (bytes.getData(), bytes.getSize());
        accepted = tree.isValid()
                   && (tree.hasType (PluginStateTree::currentRootType) || tree.hasType (PluginStateTree::previousRootType));
    }

    loadPresetFile (processor, file);

    if (! accepted)
        return;

    auto publish = [this, index, file]
    {
        if (index >= 0)
        {
            selectedPresetIndex = index;
            registry.setNonAutomatableValue (this, selectedPreset, file.getFullPathName());
        }

        presetNameButton.setText (getPresetDisplayName (file));
    };

    publish();

    // The file's own stored preset name reaches the registry with the load, possibly a turn
    // later: the chosen one is set again after it.
    juce::Component::SafePointer<MenuBar> safe (this);
    juce::MessageManager::callAsync ([safe, publish]
                                     {
                                         if (safe != nullptr)
                                             publish();
                                     });
}

void MenuBar::stepPreset (int delta)
{
    const auto n = presetFiles.size();

    if (n == 0)
        return;

    const auto newIndex = selectedPresetIndex < 0 ? 0 : juce::jlimit (0, n - 1, selectedPresetIndex + delta);

    if (newIndex != selectedPresetIndex)
        presetChosen (presetFiles[newIndex]);
}

void MenuBar::previousPreset()
{
    stepPreset (-1);
}

void MenuBar::nextPreset()
{
    stepPreset (1);
}
