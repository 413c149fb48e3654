/*
 * Keeps one parameter's curve as points sorted by beat and interpolates between them. insertPoint
 * holds the order that valueAt's bisection relies on, so new points should enter through it. Each
 * insert or removal is also logged in a small ring, from which editedSince works out the range
 * that changed. Nothing here locks; the caller must keep edits and reads apart.
 */
#include "AutoLane.h"

#include "platform/TextInput.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    bool AutoLane::bind (const juce::String& id, juce::AudioProcessorValueTreeState& tree)
    {
        // param keeps the id even when the lookup fails. The pointers below belong to the tree,
        // which must outlive the lane.
        param = id;
        parameter = tree.getParameter (id);
        raw = parameter != nullptr ? tree.getRawParameterValue (id) : nullptr;
        paramIndex = parameter != nullptr ? parameter->getParameterIndex() : -1;
        return parameter != nullptr && raw != nullptr;
    }

    void AutoLane::noteEdit (double from, double to) noexcept
    {
        ++edits;
        // Slots are reused in turn: change 17 overwrites change 1.
        recentEdits[edits % keptEdits] = { edits, from, to };
    }

    bool AutoLane::editedSince (juce::uint32 seen, double& from, double& to) const noexcept
    {
        // Unsigned subtraction stays right when the counter wraps. With 20 edits, seen 5 reads
        // entries 6 to 20, while seen 3 fails because 17 changes exceed 16.
        if (edits - seen > (juce::uint32) keptEdits)
            return false;
        for (juce::uint32 n = 1; n <= edits - seen; ++n)
        {
            const auto& e = recentEdits[(seen + n) % keptEdits];
            if (e.count != seen + n)
                return false;
            // The range is only widened, so the caller must set its starting values.
            from = std::min (from, e.from);
            to = std::max (to, e.to);
        }
        return true;
    }

    void AutoLane::insertPoint (double beat, float value)
    {
        noteEdit (beat, beat);
        const AutoPoint point { beat, juce::jlimit (0.0f, 1.0f, value) };
        auto it = std::lower_bound (points.begin(), points.end(), beat,
                                    [] (const AutoPoint& p, double b) { return p.beat < b; });

        // lower_bound gives the first point at or after the beat, so one neighbour on each side is
        // enough to check.
        if (it != points.end() && std::abs (it->beat - beat) < mergeDistance)
        {
            it->value = point.value;
            return;
        }

        // The point just before may also lie within the merge distance.
        if (it != points.begin() && std::abs ((it - 1)->beat - beat) < mergeDistance)
        {
            (it - 1)->value = point.value;
            return;
        }

        if ((int) points.size() >= maxPoints)
            return;

        points.insert (it, point);
    }

    void AutoLane::removePoints (double from, double to)
    {
        noteEdit (from, to);
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [from, to] (const AutoPoint& p) { return p.beat > from && p.beat <= to; }),
                      points.end());
    }

    float AutoLane::valueAt (double beat) const noexcept
    {
        if (points.empty())
            return -1.0f;
        if (beat <= points.front().beat)
            return points.front().value;
        if (beat >= points.back().beat)
            return points.back().value;

        // Both ends are handled above, so next is neither the first point nor the end. Points (0,
        // 0.2) and (4, 0.6) give 0.3 at beat 1.
        const auto next = std::upper_bound (points.begin(), points.end(), beat,
                                            [] (double b, const AutoPoint& p) { return b < p.beat; });
        const auto& p1 = *next;
        const auto& p0 = *(next - 1);
        const double span = p1.beat - p0.beat;

        if (span <= 1e-9)
            return p1.value;

        return p0.value + (float) ((beat - p0.beat) / span) * (p1.value - p0.value);
    }

    juce::String AutoLane::pointsText() const
    {
        juce::String text;
        text.preallocateBytes (points.size() * 20);
        // Four decimals round the beats, so points closer than that may merge when read back.
        for (const auto& p : points)
            text << juce::String (p.beat, 4) << ":" << juce::String (p.value, 4) << " ";
        return text.trimEnd();
    }

    void AutoLane::readPointsText (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " \t\r\n", "");

        for (const auto& token : tokens)
        {
            const int colon = token.indexOfChar (':');
            if (colon <= 0)
                continue;

            const double beat = zplat::numberFromText (token.substring (0, colon));
            const double value = zplat::numberFromText (token.substring (colon + 1));
            if (! std::isfinite (beat) || ! std::isfinite (value))
                continue;

            // Goes through insertPoint, so the tokens may come in any order and existing points
            // stay.
            insertPoint (beat, (float) juce::jlimit (0.0, 1.0, value));
        }
    }
}
