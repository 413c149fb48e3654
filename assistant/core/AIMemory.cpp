/*
 * Keeps rated lead motifs, acid motifs and song structures, and answers questions about what the
 * user likes per style family. The lists come from a JSON file on the first call of aiMemory and
 * change in memory through add, addStruct and clear; add and addStruct leave writing to a later
 * save. Within a list position means age, oldest first, which trimming and the newest-first lookup
 * rely on. A file that exists but cannot be read is remembered by load, so that save copies it
 * aside before replacing it.
 */
#include "AIMemory.h"

#include "AINumbers.h"
#include "app/core/Settings.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        // Half away from zero to three decimals; values far beyond any beat position stay as they are.
        double round3 (double x)
        {
            return std::abs (x) < 1.0e12 ? std::round (x * 1000.0) / 1000.0 : x;
        }

        // Removes from the front, so it is right only for lists that grow at the back.
        template <typename List>
        void trimOldest (List& list, size_t cap)
        {
            if (list.size() > cap)
                list.erase (list.begin(), list.begin() + (std::ptrdiff_t) (list.size() - cap));
        }

        juce::String cutName (const juce::String& name)
        {
            return name.length() > AIMemory::maxNameLength ? name.substring (0, AIMemory::maxNameLength) : name;
        }

        bool keepsNote (const Note& n)
        {
            return std::isfinite (n.start) && std::isfinite (n.len) && std::abs (n.start) <= AIMemory::maxBeat
                && std::abs (n.len) <= AIMemory::maxBeat;
        }

        void cutMotif (Motif& m)
        {
            m.family = cutName (m.family);
            m.source = cutName (m.source);
            // Unusable notes go first and the cap is applied afterwards, so they do not take the
            // place of good ones. What remains is the beginning of the motif, in its original
            // order.
            m.notes.erase (std::remove_if (m.notes.begin(), m.notes.end(), [] (const Note& n) { return ! keepsNote (n); }),
                           m.notes.end());
            if (m.notes.size() > (size_t) AIMemory::maxNotesPerMotif)
                m.notes.resize ((size_t) AIMemory::maxNotesPerMotif);
        }

        void cutStruct (StructMem& s)
        {
            s.family = cutName (s.family);
            if (s.sections.size() > (size_t) AIMemory::maxSectionsPerStruct)
                s.sections.resize ((size_t) AIMemory::maxSectionsPerStruct);
            for (auto& section : s.sections)
                section.first = cutName (section.first);
        }

        // The newest `cap` records of a list, each cut to the per-record caps, as one JSON array
        // with a record a line.
        template <typename List, typename Cut, typename ToVar>
        juce::String recordLines (const List& list, size_t cap, Cut cut, ToVar toVar)
        {
            juce::String text ("[");
            const size_t first = list.size() > cap ? list.size() - cap : 0;
            for (size_t i = first; i < list.size(); ++i)
            {
                // Cuts a copy, so saving never changes the lists in memory.
                auto record = list[i];
                cut (record);
                text << (i > first ? "," : "") << "\r\n    " << juce::JSON::toString (toVar (record), true, 15);
            }
            return text + (list.size() > first ? "\r\n  ]" : "]");
        }

        juce::var motifToVar (const Motif& m)
        {
            // The var takes shared ownership of the object at once, which releases it along with
            // the last var that refers to it.
            auto* o = new juce::DynamicObject();
            juce::var v (o);
            o->setProperty ("family", m.family);
            o->setProperty ("source", m.source);
            o->setProperty ("rating", m.rating);
            juce::Array<juce::var> notes;
            for (const auto& n : m.notes)
            {
                if (! std::isfinite (n.start) || ! std::isfinite (n.len))
                    continue;
                // The order start, length, pitch, velocity must match noteFromVar, which reads by
                // position.
                notes.add (juce::Array<juce::var> { round3 (n.start), round3 (n.len), n.pitch, n.vel });
            }
            o->setProperty ("notes", notes);
            return v;
        }

        juce::var structToVar (const StructMem& s)
        {
            auto* o = new juce::DynamicObject();
            juce::var v (o);
            o->setProperty ("family", s.family);
            o->setProperty ("rating", s.rating);
            juce::Array<juce::var> sections;
            for (const auto& [name, bars] : s.sections)
            {
                auto* section = new juce::DynamicObject();
                section->setProperty ("n", name);
                section->setProperty ("b", bars);
                sections.add (juce::var (section));
            }
            o->setProperty ("sections", sections);
            auto* kick = new juce::DynamicObject();
            // JSON keys are text, so the number is written as a string and readStructs parses it
            // back.
            for (const auto& [kind, pattern] : s.kick)
                kick->setProperty (juce::String (kind), pattern);
            o->setProperty ("kick", juce::var (kick));
            return v;
        }

        // A note from [start, length, pitch, velocity?]; false for one that cannot be played.
        bool noteFromVar (const juce::var& entry, Note& note)
        {
            const auto* a = entry.getArray();
            if (a == nullptr || a->size() < 3)
                return false;
            const double start = ainum::asDouble (a->getReference (0));
            const double len = ainum::asDouble (a->getReference (1));
            const double pitch = ainum::asDouble (a->getReference (2));
            // Velocity may be absent and then counts as 100; entries after the fourth are ignored.
            const double vel = a->size() > 3 ? ainum::asDouble (a->getReference (3)) : 100.0;
            if (! std::isfinite (start) || ! std::isfinite (len) || ! std::isfinite (pitch) || ! std::isfinite (vel))
                return false;
            note.pitch = ainum::saturatingInt (pitch);
            // Negative pitches are accepted down to -127. Pitch out of range rejects the note,
            // whereas velocity is merely clamped to 1 to 127.
            if (note.pitch < -127 || note.pitch > 127)
                return false;
            note.start = start;
            note.len = len;
            note.vel = juce::jlimit (1, 127, ainum::saturatingInt (vel));
            return true;
        }

        void readMotifs (const juce::var& list, std::vector<Motif>& into)
        {
            const auto* a = list.getArray();
            if (a == nullptr)
                return;
            for (const auto& element : *a)
            {
                Motif m;
                m.family = element["family"].toString();
                m.source = element["source"].toString();
                m.rating = ainum::asInt (element["rating"]);
                if (const auto* notes = element["notes"].getArray())
                    for (const auto& entry : *notes)
                    {
                        Note n;
                        if (noteFromVar (entry, n))
                            m.notes.push_back (n);
                    }
                // A motif without one playable note is dropped, which also discards array elements
                // that are not motifs at all.
                if (! m.notes.empty())
                    into.push_back (std::move (m));
            }
        }

        // Unlike motifs, structures are kept even without sections, since their kick entries still
        // count in kickFor; likedStructure filters on its own.
        void readStructs (const juce::var& list, std::vector<StructMem>& into)
        {
            const auto* a = list.getArray();
            if (a == nullptr)
                return;
            for (const auto& element : *a)
            {
                StructMem s;
                s.family = element["family"].toString();
                s.rating = ainum::asInt (element["rating"]);
                if (const auto* sections = element["sections"].getArray())
                    for (const auto& section : *sections)
                        s.sections.emplace_back (section["n"].toString(), ainum::asInt (section["b"]));
                juce::var kickMap = element["kick"];
                if (auto* kick = kickMap.getDynamicObject())
                    for (const auto& member : kick->getProperties())
                    {
                        const auto name = member.name.toString().trimStart();
                        // Only the leading digits and minus signs of a key count, so "2x" is read
                        // as 2. If two keys give the same number, the later one overwrites the
                        // earlier.
                        const auto kind = ainum::saturatingInt (juce::String (name.initialSectionContainingOnly ("-0123456789")).getDoubleValue());
                        s.kick[kind] = ainum::asInt (member.value);
                    }
                into.push_back (std::move (s));
            }
        }
    }

    // Loads on first use. The flag is set before load runs, so a failed read is not repeated on
    // each call.
    AIMemory& aiMemory()
    {
        static AIMemory memory;
        if (! memory.loaded)
        {
            memory.loaded = true;
            memory.load();
        }
        return memory;
    }

    juce::File AIMemory::file() { return Settings::folder().getChildFile ("ai-leren.json"); }
    juce::File AIMemory::backupFile() { return Settings::folder().getChildFile ("ai-leren.json.bak"); }

    // The order matters: STYLE is tested before TRANCE and TECHNO, and HARD is only what remains,
    // so HARDTECHNO belongs to TECHNO. Matching is case-sensitive and expects upper-case names.
    juce::String AIMemory::family (const juce::String& style)
    {
        if (style.contains ("STYLE"))
            return "STYLE";
        if (style.contains ("TRANCE"))
            return "TRANCE";
        if (style.contains ("TECHNO") || style == "SCHRANZ")
            return "TECHNO";
        return "HARD";
    }

    // Only the start of the name counts, so "DROP 2" is a 2 like "DROP"; a name with another
    // beginning gives 4.
    int AIMemory::sectionKind (const juce::String& name)
    {
        if (name.startsWith ("DROP"))
            return 2;
        if (name.startsWith ("BUILD"))
            return 1;
        if (name.startsWith ("BREAK"))
            return 3;
        if (name.startsWith ("INTRO"))
            return 0;
        return 4;
    }

    // The motif is cut before it is stored and the list trimmed after, so the oldest entry makes
    // way for the new one.
    void AIMemory::add (bool isLead, Motif m)
    {
        cutMotif (m);
        auto& list = isLead ? leads : acids;
        list.push_back (std::move (m));
        trimOldest (list, (size_t) maxMotifs);
    }

    void AIMemory::addStruct (StructMem s)
    {
        cutStruct (s);
        structs.push_back (std::move (s));
        trimOldest (structs, (size_t) maxStructs);
    }

    void AIMemory::save() const
    {
        // Written by hand around the records so that a motif's notes stay on one line: the
        // framework's multi-line layout gives every number a line of its own, which made a full
        // memory larger than load reads.
        juce::String text;
        text << "{\r\n  \"version\": 1,\r\n"
             << "  \"leads\": " << recordLines (leads, (size_t) maxMotifs, cutMotif, motifToVar) << ",\r\n"
             << "  \"acids\": " << recordLines (acids, (size_t) maxMotifs, cutMotif, motifToVar) << ",\r\n"
             << "  \"structs\": " << recordLines (structs, (size_t) maxStructs, cutStruct, structToVar) << "\r\n}\r\n";

        const auto target = file();
        if (keepUnreadable && target.existsAsFile())
        {
            // The user's file is never lost: without its copy the file stays as it is.
            if (! target.copyFileTo (backupFile()))
                return;
        }
        // Cleared once the copy exists, so that later saves do not overwrite the backup with a
        // normal file. When the copy fails the flag stays set and the next save tries again.
        keepUnreadable = false;
        zplat::replaceFileAtomically (target, text);
    }

    void AIMemory::load()
    {
        leads.clear();
        acids.clear();
        structs.clear();
        keepUnreadable = false;

        const auto source = file();
        // A missing or zero-length file is a normal fresh start: the memory stays empty and no
        // backup is asked for.
        if (! source.exists() || (zplat::isRegularFile (source) && source.getSize() == 0))
            return;

        juce::var doc;
        if (! zplat::parseJsonFile (source, zplat::TextLimits { maxFileBytes, 64 }, doc) || doc.getDynamicObject() == nullptr)
        {
            // Set for a file that does not parse as well as for one whose top level is not an
            // object.
            keepUnreadable = zplat::isRegularFile (source);
            return;
        }
        readMotifs (doc["leads"], leads);
        readMotifs (doc["acids"], acids);
        readStructs (doc["structs"], structs);
    }

    void AIMemory::clear()
    {
        leads.clear();
        acids.clear();
        structs.clear();
        // Writes the empty lists at once. If the last load failed, save still copies the
        // unreadable file aside first.
        save();
    }

    juce::String AIMemory::examplesFor (const juce::String& fam) const
    {
        juce::String text;
        int found = 0;
        // Goes from the back to prefer the newest liked leads, at most three, with no more than 25
        // notes from each.
        for (auto it = leads.rbegin(); it != leads.rend() && found < 3; ++it)
        {
            if (it->family != fam || it->rating <= 0)
                continue;
            ++found;
            text << "\nVoorbeeld-lead die de gebruiker goed vindt (beat, noot, lengte): ";
            const size_t count = juce::jmin ((size_t) 25, it->notes.size());
            for (size_t i = 0; i < count; ++i)
            {
                const auto& n = it->notes[i];
                text << "[" << juce::String (n.start, 2) << "," << juce::String (n.pitch) << ","
                     << juce::String (n.len, 2) << "]";
            }
        }
        return text;
    }

    // Returns an empty list, without a draw, when no liked structure of the family has at least
    // three sections.
    std::vector<std::pair<juce::String, int32_t>> AIMemory::likedStructure (const juce::String& fam, int bars,
                                                                            juce::Random& random) const
    {
        std::vector<const StructMem*> candidates;
        for (const auto& s : structs)
            if (s.family == fam && s.rating > 0 && s.sections.size() > 2)
                candidates.push_back (&s);
        if (candidates.empty())
            return {};

        const auto& chosen = *candidates[(size_t) random.nextInt ((int) candidates.size())];
        double total = 0.0;
        for (const auto& section : chosen.sections)
            total += section.second;
        // Keeps the division below from running into zero when the stored bar counts add up to
        // nothing.
        total = juce::jmax (1.0, total);

        std::vector<std::pair<juce::String, int32_t>> result;
        for (const auto& [name, sectionBars] : chosen.sections)
        {
            // Scales each section to the wanted length in groups of four bars, with four as the
            // minimum. Sections of 16, 32 and 16 asked to fill 96 bars become 24, 48 and 24.
            // Rounding is per section, so the sum can differ from bars: three times 8 asked to
            // fill 32 gives three times 12.
            const auto groups = ainum::roundAway ((double) sectionBars * bars / total * 0.25);
            result.emplace_back (name, juce::jmax (4, ainum::saturatingInt (4.0 * groups)));
        }
        return result;
    }

    int AIMemory::kickFor (const juce::String& fam, int kind, int defaultPattern, juce::Random& random) const
    {
        // Sums ratings per pattern over the family, disliked structures included; 64 bits leave
        // room for many large ratings.
        std::map<int32_t, juce::int64> totals;
        for (const auto& s : structs)
        {
            if (s.family != fam)
                continue;
            const auto found = s.kick.find (kind);
            if (found != s.kick.end())
                totals[found->second] += s.rating;
        }
        if (totals.empty())
            return defaultPattern;

        // The map is sorted and only a greater total replaces the best, so a tie goes to the
        // lowest pattern number.
        auto best = totals.begin();
        for (auto it = totals.begin(); it != totals.end(); ++it)
            if (it->second > best->second)
                best = it;
        // A liked pattern wins four times in five, which leaves some variety. No draw is taken
        // when no total is positive.
        if (best->second > 0 && random.nextFloat() < 0.8f)
            return best->first;

        // A pattern without ratings counts as 0, which the checks below accept; only a negative
        // total rules it out.
        auto totalOf = [&] (int pattern)
        {
            const auto it = totals.find (pattern);
            return it == totals.end() ? (juce::int64) 0 : it->second;
        };
        if (totalOf (defaultPattern) >= 0)
            return defaultPattern;
        // Reached when the default is disliked. With a single total of -1 for pattern 1 and
        // default 1, pattern 1 is refused and 4 is returned. If all five are disliked, the default
        // is used after all.
        for (int pattern : { 1, 4, 2, 3, 8 })
            if (totalOf (pattern) >= 0)
                return pattern;
        return defaultPattern;
    }
}
