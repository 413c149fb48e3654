/*
 * Measures how close a note list is to the user's taste and builds new motifs from liked ones.
 * features() reduces a note list to eight numbers, and score() compares those of a candidate with
 * those of the remembered motifs of one family. recombine() and vary() start from a randomly
 * chosen liked motif, keep its rhythm and change its pitches. Pitches are relative to the root, so
 * 0 and its octaves are the root. Nothing here changes the memory; only the caller's random
 * generator moves on.
 */
#include "AIMemory.h"

#include <cmath>
#include <limits>

// The numeric side of the taste memory: features, scoring, recombination and variation.
namespace zdaw
{
    namespace
    {
        // Rounds down, also below zero: -1 gives -1 and -13 gives -2. Plain division would give 0
        // for -1 and place notes just below the root in the wrong octave.
        juce::int64 floorDiv12 (juce::int64 c)
        {
            return c >= 0 ? c / 12 : -((-c + 11) / 12);
        }

        // The scale tone nearest to c, over the octaves around c (the first found wins ties).
        juce::int64 snapToScale (juce::int64 c, const std::vector<int>& scale)
        {
            // The octaves on both sides are tried because the nearest tone may lie across the
            // octave line: with scale {0, 7}, 11 goes to 12. An empty scale returns c unchanged.
            const auto o = floorDiv12 (c);
            juce::int64 best = c;
            auto bestDistance = std::numeric_limits<juce::int64>::max();
            for (int s : scale)
                for (juce::int64 candidate : { 12 * o + s - 12, 12 * o + s, 12 * o + s + 12 })
                {
                    const auto distance = candidate > c ? candidate - c : c - candidate;
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        best = candidate;
                    }
                }
            return best;
        }

        // Pitch sums are made in 64 bits and held to the 32-bit range only here, so extreme stored
        // pitches cannot overflow.
        int32_t toPitch (juce::int64 p)
        {
            return (int32_t) juce::jlimit<juce::int64> (std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max(), p);
        }

        // Leaps beyond an octave are treated as an octave, so an interval of 19 is counted under
        // 12.
        int clamp12 (juce::int64 d)
        {
            return (int) juce::jlimit<juce::int64> (-12, 12, d);
        }

        // The pointers lead into `list` and hold only as long as that list is not changed.
        std::vector<const Motif*> likedOf (const std::vector<Motif>& list, const juce::String& family)
        {
            std::vector<const Motif*> liked;
            for (const auto& m : list)
                if (m.family == family && m.rating > 0)
                    liked.push_back (&m);
            return liked;
        }
    }

    std::array<float, 8> AIMemory::features (const std::vector<Note>& notes, double lengthInBeats)
    {
        std::array<float, 8> f {};
        const auto n = notes.size();
        // An empty list gives eight zeros and must leave here, since the code below reads notes[0]
        // and divides by the count.
        if (n == 0)
            return f;
        const double count = (double) n;

        // Notes per four beats, where 12 or more gives 1: 48 notes in 32 beats give 48 / 8 / 12 =
        // 0.5. Lengths under four beats count as four.
        f[0] = (float) juce::jmin (1.0, count / juce::jmax (1.0, lengthInBeats * 0.25) / 12.0);

        double lengths = 0.0, leaps = 0.0;
        int offBeat = 0, offEighth = 0, onRoot = 0;
        auto lowest = notes[0].pitch, highest = notes[0].pitch;
        std::array<bool, 16> barA {}, barB {};
        for (size_t i = 0; i < n; ++i)
        {
            const auto& note = notes[i];
            lengths += note.len;
            if (i > 0)
                leaps += std::abs ((double) note.pitch - (double) notes[i - 1].pitch);
            if (std::abs (std::fmod (note.start, 1.0)) > 0.01)
                ++offBeat;
            if (std::abs (std::fmod (note.start, 0.5)) > 0.01)
                ++offEighth;
            if (note.pitch % 12 == 0)
                ++onRoot;
            lowest = juce::jmin (lowest, note.pitch);
            highest = juce::jmax (highest, note.pitch);

            // The start in sixteenths picks the bar: beats 0 to 4 fill barA and 4 to 8 barB. Later
            // notes do not take part in this comparison.
            const double step = std::round (note.start * 4.0);
            if (step >= 0.0 && step < 16.0)
                barA[(size_t) step] = true;
            else if (step >= 16.0 && step < 32.0)
                barB[(size_t) step - 16] = true;
        }

        f[1] = (float) juce::jmin (1.0, lengths / count * 0.5);
        // An average leap of an octave gives 1. The divisor is held at 1 or more because a single
        // note has no leaps.
        f[2] = (float) juce::jmin (1.0, leaps / juce::jmax (1.0, count - 1.0) / 12.0);
        f[3] = (float) (offBeat / count);
        f[4] = (float) (offEighth / count);
        f[5] = (float) juce::jmin (1.0, ((double) highest - (double) lowest) / 24.0);
        f[6] = (float) (onRoot / count);

        int either = 0, both = 0;
        for (size_t s = 0; s < 16; ++s)
        {
            either += (barA[s] || barB[s]) ? 1 : 0;
            both += (barA[s] && barB[s]) ? 1 : 0;
        }
        // The share of used steps that both bars have in common: steps {0, 4, 8} against {0, 4,
        // 12} give 2 / 4 = 0.5. With no notes in either bar the middle value is taken.
        f[7] = either == 0 ? 0.5f : (float) both / (float) either;
        return f;
    }

    float AIMemory::score (const std::vector<Note>& notes, double lengthInBeats, const juce::String& fam,
                           bool isLead) const
    {
        const auto f = features (notes, lengthInBeats);
        // Distances are never negative, so -1 marks that no such motif was found yet.
        double liked = -1.0, disliked = -1.0;
        for (const auto& m : isLead ? leads : acids)
        {
            if (m.family != fam)
                continue;
            // A remembered motif is measured over the full length of its kind, whatever length the
            // candidate has.
            const auto g = features (m.notes, isLead ? 32.0 : 4.0);
            double sum = 0.0;
            for (size_t i = 0; i < f.size(); ++i)
                sum += ((double) f[i] - g[i]) * ((double) f[i] - g[i]);
            const double d = std::sqrt (sum);
            auto& nearest = m.rating > 0 ? liked : disliked;
            if (nearest < 0.0 || d < nearest)
                nearest = d;
        }
        double s = 0.0;
        if (liked >= 0.0)
            s -= liked;
        // The gain from being far from disliked motifs stops at 0.6 * 0.8 = 0.48. With liked 0.3
        // and disliked 1.0 the score is -0.3 + 0.48 = 0.18; without motifs of the family it is 0.
        if (disliked >= 0.0)
            s += 0.6 * juce::jmin (0.8, disliked);
        return (float) s;
    }

    std::vector<Note> AIMemory::recombine (const juce::String& fam, bool isLead, const std::vector<int>& scale,
                                           juce::Random& random) const
    {
        const auto candidates = likedOf (isLead ? leads : acids, fam);
        if (candidates.empty())
            return {};

        // Lists for each interval the intervals that followed it in the liked motifs. Pitches 0,
        // 3, 7, 3 store +4 under +3 and -4 under +4. Repeats are kept, so a frequent step is drawn
        // more often.
        std::map<int, std::vector<int>> table;
        for (const auto* m : candidates)
            for (size_t i = 2; i < m->notes.size(); ++i)
            {
                const auto key = clamp12 ((juce::int64) m->notes[i - 1].pitch - m->notes[i - 2].pitch);
                table[key].push_back (clamp12 ((juce::int64) m->notes[i].pitch - m->notes[i - 1].pitch));
            }

        const auto& templ = candidates[(size_t) random.nextInt ((int) candidates.size())]->notes;
        // Starts, lengths, velocities and the first two pitches come from this copy; the walk sets
        // the pitches from the third note on.
        auto result = templ;
        if (result.size() < 3)
            return result;

        juce::int64 d = (juce::int64) result[1].pitch - result[0].pitch;
        for (size_t i = 2; i < result.size(); ++i)
        {
            juce::int64 step;
            const auto found = table.find (clamp12 (d));
            // A known interval follows the table about seven times in ten; otherwise the step the
            // template takes here is used.
            if (found != table.end() && ! found->second.empty() && random.nextFloat() < 0.7f)
                step = found->second[(size_t) random.nextInt ((int) found->second.size())];
            else
                step = (juce::int64) templ[i].pitch - templ[i - 1].pitch;

            auto c = (juce::int64) result[i - 1].pitch + step;
            // Folds by whole octaves into -12..19: 20 becomes 8, 32 becomes 8 and -13 becomes -1.
            // Snapping comes afterwards, so a pitch may still end just outside this range.
            if (c > 19)
                c -= 12 * ((c - 19 + 11) / 12);
            if (c < -12)
                c += 12 * ((-12 - c + 11) / 12);
            result[i].pitch = toPitch (snapToScale (c, scale));
            // Taken from the final pitch, since folding and snapping can change the interval and
            // the next lookup must follow what is really played.
            d = (juce::int64) result[i].pitch - result[i - 1].pitch;
        }

        if (isLead)
        {
            auto& last = result.back();
            // A lead whose last note starts in the final two beats, or about one beat around beat
            // 15, is made to end on the root.
            if (last.start >= 30.0 || std::abs (last.start - 15.0) <= 1.01)
                last.pitch = 0;
        }
        return result;
    }

    std::vector<Note> AIMemory::vary (const juce::String& fam, bool isLead, const std::vector<int>& scale,
                                      juce::Random& random) const
    {
        const auto candidates = likedOf (isLead ? leads : acids, fam);
        if (candidates.empty())
            return {};

        auto result = candidates[(size_t) random.nextInt ((int) candidates.size())]->notes;
        for (auto& note : result)
        {
            auto pitch = snapToScale (note.pitch, scale);
            // Roughly one note in eight is moved two semitones and snapped again. It can fall back
            // to where it was: with scale {0, 3, 7}, 7 + 2 = 9 returns to 7.
            if (random.nextFloat() < 0.12f)
                pitch = snapToScale (random.nextBool() ? pitch + 2 : pitch - 2, scale);
            note.pitch = toPitch (pitch);
        }
        return result;
    }
}
