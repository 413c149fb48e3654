/*
 * Derives a clip's sounding notes from its source notes and converts the settings that steer this
 * to and from a short text. apply works on its own copy of the list: it sorts the notes, then
 * hands them through one helper per aspect that is switched on. The helpers count on what apply
 * has checked before, a list that is not empty and stars within 1..5, because they index tables
 * with stars - 1, take the first note or divide by the number of notes.
 */
#include "NoteShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zdaw
{
    bool NoteShape::isActive() const noexcept
    {
        return std::any_of (on.begin(), on.end(), [] (bool b) { return b; });
    }

    void NoteShape::reset() noexcept
    {
        *this = NoteShape();
    }

    juce::String NoteShape::toString() const
    {
        // An aspect's place in the text is its value in the Aspect enum, so reordering the enum
        // changes what existing texts mean. Stars are clamped here too, which keeps each one a
        // single digit.
        juce::String text;
        for (size_t i = 0; i < numAspects; ++i)
            text << (on[i] ? "1" : "0") << juce::String (juce::jlimit (minStars, maxStars, stars[i]));
        return text;
    }

    void NoteShape::fromString (const juce::String& text)
    {
        for (int i = 0; i < numAspects; ++i)
        {
            // Stops at the first incomplete pair: "1503" sets velocity on with 5 stars and length
            // off with 3, and leaves speed and melody as they were.
            if (text.length() < 2 * (i + 1))
                break;

            const auto sw = text[2 * i];
            const auto digit = text[2 * i + 1];
            const int value = (digit >= '0' && digit <= '9') ? static_cast<int> (digit - '0') : 0;
            // Any character other than '1' switches the aspect off.
            on[static_cast<size_t> (i)] = sw == '1';
            stars[static_cast<size_t> (i)] = juce::jlimit (minStars, maxStars, value);
        }
    }

    bool NoteShape::operator== (const NoteShape& other) const noexcept
    {
        return on == other.on && stars == other.stars;
    }
}

namespace zdaw
{
    namespace
    {
        // Starts that are not numbers sort last, so the order stays strict.
        double sortKey (double start) noexcept
        {
            return std::isnan (start) ? std::numeric_limits<double>::infinity() : start;
        }

        int roundHalfAway (double x) noexcept
        {
            // Converting a double outside the int range is undefined, so large values are held at
            // a billion either way. NaN fails both comparisons and ends at the negative bound.
            const double r = std::round (x);
            if (! (r > -1.0e9 && r < 1.0e9))
                return r > 0.0 ? 1000000000 : -1000000000;
            return static_cast<int> (r);
        }

        int pitchClass (int pitch) noexcept
        {
            // The remainder of a negative pitch is negative in C++; adding 12 brings it back to
            // 0..11, so -1 gives 11.
            return ((pitch % 12) + 12) % 12;
        }

        std::vector<Note> thinOut (const std::vector<Note>& notes, double grid)
        {
            std::vector<Note> kept;
            for (const auto& n : notes)
            {
                // The tolerance is 0.02 of a grid step, not of a beat: 0.02 beats on the
                // whole-beat grid, 0.01 on the half-beat grid.
                const double q = n.start / grid;
                if (std::abs (q - std::round (q)) < 0.02)
                    kept.push_back (n);
            }
            // Thinning never empties a clip: with no note on the grid, the earliest one stays, as
            // the list arrives sorted.
            if (kept.empty())
                kept.push_back (notes.front());
            return kept;
        }

        std::vector<Note> repeatLongNotes (const std::vector<Note>& notes, int stars, bool isDrum)
        {
            std::vector<Note> out;
            out.reserve (notes.size());
            for (const auto& n : notes)
            {
                // Five stars repeat in sixteenths, four stars split a note in two halves of at
                // least a sixteenth. A one-beat note becomes four notes of 0.225 beats at five
                // stars and two of 0.45 at four.
                const double step = stars == 5 ? 0.25 : std::max (n.len * 0.5, 0.25);
                // Notes with no room for about two steps pass unchanged, as do those whose length
                // is NaN. At four stars the limit is 0.475 beats, or 0.5 on a drum track.
                if (! (n.len >= 1.9 * step) || (stars == 4 && isDrum && n.len < 0.5))
                {
                    out.push_back (n);
                    continue;
                }

                // At most 16 repeats, so at five stars they cover the first four beats of a longer
                // note. The 0.01 margin prevents a sliver at the end. Repeats directly follow each
                // other in the list, even when another note starts between them.
                for (int k = 0; k < 16 && k * step < n.len - 0.01; ++k)
                {
                    Note r = n;
                    r.start = n.start + k * step;
                    r.len = std::min (n.len - k * step, 0.9 * step);
                    r.vel = (k % 2 == 0) ? n.vel : std::max (1, n.vel - 14);
                    out.push_back (r);
                }
            }
            return out;
        }

        void scaleMelody (std::vector<Note>& notes, int stars)
        {
            // One star flattens each bar to its first note's pitch, and five stars double the
            // intervals.
            static constexpr double factors[] = { 0.0, 0.5, 1.0, 1.5, 2.0 };
            const double factor = factors[stars - 1];

            // Collected before any pitch changes, so snapping aims at the original pitch classes
            // and not at ones made on the way.
            std::array<bool, 12> present {};
            for (const auto& n : notes)
                present[static_cast<size_t> (pitchClass (n.pitch))] = true;

            const auto snap = [&present] (int c)
            {
                if (present[static_cast<size_t> (pitchClass (c))])
                    return c;
                // Searches outwards and tries the lower pitch first at each distance. With pitches
                // 60, 64 and 67 at four stars, 64 moves to 60 + 6 = 66; 65 is not present, 67 is,
                // so it becomes 67.
                for (int d = 1; d <= 11; ++d)
                {
                    if (present[static_cast<size_t> (pitchClass (c - d))])
                        return c - d;
                    if (present[static_cast<size_t> (pitchClass (c + d))])
                        return c + d;
                }
                return c;
            };

            bool haveAnchor = false;
            double anchorBar = 0.0;
            int anchor = 0;
            for (auto& n : notes)
            {
                const double bar = std::trunc (n.start / 4.0);
                // The first note met in a new bar keeps its pitch and becomes the reference for
                // the notes after it.
                if (! haveAnchor || bar != anchorBar)
                {
                    haveAnchor = true;
                    anchorBar = bar;
                    anchor = n.pitch;
                    continue;
                }

                const int target = anchor + roundHalfAway ((n.pitch - anchor) * factor);
                n.pitch = juce::jlimit (12, 120, snap (target));
            }
        }

        // For each note, the start of the first later note in list order that starts more than
        // 0.01 beat after it, or clipBeats. Scanned from the back with a stack of the notes that
        // no nearer, later-or-equal-starting note hides, so a list of many notes on one start
        // takes n log n steps, not n squared.
        std::vector<double> nextStarts (const std::vector<Note>& notes, double clipBeats)
        {
            std::vector<double> next (notes.size(), clipBeats);
            std::vector<double> stack;   // starts, rising from the top (back) to the bottom (front)
            for (size_t i = notes.size(); i-- > 0;)
            {
                const double s = notes[i].start;
                const auto after = [s] (double later) { return later - s > 0.01; };

                // The nearest candidate that starts late enough: the stack's starts only rise
                // towards its bottom, so the ones that qualify form its bottom part.
                size_t lo = 0, hi = stack.size();   // stack[lo, hi) still undecided
                while (lo < hi)
                {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (after (stack[mid]))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                // Of the starts that qualify, the one highest on the stack belongs to the nearest
                // note in the list. With none, the clip end set at the beginning remains.
                if (lo > 0)
                    next[i] = stack[lo - 1];

                if (std::isnan (s))
                    continue;   // never late enough for any note, and hides none
                // A start at or before s that comes later in the list can no longer be an answer:
                // wherever it is late enough for an earlier note, s is too, and s is nearer.
                // Popping these also keeps the order the search above needs.
                while (! stack.empty() && stack.back() <= s)
                    stack.pop_back();
                stack.push_back (s);
            }
            return next;
        }

        void scaleLengths (std::vector<Note>& notes, int stars, double clipBeats)
        {
            static constexpr double factors[] = { 0.3, 0.6, 1.0, 1.5, 2.2 };
            const double factor = factors[stars - 1];
            const auto next = nextStarts (notes, clipBeats);

            for (size_t i = 0; i < notes.size(); ++i)
            {
                auto& n = notes[i];
                double len = n.len * factor;
                // Only lengthened notes are held against the next start. A half-beat note at 0
                // with the next at 1 grows to 0.75 at four stars; at five it would be 1.1 and is
                // cut to 1.02, a slight overlap.
                if (stars >= 4)
                    len = std::min (len, next[i] - n.start + (stars == 4 ? -0.02 : 0.02));

                // The minimum of 0.03 beats wins over both the next note and the clip end.
                if (len < 0.03)
                    len = 0.03;
                else
                    len = std::min (len, std::max (clipBeats - n.start, 0.03));
                n.len = len;
            }
        }

        void spreadVelocities (std::vector<Note>& notes, int stars)
        {
            static constexpr double targets[] = { 45.0, 65.0, 85.0, 105.0, 122.0 };
            double sum = 0.0;
            for (const auto& n : notes)
                sum += n.vel;
            const double mean = sum / static_cast<double> (notes.size());

            // Velocities 80 and 120 have mean 100; at three stars, with target 85, they become 69
            // and 101. Equal velocities all land on the target.
            for (auto& n : notes)
                n.vel = juce::jlimit (1, 127, roundHalfAway ((n.vel - mean) * 0.8 + targets[stars - 1]));
        }
    }

    std::vector<Note> NoteShape::apply (std::vector<Note> notes, const NoteShape& shape, double clipBeats, bool isDrum)
    {
        if (notes.empty())
            return notes;

        // The comparison goes through sortKey because NaN starts would break the strict ordering
        // that std::stable_sort requires. Notes with equal starts keep their order.
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const Note& a, const Note& b) { return sortKey (a.start) < sortKey (b.start); });

        const auto starsOf = [&shape] (Aspect a) { return juce::jlimit (minStars, maxStars, (int) shape.stars[(size_t) a]); };

        // Speed comes first, so the later steps also work on the repeats: their lengths are scaled
        // and their softer velocities count in the mean.
        if (shape.on[speed] && starsOf (speed) != neutralStars)
        {
            const int stars = starsOf (speed);
            notes = stars < neutralStars ? thinOut (notes, stars == 1 ? 1.0 : 0.5) : repeatLongNotes (notes, stars, isDrum);
        }

        if (shape.on[melody] && starsOf (melody) != neutralStars && ! isDrum)
            scaleMelody (notes, starsOf (melody));

        if (shape.on[length] && starsOf (length) != neutralStars && ! isDrum)
            scaleLengths (notes, starsOf (length), clipBeats);

        if (shape.on[velocity])
            spreadVelocities (notes, starsOf (velocity));

        return notes;
    }
}
