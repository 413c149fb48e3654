/*
 * Writes the drum notes of one section and picks the kick's pattern, preset and parameters from
 * the request. drumsFor and percFor choose by section kind and return starts in beats from the
 * section's start; a note that would begin at or past the end is dropped on the way in. Their
 * random draws come from the caller's source, so an added or removed draw changes what is drawn
 * after it. The kick functions draw nothing: their results follow from their arguments.
 */
#include "assistant/core/AIGenerator.h"
#include "editors/core/KickPatterns.h"
#include "engine/dsp/KickParams.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        // The General MIDI drum keys the instrument's drum voices answer to.
        enum DrumKey
        {
            snare = 38,
            clap = 39,
            closedHat = 42,
            pedalHat = 44,
            lowTom = 45,
            openHat = 46,
            highTom = 50,
            cowbell = 56
        };

        bool technoLike (const juce::String& style)
        {
            return style.contains ("TECHNO") || style == "SCHRANZ";
        }

        // Collects one section's notes, dropping those that would start at or after its end.
        struct NoteList
        {
            explicit NoteList (int bars, double noteLength)
                : end (4.0 * std::max (0, bars)), length (noteLength)
            {
            }

            void add (double start, int pitch, int velocity) { add (start, pitch, velocity, length); }

            void add (double start, int pitch, int velocity, double noteLength)
            {
                // Only the start is tested: in a four-bar section a hit at beat 15.9 is kept and
                // may ring past beat 16.
                if (start < end)
                    notes.push_back ({ start, noteLength, pitch, velocity });
            }

            const double end;
            const double length;
            std::vector<Note> notes;
        };

        // Beats of a section, bounded the way a kick clip is (the song itself stays far below).
        int beatsOf (int bars)
        {
            return 4 * juce::jlimit (0, KickPatterns::maxBars, bars);
        }
    }

    int AIGenerator::rootOf (const AISpec& spec)
    {
        // The remainder keeps its sign in C++: a key of -1 gives -1, then 11. The outer remainder
        // brings 12 to 23 back to 0 to 11.
        return ((spec.key % 12) + 12) % 12;
    }

    std::vector<Note> AIGenerator::drumsFor (int kind, int bars, const AISpec& spec, juce::Random& random)
    {
        NoteList list (bars, 0.2);
        const int beats = beatsOf (bars);
        // Rounded down: five bars give 2, so the intro's hats enter with the third bar.
        const int half = std::max (0, bars) / 2;

        switch (kind)
        {
            case introKind:
                for (int i = 0; i < beats; ++i)
                    if (i / 4 >= half)
                        list.add (i + 0.5, closedHat, 80);
                break;

            case buildKind:
                for (int i = 0; i < beats; ++i)
                {
                    list.add (i + 0.5, closedHat, 85);

                    // Bars left after this one; the snare roll tightens towards the end. An
                    // eight-bar build has one hit per beat at velocity 70 for six bars, then two
                    // at 95, then four at 107 (37.5 cut to 37).
                    const int following = bars - 1 - i / 4;
                    const double step = following > 1 ? 1.0 : (following == 1 ? 0.5 : 0.25);
                    const int velocity = 70 + static_cast<int> ((1.0 - step) * 50.0);
                    for (double t = 0.0; t < 0.999999; t += step)
                        list.add (i + t, snare, velocity);
                }
                break;

            case dropKind:
            {
                const bool techno = technoLike (spec.style);
                const int offHat = techno ? openHat : closedHat;
                // The || binds tighter than the ?:, so techno and the STYLE names both take the
                // clap.
                const int backBeat = techno || spec.style.contains ("STYLE") ? clap : snare;
                for (int i = 0; i < beats; ++i)
                {
                    list.add (i + 0.5, offHat, 95);
                    if (spec.energy >= 4)
                    {
                        list.add (i + 0.25, closedHat, 50);
                        list.add (i + 0.75, closedHat, 55);
                    }
                    if (i % 2 == 1)
                        list.add (i, backBeat, 110);
                    // The draw happens only at complexity 4 and up; below that the drop takes
                    // nothing from the shared source.
                    if (spec.complexity >= 4 && random.nextFloat() < 0.15f)
                        list.add (i + 0.75, snare, 60);
                    // Last beat of every eight bars (31, 63, ...): three rising snares lead into
                    // the next phrase. A four-bar drop never gets there.
                    if (i % 32 == 31 && spec.complexity >= 3)
                    {
                        list.add (i + 0.25, snare, 80);
                        list.add (i + 0.5, snare, 90);
                        list.add (i + 0.75, snare, 100);
                    }
                }
                list.add (0.0, openHat, 120);
                break;
            }

            case breakKind:
                if (spec.energy >= 3)
                    for (int i = 0; i < beats; ++i)
                        if (i / 4 >= half)
                            list.add (i + 0.5, closedHat, 55);
                break;

            default:
                for (int i = 0; i < beats; ++i)
                {
                    if (i / 4 >= half)
                        continue;
                    list.add (i + 0.5, closedHat, 80);
                    if (i % 2 == 1)
                        list.add (i, clap, 95);
                }
                break;
        }

        // A member of a local is not moved on return by itself; without std::move the vector would
        // be copied.
        return std::move (list.notes);
    }

    std::vector<Note> AIGenerator::percFor (int kind, int bars, const AISpec& spec, juce::Random& random, int track)
    {
        NoteList list (bars, 0.15);
        const int beats = beatsOf (bars);

        if (track == 1)
        {
            const bool hats = kind == dropKind || (kind == buildKind && spec.energy >= 4);
            if (hats)
            {
                // Up to complexity 3 the drop's hats rest for the first four bars of every eight
                // (beats 0 to 15 of 32).
                const bool secondHalvesOnly = kind == dropKind && spec.complexity <= 3;
                for (int i = 0; i < beats; ++i)
                {
                    if (secondHalvesOnly && i % 32 < 16)
                        continue;
                    // One draw per beat that plays, giving velocities 58 to 67; rested beats draw
                    // nothing.
                    const int r = random.nextInt (10);
                    list.add (i + 0.5, pedalHat, 58 + r);
                    if (spec.complexity >= 4)
                        list.add (i + 0.75, pedalHat, 40);
                    if (i % 16 == 14 && spec.complexity >= 3)
                        list.add (i + 0.75, cowbell, 62);
                }
            }

            if (kind == buildKind && bars > 0)
            {
                // beats is a multiple of four, so the last bar starts on an even beat and the toms
                // go high, low, high, low at velocities 70, 76, 82 and 88.
                const int last = beats - 4;
                for (int b = 0; b < 4; ++b)
                    list.add (last + b + 0.5, (last + b) % 2 == 0 ? highTom : lowTom, 70 + 6 * b);
            }
        }
        else if (track == 2)
        {
            if (kind == dropKind)
                list.add (0.0, openHat, 100, 0.5);

            if (kind == introKind || kind == breakKind)
                return std::move (list.notes);

            if (bars >= 16)
            {
                // b is the bar a fill leads up to: at 16, c is beat 63 and the four hits fall on
                // 63, 63.25, 63.5 and 63.75, with velocities 66 to 90.
                for (int b = 16; b <= std::min (bars, KickPatterns::maxBars); b += 16)
                {
                    const double c = 4.0 * b - 1.0;
                    const bool toms = random.nextBool();
                    const int pitches[4] = { toms ? highTom : snare, toms ? highTom : snare,
                                             toms ? lowTom : snare, toms ? lowTom : clap };
                    for (int k = 0; k < 4; ++k)
                        list.add (c + 0.25 * k, pitches[k], 66 + 8 * k);
                }
            }

            if (kind == buildKind && bars > 0)
            {
                list.add (beats - 2.0, clap, 85);
                list.add (beats - 1.0, clap, 85);
            }
        }

        return std::move (list.notes);
    }

    int AIGenerator::dropPattern (const juce::String& style, int complexity)
    {
        if (style == "UPTEMPO" || style == "TERRORCORE")
            return complexity < 3 ? 1 : 3;
        if (style == "RAWSTYLE" || style == "HARDSTYLE")
            return 2;
        if (style == "TECHNO" || style == "RUMBLE TECHNO" || style == "ACID TECHNO" || style == "HARDTECHNO")
            return complexity < 3 ? 1 : 4;
        return complexity < 4 ? 1 : 8;
    }

    // A starting point only: generate hands it to the memory, and a plan's number can still
    // replace it.
    int AIGenerator::defaultKickPattern (int kind, const AISpec& spec)
    {
        switch (kind)
        {
            case introKind: return spec.energy < 3 ? 5 : 1;
            case buildKind: return spec.useBuild ? 6 : 1;
            case dropKind: return dropPattern (spec.style, spec.complexity);
            case breakKind: return 0;
            default: return 1;
        }
    }

    juce::String AIGenerator::kickPreset (const AISpec& spec, int m)
    {
        const auto& names = KickParams::presetNames();
        const int n = names.size();
        int first = names.indexOf (spec.style);
        if (first < 0)
            first = names.indexOf (spec.style == "ACID TECHNO" ? "TECHNO" : "GABBER");

        if (m == 1)
        {
            if (technoLike (spec.style))
                return "909 THUMP";
            // Neighbours in the preset list, wrapping round: of ten presets with the style at 0,
            // the second track takes 1 and the third 9. Adding n there keeps the index from going
            // negative.
            return names[(first + 1) % n];
        }
        if (m == 2)
            return names[(first + n - 1) % n];
        return names[first];
    }

    KickParams AIGenerator::kickParams (const AISpec& spec, int m)
    {
        auto params = KickParams::fromPreset (kickPreset (spec, m));
        // Hardness 3 leaves the preset's drive as it is; 5 adds 0.12 and 1 takes 0.12 away, held
        // within 0 to 1.
        params.drive = juce::jlimit (0.0f, 1.0f, params.drive + static_cast<float> ((spec.hardness - 3) * 0.06));
        if (spec.hardness >= 5)
            params.crunch = juce::jlimit (0.0f, 1.0f, params.crunch + 0.15f);
        if (spec.useRumble)
            params.rumble = std::max (params.rumble.load(), 0.5f);
        // Even steps from 40 to 62: root 4 gives 40, root 0 gives 56 and root 3 gives 62.
        params.pe = static_cast<float> (40 + 2 * ((rootOf (spec) + 8) % 12));
        return params;
    }
}
