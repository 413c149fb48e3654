#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace zdaw
{
    // What the file browser knows about files without drawing anything: the kinds of file by
    // extension, the entries of its root box, and which right-click items a kind of file gets.
    namespace browser
    {
        // The tree's filter: the media files it lists (folders are always listed).
        inline constexpr const char* mediaPatterns =
            "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.mp4;*.mov;*.m4v;*.mkv;*.avi;*.mid;*.midi";

        // The extensions of each kind (compared ignoring case, as juce::File does). Video has
        // two more than the tree lists: files dropped or imported may carry them.
        inline constexpr const char* audioExtensions = "wav;aif;aiff;flac;mp3;ogg";
        inline constexpr const char* midiExtensions = "mid;midi";
        inline constexpr const char* videoExtensions = "mp4;mov;m4v;mkv;avi;mts;wmv";

        enum class Kind
        {
            folder,
            audio,
            midi,
            video,
            other
        };

        // The kind of a path: a folder when isFolder, else by its extension.
        Kind kindOf (const juce::File& file, bool isFolder);
        // The same, asking the file system whether it is a folder.
        Kind kindOf (const juce::File& file);

        // The separator between an entry's name and its path.
        inline constexpr const char* rootSeparator = "  |  ";

        // One entry of the root box.
        struct RootEntry
        {
            int id = 0;
            juce::String text;   // "<name>  |  <path>"
            juce::File folder;
        };

        // A named folder that may be offered as a root, given as its path text.
        struct RootCandidate
        {
            juce::String name;
            juce::String path;
        };

        // The fixed roots in their order: "ZavoStudio" (the settings folder), "Muziek", "Video's",
        // "Bureaublad", "Downloads" (in the home folder) and "D:".
        std::vector<RootCandidate> fixedRoots (const juce::File& settingsFolder);

        // The entries of the root box, ids from 1: every extra root (named after its folder),
        // then the fixed ones, each only when its path is absolute and isFolder says it is a
        // folder. A path already listed is not listed again.
        std::vector<RootEntry> rootEntries (const juce::StringArray& extraRoots, const std::vector<RootCandidate>& fixed,
                                            const std::function<bool (const juce::File&)>& isFolder);

        // The folder an entry's text points at: the text after its first "|", trimmed; the empty
        // file when there is none or it is no absolute path.
        juce::File folderOfEntry (const juce::String& entryText);

        // Adds the path to the extra roots unless the list already holds it (exact comparison);
        // true when it was added.
        bool addRoot (juce::StringArray& roots, const juce::String& path);

        // The right-click menu: item ids in menu order for a kind, 0 standing for the separator.
        std::vector<int> menuItems (Kind kind);
        // The Dutch text of item 1 .. 7 (empty for any other id).
        juce::String menuItemText (int id);

        enum MenuId
        {
            menuPreview = 1,
            menuAddToProject = 2,
            menuLearn = 3,
            menuReference = 4,
            menuShow = 5,
            menuAddRoot = 6,
            menuStopPreview = 7
        };

        // The bar a file goes to: the 0-based bar of the play position (four beats a bar).
        int targetBar (double beats);

        // "<file>: <n> spoor|sporen op maat <bar + 1> (dubbelklik de clip = piano roll)": the
        // status of a MIDI import with n tracks at 0-based bar.
        juce::String midiImportStatus (const juce::String& fileName, int tracks, int bar);
    }
}
