#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing
{
/** Points HOME and the XDG folders at a fresh temporary folder for its lifetime, then puts the
    old values back and deletes the folder. On Linux JUCE reads HOME whenever it resolves "~";
    the documents and desktop folders come from "~/.config/user-dirs.dirs" when that names an
    existing folder, else "~/Documents" and "~/Desktop". So from construction on nothing
    reaches the user's own folders, provided nothing else caches a path. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        // Made in one step: test processes run side by side, and two of them must never share
        // (and delete) one home.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wfvorn-home-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary home");

        home = juce::File (pattern);

        set ("HOME", home);
        set ("XDG_CONFIG_HOME", home.getChildFile (".config"));
        set ("XDG_DATA_HOME", home.getChildFile (".local/share"));
        set ("XDG_CACHE_HOME", home.getChildFile (".cache"));
        set ("XDG_DOCUMENTS_DIR", home.getChildFile ("Documents"));
        set ("XDG_DESKTOP_DIR", home.getChildFile ("Desktop"));
    }

    ~TemporaryHome()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->value.has_value())
                ::setenv (it->name.c_str(), it->value->c_str(), 1);
            else
                ::unsetenv (it->name.c_str());
        }

        // Links inside are removed, never followed.
        home.deleteRecursively (false);
    }

    juce::File getHome() const { return home; }

    /** Where JUCE puts the documents folder when no user-dirs file says otherwise. */
    juce::File getDefaultDocuments() const { return home.getChildFile ("Documents"); }

    /** Names another documents folder in "~/.config/user-dirs.dirs", as desktop systems do,
        creates it and returns it. */
    juce::File useDocumentsFolder (const juce::String& relativePath) const
    {
        auto folder = home.getChildFile (relativePath);
        folder.createDirectory();
        home.getChildFile (".config").createDirectory();
        home.getChildFile (".config/user-dirs.dirs")
            .replaceWithText ("# written by the test\nXDG_DOCUMENTS_DIR=\"$HOME/" + relativePath + "\"\n");
        return folder;
    }

private:
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };

    void set (const char* name, const juce::File& value)
    {
        const char* old = std::getenv (name);
        saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
        ::setenv (name, value.getFullPathName().toRawUTF8(), 1);
    }

    juce::File home;
    std::vector<SavedVariable> saved;
};
} // namespace testing
