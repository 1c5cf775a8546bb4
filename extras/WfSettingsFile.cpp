/*
 * Keeps a value tree in memory and saves it through a temporary file, on an asynchronous update or
 * at destruction. The shared instance is created lazily under a lock, and later calls read it from
 * an atomic pointer without locking.
 */
#include "extras/WfSettingsFile.h"

juce::CriticalSection WfSettingsFile::creationLock;
std::atomic<WfSettingsFile*> WfSettingsFile::instance { nullptr };

WfSettingsFile::WfSettingsFile (juce::File f, juce::ValueTree t)
    : file (std::move (f)), tree (std::move (t))
{
}

WfSettingsFile::~WfSettingsFile()
{
    cancelPendingUpdate();

    // Shut-down writes only over a file this process (or an earlier one) already saved.
    if (file != juce::File() && file.existsAsFile())
        save();

    auto* self = this;
    // Clears the pointer only if it refers to this object, so destroying a separately made store
    // leaves the shared one reachable.
    instance.compare_exchange_strong (self, nullptr);
}

WfSettingsFile* WfSettingsFile::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock lock (creationLock);

    // Checked again under the lock, as another thread may have created the instance since the
    // first test.
    if (instance.load() == nullptr)
        instance = new WfSettingsFile (getDefaultFile());

    return instance.load();
}

juce::File WfSettingsFile::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Wrenfold/WF_Settings.wfs");
}

void WfSettingsFile::handleAsyncUpdate()
{
    save();
}

bool WfSettingsFile::save()
{
    if (file == juce::File())
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    const auto temporary = getTemporaryFile();

    {
        // The inner scope closes the stream before the replacement below; Windows can refuse to
        // move a file that is still open.
        juce::FileOutputStream stream (temporary, 32768);

        if (! stream.openedOk())
            return false;

        // A stream appends by default: start from an empty file.
        stream.setPosition (0);
        stream.truncate();
        tree.writeToStream (stream);
        stream.flush();

        if (stream.getStatus().failed())
        {
            temporary.deleteFile();
            return false;
        }
    }

    if (! temporary.replaceFileIn (file))
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}
