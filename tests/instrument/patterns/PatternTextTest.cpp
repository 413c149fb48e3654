/*
 * Covers the two readers of the synth step notation and the edits made on the steps. applyPattern
 * and applySlot write into the tree's parameters, and capturePattern and captureSlot read them
 * back as text. parseSynthSlot instead turns a text into a plain value without touching a tree,
 * and it treats odd tokens differently from applyPattern, so the two must not be swapped. A token
 * is a note number or a dot for a rest, followed by a for accent and s for slide. Shifting and
 * random generation work on the same parameters.
 */
#include "instrument/patterns/PatternText.h"
#include "tests/instrument/InstrumentTreeHost.h"

using zavo::applyPattern;
using zavo::applySlot;
using zavo::capturePattern;
using zavo::captureSlot;
using zavo::parseSynthSlot;

namespace
{
    class PatternText : public ztest::InstrumentTreeTest {};

    const juce::String allZero ("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}

TEST_F (PatternText, DefaultsCaptureAsSixteenSoundingZeros)
{
    EXPECT_EQ (capturePattern (tree), allZero);
    EXPECT_EQ (captureSlot (tree), allZero + " L16");
}

TEST_F (PatternText, FactoryTextsRoundTripThroughTheSteps)
{
    for (const char* text : { "0 12s 0 12s 0 12a 0 . 3 15s 3 15 3 15a 3 .",
                              "0a 0 . 0 0a 0 . 0 0a 0 . 0 12a 12 10 7",
                              "0 0 12as 24 . . 1s 2a 3as 0 0 0 0 0 0 0" })
    {
        applyPattern (tree, text);
        // These texts are already in the form that capture writes, with accent before slide, so
        // they must come back character for character.
        EXPECT_EQ (capturePattern (tree), juce::String (text));
    }

    applyPattern (tree, "12as");
    EXPECT_EQ (note (0), 12);
    EXPECT_TRUE (gate (0) && acc (0) && slide (0));
}

TEST_F (PatternText, ApplyPatternReadsDigitsRestsAndMissingTokens)
{
    set ("seq_len", 7);
    // Two blanks after the first token make an empty (sounding, note 0) token at step 1.
    applyPattern (tree, "5a  -5 30 .a .s 1x2 abc");

    EXPECT_EQ (note (0), 5);
    EXPECT_TRUE (gate (0) && acc (0));
    EXPECT_TRUE (gate (1));
    // Empty tokens count here, so the double blank pushes -5 to step 2. parseSynthSlot skips
    // repeated blanks instead.
    EXPECT_EQ (note (1), 0);
    EXPECT_FALSE (acc (1) || slide (1));
    EXPECT_EQ (note (2), 5);    // the minus sign is dropped
    EXPECT_EQ (note (3), 24);   // clamped
    EXPECT_FALSE (gate (4));    // a rest that still carries its accent
    EXPECT_TRUE (acc (4));
    EXPECT_FALSE (gate (5));
    EXPECT_TRUE (slide (5));
    EXPECT_EQ (note (6), 12);   // every digit in order
    EXPECT_EQ (note (7), 0);
    // Letters without digits give note 0, and the a in abc is still taken as an accent.
    EXPECT_TRUE (gate (7) && acc (7));

    for (int i = 8; i < 16; ++i)
        EXPECT_TRUE (gate (i) && note (i) == 0 && ! acc (i) && ! slide (i)) << i;

    // applyPattern leaves the sequence length alone. Only applySlot reads a length token.
    EXPECT_EQ (get ("seq_len"), 7.0f);

    // An empty text gives no tokens: every step sounds at note 0.
    applyPattern (tree, "");
    EXPECT_EQ (capturePattern (tree), allZero);
}

TEST_F (PatternText, ApplySlotTakesTheLastLengthToken)
{
    applySlot (tree, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 L4");
    EXPECT_EQ (get ("seq_len"), 4.0f);
    EXPECT_EQ (note (15), 15);

    applySlot (tree, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 L99");
    EXPECT_EQ (get ("seq_len"), 16.0f);
    // Two length tokens: the last one wins, and its 0 is raised to the minimum of 1. Using the
    // first would give 3.
    applySlot (tree, "0 L3 0 L0");
    EXPECT_EQ (get ("seq_len"), 1.0f);

    // " L" at the very start is not a length.
    set ("seq_len", 9);
    applySlot (tree, " L5");
    EXPECT_EQ (get ("seq_len"), 9.0f);
    applySlot (tree, "0 0 0");
    EXPECT_EQ (get ("seq_len"), 9.0f);
}

TEST (SynthSlotParse, EmptyAndLengthOnlyTexts)
{
    // A text without tokens is marked invalid but still holds usable content, the default steps
    // and a length of 16.
    const zavo::SynthSlot defaults;

    for (const char* text : { "", "   " })
    {
        const auto slot = parseSynthSlot (text);
        EXPECT_FALSE (slot.valid);
        EXPECT_EQ (slot.length, 16);
        EXPECT_EQ (slot.steps, defaults.steps);
    }

    const auto l4 = parseSynthSlot ("L4");
    EXPECT_TRUE (l4.valid);
    EXPECT_EQ (l4.length, 4);
    EXPECT_EQ (l4.steps, defaults.steps);
}

TEST (SynthSlotParse, LengthTokens)
{
    struct Case { const char* text; int length; };

    // A length is clamped to 1 to 16, and text after the L that is no number counts as 0 and so
    // becomes 1. The length is still found after more than sixteen steps.
    for (const auto& c : { Case { "L0", 1 }, Case { "L1", 1 }, Case { "L2", 2 }, Case { "L99", 16 },
                           Case { "L-3", 1 }, Case { "Lx", 1 }, Case { "L4 0 0 L7", 7 },
                           Case { "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 L5", 5 } })
        EXPECT_EQ (parseSynthSlot (c.text).length, c.length) << c.text;

    // The letter L alone is a sounding step at note 0, not a length.
    const auto slot = parseSynthSlot ("L 5");
    EXPECT_EQ (slot.length, 16);
    EXPECT_TRUE (slot.steps[0].gate);
    EXPECT_EQ (slot.steps[0].note, 0);
    EXPECT_EQ (slot.steps[1].note, 5);
}

TEST (SynthSlotParse, StepTokens)
{
    const auto slot = parseSynthSlot ("  -5 30 .a . 12as 7s  3a" " 99999999999999999999 -99999999999");

    // Unlike applyPattern, which makes this 5 and clamps 30 to 24, the parser keeps sign and size.
    EXPECT_EQ (slot.steps[0].note, -5);   // kept as written
    EXPECT_EQ (slot.steps[1].note, 30);
    EXPECT_TRUE (slot.steps[2].gate);     // only the exact "." is a rest here
    EXPECT_TRUE (slot.steps[2].acc);
    EXPECT_EQ (slot.steps[2].note, 0);
    EXPECT_FALSE (slot.steps[3].gate);
    EXPECT_FALSE (slot.steps[3].acc);
    EXPECT_EQ (slot.steps[4].note, 12);
    EXPECT_TRUE (slot.steps[4].acc && slot.steps[4].slide);
    EXPECT_TRUE (slot.steps[5].slide && ! slot.steps[5].acc);
    EXPECT_TRUE (slot.steps[6].acc);
    // Huge notes saturate far outside the MIDI range, but low enough that the sequencer can add
    // its root note and a transposition without overflowing.
    EXPECT_EQ (slot.steps[7].note, 1 << 20);
    EXPECT_EQ (slot.steps[8].note, -(1 << 20));
    EXPECT_EQ (slot.steps[9], zavo::SynthStep {});
    EXPECT_TRUE (slot.valid);

    // Steps past the sixteenth are ignored.
    const auto many = parseSynthSlot ("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 L8");
    EXPECT_EQ (many.steps[15].note, 16);
    EXPECT_EQ (many.length, 8);
}

TEST_F (PatternText, CapturedSlotParsesToTheSteps)
{
    applySlot (tree, "0a . 12s 3as 0 0 0 0 0 0 0 0 0 0 0 24 L12");
    const auto slot = parseSynthSlot (captureSlot (tree));

    EXPECT_TRUE (slot.valid);
    EXPECT_EQ (slot.length, 12);

    for (int i = 0; i < 16; ++i)
    {
        const auto& s = slot.steps[static_cast<size_t> (i)];
        EXPECT_EQ (s.gate, gate (i)) << i;
        EXPECT_EQ (s.acc, acc (i)) << i;
        EXPECT_EQ (s.slide, slide (i)) << i;

        // A rest is written as a dot without its note, so only sounding steps can be compared by
        // note.
        if (s.gate)
        {
            EXPECT_EQ (s.note, note (i)) << i;
        }
    }
}

TEST_F (PatternText, ShiftRotatesOnlyTheFirstLengthSteps)
{
    applyPattern (tree, "0 1 2 3 4a . 6 7 8 9 10 11 12 13 14 15s");
    set ("seq_len", 4);

    // A positive shift moves steps to the right and wraps inside the length: 0 1 2 3 becomes 3 0 1
    // 2, and step 4 onwards stays put.
    zavo::shiftPattern (tree, +1);
    EXPECT_EQ (capturePattern (tree), "3 0 1 2 4a . 6 7 8 9 10 11 12 13 14 15s");
    EXPECT_EQ (get ("seq_len"), 4.0f);

    zavo::shiftPattern (tree, -1);
    EXPECT_EQ (capturePattern (tree), "0 1 2 3 4a . 6 7 8 9 10 11 12 13 14 15s");

    set ("seq_len", 16);
    zavo::shiftPattern (tree, -1);
    EXPECT_EQ (capturePattern (tree), "1 2 3 4a . 6 7 8 9 10 11 12 13 14 15s 0");
    // 17 modulo 16 is 1, which undoes the left shift just before it.
    zavo::shiftPattern (tree, 17);   // taken modulo the length
    EXPECT_EQ (capturePattern (tree), "0 1 2 3 4a . 6 7 8 9 10 11 12 13 14 15s");
}

TEST_F (PatternText, AcidPatternFollowsItsDrawOrder)
{
    set ("seq_len", 5);
    juce::Random random (1234);
    zavo::generateAcidPattern (tree, random, false);

    // The same draws, made by hand.
    juce::Random replay (1234);
    static constexpr int scale[12] = { 0, 3, 5, 7, 10, 12, 15, 12, 0, 0, 0, 7 };

    for (int i = 0; i < 16; ++i)
    {
        const int base = scale[replay.nextInt (12)];
        // The highest scale note is 15, so an octave up would give 27; the limit keeps it at 24.
        const int expectedNote = juce::jmin (24, replay.nextFloat() < 0.12f ? base + 12 : base);
        EXPECT_EQ (note (i), expectedNote) << i;
        EXPECT_EQ (gate (i), replay.nextFloat() < 0.82f) << i;
        EXPECT_EQ (acc (i), replay.nextFloat() < 0.28f) << i;
        EXPECT_EQ (slide (i), replay.nextFloat() < 0.2f) << i;
    }

    // Both generators must now be in the same state, so the next value agrees. All sixteen steps
    // were drawn although the length is 5.
    EXPECT_EQ (random.nextInt(), replay.nextInt());   // no extra draws
    EXPECT_EQ (get ("seq_len"), 5.0f);
}

TEST_F (PatternText, MutateRewritesAboutAQuarterOfTheSteps)
{
    int changed = 0;
    int total = 0;

    for (int seed = 1; seed <= 40; ++seed)
    {
        // Marker steps no generated step can equal: note 23 with slide and no gate.
        for (int i = 0; i < 16; ++i)
            setStep (i, 23, false, false, true);

        juce::Random random (seed);
        zavo::generateAcidPattern (tree, random, true);

        for (int i = 0; i < 16; ++i, ++total)
            if (note (i) != 23)
                ++changed;
    }

    // Forty seeds of sixteen steps give 640 samples. A quarter would be 160, and the bounds accept
    // 109 to 211. The seeds are fixed, so the result does not vary between runs.
    const double share = static_cast<double> (changed) / total;
    EXPECT_GT (share, 0.17);
    EXPECT_LT (share, 0.33);
    EXPECT_EQ (get ("seq_len"), 16.0f);
}
