#pragma once

#include "engine/Clip.h"
#include "engine/Section.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zdaw
{
    // The pieces of the project file that more than the engine's reader and writer use: names,
    // limits, the number rules and the clip and note elements. Message thread; keeps no state.
    //
    // Number rules: a missing attribute, or one whose number is not finite, takes its default;
    // whole numbers are read as decimals and truncated, so text beyond the int range cannot wrap.
    struct ProjectXml
    {
        static constexpr const char* rootTag = "ZavoStudioProject";
        static constexpr const char* formatVersion = "0.1.0";
        static constexpr const char* fileExtension = ".zavodaw";

        // Bars are kept within +-maxBars (clip and section starts, lengths, loop bars), so sums of
        // a start and a length, and bars times beats, stay far inside the int range.
        static constexpr int maxBars = 100000;
        // Documents with more tracks, or a track with more inserts, are refused: each one costs a
        // sound source or a plug-in instance. So are documents with more clips or notes (in all,
        // source notes included) than any project could use: each is copied into play lists.
        static constexpr int maxTracks = 512;
        static constexpr int maxInserts = 64;
        static constexpr int maxClips = 100000;
        static constexpr int maxNotes = 1000000;

        // Numbers as the file writes them: the shortest text that reads back to the same value.
        static juce::String number (double value);
        static juce::String number (float value);

        static double readDouble (const juce::XmlElement& e, const char* name, double fallback);
        // Also falls back when the number does not fit a float.
        static float readFloat (const juce::XmlElement& e, const char* name, float fallback);
        static int readInt (const juce::XmlElement& e, const char* name, int fallback, int lowest, int highest);
        static bool readBool (const juce::XmlElement& e, const char* name, bool fallback);

        // One N element per note, placed in front of parent's other children (the framework
        // appends a child by walking the whole list; placing in front does not walk it).
        static void writeNotes (juce::XmlElement& parent, const std::vector<Note>& notes);

        // Makes the elements parent's children, in list order, in front of any it has.
        static void adoptChildren (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>> children);
        // The N children of parent, with the note defaults and clamps.
        static std::vector<Note> readNotes (const juce::XmlElement& parent);

        // A Clip element, and a clip read from one (defaults and clamps of the format; a shape
        // is kept only with source notes and a switch on, as Clip::reshape keeps it).
        static std::unique_ptr<juce::XmlElement> clipToXml (const Clip& clip);
        static Clip clipFromXml (const juce::XmlElement& e);

        static std::unique_ptr<juce::XmlElement> sectionToXml (const Section& section);
        static Section sectionFromXml (const juce::XmlElement& e);

        // The project document as text: the framework's default format (declaration, UTF-8,
        // Windows line ends), as files, undo snapshots and the autosave hold it.
        static juce::String toText (const juce::XmlElement& root);

        // Project text (a file's, an undo snapshot's) parsed through the guarded entry with the
        // project file's size and depth caps; null when refused or not XML.
        static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
    };
}
