/*
 * Edits a clip's note list in place for a menu choice. applyNoteMenu turns the id into a tool
 * number, stops if isTool rejects it, runs that tool's case and then passes the list through
 * cleanUp, whichever tool ran. Tools may therefore push notes past the clip end and leave the
 * trimming to that last step. Root and scale matter only to the pull into key and the variation,
 * which share pullRelative, and the generator only to the humanising and variation tools.
 */
#include "editors/core/NoteTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zdaw::cliptools
{
    namespace
    {
        // Nearest integer, halves away from zero.
        double roundHalfAway (double x) { return std::round (x); }

        int clampPitch (int p) { return juce::jlimit (0, 127, p); }
        int clampVelocity (int v) { return juce::jlimit (1, 127, v); }

        void sortByStart (std::vector<Note>& notes)
        {
            std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
        }

        // The key pull of a pitch given relative to the root.
        int pullRelative (int rel, int root, const std::vector<int>& scale)
        {
            if (scale.empty())
                return clampPitch (root + rel);
            // Rounds down, not towards zero, so intervals below the root get the right octave: -1
            // belongs to octave -12, as step 11 in it.
            const int octave = (int) std::floor ((double) rel / 12.0) * 12;
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            // The neighbouring octaves are tried so that a pitch near an octave's edge can cross
            // it. In natural minor, interval 11 is one away from both 10 and 12; 12 comes from
            // offset 0, which is tried first, and the strict comparison below keeps it.
            for (const int k : scale)
                for (const int candidate : { k - 12, k, k + 12 })
                {
                    const int distance = std::abs (rel - (octave + candidate));
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        best = candidate;
                    }
                }
            return clampPitch (root + octave + best);
        }

        void quantise (std::vector<Note>& notes, double grid)
        {
            for (auto& n : notes)
            {
                // Rounding can move a note onto the clip end, where cleanUp drops it: 3.6 on a
                // one-beat grid becomes 4 in a four-beat clip.
                n.start = std::max (roundHalfAway (n.start / grid) * grid, 0.0);
                // A length that rounds to zero becomes half a grid step.
                n.len = std::max (roundHalfAway (n.len / grid) * grid, grid / 2.0);
            }
        }

        void swing (std::vector<Note>& notes, double delay)
        {
            for (auto& n : notes)
            {
                // Snapping to the sixteenth before delaying means a second use does not add up:
                // 0.27 becomes 0.25 and then 0.28 with a delay of 0.03, and 0.28 snaps to 0.25
                // again.
                double q = roundHalfAway (4.0 * n.start) / 4.0;
                // Only the odd sixteenths, the second and fourth of each beat, are delayed.
                if (((long long) roundHalfAway (4.0 * q)) % 2 != 0)
                    q += delay;
                n.start = std::max (q, 0.0);
                n.len = std::max (roundHalfAway (4.0 * n.len) / 4.0, 0.125);
            }
        }

        void legato (std::vector<Note>& notes, double clipBeats)
        {
            // The search below looks only forwards, so the notes must be in order of start.
            sortByStart (notes);
            for (size_t i = 0; i < notes.size(); ++i)
            {
                double next = clipBeats;
                // Notes of a chord skip each other and stretch to the same next start. Starts 0, 0
                // and 1.5 in a four-beat clip get lengths 1.5, 1.5 and 2.5.
                for (size_t j = i + 1; j < notes.size(); ++j)
                    if (notes[j].start > notes[i].start + 0.000001)
                    {
                        next = notes[j].start;
                        break;
                    }
                notes[i].len = std::max (next - notes[i].start, 0.05);
            }
        }

        void removeDuplicates (std::vector<Note>& notes)
        {
            // Puts notes with equal start and pitch side by side, since the loop compares only
            // with the last note kept. The sort is stable, so of such equals the first in the list
            // survives, with its own length and velocity.
            std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
                              { return a.start < b.start || (a.start == b.start && a.pitch < b.pitch); });
            std::vector<Note> kept;
            kept.reserve (notes.size());
            for (const auto& n : notes)
            {
                if (! kept.empty() && kept.back().pitch == n.pitch && std::abs (n.start - kept.back().start) < 0.0001)
                    continue;
                kept.push_back (n);
            }
            notes = std::move (kept);
        }

        void cleanUp (std::vector<Note>& notes, double clipBeats)
        {
            // Must run before the lengths are trimmed: for the notes that remain, the distance to
            // the clip end is positive.
            notes.erase (std::remove_if (notes.begin(), notes.end(), [clipBeats] (const Note& n)
                                         { return n.start < 0.0 || n.start >= clipBeats - 0.000001; }),
                         notes.end());
            for (auto& n : notes)
                n.len = std::min (n.len, clipBeats - n.start);
        }
    }

    bool isTool (int t) noexcept
    {
        // Has to match the cases in applyNoteMenu. A number accepted here without a case there
        // would change nothing by itself, yet still run cleanUp and return true.
        return (t >= 1 && t <= 7) || (t >= 10 && t <= 16) || (t >= 20 && t <= 26) || (t >= 30 && t <= 33)
               || (t >= 40 && t <= 44);
    }

    const std::vector<int>& naturalMinor()
    {
        static const std::vector<int> scale { 0, 2, 3, 5, 7, 8, 10 };
        return scale;
    }

    int rootFor (const std::vector<Note>& notes, int rootClass)
    {
        long long sum = 0;
        for (const auto& n : notes)
            sum += n.pitch;
        const int mean = notes.empty() ? 60 : (int) (sum / (long long) notes.size());
        // The distance down from the mean to the nearest root, 0 to 11 even when the difference is
        // negative. Mean 60 with root class 9 gives 3, so the root is 57.
        const int below = ((mean - rootClass) % 12 + 12) % 12;
        return mean - below;
    }

    int pullIntoKey (int pitch, int root, const std::vector<int>& scale)
    {
        return pullRelative (pitch - root, root, scale);
    }

    void vary (std::vector<Note>& notes, int root, const std::vector<int>& scale, juce::Random& random, float amount)
    {
        for (auto& n : notes)
        {
            // Pitch and time are decided by separate draws, so a note can change in both, one or
            // neither. Directions are drawn only after a hit; changing the order of the draws
            // changes the result for a given seed.
            if (random.nextFloat() < amount)
            {
                const bool up = random.nextBool();
                n.pitch = pullRelative (n.pitch - root + (up ? 2 : -2), root, scale);
            }
            if (random.nextFloat() < 0.4f * amount)
            {
                const bool later = random.nextBool();
                n.start = std::max (n.start + (later ? 0.25 : -0.25), 0.0);
            }
        }
        sortByStart (notes);
    }

    bool applyNoteMenu (int id, int base, std::vector<Note>& notes, double clipBeats, int root,
                        const std::vector<int>& scale, juce::Random& random)
    {
        const int tool = id - base;
        if (! isTool (tool))
            return false;

        // At least one beat, so the crescendo and its reverse never divide by zero.
        const double span = std::max (clipBeats, 1.0);
        switch (tool)
        {
            case 1: quantise (notes, 1.0); break;
            case 2: quantise (notes, 0.5); break;
            case 3: quantise (notes, 0.25); break;
            case 4: quantise (notes, 0.125); break;
            case 5: swing (notes, 0.03); break;
            case 6: swing (notes, 0.08); break;
            case 7:
                for (auto& n : notes)
                    n.start = std::max (roundHalfAway (4.0 * n.start) / 4.0, 0.0);
                break;

            case 10: case 11: case 12: case 13: case 14: case 15:
            {
                // Indexed by tool - 10, so the order must follow the case numbers.
                static const int steps[] = { 12, -12, 1, -1, 7, -5 };
                for (auto& n : notes)
                    n.pitch = clampPitch (n.pitch + steps[tool - 10]);
                break;
            }
            case 16:
                for (auto& n : notes)
                    n.pitch = pullIntoKey (n.pitch, root, scale);
                break;

            case 20: for (auto& n : notes) n.vel = 127; break;
            case 21: for (auto& n : notes) n.vel = 96; break;
            case 22:
                // Rises from 50 towards 127 by position: a start at 2 in a four-beat clip gives 50
                // + 38 = 88. The next case mirrors this and gives 89 there.
                for (auto& n : notes)
                    n.vel = clampVelocity (50 + (int) std::trunc (77.0 * n.start / span));
                break;
            case 23:
                for (auto& n : notes)
                    n.vel = clampVelocity (127 - (int) std::trunc (77.0 * n.start / span));
                break;
            case 24: case 25:
                for (auto& n : notes)
                {
                    const bool onBeat = n.start - std::floor (n.start) < 0.01;
                    // Tool 24 accents notes on the beat and tool 25 the others, through one
                    // comparison. A note just before a beat, such as 0.99, counts as off the beat.
                    n.vel = (onBeat == (tool == 24)) ? 120 : 84;
                }
                break;
            case 26:
                for (auto& n : notes)
                {
                    // Shifts a start by up to 0.012 beats either way and a velocity by -14 to 14.
                    const double u = random.nextDouble() * 2.0 - 1.0;
                    n.start = std::max (n.start + u * 0.012, 0.0);
                    n.vel = clampVelocity (n.vel + random.nextInt (29) - 14);
                }
                break;

            case 30: legato (notes, clipBeats); break;
            case 31: for (auto& n : notes) n.len = std::min (n.len, 0.12); break;
            // Notes from the second half of the clip land at or past its end and are dropped by
            // cleanUp.
            case 32: for (auto& n : notes) { n.start *= 2.0; n.len *= 2.0; } break;
            case 33: for (auto& n : notes) { n.start *= 0.5; n.len *= 0.5; } break;

            case 40: vary (notes, root, scale, random, 0.3f); break;
            case 41:
                // A note's old end becomes its new start, counted from the other side: start 0
                // with length 1 in a four-beat clip moves to 3. A note that ran past the clip end
                // is held at 0.
                for (auto& n : notes)
                    n.start = std::max (clipBeats - n.start - n.len, 0.0);
                sortByStart (notes);
                break;
            case 42:
                if (! notes.empty())
                {
                    // Copied before the loop because the loop rewrites the notes. The axis is the
                    // first note in the list, whatever its start: around 60, pitch 64 becomes 56.
                    const int first = notes.front().pitch;
                    for (auto& n : notes)
                        n.pitch = clampPitch (2 * first - n.pitch);
                }
                break;
            case 43:
            {
                // Fixed before copies are appended, so the loop does not double its own output.
                const size_t count = notes.size();
                notes.reserve (count * 2);
                for (size_t i = 0; i < count; ++i)
                {
                    Note copy = notes[i];
                    // Limiting before adding keeps the copy within range without overflow: pitches
                    // above 115 all give 127, and velocities below 21 give 1.
                    copy.pitch = std::min (copy.pitch, 115) + 12;
                    copy.vel = std::max (copy.vel, 21) - 20;
                    notes.push_back (copy);
                }
                break;
            }
            case 44: removeDuplicates (notes); break;
            default: break;
        }

        cleanUp (notes, clipBeats);
        return true;
    }

    bool applyNoteMenu (int id, int base, std::vector<Note>& notes, double clipBeats, int root,
                        const std::vector<int>& scale)
    {
        // The seed is in milliseconds, so two calls within the same one draw the same numbers.
        juce::Random random (juce::Time::currentTimeMillis());
        return applyNoteMenu (id, base, notes, clipBeats, root, scale, random);
    }
}
