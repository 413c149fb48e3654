/*
 * Builds the note lists for lead, acid, bass and pads from a style spec, a scale and the caller's
 * random source. Leads and acid riffs go through a contest: leadMotif and acidLearned collect
 * fresh candidates, add recombined and varied ones when the learning memory holds a liked motif of
 * that family, and let bestOf pick one by score. Contest candidates are pitched around 0 and
 * bestOf adds baseNote afterwards, so a generator must not add it too. bassLine, padChords and
 * variation skip the contest. Style names become a family and flags in groupsOf, which then steer
 * the tables and branches.
 */
#include "AIGenerator.h"

#include "AIMemory.h"

#include <cmath>

// The note material of the pitched parts: lead motif, acid riff, their variations, bass line and
// pad chords. Every draw from the caller's random source happens in the order written here.
namespace zdaw
{
    namespace
    {
        using Rhythm = std::vector<std::pair<int, int>>;   // (step, length) in sixteenths
        using RhythmSet = std::vector<Rhythm>;
        using Progression = std::array<int, 4>;

        // The flags overlap, so the order of the if chains that read them decides which table or
        // branch wins.
        struct Groups
        {
            juce::String family;
            bool gallop, raw, hardcore, hardTechno, technoLike;
        };

        Groups groupsOf (const AISpec& spec)
        {
            const auto& s = spec.style;
            Groups g;
            g.family = AIMemory::family (s);
            g.gallop = s == "UPTEMPO" || s == "TERRORCORE" || s == "INDUSTRIAL";
            // raw occurs only within the STYLE family, since RAWSTYLE itself contains STYLE;
            // darkness 4 or more turns other styles of that family raw as well.
            g.raw = s == "RAWSTYLE" || (g.family == "STYLE" && spec.darkness >= 4);
            g.hardcore = s == "GABBER" || s == "EARLY TERROR" || s == "MILLENNIUM" || s.contains ("HARDCORE");
            g.hardTechno = s == "HARDTECHNO" || s == "SCHRANZ" || s == "RUMBLE TECHNO";
            // Not the same test as family TECHNO: a name holding both TRANCE and TECHNO has family
            // TRANCE, yet still gets the techno bass figure.
            g.technoLike = s.contains ("TECHNO") || s == "SCHRANZ";
            return g;
        }

        // Each row gives four chord roots in semitones above the key root, each held for two bars
        // by leadForStyle. The caller draws an index below 3, so a table must keep exactly three
        // rows.
        const std::array<Progression, 3>& leadProgressions (const Groups& g, const AISpec& spec)
        {
            static const std::array<Progression, 3> styleRaw { { { 0, 8, 10, 7 }, { 0, 10, 8, 7 }, { 0, 8, 5, 7 } } };
            static const std::array<Progression, 3> style { { { 0, 8, 3, 10 }, { 8, 3, 10, 0 }, { 0, 5, 8, 10 } } };
            static const std::array<Progression, 3> trance { { { 0, 8, 3, 10 }, { 0, 10, 8, 10 }, { 0, 5, 10, 8 } } };
            static const std::array<Progression, 3> techno { { { 0, 0, 0, 0 }, { 0, 0, 10, 10 }, { 0, 0, 8, 7 } } };
            static const std::array<Progression, 3> hardDark { { { 0, 1, 0, 10 }, { 0, 0, 1, 0 }, { 0, 8, 1, 0 } } };
            static const std::array<Progression, 3> hard { { { 0, 8, 3, 10 }, { 0, 8, 10, 7 }, { 0, 0, 8, 10 } } };
            if (g.family == "STYLE")
                return g.raw ? styleRaw : style;
            if (g.family == "TRANCE")
                return trance;
            if (g.family == "TECHNO")
                return techno;
            return spec.darkness >= 4 ? hardDark : hard;
        }

        // leadForStyle plays one rhythm from a on the even bars, counted from 0, and one from b on
        // the odd bars. Neither list may be empty, because an index is drawn from its size.
        struct RhythmSets
        {
            RhythmSet a, b;
        };

        const RhythmSets& leadRhythms (const Groups& g, const AISpec& spec)
        {
            static const RhythmSets styleSets {
                { { { 0, 3 }, { 3, 3 }, { 6, 2 }, { 8, 4 }, { 12, 2 }, { 14, 2 } },
                  { { 0, 2 }, { 2, 2 }, { 4, 4 }, { 8, 2 }, { 10, 2 }, { 12, 4 } } },
                { { { 0, 6 }, { 6, 6 }, { 12, 4 } }, { { 0, 4 }, { 4, 2 }, { 6, 2 }, { 8, 8 } } } };
            static const RhythmSets rawSets {
                { { { 0, 1 }, { 2, 1 }, { 3, 2 }, { 6, 1 }, { 8, 1 }, { 10, 2 }, { 12, 1 }, { 14, 2 } },
                  { { 0, 2 }, { 3, 1 }, { 4, 2 }, { 7, 1 }, { 8, 2 }, { 11, 1 }, { 12, 4 } } },
                { { { 0, 1 }, { 3, 1 }, { 6, 2 }, { 8, 1 }, { 11, 1 }, { 12, 4 } }, { { 0, 3 }, { 3, 3 }, { 6, 2 }, { 8, 8 } } } };
            static const RhythmSets gallopSets {
                { { { 0, 1 }, { 2, 1 }, { 4, 1 }, { 6, 1 }, { 8, 1 }, { 10, 1 }, { 12, 1 }, { 14, 1 } },
                  { { 0, 1 }, { 1, 1 }, { 3, 1 }, { 4, 1 }, { 6, 2 }, { 8, 1 }, { 11, 1 }, { 12, 2 }, { 14, 2 } } },
                { { { 0, 2 }, { 3, 1 }, { 4, 2 }, { 7, 1 }, { 8, 4 }, { 12, 4 } } } };
            static const RhythmSets hardcoreSets {
                { { { 2, 2 }, { 6, 2 }, { 10, 2 }, { 14, 2 } }, { { 0, 3 }, { 3, 3 }, { 6, 2 }, { 8, 2 }, { 10, 2 }, { 12, 4 } } },
                { { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 }, { 8, 8 } } } };
            static const RhythmSets frenchSets {
                { { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 }, { 8, 4 }, { 12, 4 } } },
                { { { 0, 4 }, { 4, 4 }, { 8, 8 } } } };
            static const RhythmSet technoRhythms {
                { { 0, 1 }, { 3, 1 }, { 6, 1 }, { 10, 1 }, { 12, 1 } },
                { { 2, 1 }, { 6, 1 }, { 11, 1 } },
                { { 0, 1 }, { 3, 1 }, { 6, 1 }, { 8, 1 }, { 11, 1 }, { 14, 1 } } };
            static const RhythmSets technoSets { technoRhythms, technoRhythms };
            // The run of sixteen single steps is also a signal: leadForStyle switches a TRANCE
            // lead to arpeggios when its first rhythm has exactly 16 entries.
            static const RhythmSets otherSets = []
            {
                Rhythm sixteenths;
                for (int s = 0; s < 16; ++s)
                    sixteenths.push_back ({ s, 1 });
                return RhythmSets { { sixteenths }, { { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 }, { 8, 2 }, { 10, 2 }, { 12, 4 } } } };
            }();

            // The first match wins, so a name with both HARDCORE and TECHNO gets the hardcore
            // rhythms although its family is TECHNO.
            if (g.family == "STYLE" && ! g.raw)
                return styleSets;
            if (g.raw)
                return rawSets;
            if (g.gallop)
                return gallopSets;
            if (g.hardcore)
                return hardcoreSets;
            if (spec.style == "FRENCHCORE")
                return frenchSets;
            if (g.family == "TECHNO")
                return technoSets;
            return otherSets;
        }

        struct Interval
        {
            int semitones;
            double weight;
        };

        // Weights are relative and need not add up to 1; acidRiff sums them. A style without
        // special flags, at low darkness and complexity, totals 9.2, which gives the root 5 / 9.2,
        // or about 54 percent.
        std::vector<Interval> acidIntervals (const Groups& g, const AISpec& spec, const std::vector<int>& scale)
        {
            std::vector<Interval> list {
                { 0, g.hardTechno ? 8.0 : 5.0 },
                { 12, g.gallop ? 2.5 : (g.hardTechno ? 1.5 : 1.2) },
                { AIGenerator::nearestScaleTone (7, scale), 1.3 },
                { AIGenerator::nearestScaleTone (3, scale), 0.9 },
                { AIGenerator::nearestScaleTone (10, scale), 0.8 },
            };
            if (spec.darkness >= 4)
            {
                // These two intervals are deliberately not snapped to the scale, unlike the third,
                // fourth, fifth and seventh, so dark riffs can leave it.
                list.push_back ({ 1, 0.9 });
                list.push_back ({ 6, spec.darkness >= 5 ? 0.7 : 0.3 });
            }
            if (spec.complexity >= 4)
                list.push_back ({ AIGenerator::nearestScaleTone (5, scale), 0.7 });
            return list;
        }

        // Walks the running sum until it reaches draw * total. With weights 5.0, 1.2, 1.3, 0.9 and
        // 0.8, a draw of 0.6 asks for 5.52; the root reaches 5.0 and the octave 6.2, so the result
        // is 12. The total must belong to the same list.
        int pickInterval (const std::vector<Interval>& list, double total, float draw)
        {
            double sum = 0.0;
            for (const auto& i : list)
            {
                sum += i.weight;
                if (sum >= draw * total)
                    return i.semitones;
            }
            return 0;
        }

        // j is the sixteenth within the beat and must be 0 to 3, as it indexes the tables
        // directly. A weight of 0.0 keeps the beat itself practically silent. ACID TECHNO ignores
        // j and depends on acidity alone.
        double acidStepWeight (const Groups& g, const AISpec& spec, int j)
        {
            static const double gallop[] = { 0.55, 0.9, 0.9, 0.9 };
            static const double hardTechno[] = { 0.0, 0.8, 0.95, 0.8 };
            static const double style[] = { 0.0, 0.3, 0.9, 0.7 };
            static const double trance[] = { 0.3, 0.85, 0.85, 0.85 };
            static const double other[] = { 0.7, 0.55, 0.85, 0.55 };
            if (g.gallop)
                return gallop[j];
            if (g.hardTechno)
                return hardTechno[j];
            if (g.family == "STYLE")
                return style[j];
            if (g.family == "TRANCE")
                return trance[j];
            if (spec.style == "ACID TECHNO")
                return spec.acidity * 0.07 + 0.5;
            return other[j];
        }

        // Rounds down for negative values too, where integer division would round towards zero: -1
        // over 12 gives -1, not 0. Pitches below the root depend on this to land in the octave
        // beneath.
        int floorDiv (int a, int b)
        {
            return (int) std::floor ((double) a / b);
        }

        // The degree (last scale index whose step is at most the pitch class) and octave of a pitch.
        void degreeOf (int pitch, int root, const std::vector<int>& scale, int& degree, int& octave)
        {
            // The scale must ascend from 0 for the search to work. One semitone below the root
            // gives pitch class 11 and octave -1, which in natural minor is degree 6. A pitch
            // between two steps takes the lower one, so its chromatic offset is lost.
            const int rel = pitch - root;
            const int pc = ((rel % 12) + 12) % 12;
            octave = floorDiv (rel, 12);
            degree = 0;
            for (int i = 0; i < (int) scale.size(); ++i)
                if (scale[(size_t) i] <= pc)
                    degree = i;
        }

        // Empty candidates are passed over without a draw, and if there is nothing else the result
        // is empty. The beats argument must be the length the candidates were written for: 32 for
        // leads, 4 for acid riffs.
        std::vector<Note> bestOf (const std::vector<std::vector<Note>>& candidates, double beats, const juce::String& fam,
                                  bool isLead, int baseNote, juce::Random& random)
        {
            const auto& memory = aiMemory();
            size_t winner = 0;
            double best = -1.0e9;
            for (size_t i = 0; i < candidates.size(); ++i)
            {
                if (candidates[i].empty())
                    continue;
                const double s = memory.score (candidates[i], beats, fam, isLead);
                // The jitter of at most 0.05 only reorders candidates whose scores are nearly
                // equal, so the same favourite does not win each time.
                const double value = s + 0.05 * random.nextFloat();
                if (value > best)
                {
                    best = value;
                    winner = i;
                }
            }
            auto result = candidates.empty() ? std::vector<Note>() : candidates[winner];
            for (auto& n : result)
                n.pitch += baseNote;
            return result;
        }

        bool likesAny (const std::vector<Motif>& list, const juce::String& fam)
        {
            for (const auto& m : list)
                if (m.family == fam && m.rating > 0)
                    return true;
            return false;
        }
    }

    // Searches the target's own octave and both neighbours, since the closest tone may lie across
    // the boundary: on the scale { 0, 3, 7 } a target of 11 gives 12, where one octave alone would
    // give 7. On a tie the tone found first stays, so 6 in natural minor becomes 5, not 7. An
    // empty scale returns the target unchanged.
    int AIGenerator::nearestScaleTone (int target, const std::vector<int>& scale)
    {
        const int octave = 12 * floorDiv (target, 12);
        int best = target, bestDistance = 99;
        for (int p : scale)
            for (int candidate : { p - 12 + octave, p + octave, p + 12 + octave })
            {
                const int distance = std::abs (candidate - target);
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = candidate;
                }
            }
        return best;
    }

    std::vector<Note> AIGenerator::leadMotif (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                              juce::Random& random)
    {
        const auto fam = AIMemory::family (spec.style);
        auto& memory = aiMemory();

        std::vector<std::vector<Note>> candidates;
        for (int i = 0; i < 10; ++i)
            candidates.push_back (leadForStyle (spec, scale, random));
        // Without a positively rated motif of this family nothing is drawn for the memory
        // candidates, so liking one also changes what the same seed produces.
        if (likesAny (memory.leads, fam))
        {
            for (int i = 0; i < 4; ++i)
                candidates.push_back (memory.recombine (fam, true, scale, random));
            for (int i = 0; i < 2; ++i)
                candidates.push_back (memory.vary (fam, true, scale, random));
        }
        return bestOf (candidates, 32.0, fam, true, baseNote, random);
    }

    std::vector<Note> AIGenerator::acidLearned (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                                juce::Random& random)
    {
        const auto fam = AIMemory::family (spec.style);
        auto& memory = aiMemory();

        std::vector<std::vector<Note>> candidates;
        // The base note is passed as 0 here because bestOf transposes the winner; passing baseNote
        // would add it twice.
        for (int i = 0; i < 8; ++i)
            candidates.push_back (acidRiff (spec, scale, 0, random));
        if (likesAny (memory.acids, fam))
        {
            for (int i = 0; i < 3; ++i)
                candidates.push_back (memory.recombine (fam, false, scale, random));
            for (int i = 0; i < 2; ++i)
                candidates.push_back (memory.vary (fam, false, scale, random));
        }
        return bestOf (candidates, 4.0, fam, false, baseNote, random);
    }

    // Returns eight bars of pitches relative to the key root. Progression and both rhythms are
    // chosen once; after that each note depends on the one before it through current, except in
    // the arpeggio, techno and bar 4 branches.
    std::vector<Note> AIGenerator::leadForStyle (const AISpec& spec, const std::vector<int>& scale, juce::Random& random)
    {
        const auto g = groupsOf (spec);
        const auto& progression = leadProgressions (g, spec)[(size_t) random.nextInt (3)];
        const auto& sets = leadRhythms (g, spec);
        const auto& rhythmA = sets.a[(size_t) random.nextInt ((int) sets.a.size())];
        const auto& rhythmB = sets.b[(size_t) random.nextInt ((int) sets.b.size())];
        const bool arpeggio = g.family == "TRANCE" && rhythmA.size() == 16;

        std::vector<Note> notes;
        std::vector<int> firstBar;
        int current = 7;
        for (int bar = 0; bar < 8; ++bar)
        {
            const int c = progression[(size_t) bar / 2];
            // Third and fifth are snapped to the scale, while the chord root and its octave are
            // used as the progression gives them.
            const std::array<int, 4> tones { c, nearestScaleTone (c + 3, scale), nearestScaleTone (c + 7, scale), c + 12 };
            const bool even = (bar % 2) == 0;
            const int direction = even ? 1 : -1;
            const auto& rhythm = even ? rhythmA : rhythmB;

            for (size_t j = 0; j < rhythm.size(); ++j)
            {
                const int s = rhythm[j].first;
                int length = rhythm[j].second;
                int pitch;
                bool answer = false;

                if (arpeggio)
                {
                    // The index counts notes, not steps, and bit 4 lifts every second group of
                    // four by an octave from complexity 3 on. Range folding follows: on an even
                    // bar with c = 0 in natural minor, eight notes come out as 0, 3, 7, 12, 12,
                    // 15, 7, 12.
                    pitch = tones[j % 4] + (((j & 4) != 0 && spec.complexity >= 3) ? 12 : 0);
                }
                else if (g.family == "TECHNO")
                {
                    // The second draw can hit the root again, so the root sounds in about 73
                    // percent of cases: 0.6 plus a third of 0.4.
                    pitch = random.nextFloat() < 0.6f ? tones[0] : tones[(size_t) random.nextInt (3)];
                    if (random.nextFloat() < 0.2f)
                        pitch += 12;
                }
                else if (bar == 4 && j < firstBar.size())
                {
                    // Bar 4 restates bar 0, moved by the change of chord root: with the
                    // progression 0, 8, 10, 7 a 7 from the first bar becomes 17. Both bars are
                    // even and share rhythmA, so the notes pair up one to one.
                    pitch = nearestScaleTone (c - progression[0] + firstBar[j], scale);
                    answer = true;
                }
                else
                {
                    // Drawn for off-beat steps as well, although only steps on the beat use it;
                    // moving it into that branch would shift every later draw.
                    const int k = random.nextInt (spec.complexity < 4 ? 4 : 5);
                    if ((s % 4) != 0)
                    {
                        const int m = random.nextInt (spec.complexity >= 4 ? 3 : 2);
                        const int step = (m + 1) * direction;
                        // Off-beat steps move one to three semitones, mostly in the bar's
                        // direction. Snapping can cancel the move: from 0 a step of 1 returns to 0
                        // in natural minor, which repeats the note.
                        pitch = nearestScaleTone (random.nextFloat() < 0.8f ? current + step : current - step, scale);
                    }
                    else
                    {
                        // On the beat the line leaps to the chord tone nearest a target at least
                        // two semitones away. From 7 on a rising bar with c = 0 and k = 1 the
                        // target is 10, and the octave 12 wins at distance 2.
                        const int target = current + (k + 2) * direction;
                        pitch = tones[0] + 12;
                        int bestDistance = std::abs (pitch - target);
                        for (int t : tones)
                            for (int candidate : { t - 12, t, t + 12 })
                            {
                                // Usually avoids repeating the previous pitch. The draw happens
                                // only on a match, so the number of draws depends on the melody so
                                // far.
                                if (candidate == current && random.nextFloat() < 0.7f)
                                    continue;
                                if (std::abs (candidate - target) < bestDistance)
                                {
                                    bestDistance = std::abs (candidate - target);
                                    pitch = candidate;
                                }
                            }
                    }
                }

                if (! answer)
                {
                    // Rising bars fold down at the top and falling bars fold up at the bottom,
                    // which leaves room to keep moving the same way. Notes of the bar 4 answer
                    // skip this whole block so that the theme stays recognisable.
                    if (even && pitch >= 17)
                        pitch -= 12;
                    else if (! even && pitch < -5)
                        pitch += 12;
                    if (g.gallop && random.nextFloat() < 0.35f)
                        pitch = random.nextBool() ? c + 12 : nearestScaleTone (c + 1, scale);
                    if (g.raw && random.nextFloat() < 0.18f)
                        pitch += pitch >= 10 ? -12 : 12;
                    // The tritone above the chord root is left unsnapped, so it may lie outside
                    // the scale.
                    if (spec.darkness == 5 && random.nextFloat() < 0.1f)
                        pitch = c + 6;
                }

                if (bar == 7 && j + 1 == rhythm.size())
                {
                    // The phrase ends on the key root whatever the branches above chose, held to
                    // the bar line: a last step at 11 with length 1 is stretched to 5 sixteenths.
                    pitch = 0;
                    length = juce::jmax (length, 16 - s);
                }
                // Final range is -7 to 19. It spans more than an octave, so the second loop cannot
                // push a note back over the upper limit.
                while (pitch > 19)
                    pitch -= 12;
                while (pitch < -7)
                    pitch += 12;

                // Sixteenths become beats, and 8 percent of the length is left as a gap: step 6
                // with length 2 in bar 1 starts at 5.5 and lasts 0.46.
                notes.push_back ({ 4.0 * bar + s / 4.0, length * 0.25 * 0.92, pitch, (s % 4) == 0 ? 110 : 96 });
                current = pitch;
                if (bar == 0)
                    firstBar.push_back (pitch);
            }
        }
        return notes;
    }

    std::vector<Note> AIGenerator::acidRiff (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                             juce::Random& random)
    {
        const auto g = groupsOf (spec);
        const auto intervals = acidIntervals (g, spec, scale);
        double total = 0.0;
        for (const auto& i : intervals)
            total += i.weight;

        std::vector<Note> notes;
        for (int i = 0; i < 8; ++i)
        {
            // A skipped step uses up one draw only. At acidity 3 the factor is 0.93, so a weight
            // of 0.7 lets the step sound in about 65 percent of cases.
            if (random.nextFloat() > (spec.acidity * 0.06 + 0.75) * acidStepWeight (g, spec, i % 4))
                continue;
            const double shortLength = g.hardTechno ? 0.14 : 0.18;
            // The long length of 0.32 exceeds the 0.25 step, so such a note overlaps a note on the
            // next sixteenth.
            const double length = random.nextFloat() < spec.acidity * 0.05 + (g.hardTechno ? 0.04 : 0.08) ? 0.32 : shortLength;
            const int interval = pickInterval (intervals, total, random.nextFloat());
            const bool down = random.nextFloat() < 0.06f;
            // The draw stands before the gallop test, so it is taken whether or not the accent is
            // forced.
            const bool accent = random.nextFloat() < spec.hardness * 0.06 + 0.15 || (g.gallop && i % 4 == 2);
            notes.push_back ({ i * 0.25, length, baseNote + interval - (down ? 12 : 0), accent ? 127 : 92 });
        }
        // Guarantees a riff that is never empty; for hard techno the note sits on the off-beat,
        // its most heavily weighted step.
        if (notes.empty())
            notes.push_back ({ g.hardTechno ? 0.5 : 0.0, 0.18, baseNote, 110 });

        // The second two beats echo the first. The size is fixed beforehand because the loop
        // appends to the same vector, and each note is copied by value because appending may move
        // the storage.
        const size_t firstHalf = notes.size();
        for (size_t i = 0; i < firstHalf; ++i)
        {
            auto copy = notes[i];
            copy.start += 2.0;
            if (random.nextFloat() < spec.complexity * 0.06 + 0.25)
                copy.pitch = baseNote + pickInterval (intervals, total, random.nextFloat());
            notes.push_back (copy);
        }
        return notes;
    }

    // Moves notes by scale degree, not by semitone, so a moved note always lands on the scale.
    // Timing, length and velocity stay as they were.
    std::vector<Note> AIGenerator::variation (std::vector<Note> notes, const std::vector<int>& scale, int root,
                                              juce::Random& random, float amount)
    {
        // An empty scale must leave here: the wrapping loop below would never end with a size of
        // 0.
        const int size = (int) scale.size();
        if (size == 0)
            return notes;

        for (auto& n : notes)
        {
            // Notes on a bar's first beat are anchors and stay put, without using a draw.
            if (std::fmod (n.start, 4.0) < 0.01)
                continue;
            if (! (random.nextFloat() < amount))
                continue;
            int degree, octave;
            degreeOf (n.pitch, root, scale, degree, octave);
            const bool up = random.nextBool();
            const bool near = random.nextFloat() < 0.75f;
            // Three moves in four go one degree, the others two. In natural minor on root 0, pitch
            // 10 is degree 6; one step up wraps to degree 0 of the next octave, pitch 12.
            degree += (up ? 1 : -1) * (near ? 1 : 2);
            while (degree >= size)
            {
                degree -= size;
                ++octave;
            }
            while (degree < 0)
            {
                degree += size;
                --octave;
            }
            n.pitch = root + 12 * octave + scale[(size_t) degree];
        }

        if (! notes.empty())
        {
            auto& last = notes.back();
            // The closing note goes to the root or to the fifth entry of the scale, or the last
            // entry of a shorter one. The closing note is the last in the vector, so notes should
            // arrive in order of start.
            const int fifth = juce::jmin (size, 5) - 1;
            int degree, octave;
            degreeOf (last.pitch, root, scale, degree, octave);
            if (degree != 0 && degree != fifth)
                last.pitch = root + 12 * octave + scale[(size_t) (random.nextBool() ? 0 : fifth)];
        }
        return notes;
    }

    std::vector<Note> AIGenerator::bassLine (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                             juce::Random& random, int index)
    {
        // Index 2 is one held note over nearly four bars, and it returns before any draw is taken.
        if (index == 2)
            return { { 0.0, 15.5, baseNote, 100 } };

        const auto g = groupsOf (spec);
        const bool dark = spec.darkness >= 4;
        // The first two bars stay on the root. Snapping may flatten a change: in natural minor the
        // dark offset 1 becomes 0, while a scale containing 1 keeps it.
        const std::array<int, 4> roots { 0, 0, nearestScaleTone (dark ? 1 : 8, scale), nearestScaleTone (dark ? 0 : 10, scale) };

        std::vector<Note> notes;
        for (int bar = 0; bar < 4; ++bar)
        {
            const int p = baseNote + roots[(size_t) bar];
            for (int beat = 0; beat < 4; ++beat)
            {
                const double t = 4.0 * bar + beat;
                if (g.technoLike)
                {
                    // Each of the three figures leaves the beat itself free. Only this one draws,
                    // once per beat, for the octave jump.
                    notes.push_back ({ t + 0.25, 0.2, p, 100 });
                    notes.push_back ({ t + 0.5, 0.2, p, 110 });
                    notes.push_back ({ t + 0.75, 0.2, random.nextFloat() < 0.15f ? p + 12 : p, 95 });
                }
                else if (g.family == "STYLE")
                {
                    notes.push_back ({ t + 0.5, 0.4, p, 115 });
                }
                else
                {
                    notes.push_back ({ t + 0.5, 0.3, p, 110 });
                    if (beat == 3 && spec.complexity >= 4)
                        notes.push_back ({ t + 0.75, 0.2, p + 12, 90 });
                }
            }
        }
        return notes;
    }

    std::vector<Note> AIGenerator::padChords (const AISpec&, const std::vector<int>& scale, int baseNote,
                                              juce::Random& random)
    {
        // These are scale degrees counted from 0, unlike the semitone offsets of the lead
        // progressions, so the chords follow whatever scale is passed in.
        static const int progressions[4][4] = { { 0, 5, 3, 4 }, { 0, 3, 5, 4 }, { 0, 6, 5, 4 }, { 0, 4, 5, 3 } };
        const auto& progression = progressions[random.nextInt (4)];
        const int size = (int) scale.size();
        std::vector<Note> notes;
        if (size == 0)
            return notes;
        for (int i = 0; i < 4; ++i)
        {
            const int d = progression[i] % size;
            for (int offset : { 0, 2, 4 })
            {
                const int degree = d + offset;
                // Stacks every second scale step and lifts wrapped degrees an octave. In natural
                // minor d = 5 uses degrees 5, 7 and 9, giving 8, 12 and 15 above the base note.
                const int pitch = baseNote + scale[(size_t) (degree % size)] + (degree >= size ? 12 : 0);
                notes.push_back ({ 8.0 * i, 8.0, pitch, 80 });
            }
        }
        return notes;
    }
}
