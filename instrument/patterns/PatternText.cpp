/*
 * Moves synth step patterns between the parameter tree and text, and edits them in place.
 * Capturing reads raw plain values, while every write ends in setPlain, which converts to the
 * normalised range and notifies the host. Shifting is built from those two halves: capture,
 * reorder the tokens, apply. Two readers exist for the text: parseSynthSlot fills a record without
 * touching the tree and keeps notes unlimited to the step range, while applyPattern clamps them to
 * 0-24 for the parameters.
 */
#include "instrument/patterns/PatternText.h"
#include "instrument/params/Params.h"

#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr int numSteps = 16;

        // Nearest integer, halves to even.
        int roundHalfEven (float value)
        {
            // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
            const auto r = std::nearbyint (static_cast<double> (value));
            // Limited before the cast, because converting a double outside the int range is
            // undefined.
            return static_cast<int> (juce::jlimit (-2147483648.0, 2147483647.0, r));
        }

        const std::atomic<float>* raw (juce::AudioProcessorValueTreeState& state, const juce::String& id)
        {
            return state.getRawParameterValue (id);
        }

        void setPlain (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
        {
            if (auto* p = state.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        void setStep (juce::AudioProcessorValueTreeState& state, int step, const char* suffix, float value)
        {
            setPlain (state, stepId (step, suffix), value);
        }

        // Beyond this a number saturates: far outside every note and length, and small enough
        // that a player adding a root note and a transposition to a step's note cannot overflow.
        constexpr int64_t numberLimit = 1 << 20;

        // Optional sign and the digits up to the first non-digit, 0 without digits; saturates
        // at numberLimit.
        int leadingInt (const juce::String& text)
        {
            auto p = text.getCharPointer();
            bool negative = false;

            if (*p == '-' || *p == '+')
            {
                negative = (*p == '-');
                ++p;
            }

            int64_t value = 0;

            while (*p >= '0' && *p <= '9')
            {
                // Limiting at every digit keeps the intermediate value below about 10.5 million,
                // however many digits follow.
                value = std::min<int64_t> (value * 10 + static_cast<int64_t> (*p - '0'), numberLimit);
                ++p;
            }

            return static_cast<int> (negative ? -value : value);
        }

        // The number formed by every decimal digit of the text in order ("12as" -> 12, "-5" -> 5).
        int allDigits (const juce::String& text)
        {
            int64_t value = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p >= '0' && *p <= '9')
                    value = std::min<int64_t> (value * 10 + static_cast<int64_t> (*p - '0'), 1000000);

            return static_cast<int> (value);
        }

        int clampLength (int length) { return juce::jlimit (1, 16, length); }

        juce::StringArray splitAtBlanks (const juce::String& text)
        {
            // Two blanks in a row produce an empty token; a caller that must not count those as
            // steps has to remove them.
            juce::StringArray tokens;
            tokens.addTokens (text, " ", "");
            return tokens;
        }

        int currentLength (juce::AudioProcessorValueTreeState& state)
        {
            if (auto* len = raw (state, "seq_len"))
                return roundHalfEven (len->load());

            // Without a seq_len parameter the whole pattern counts.
            return 16;
        }
    }

    juce::String capturePattern (juce::AudioProcessorValueTreeState& state)
    {
        juce::StringArray tokens;

        for (int i = 0; i < numSteps; ++i)
        {
            const auto* gate = raw (state, stepId (i, "gate"));

            // A rest becomes a bare ".", so its stored note, accent and slide are not part of the
            // text.
            if (gate == nullptr || gate->load() < 0.5f)
            {
                tokens.add (".");
                continue;
            }

            const auto* note = raw (state, stepId (i, "note"));
            const auto* acc = raw (state, stepId (i, "acc"));
            const auto* slide = raw (state, stepId (i, "slide"));

            juce::String token (note != nullptr ? roundHalfEven (note->load()) : 0);

            if (acc != nullptr && acc->load() > 0.5f)
                token << 'a';

            if (slide != nullptr && slide->load() > 0.5f)
                token << 's';

            tokens.add (token);
        }

        return tokens.joinIntoString (" ");
    }

    juce::String captureSlot (juce::AudioProcessorValueTreeState& state)
    {
        return capturePattern (state) + " L" + juce::String (currentLength (state));
    }

    SynthSlot parseSynthSlot (const juce::String& text)
    {
        SynthSlot slot;

        // The default returned here keeps valid false, which tells an unused slot from a parsed
        // one.
        if (text.trim().isEmpty())
            return slot;

        auto tokens = splitAtBlanks (text);
        tokens.removeEmptyStrings (false);

        int step = 0;

        for (const auto& token : tokens)
        {
            // A length token takes no step, and if there are several the last one decides. "L12"
            // gives 12, "L40" is clamped to 16 and "L0" to 1.
            if (token.startsWithChar ('L') && token.length() > 1)
            {
                slot.length = clampLength (leadingInt (token.substring (1)));
                continue;
            }

            // Surplus steps are skipped without leaving the loop, so a length token after them is
            // still read.
            if (step >= numSteps)
                continue;

            auto& s = slot.steps[static_cast<size_t> (step++)];

            if (token == ".")
            {
                s.gate = false;
                continue;
            }

            // "12as" becomes note 12 with accent and slide. Steps the text does not reach keep the
            // record's defaults: note 0, gate on.
            s.gate = true;
            s.note = leadingInt (token);
            s.acc = token.containsChar ('a');
            s.slide = token.containsChar ('s');
        }

        slot.valid = true;
        return slot;
    }

    void applyPattern (juce::AudioProcessorValueTreeState& state, const juce::String& text)
    {
        const auto tokens = splitAtBlanks (text);

        for (int i = 0; i < numSteps; ++i)
        {
            // Missing tokens read as "0", a sounding root note and not a rest. In a full slot text
            // the length is token 16, just past the last index read here.
            const auto token = i < tokens.size() ? tokens[i] : juce::String ("0");
            const bool rest = token.startsWithChar ('.');
            const int note = rest ? 0 : juce::jlimit (0, 24, allDigits (token));

            setStep (state, i, "note", static_cast<float> (note));
            setStep (state, i, "gate", rest ? 0.0f : 1.0f);
            setStep (state, i, "acc", token.containsChar ('a') ? 1.0f : 0.0f);
            setStep (state, i, "slide", token.containsChar ('s') ? 1.0f : 0.0f);
        }
    }

    void applySlot (juce::AudioProcessorValueTreeState& state, const juce::String& text)
    {
        applyPattern (state, text);

        // The offset 2 skips the blank and the "L": "... L12" leaves "12". Without a length,
        // seq_len keeps its value.
        const auto at = text.lastIndexOf (" L");

        if (at > 0)
            setPlain (state, "seq_len", static_cast<float> (clampLength (leadingInt (text.substring (at + 2)))));
    }

    void shiftPattern (juce::AudioProcessorValueTreeState& state, int delta)
    {
        const int len = clampLength (currentLength (state));
        const auto captured = splitAtBlanks (capturePattern (state));
        auto shifted = captured;
        // The remainder of a negative number is negative or zero in C++, so len is added before
        // the second remainder: delta -1 with 16 steps gives 15.
        const int d = ((delta % len) + len) % len;

        // Reads come from the untouched copy, so a step already moved is not picked up again. With
        // len 4 and d 1, steps 0-3 go to 1, 2, 3 and 0, and steps from len on stay put.
        for (int i = 0; i < len; ++i)
            shifted.set ((i + d) % len, captured[i]);

        // Rests come back with note 0, since the text carries no note for them.
        applyPattern (state, shifted.joinIntoString (" "));
    }

    void generateAcidPattern (juce::AudioProcessorValueTreeState& state, juce::Random& random, bool mutate)
    {
        // Repeated entries act as weights: 0 fills four of the twelve places, 7 and 12 two each,
        // the others one.
        static constexpr int scale[12] = { 0, 3, 5, 7, 10, 12, 15, 12, 0, 0, 0, 7 };

        for (int i = 0; i < numSteps; ++i)
        {
            // A step left alone uses up one draw, a changed one this draw and five more; adding or
            // reordering draws changes the line a seed produces.
            if (mutate && random.nextFloat() > 0.25f)
                continue;

            const int base = scale[random.nextInt (12)];
            const float octave = random.nextFloat();
            // The octave lift can pass the top of the range: 15 + 12 = 27 is limited to 24.
            const int note = juce::jlimit (0, 24, octave < 0.12f ? base + 12 : base);
            setStep (state, i, "note", static_cast<float> (note));

            const float gate = random.nextFloat();
            setStep (state, i, "gate", gate < 0.82f ? 1.0f : 0.0f);

            const float accent = random.nextFloat();
            setStep (state, i, "acc", accent < 0.28f ? 1.0f : 0.0f);

            const float slide = random.nextFloat();
            setStep (state, i, "slide", slide < 0.2f ? 1.0f : 0.0f);
        }
    }
}
