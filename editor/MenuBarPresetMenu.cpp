#include "editor/MenuBar.h"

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
    selectedPresetIndex = path != "Default" ? findPresetIndex (path) : -1;
}

int MenuBar::findPresetIndex (const juce::String& path) const
{
    // Paths that differ only in case name the same preset, unless both files exist: then the
    // exact one is meant.
    int sameIgnoringCase = -1;

    for (int i = 0; i < presetFiles.size(); ++i)
    {
        const auto& candidate = presetFiles.getReference (i).getFullPathName();

        if (candidate == path)
            return i;

        if (sameIgnoringCase < 0 && candidate.equalsIgnoreCase (path))
            sameIgnoringCase = i;
    }

    return sameIgnoringCase;
}

void MenuBar::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder)
{
    juce::Array<juce::File> files;
    findPresetFiles (folder, files);
    addPresetFiles (menu, folder, files);
}

void MenuBar::addPresetFiles (juce::PopupMenu& menu, const juce::File& folder, const juce::Array<juce::File>& files)
{
    // The list holds every folder's sub-folders' files before its own, so taking the
    // sub-folders in the order their files first appear keeps the list's order, and a folder
    // without a preset never gets a sub-menu.
    juce::Array<juce::File> subFolders;

    for (const auto& file : files)
    {
        auto parent = file.getParentDirectory();

        if (parent == folder || ! parent.isAChildOf (folder))
            continue;

        while (parent.getParentDirectory() != folder)
            parent = parent.getParentDirectory();

        subFolders.addIfNotAlreadyThere (parent);
    }

    for (const auto& subFolder : subFolders)
    {
        juce::PopupMenu subMenu;
        addPresetFiles (subMenu, subFolder, files);
        menu.addSubMenu (subFolder.getFileName(), subMenu, true);
    }

    for (const auto& file : files)
        if (file.getParentDirectory() == folder)
            menu.addItem (getPresetDisplayName (file), [this, file] { presetChosen (file); });
}

void MenuBar::showPresetMenu()
{
    refreshPresetList();
    presetMenu = std::make_unique<juce::PopupMenu>();
    // Built from the list the arrows step through, so both show the same presets.
    addPresetFiles (*presetMenu, getPresetFolder(), presetFiles);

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
    const auto index = findPresetIndex (file.getFullPathName());

    // A refused file (the processor shows its warning) changes nothing here either.
    if (! loadPresetFile (processor, file))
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

    if (newIndex == selectedPresetIndex)
        return;

    // The arrows move on whether or not the file loads, so that a refused file does not stand
    // in the way of the ones after it.
    selectedPresetIndex = newIndex;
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
