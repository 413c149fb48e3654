/*
 * Reads a free-text request, in Dutch or English words, into the fields of AISpec, and holds the
 * table of styles with their tempos. parsePrompt pads and lower-cases the text, then makes passes
 * over it: style, numbers, key, part switches, track counts and finally mood words. Some passes
 * search the whole text for substrings, others compare neighbouring words from splitAtBlanks. The
 * order matters, because a later pass may overwrite what an earlier one set and the minutes
 * calculation needs the tempo found before it.
 */
#include "AISpec.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        struct StyleRow
        {
            const char* name;
            double bpm;
        };

        // The row order is the order of genres(). The second column of styleWords must repeat
        // these names exactly, or defaultBpm falls back to 150 for that style.
        const StyleRow styleTable[] = {
            { "UPTEMPO", 205.0 },     { "FRENCHCORE", 200.0 }, { "TERRORCORE", 250.0 },    { "GABBER", 185.0 },
            { "HARDCORE", 170.0 },    { "EARLY TERROR", 185.0 }, { "MILLENNIUM", 170.0 },  { "INDUSTRIAL", 175.0 },
            { "RAWSTYLE", 155.0 },    { "HARDSTYLE", 150.0 },  { "HARDTECHNO", 155.0 },    { "SCHRANZ", 152.0 },
            { "TECHNO", 132.0 },      { "RUMBLE TECHNO", 135.0 }, { "ACID TECHNO", 140.0 }, { "HARD TRANCE", 145.0 },
        };

        // Words of the free text that select a style; the first that the text contains wins.
        const char* const styleWords[][2] = {
            { "uptempo", "UPTEMPO" },         { "frenchcore", "FRENCHCORE" },   { "terror", "TERRORCORE" },
            { "early", "EARLY TERROR" },      { "millennium", "MILLENNIUM" },   { "industrial", "INDUSTRIAL" },
            { "gabber", "GABBER" },           { "hardcore", "HARDCORE" },       { "rawstyle", "RAWSTYLE" },
            { " raw ", "RAWSTYLE" },          { "hardstyle", "HARDSTYLE" },     { "hardtechno", "HARDTECHNO" },
            { "hard techno", "HARDTECHNO" },  { "schranz", "SCHRANZ" },         { "rumble", "RUMBLE TECHNO" },
            { "acid techno", "ACID TECHNO" }, { "hard trance", "HARD TRANCE" }, { "trance", "HARD TRANCE" },
            { " techno ", "TECHNO" },
        };

        // The index is the key value, in semitones above C: "a" is 9.
        const char* const keyNames[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };

        // The values from 0 up index partCaps, so both must keep the same order. noPart is -1 and
        // has to be ruled out before any indexing.
        enum Part
        {
            noPart = -1,
            kickPart,
            drumPart,
            acidPart,
            leadPart,
            bassPart,
            padPart,
            fxPart
        };

        struct PartPrefix
        {
            const char* prefix;
            Part part;
        };

        // Matched against the start of a word, so plurals and compounds count too: "bas" also
        // takes "bassen", and "melod" takes "melodie".
        const PartPrefix partPrefixes[] = {
            { "kick", kickPart },  { "zavokick", kickPart }, { "drum", drumPart }, { "beat", drumPart },
            { "zavobeat", drumPart }, { "perc", drumPart },  { "acid", acidPart }, { "lead", leadPart },
            { "melod", leadPart }, { "bas", bassPart },      { "pad", padPart },   { "sfeer", padPart },
            { "fx", fxPart },      { "riser", fxPart },      { "effect", fxPart },
        };

        // Highest track count for each Part, equal to the upper ends of the ranges noted in
        // AISpec.
        const int partCaps[] = { 3, 3, 4, 4, 3, 2, 2 };

        // Finds substrings, not whole words; an entry that must stand alone needs blanks around
        // it.
        bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
        {
            for (auto* w : words)
                if (text.contains (w))
                    return true;
            return false;
        }

        // The word's leading digits as a number, 0 when it has none; saturates far above any
        // tempo or minute count, so a run of digits never overflows.
        int leadingInteger (const juce::String& word)
        {
            int n = 0;
            // Stops at the first character that is no digit: "150bpm" gives 150, "bpm" gives 0. As
            // n is at most 1000000 before each step, n * 10 + 9 still fits an int.
            for (auto p = word.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
                n = juce::jmin (1000000, n * 10 + (int) (*p - '0'));
            return n;
        }

        // 0 is a real answer, meaning none of the part; -1 means the word is no count.
        int countWord (const juce::String& w)
        {
            if (w == "een" || w == "1" || w == juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9n"))
                return 1;
            if (w == "twee" || w == "2")
                return 2;
            if (w == "drie" || w == "3")
                return 3;
            if (w == "vier" || w == "4")
                return 4;
            if (w == "geen" || w == "0")
                return 0;
            return -1;
        }

        Part partWord (const juce::String& w)
        {
            for (const auto& p : partPrefixes)
                if (w.startsWith (p.prefix))
                    return p.part;
            return noPart;
        }

        // The words between every single blank, empty ones included. One pass over the text:
        // an index into a UTF-8 string is found by walking from its start, so splitting by
        // indices would take time in the square of the text's length.
        juce::StringArray splitAtBlanks (const juce::String& text)
        {
            juce::StringArray words;
            auto start = text.getCharPointer();
            for (auto p = start;; ++p)
            {
                // The end of the text closes a word just as a blank does, so the last word is
                // added before returning. " a " gives three entries: empty, "a", empty.
                if (p.isEmpty() || *p == ' ')
                {
                    words.add (juce::String (start, p));
                    if (p.isEmpty())
                        return words;
                    start = p + 1;
                }
            }
        }
    }

    const juce::StringArray& AISpec::genres()
    {
        // Built on the first call and kept for the life of the program, so the returned reference
        // stays valid.
        static const juce::StringArray names = []
        {
            juce::StringArray list;
            for (const auto& row : styleTable)
                list.add (row.name);
            return list;
        }();
        return names;
    }

    double AISpec::defaultBpm (const juce::String& name)
    {
        for (const auto& row : styleTable)
            if (name == row.name)
                return row.bpm;
        return 150.0;
    }

    void AISpec::parsePrompt (const juce::String& text)
    {
        prompt = text;
        // The blanks added at both ends let entries such as " raw " match the first or last word
        // too. They also make the first entry of the word list empty, so loops that look one word
        // back lose nothing.
        const auto t = " " + text.toLowerCase().replaceCharacter (',', ' ').replaceCharacter ('.', ' ') + " ";

        // Longer phrases stand before the shorter ones they contain: "een acid techno track" stops
        // at "acid techno" with 140 bpm and never reaches " techno ". The tempo set here is only a
        // start, as the number pass below may replace it: "hardstyle 155 bpm" ends at 155, not
        // 150.
        for (const auto& row : styleWords)
            if (t.contains (row[0]))
            {
                style = row[1];
                bpm = defaultBpm (style);
                break;
            }

        const auto words = splitAtBlanks (t);
        const int numWords = words.size();
        // Gives an empty string outside the list, so the passes can look at neighbours without
        // checking bounds.
        auto wordAt = [&] (int i) { return i >= 0 && i < numWords ? words[i] : juce::String(); };

        for (int i = 0; i < numWords; ++i)
        {
            const auto& w = words.getReference (i);
            const int n = leadingInteger (w);
            const auto next = wordAt (i + 1);
            // A number counts as a tempo only with "bpm" attached or in the next word. The ranges
            // for tempo and minutes do not overlap, so one word is never read as both.
            if (n >= 60 && n <= 320)
            {
                if (w.endsWith ("bpm") || next.startsWith ("bpm"))
                    bpm = n;
            }
            else if (n >= 1 && n <= 15 && next.startsWith ("min"))
            {
                // Eight-bar groups at the tempo in force now; a tempo that is no number counts as none.
                const double groups = std::round (n * bpm * 0.25 * 0.125);
                // Written as a negation so that NaN, which fails every comparison, also lands on
                // 32 bars and never reaches the cast. Three minutes at 205 bpm are 615 beats, or
                // 153.75 bars of four; that is 19.2 groups, rounded to 19, so 152 bars. The result
                // stays within 32 to 320.
                if (! (groups >= 4.0))
                    length = 32;
                else
                    length = groups >= 40.0 ? 320 : 8 * (int) groups;
            }
        }

        for (int i = 0; i < numWords; ++i)
        {
            const auto& w = words.getReference (i);
            const auto next = wordAt (i + 1);
            for (int k = 0; k < 12; ++k)
                if (w == keyNames[k] && (next.startsWith ("min") || next.startsWith ("maj") || wordAt (i - 1) == "in"))
                {
                    key = k;
                    if (next.startsWith ("maj"))
                        scale = 2;
                }
        }

        if (containsAny (t, { "zonder kick", "geen kick", "no kick" }))
            useKick = false;
        if (containsAny (t, { "zonder drums", "geen drums" }))
            useDrums = false;
        // The refusals are tested first because they contain "acid" themselves and would otherwise
        // raise the acidity.
        if (containsAny (t, { "zonder acid", "geen acid" }))
            useAcid = false;
        else if (t.contains ("acid"))
            acidity = juce::jmax (acidity, 5);
        if (containsAny (t, { "zonder lead", "geen lead", "zonder melodie" }))
            useLead = false;

        // Looks for a count followed by a part, such as "twee leads". This pass runs after the
        // switches above, so a count above 0 turns its part on again.
        for (int h = 1; h < numWords; ++h)
        {
            const int c = countWord (words[h - 1]);
            if (c < 0)
                continue;
            auto part = partWord (words[h]);
            // Allows one word in between: in "drie harde kicks" the word "harde" names no part, so
            // "kicks" is tried.
            if (part == noPart && h + 1 < numWords)
                part = partWord (words[h + 1]);
            if (part == noPart)
                continue;

            const int m = juce::jmin (c, partCaps[part]);
            // Kick, drums, acid and lead have their own switch, so "geen kicks" clears useKick and
            // leaves kickTracks at 1, within its range. Bass, pad and fx have no switch; for them
            // a count of 0 means absent.
            switch (part)
            {
                case kickPart:  kickTracks = juce::jmax (m, 1); useKick = m > 0; break;
                case drumPart:  drumTracks = juce::jmax (m, 1); useDrums = m > 0; break;
                case acidPart:  acidTracks = juce::jmax (m, 1); useAcid = m > 0; break;
                case leadPart:  leadTracks = juce::jmax (m, 1); useLead = m > 0; break;
                case bassPart:  bassTracks = m; break;
                case padPart:   padTracks = m; break;
                case fxPart:    fxTracks = m; break;
                case noPart:    break;
            }
        }

        // Only guarantees one track; a higher count read above is kept.
        if (containsAny (t, { "met bas", "met een bas" }))
            bassTracks = juce::jmax (bassTracks, 1);
        if (containsAny (t, { "met pad", "met sfeer" }))
            padTracks = juce::jmax (padTracks, 1);
        if (containsAny (t, { "met risers", "met fx", "met effecten" }))
            fxTracks = juce::jmax (fxTracks, 1);
        if (containsAny (t, { "geen break", "zonder break" }))
            useBreak = false;
        if (t.contains ("lange break"))
            useBreak = true;
        if (containsAny (t, { "geen build", "zonder build" }))
            useBuild = false;
        if (t.contains ("rumble"))
            useRumble = true;
        if (t.contains ("zonder sidechain"))
            useSidechain = false;
        // Comes after the key pass, so "donker" replaces a major scale named with the key. The
        // cheerful words follow and win over both.
        if (containsAny (t, { "donker", "dark", "duister", "eng" }))
        {
            darkness = 5;
            scale = 1;
        }
        if (containsAny (t, { "vrolijk", "happy", "euforisch", "euphoric" }))
        {
            darkness = 1;
            scale = 2;
        }
        // The blanks keep "hardstyle" or "hardcore" from raising the hardness by name alone.
        if (containsAny (t, { "keihard", "extreem", "brutaal" }))
            hardness = 5;
        else if (t.contains (" hard "))
            hardness = juce::jmax (hardness, 4);
        // Plain assignments, so these words override a high hardness found just above, while the
        // energy words below can still lift energy back to 5.
        if (containsAny (t, { "zacht", "rustig", "chill" }))
        {
            hardness = 2;
            energy = 2;
        }
        if (containsAny (t, { "energie", "knallen", "beuken" }))
            energy = 5;
        if (containsAny (t, { "complex", "ingewikkeld", "veel variatie" }))
            complexity = 5;
        if (containsAny (t, { "simpel", "minimal" }))
            complexity = 1;
        // Raises the length to at least 160 bars, so a longer one worked out from minutes stays.
        // The short words below set 64 regardless.
        if (containsAny (t, { " lang ", "lange track", "extended" }))
            length = juce::jmax (length, 160);
        if (containsAny (t, { " kort ", "korte" }))
            length = 64;
    }
}
