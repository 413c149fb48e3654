#pragma once

#include "engine/Clip.h"
#include "engine/Section.h"
#include "project/Export.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // What the DAWproject export needs of the project, copied on the message thread
    // (DawProjectExport::prepare); the job reads only this, its own temporary files and the stems.
    struct DawProjectJob
    {
        // One per track that is not a video track, in track order.
        struct Part
        {
            int position = 0;          // the track's place in stems.tracks, which numbers its stem
            juce::String name;
            bool notes = false;        // the track plays notes: its notes go along as a second track
            bool mute = false;
            float vol = 0.8f;          // linear
            float pan = 0.0f;          // -1 (left) .. +1 (right)
            juce::Colour colour;       // the track colour of the palette in use
            std::vector<Clip> clips;   // copies; on note tracks pattern clips turned into notes
        };

        ExportJob stems;                // what the stem render needs
        std::vector<Part> parts;
        std::vector<Section> sections;  // in stored order
        juce::String projectName;
        double tempo = 120.0;           // the project tempo, as the project file stores it
    };

    // The whole song as an archive in the open DAWproject interchange format, for other
    // workstations: one stereo stem per track (stored uncompressed under "audio/"), the notes of
    // every note track a second time as editable clips, the sections as markers, the tempo and
    // 4/4, in "project.xml" and "metadata.xml" (deflated). The archive lands in the Export
    // folder as "<project> x01.dawproject" (the first free WAV export name, its extension
    // changed, then "-2", "-3", ... after it).
    struct DawProjectExport
    {
        static constexpr const char* applicationName = "ZavoStudio";
        static constexpr const char* applicationVersion = "0.99.9";
        static constexpr int stemCompression = 0;   // stored
        static constexpr int xmlCompression = 6;
        static constexpr size_t streamBuffer = 16384;
        // The archive's offsets and sizes are 32-bit numbers: a larger archive would be damaged.
        static constexpr juce::int64 maxArchiveBytes = 0xffffffffLL;

        // The track colour of each colour index 0..7 (the index's low three bits pick one), as
        // the interface's palette gives them.
        using TrackColours = std::array<juce::Colour, 8>;

        enum class Start
        {
            busy,    // another export is running: nothing to show
            empty,   // no clips: text holds the message
            ready    // job filled, text holds the start message
        };

        // Message thread: the start of the export command. Brings every track's play list and
        // the tempo map up to date and copies what the job needs; the project is not changed.
        // Texts are translated.
        static Start prepare (DawEngine& engine, const TrackColours& colours, DawProjectJob& job, juce::String& text);

        struct Outcome
        {
            bool ok = false;
            juce::File archive;   // where the archive was written
        };

        // Job thread: renders the stems into a private temporary folder, writes the archive and
        // removes the folder, whatever happened.
        static Outcome run (DawEngine& engine, const DawProjectJob& job);

        // The status line's text for the outcome ("Klaar: ..." or "DAWproject maken mislukt").
        static juce::String resultText (const Outcome& outcome);

        //==============================================================================
        // The parts of a run, for callers and tests.
        //
        // A stem that goes into the archive: its file, and what the project says of it.
        struct Stem
        {
            juce::File file;
            juce::int64 samples = 0;
            double sampleRate = 0.0;
        };

        // The stem of each part, found in the folder by the name the stem export gives it (its
        // position and legal track name); an empty file for a part whose stem is missing or does
        // not open as audio.
        static std::vector<Stem> findStems (const DawProjectJob& job, const juce::File& stemFolder);

        // The first free "<legal project name> xNN.dawproject" in the Export folder.
        static juce::File archiveFileFor (const juce::String& projectName);

        // "project.xml" and "metadata.xml"; stems has one entry per part, as findStems gives it.
        static std::unique_ptr<juce::XmlElement> projectXml (const DawProjectJob& job, const std::vector<Stem>& stems);
        static std::unique_ptr<juce::XmlElement> metadataXml (const juce::String& title);

        // Writes the archive of the job with the stems found in stemFolder to destination, which
        // must not exist: beside it first, then moved there. False, leaving nothing behind, when
        // a stem cannot be read, a write fails or the archive would pass maxArchiveBytes.
        static bool writeArchive (const DawProjectJob& job, const juce::File& stemFolder,
                                  const juce::File& destination);
    };
}
