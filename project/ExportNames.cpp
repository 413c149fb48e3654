/*
 * Builds the names and places for everything the exports write: WAV files, stem folders, bounces
 * and files derived from a WAV. File names are looked up and handed back without creating the
 * file, while stem folders are claimed by making them. Numbered names such as x01 are tried first,
 * and bracketed numbers take over once maxNumber is passed. The DawEngine methods at the end feed
 * the export folder and a legal form of the name into the same searches.
 */
#include "Export.h"

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "platform/FileOut.h"
#include "project/MidiFiles.h"

namespace zdaw
{
    namespace
    {
        // A link whose target is gone fails exists(), so links are tested separately and their
        // names count as used.
        bool taken (const juce::File& file)
        {
            return file.exists() || file.isSymbolicLink();
        }
    }

    juce::String ExportNames::legalBase (const juce::String& name)
    {
        return MidiFiles::legalName (name);
    }

    juce::String ExportNames::numberSuffix (int number)
    {
        // The padding sets a minimum width: 7 gives " x07" and 120 gives " x120".
        return " x" + juce::String (number).paddedLeft ('0', 2);
    }

    juce::File ExportNames::nextFreeFile (const juce::File& folder, const juce::String& legal,
                                          const juce::String& extension)
    {
        for (int i = 1; i <= maxNumber; ++i)
        {
            const auto candidate = folder.getChildFile (legal + numberSuffix (i) + extension);
            if (! taken (candidate))
                return candidate;
        }

        // Every number is taken: a name the framework makes unique, with a number in brackets.
        auto candidate = folder.getNonexistentChildFile (legal, extension, true);
        // The framework's search looks at existence alone, so a dangling link can get through it;
        // this loop tests again with taken().
        for (int k = 2; taken (candidate); ++k)
            candidate = folder.getChildFile (legal + " (" + juce::String (k) + ")" + extension);
        return candidate;
    }

    // Returns an empty File when the parent or the folder can't be made, so callers must test for
    // that before writing into it.
    juce::File ExportNames::nextFreeFolder (const juce::File& parent, const juce::String& legal,
                                            const juce::String& suffix)
    {
        if (! parent.createDirectory())
            return {};

        // mkdir claims a name only when nothing of that name exists, so the folder returned is
        // always a new one, even when another program makes folders here at the same time.
        for (int i = 1; i <= maxNumber; ++i)
        {
            const auto candidate = parent.getChildFile (legal + suffix + numberSuffix (i));
            const auto made = zplat::createNewFolder (candidate);
            if (made == zplat::NewFolder::created)
                return candidate;
            // A failure other than a name in use ends the search at once, since the next number
            // would not cure it.
            if (made == zplat::NewFolder::failed)
                return {};
        }

        for (int k = 2; k < 1000000; ++k)
        {
            const auto candidate = parent.getChildFile (legal + suffix + " (" + juce::String (k) + ")");
            const auto made = zplat::createNewFolder (candidate);
            if (made == zplat::NewFolder::created)
                return candidate;
            if (made == zplat::NewFolder::failed)
                return {};
        }
        return {};
    }

    // The extension comes without its dot, because the loop adds one: "take.wav" with "mid" gives
    // "take.mid", then "take-2.mid".
    juce::File ExportNames::derivedFileFor (const juce::File& wav, const juce::String& extension)
    {
        const auto first = wav.withFileExtension (extension);
        auto candidate = first;
        for (int k = 2; taken (candidate); ++k)
            candidate = first.getSiblingFile (first.getFileNameWithoutExtension() + "-" + juce::String (k) + "."
                                              + extension);
        return candidate;
    }

    juce::String ExportNames::stemFileName (int index, const juce::String& trackName)
    {
        // The number comes from the position in the job, so index 0 named Bass gives "01 Bass.wav"
        // and tracks sharing a name don't overwrite each other's stem.
        return juce::String (index + 1).paddedLeft ('0', 2) + " " + legalBase (trackName) + ".wav";
    }

    juce::File ExportNames::bounceFolder()
    {
        auto folder = Settings::folder().getChildFile ("Bounce");
        folder.createDirectory();
        return folder;
    }

    juce::File ExportNames::bounceFile (const juce::String& projectName, const juce::String& trackName)
    {
        return nextFreeFile (bounceFolder(), legalBase (projectName + " " + trackName), ".wav");
    }

    juce::String ExportNames::bounceTrackName (const juce::String& sourceName)
    {
        // The cut comes after the suffix is added, so a 20-character name keeps just " AUD" of it.
        return (sourceName + " AUDIO").substring (0, 24);
    }

    //==============================================================================
    juce::File DawEngine::nextFreeExportFile (const juce::String& name)
    {
        return ExportNames::nextFreeFile (Settings::exportFolder(), ExportNames::legalBase (name), ".wav");
    }

    juce::File DawEngine::nextFreeFolder (const juce::File& parent, const juce::String& suffix) const
    {
        return ExportNames::nextFreeFolder (parent, ExportNames::legalBase (projectName), suffix);
    }
}
