#pragma once

#include "engine/Section.h"

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // What the DJ export takes from the project: copied on the message thread before its job
    // starts, so edits made while the master renders cannot reach the cues or the collection.
    struct DJExportInput
    {
        juce::String projectName;
        double bpm = 150.0;
        std::vector<Section> sections;
        int32_t songEnd = 0;   // the last clip end in bars; 0: the song's end as the engine has it
    };

    // The copy of the engine's project name, current tempo, section list and song end (message
    // thread).
    DJExportInput djExportInput (const DawEngine& engine);

    // One track as it goes into the rekordbox collection.
    struct RekordboxTrack
    {
        juce::String name;
        double bpm = 150.0;
        std::vector<Section> sections;
        juce::String location;       // rekordboxLocation of the file
        juce::int64 sizeBytes = 0;
        double seconds = 0.0;
        double sampleRate = 48000.0;
        juce::String dateAdded;      // "%Y-%m-%d"
    };

    namespace djexport
    {
        // Documents/ZavoStudio/"DJ", created when missing.
        juce::File folder();

        // folder / fileName, or while that exists "<name> (n).wav" for n = 2, 3, ... below 10000
        // (the last candidate as it stands when every one exists).
        juce::File destinationFor (const juce::File& folder, const juce::String& fileName);

        // Seconds per beat for a tempo: 60 / max (bpm, 20); 3 for a tempo that is not finite.
        double secondsPerBeat (double bpm);

        // The ".zavocue" side file's text: tempo, first beat 0 and one cue per section.
        juce::String cueJson (const DJExportInput& input);

        // The file's address as rekordbox reads it: "file://localhost/" and the path with "/"
        // separators, every byte outside ASCII letters, digits and "/:-_.~" percent-encoded.
        juce::String rekordboxLocation (const juce::File& file);

        // A new, empty collection document (DJ_PLAYLISTS with PRODUCT, COLLECTION and the
        // "ZavoStudio" playlist under ROOT).
        std::unique_ptr<juce::XmlElement> newCollection();

        // Whether an element is a rekordbox collection document this export can merge into.
        bool isCollection (const juce::XmlElement* root);

        // Adds the track to the collection (replacing a track at the same location) and to every
        // "ZavoStudio" (or former "ZavoDAW") playlist, whose keys that no longer name a track
        // are dropped. Returns the new track id.
        juce::int64 mergeTrack (juce::XmlElement& document, const RekordboxTrack& track);

        // Moves a file; when the move fails, copies it and deletes the original. False (and no
        // partial destination left) when the file could not be brought over.
        bool moveFile (const juce::File& from, const juce::File& to);

        // File operations of the DJ export, replaceable by tests to make them fail.
        struct FileOps
        {
            std::function<bool (const juce::File&, const juce::File&)> move;
            std::function<bool (const juce::File&, const juce::File&)> copy;
            std::function<bool (const juce::File&, const juce::String&)> writeText;
        };
        FileOps& fileOps();
        void resetFileOps();
    }
}
