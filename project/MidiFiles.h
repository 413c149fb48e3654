#pragma once

#include "engine/Note.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // Standard MIDI files: the whole project as a type-1 file (conductor track with tempo, 4/4
    // and a marker and tempo per section, then one track per note track), the names exports
    // take in the Export folder, and the reader behind DawEngine::importMidi. The clip export and
    // the import are DawEngine::exportMidi and DawEngine::importMidi. Message thread.
    //
    // Files are read by our own parser, not the framework's: every length is checked against the
    // chunk and the file, variable-length numbers have at most four bytes, running status needs
    // an earlier status, and note times and counts are bounded before anything reaches the model.
    struct MidiFiles
    {
        static constexpr int ticksPerQuarter = 960;
        // Exported note-offs come at least this many ticks after their note-on, so every reader
        // sees the note-on first, also for notes of length 0.
        static constexpr int minNoteTicks = 10;
        // The largest tick written: every step between two events then fits the format's
        // four-byte number. Later notes (past bar 69,905) are left out of exports.
        static constexpr int maxTick = 0x0fffffff;
        // Imported clips are at most this many bars long.
        static constexpr int maxClipBars = 512;
        // Files larger than this are refused unread (real ones are far smaller).
        static constexpr juce::int64 maxFileBytes = juce::int64 { 64 } << 20;

        //==============================================================================
        // Export names. A name built from a project or track name as it can stand in the Export
        // folder: without the characters file systems refuse (separators, wildcards, control
        // characters), without leading dots and blanks or trailing dots and blanks, at most 180
        // bytes, and "ZavoStudio" when nothing is left.
        static juce::String legalName (const juce::String& name);
        // A name that a new file must not take: anything there, a dangling link included.
        static bool isTaken (const juce::File& file);
        // The first "<legal name> xNN.wav" (01 to 9999) not taken in the Export folder, as the
        // audio export numbers its files.
        static juce::File numberedExportFile (const juce::String& name);
        // The whole-project MIDI file: the numbered name with ".mid", then "-2", "-3" ... after
        // it while that is taken; never a file that exists.
        static juce::File projectMidiFile (const juce::String& projectName);
        // A clip's MIDI file for the track's clip export: the numbered name of project name,
        // blank and track name, with ".mid", then " (2)" ... " (999)" after it while that is
        // taken; never a file that exists.
        static juce::File clipMidiFile (const juce::String& projectName, const juce::String& trackName);

        //==============================================================================
        // The whole project as a MIDI file at 960 ticks per quarter note (pattern clips as the
        // notes they play; the project is not changed).
        static juce::MidiFile projectMidi (DawEngine& engine);

        struct ProjectExport
        {
            bool written = false;
            juce::File file;
            int tracks = 0;        // note tracks in the file, the conductor not counted
            juce::String status;   // the status line's text, translated
        };

        // Writes projectMidi as a type-1 file to projectMidiFile (beside and moved over). The
        // caller shows the status text and, when written, reveals the file.
        static ProjectExport exportProject (DawEngine& engine);

        // Writes a MIDI file as type 1 to a file beside the target and moves it over; false,
        // leaving the target as it was, when the file cannot be written.
        static bool writeFile (const juce::MidiFile& midi, const juce::File& file);

        //==============================================================================
        // Reading. One note as the file gives it, in ticks; off is -1 for a note-on that no
        // note-off (or repeated note-on of its key) ends.
        struct FileNote
        {
            int64_t on = 0;
            int64_t off = -1;
            int32_t pitch = 0;
            int32_t vel = 0;
        };

        // The notes of one channel of one MIDI track.
        struct FilePart
        {
            juce::String name;   // as the import names it (before upper case and the 16-character cut)
            int32_t channel = 1; // 1..16
            std::vector<FileNote> notes;
        };

        struct FileContents
        {
            int32_t format = 1;
            int32_t ticksPerQuarter = 0;   // 0 for SMPTE timing
            double ticksPerSecond = 0.0;   // SMPTE timing: frames per second x ticks per frame
            double tempo = 0.0;            // the first valid tempo of the first track with one, or 0
            std::vector<FilePart> parts;   // channels in order within a track, tracks in file order
        };

        // Parses a whole file. False for anything malformed or truncated, or beyond the limits
        // (ProjectXml::maxNotes note-ons in all); note-ons past 2^31 - 1 ticks are left out and
        // note-offs there come at that tick. fallbackName names parts of tracks without a name.
        static bool parse (const void* data, size_t size, const juce::String& fallbackName, FileContents& contents);

        // The notes of a part in beats: ticks per quarter note, or for SMPTE timing seconds at
        // the given tempo; a note without note-off lasts 0.25 beat, none less than 0.02 beat.
        static std::vector<Note> partNotes (const FilePart& part, const FileContents& contents, double bpm);
    };
}
