#pragma once

#include "engine/Note.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zdaw
{
    // One remembered lead (32 beats) or acid (4 beats) motif: pitches relative to the key's root.
    struct Motif
    {
        juce::String family;   // style family, see AIMemory::family
        juce::String source;   // "goed", "niet" or "midi"
        int32_t rating = 0;    // above 0 liked, else disliked
        std::vector<Note> notes;
    };

    // One remembered song structure with the kick pattern chosen per section kind.
    struct StructMem
    {
        juce::String family;
        int32_t rating = 0;
        std::vector<std::pair<juce::String, int32_t>> sections;   // name, bars
        std::map<int32_t, int32_t> kick;                           // section kind 0..4 -> pattern 1..8
    };

    // The song assistant's taste memory: liked and disliked motifs and song structures, kept in
    // "ai-leren.json" in the settings folder. One per process (aiMemory()), read on first use,
    // saved by whoever changes it. No lock: message thread only (the plan request gets its
    // examples text prepared there too).
    class AIMemory
    {
    public:
        static constexpr int maxMotifs = 400;
        static constexpr int maxStructs = 200;
        // What one record keeps (add and addStruct cut to these, save writes no more): with them a
        // full memory of the longest numbers and names stays well inside maxFileBytes, so every
        // file save writes, load reads back.
        static constexpr int maxNotesPerMotif = 256;     // a 32-beat lead in 32nd notes
        static constexpr int maxSectionsPerStruct = 64;
        static constexpr int maxNameLength = 64;         // family, source and section names
        static constexpr double maxBeat = 100000.0;      // notes starting or lasting beyond it are dropped

        std::vector<StructMem> structs;   // oldest first
        std::vector<Motif> leads;
        std::vector<Motif> acids;
        bool loaded = false;              // set by aiMemory() before its first load

        // "STYLE", "TRANCE", "TECHNO" or "HARD".
        static juce::String family (const juce::String& style);

        // A section's role from its upper-case name: INTRO 0, BUILD 1, DROP 2, BREAK 3, else 4.
        static int sectionKind (const juce::String& name);

        // Append, dropping the oldest beyond the caps; the record is cut to the per-record caps.
        void add (bool isLead, Motif m);
        void addStruct (StructMem s);

        // Writes "ai-leren.json" whole (through a temporary file): multi-line with CR LF line ends,
        // one record a line, the newest records within the caps. A file that load() could not
        // read is first kept beside it as "ai-leren.json.bak". Write failures are ignored.
        void save() const;
        // Empties the lists and reads the file; a missing or unreadable file leaves them empty.
        void load();
        // Empties the lists and saves.
        void clear();

        // The liked lead examples of the family as text for the plan request (newest three).
        juce::String examplesFor (const juce::String& family) const;

        // A liked structure of the family scaled to `bars`; empty when there is none.
        std::vector<std::pair<juce::String, int32_t>> likedStructure (const juce::String& family, int bars,
                                                                     juce::Random& random) const;

        // The kick pattern the ratings favour for a section kind, else defaultPattern.
        int kickFor (const juce::String& family, int kind, int defaultPattern, juce::Random& random) const;

        // Eight numbers in 0..1 describing a note list.
        static std::array<float, 8> features (const std::vector<Note>& notes, double lengthInBeats);

        // Higher is closer to the user's taste: near liked motifs, away from disliked ones.
        float score (const std::vector<Note>& notes, double lengthInBeats, const juce::String& family,
                     bool isLead) const;

        // A new motif from the liked ones (a walk over their melodic intervals); empty when none.
        std::vector<Note> recombine (const juce::String& family, bool isLead, const std::vector<int>& scale,
                                     juce::Random& random) const;

        // A liked motif, snapped to the scale, with a few notes moved; empty when none.
        std::vector<Note> vary (const juce::String& family, bool isLead, const std::vector<int>& scale,
                                juce::Random& random) const;

        // Learns melody pieces of a Standard MIDI File into the family; returns how many. The
        // report names the file and the count, or says "geen MIDI". The caller saves.
        int learnMidi (const juce::File& file, const juce::String& family, juce::String& report);

        // The memory file and the copy kept of one that could not be read.
        static juce::File file();
        static juce::File backupFile();

        // The largest memory file that is read.
        static constexpr juce::int64 maxFileBytes = 16 << 20;
        // The largest MIDI file that learnMidi reads.
        static constexpr juce::int64 maxMidiBytes = 8 << 20;

    private:
        mutable bool keepUnreadable = false;   // the file on disk could not be read: back it up first
    };

    // The process-wide memory, loaded from its file on first use.
    AIMemory& aiMemory();
}
