/*
 * Holds the file browser's decisions as plain functions without stored state. Named folders and
 * the user's extra roots are filtered into numbered entries, whose text can later be turned back
 * into a folder. A file's kind, taken from its extension, selects the right-click item ids, and
 * each id has its own Dutch text. The last two functions place an imported file on a bar and
 * describe the result.
 */
#include "app/core/BrowserFiles.h"


#include <cmath>

namespace zdaw::browser
{
    // The folder test comes first, so a folder named "loops.wav" is a folder and not audio.
    Kind kindOf (const juce::File& file, bool isFolder)
    {
        if (isFolder)
            return Kind::folder;
        if (file.hasFileExtension (audioExtensions))
            return Kind::audio;
        if (file.hasFileExtension (midiExtensions))
            return Kind::midi;
        if (file.hasFileExtension (videoExtensions))
            return Kind::video;
        return Kind::other;
    }

    // Asks the disk on each call; a caller that already knows the answer can use the other
    // overload.
    Kind kindOf (const juce::File& file)
    {
        return kindOf (file, file.isDirectory());
    }

    // Existence is not checked here. Paths stay text so that rootEntries can reject one that is
    // not absolute on this system before a juce::File is made of it.
    std::vector<RootCandidate> fixedRoots (const juce::File& settingsFolder)
    {
        using F = juce::File;
        return { { "ZavoStudio", settingsFolder.getFullPathName() },
                 { "Muziek", F::getSpecialLocation (F::userMusicDirectory).getFullPathName() },
                 { "Video's", F::getSpecialLocation (F::userMoviesDirectory).getFullPathName() },
                 { "Bureaublad", F::getSpecialLocation (F::userDesktopDirectory).getFullPathName() },
                 { "Downloads", F::getSpecialLocation (F::userHomeDirectory).getChildFile ("Downloads").getFullPathName() },
                 { "D:", "D:\\" } };
    }

    std::vector<RootEntry> rootEntries (const juce::StringArray& extraRoots, const std::vector<RootCandidate>& fixed,
                                        const std::function<bool (const juce::File&)>& isFolder)
    {
        std::vector<RootEntry> entries;
        auto add = [&] (const juce::String& name, const juce::String& path) {
            // A path that is not absolute on this system ("D:\" here) names no folder: it must not
            // be resolved against the working folder.
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
                return;
            const juce::File folder (path);
            if (! isFolder (folder))
                return;
            // The first entry for a folder wins: an extra root that is also a fixed one keeps its
            // own folder name, and the fixed name is not shown.
            for (const auto& e : entries)
                if (e.folder == folder)
                    return;
            RootEntry e;
            // Numbered by what was accepted, so skipped candidates leave no gap: if the second of
            // three is missing, the ids are 1 and 2.
            e.id = (int) entries.size() + 1;
            // A drive or file system root has no file name, so its path serves as the name too.
            e.text = (name.isNotEmpty() ? name : path) + rootSeparator + folder.getFullPathName();
            e.folder = folder;
            entries.push_back (std::move (e));
        };
        // Extra roots go first, which gives them precedence over fixed roots with the same folder.
        for (const auto& root : extraRoots)
            add (juce::File::isAbsolutePath (root) ? juce::File (root).getFileName() : juce::String(), root);
        for (const auto& c : fixed)
            add (c.name, c.path);
        return entries;
    }

    // Reverses the text built by rootEntries: "Muziek  |  /home/a/Music" gives /home/a/Music, the
    // trim removing the separator's spaces.
    juce::File folderOfEntry (const juce::String& entryText)
    {
        if (! entryText.containsChar ('|'))
            return {};
        const auto path = entryText.fromFirstOccurrenceOf ("|", false, false).trim();
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // Compares text, not folders: "/samples" and "/samples/" are both stored, though rootEntries
    // lists that folder once.
    bool addRoot (juce::StringArray& roots, const juce::String& path)
    {
        if (path.isEmpty() || roots.contains (path))
            return false;
        roots.add (path);
        return true;
    }

    // Audio gives 1, 2, 4, 0, 5, 7 and MIDI gives 2, 3, 0, 5, 7. A folder has nothing above the
    // separator, so its list starts with 0: 0, 5, 6, 7.
    std::vector<int> menuItems (Kind kind)
    {
        std::vector<int> ids;
        if (kind == Kind::audio)
            ids.push_back (menuPreview);
        if (kind == Kind::audio || kind == Kind::midi || kind == Kind::video)
            ids.push_back (menuAddToProject);
        if (kind == Kind::midi)
            ids.push_back (menuLearn);
        if (kind == Kind::audio)
            ids.push_back (menuReference);
        ids.push_back (0);
        ids.push_back (menuShow);
        if (kind == Kind::folder)
            ids.push_back (menuAddRoot);
        ids.push_back (menuStopPreview);
        return ids;
    }

    juce::String menuItemText (int id)
    {
        switch (id)
        {
            case menuPreview: return "Beluisteren";
            case menuAddToProject: return "In het project (op de afspeelpositie)";
            case menuLearn: return "ZAVO AI hiervan laten leren";
            case menuReference: return "ZAVO MASTER: als referentie gebruiken";
            case menuShow: return "Tonen in Verkenner";
            case menuAddRoot: return "Deze map toevoegen aan de samplemappen";
            case menuStopPreview: return "Stop beluisteren";
            // The separator's id 0 ends up here as well.
            default: return {};
        }
    }

    // Beat 9.5 lies in bar 2, since 9.5 / 4 is 2.375. Negative, infinite and NaN positions go to
    // bar 0.
    int targetBar (double beats)
    {
        if (! std::isfinite (beats) || beats <= 0.0)
            return 0;
        // Capped before the cast, because converting a double beyond the int range is undefined.
        return (int) juce::jmin (1.0e6, std::floor (beats / 4.0));
    }

    // The bar is counted from 0 but shown from 1: one track at bar 2 reads "1 spoor op maat 3".
    // Zero tracks take the plural.
    juce::String midiImportStatus (const juce::String& fileName, int tracks, int bar)
    {
        return fileName + ": " + juce::String (tracks) + (tracks == 1 ? " spoor" : " sporen") + " op maat "
               + juce::String (bar + 1) + " (dubbelklik de clip = piano roll)";
    }
}
