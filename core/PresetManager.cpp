#include "core/PresetManager.h"

#include "core/ORNqParamsManager.h"
#include "core/ORNqProcessorServices.h"
#include "core/PluginStateTree.h"

#include <FactoryBankData.h>

#include <memory>

namespace
{
// A state of this plug-in is about 70 kB. Anything far larger is not one of its presets, and
// reading it whole could exhaust the host's memory.
constexpr juce::int64 maxPresetFileSize = 16 * 1024 * 1024;

// Folder trees deeper than this are not searched further, whatever links or mounts they hold.
constexpr int maxFolderDepth = 16;

const juce::Identifier parentPathProperty { "PARENT_PATH" };
const juce::Identifier presetNameProperty { "PRESET_NAME" };

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto byCase = a.getFullPathName().compareIgnoreCase (b.getFullPathName());

        // Names that differ only in case still get a fixed order.
        return byCase != 0 ? byCase < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
}

void findPresetFiles (const juce::File& folder, juce::Array<juce::File>& list, int depth)
{
    // Hidden entries are left out: among them are the temporary files of an interrupted write.
    auto folders = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*");
    sortByPathIgnoringCase (folders);

    // A linked folder is never followed: a link back up the tree would never end.
    for (const auto& subFolder : folders)
        if (depth < maxFolderDepth && ! subFolder.isSymbolicLink())
            findPresetFiles (subFolder, list, depth + 1);

    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*" + presetFileExtension);
    sortByPathIgnoringCase (files);
    list.addArray (files);
}

/** A name that stays one entry of its folder. */
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && name == juce::File::createLegalFileName (name);
}

void writeStateToFile (ORNqProcessorServices& processor, const juce::File& target)
{
    juce::MemoryBlock state;
    processor.getAudioProcessor().getStateInformation (state);
    writeFileAtomically (target, state.getData(), state.getSize());
}

//==============================================================================
class JucePresetUserInterface : public PresetUserInterface
{
public:
    ~JucePresetUserInterface() override
    {
        *alive = false;
    }

    void launchChooser (const ChooserOptions& options, std::function<void (const juce::File&)> onResult) override
    {
        // Deleting the previous chooser closes it without calling its handler.
        fileChooser = std::make_unique<juce::FileChooser> (options.title, options.initialLocation, options.pattern);
        fileChooser->launchAsync (options.flags, [onResult] (const juce::FileChooser& chooser)
        {
            onResult (chooser.getResult());
        });
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    }

    void askToReplace (const juce::File& file, std::function<void (bool)> onAnswer) override
    {
        // The alert outlives this object when the plug-in is closed while it is open.
        auto stillAlive = alive;

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("\"" + file.getFileName() + "\" already exists.")
                                          .withMessage ("Do you want to replace it?")
                                          .withButton ("Replace")
                                          .withButton ("Cancel"),
                                      [stillAlive, onAnswer] (int button)
                                      {
                                          if (*stillAlive)
                                              onAnswer (button == 1);
                                      });
    }

private:
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

//==============================================================================
std::unique_ptr<PresetUserInterface> makeJucePresetUserInterface()
{
    return std::make_unique<JucePresetUserInterface>();
}

juce::File getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Audio/Presets/Wrenfold/WF vORN");
}

void findPresetFiles (const juce::File& folder, juce::Array<juce::File>& list)
{
    findPresetFiles (folder, list, 0);
}

bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileSize)
        return false;

    return file.loadFileAsData (bytes) && bytes.getSize() > 0;
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    // juce::File::replaceWithData does not check its write, so a full disk would move a cut
    // file into place; here the temporary file must be complete before it replaces anything.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
juce::MemoryBlock getFactoryBank()
{
    return { WfFactoryBank::GlobalPresets_wfdat, (size_t) WfFactoryBank::GlobalPresets_wfdatSize };
}

int installDefaultPresets (const void* bankData, size_t bankSize, const juce::File& presetFolder)
{
    const auto bank = PluginStateTree::read (bankData, bankSize);
    int written = 0;

    for (const auto& preset : bank)
    {
        const auto folderName = preset[parentPathProperty].toString();
        const auto presetName = preset[presetNameProperty].toString();

        if (! isPlainFileName (folderName) || ! isPlainFileName (presetName))
            continue;

        const auto folder = presetFolder.getChildFile (folderName);
        const auto file = folder.getChildFile (presetName + presetFileExtension);

        // Whatever is there, the user's edited preset, a folder or a link, stays.
        if (file.exists() || file.isSymbolicLink())
            continue;

        if (! folder.createDirectory().wasOk())
            continue;

        juce::MemoryOutputStream bytes;
        preset.writeToStream (bytes);

        if (writeFileAtomically (file, bytes.getData(), bytes.getDataSize()))
            ++written;
    }

    return written;
}

void installDefaultPresets()
{
    const auto bank = getFactoryBank();
    installDefaultPresets (bank.getData(), bank.getSize(), getPresetFolder());
}

//==============================================================================
bool loadPresetFile (ORNqProcessorServices& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::ValueTree tree;

    if (readPresetFile (file, bytes))
        tree = PluginStateTree::read (bytes.getData(), bytes.getSize());

    // The oldest layout is a preset of the plug-in this one replaced: the menu does not take it.
    if (tree.hasType (PluginStateTree::currentRootType) || tree.hasType (PluginStateTree::previousRootType))
    {
        processor.pauseHardwareSync();
        processor.getParamsManager().setStateFromData (bytes.getData(), (int) bytes.getSize(), true);
        processor.sendPluginStateToHardware();
        return true;
    }

    // A file that is gone, cannot be read or holds no state is as little a preset of this
    // plug-in as another plug-in's: the user chose it and is told.
    processor.getPresetUserInterface().showWarning (
        "The preset file could not be opened.",
        "It could be corrupt, from another Wrenfold plug-in, or it was written by an incompatible version of this plug-in.");
    return false;
}

void launchSavePresetChooser (ORNqProcessorServices& processor)
{
    auto& ui = processor.getPresetUserInterface();
    ui.launchChooser ({ "Save preset...",
                        juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                        "*" + presetFileExtension,
                        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting },
                      [&processor] (const juce::File& chosen) { savePresetToChosenFile (processor, chosen); });
}

void launchLoadPresetChooser (ORNqProcessorServices& processor)
{
    auto& ui = processor.getPresetUserInterface();
    ui.launchChooser ({ "Load preset...",
                        juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                        "*" + presetFileExtension,
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                      [&processor] (const juce::File& chosen) { loadPresetFromChosenFile (processor, chosen); });
}

void savePresetToChosenFile (ORNqProcessorServices& processor, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto target = chosen.withFileExtension (presetFileExtension);

    // The chooser warned about overwriting the name typed; a different name that exists has
    // not been asked about yet.
    if (target != chosen && target.exists())
    {
        processor.getPresetUserInterface().askToReplace (target, [&processor, target] (bool replace)
        {
            if (replace)
                writeStateToFile (processor, target);
        });

        return;
    }

    writeStateToFile (processor, target);
}

void loadPresetFromChosenFile (ORNqProcessorServices& processor, const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    juce::MemoryBlock bytes;

    if (readPresetFile (chosen, bytes))
        processor.getAudioProcessor().setStateInformation (bytes.getData(), (int) bytes.getSize());
}
