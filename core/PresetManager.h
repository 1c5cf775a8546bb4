#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ORNqProcessorServices;

/** What the preset commands show on screen: the file choosers, the warning and the question
    before replacing a file. The plug-in uses JUCE's windows; tests put in their own and drive
    the results. Message thread. */
class PresetUserInterface
{
public:
    struct ChooserOptions
    {
        juce::String title;
        juce::File initialLocation;
        juce::String pattern;
        int flags = 0; /**< juce::FileBrowserComponent::FileChooserFlags */
    };

    virtual ~PresetUserInterface() = default;

    /** Opens a chooser, replacing one still open. onResult receives the chosen file, or an
        empty File when the chooser was cancelled; it is not called once this object is gone. */
    virtual void launchChooser (const ChooserOptions& options, std::function<void (const juce::File&)> onResult) = 0;

    /** A warning with one "OK" button. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** Asks whether an existing file may be replaced; onAnswer receives true for yes. */
    virtual void askToReplace (const juce::File& file, std::function<void (bool)> onAnswer) = 0;
};

/** JUCE's file chooser and alert windows. */
std::unique_ptr<PresetUserInterface> makeJucePresetUserInterface();

//==============================================================================
inline const juce::String presetFileExtension { ".wfrp" };

/** "Audio/Presets/Wrenfold/WF vORN" under the user's documents folder. */
juce::File getPresetFolder();

/** Appends the preset files of a folder tree: the sub-folders' files first, depth first, then
    the folder's own; each level sorted by full path without regard to case. Hidden entries are
    left out and linked folders are not followed, so a link loop cannot make the walk endless.
    The preset menu and its arrows both show this list. */
void findPresetFiles (const juce::File& folder, juce::Array<juce::File>& list);

/** Loads a preset chosen from the preset menu; true when it was applied. Anything that is not
    a preset of this plug-in (another kind of file, another plug-in's, a file that cannot be
    read) brings up a warning instead and changes nothing. */
bool loadPresetFile (ORNqProcessorServices& processor, const juce::File& file);

/** Writes every factory preset that has no file yet into the preset folder. */
void installDefaultPresets();

/** The same from a given bank into a given folder; returns the number of files written. Each
    file is written beside its place and moved there complete, so a failed write leaves
    nothing behind and the next instance tries again. */
int installDefaultPresets (const void* bankData, size_t bankSize, const juce::File& presetFolder);

/** The embedded factory bank. */
juce::MemoryBlock getFactoryBank();

/** The "Save preset" and "Load preset" commands: open the chooser of the processor's preset
    user interface; the results go to the two handlers below. */
void launchSavePresetChooser (ORNqProcessorServices& processor);
void launchLoadPresetChooser (ORNqProcessorServices& processor);

/** Writes the processor's state to the chosen file with the preset extension. When that
    changes the name and a file of the new name exists, which the chooser did not ask about,
    the user is asked first. An empty File (a cancelled chooser) does nothing. */
void savePresetToChosenFile (ORNqProcessorServices& processor, const juce::File& chosen);

/** Loads the chosen file as host state: every layout of this plug-in's state is accepted,
    anything else ignored without a message. An empty File does nothing. */
void loadPresetFromChosenFile (ORNqProcessorServices& processor, const juce::File& chosen);

/** The bytes of a preset file, or nothing when it cannot be read or is far larger than any
    state of this plug-in. */
bool readPresetFile (const juce::File& file, juce::MemoryBlock& bytes);

/** Writes through a hidden sibling that is moved into place only when complete. */
bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes);
