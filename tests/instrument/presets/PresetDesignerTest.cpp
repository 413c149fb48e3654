/*
 * Checks what the designer derives from a category, a name and a seed: a branch picked from the
 * words, an ordered list of parameter pairs, and a default step pattern. An id may occur several
 * times in the list, first as a drawn value and later as a fixed one added by a word rule, which
 * is why the tests read it with first() or last(). Draws repeats the random sequence from the same
 * seed, so the draw calls in a test must stay in the designer's own order.
 */
#include "instrument/presets/PresetDesigner.h"
#include <gtest/gtest.h>

using namespace zavo::pdesign;

namespace
{
    // The value of the last pair with this id, or NaN when there is none.
    float last (const Pairs& pairs, const char* id)
    {
        // Searches from the back because a later pair overrides an earlier one when a program is
        // applied, so this is the value that ends up in the sound.
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
            if (it->first == id)
                return it->second;

        return std::numeric_limits<float>::quiet_NaN();
    }

    // The value of the first pair with this id.
    float first (const Pairs& pairs, const char* id)
    {
        for (const auto& pair : pairs)
            if (pair.first == id)
                return pair.second;

        return std::numeric_limits<float>::quiet_NaN();
    }

    // Relies on NaN standing for "not found", so a pair that really held NaN would count as
    // missing.
    bool contains (const Pairs& pairs, const char* id) { return ! std::isnan (first (pairs, id)); }

    unsigned int seedOf (const char* name) { return static_cast<unsigned int> (juce::String (name).hashCode()); }

    // Replays the designer's draws from the same seed.
    struct Draws
    {
        // Widening from unsigned keeps the seed positive: 2251365622 stays that number and does
        // not turn negative.
        explicit Draws (unsigned int seed) : random (static_cast<juce::int64> (seed)) {}

        // The tests compare with exact equality, so this arithmetic has to round as the designer's
        // does. With r = 0.5, a range of 180 to 700 gives 180 + 0.5 * 520 = 440.
        float operator() (float lo, float hi)
        {
            const float r = random.nextFloat();
            const float span = hi - lo;
            return lo + r * span;
        }

        juce::Random random;
    };
}

TEST (PresetDesigner, QuotedNameHashesAndDefaultPatterns)
{
    // Seeds come from name hashes, so a different string hash would change the designed sounds and
    // patterns without any change to the tables.
    EXPECT_EQ (juce::String ("Pure Sub").hashCode(), 1807657240);
    EXPECT_EQ (juce::String ("Saw Bass").hashCode(), -2043601674);
    EXPECT_EQ (seedOf ("Saw Bass"), 2251365622u);
    EXPECT_EQ (juce::String().hashCode(), 0);

    EXPECT_EQ (defaultPattern ("Bass", "Pure Sub", seedOf ("Pure Sub")), "0 5 12 5 0 3 10a 12a 7 . 12a 7s 7s 5a 7 7");
    EXPECT_EQ (defaultPattern ("Bass", "Saw Bass", seedOf ("Saw Bass")), "3 12a 0 7 . 0 . 0 15 . 0 . 5 12s 3 5");
}

TEST (PresetDesigner, PureSubFirstDrawsAndItsSubRule)
{
    const auto pairs = design ("Bass", "Pure Sub", seedOf ("Pure Sub"));

    EXPECT_EQ (chooseBranch ("Bass", "Pure Sub"), Branch::bass);
    // The expected figures are rounded, hence the tolerance. They are the drawn values, which the
    // fixed pairs at the end of the list then override.
    EXPECT_NEAR (first (pairs, "o1_shape"), 2.2165f, 0.0001f);
    EXPECT_NEAR (first (pairs, "f_cutoff"), 257.24f, 0.01f);
    EXPECT_EQ (first (pairs, "seq_root"), 33.0f);   // the bass flag

    ASSERT_GE (pairs.size(), 3u);
    // The rule for this name adds exactly these three pairs at the very end, so the oscillator
    // shape, cutoff and sub level are fixed whatever was drawn.
    const auto tail = pairs.size() - 3;
    EXPECT_EQ (pairs[tail], std::make_pair (juce::String ("o1_shape"), 0.0f));
    EXPECT_EQ (pairs[tail + 1], std::make_pair (juce::String ("f_cutoff"), 300.0f));
    EXPECT_EQ (pairs[tail + 2], std::make_pair (juce::String ("sub_level"), 0.8f));
}

TEST (PresetDesigner, BranchChoice)
{
    struct Case { const char* category; const char* name; Branch branch; };

    // Several cases pin which word wins when a name or category fits more than one branch: Kick
    // before Snare, Whistle before Acid or Lead, Arp before Acid. A name that matches nothing
    // falls back to bass.
    for (const auto& c : { Case { "Uptempo", "Uptempo Kick Roll", Branch::kick },
                           Case { "Drums", "Kick Snare", Branch::kick },
                           Case { "80s", "Gated Snare Reverb", Branch::drum },
                           Case { "Pad", "Warm Pad", Branch::pad },
                           Case { "House", "House Whistle Lead", Branch::effect },
                           Case { "Acid Lead", "Acid Whistle", Branch::effect },
                           Case { "90s", "Rave Whistle", Branch::effect },
                           Case { "Acid Lead", "Acid Arp Lead", Branch::arp },
                           Case { "Acid Lead", "Glide Acid Solo", Branch::acid },
                           Case { "Acid Lead", "Screamer Lead", Branch::lead },
                           Case { "Lead", "Sharp Tone", Branch::arp },   // "Sharp" contains "arp"
                           Case { "Rave", "Rave Stab", Branch::stab },
                           Case { "Bass", "Analog Bass", Branch::bass },
                           Case { "", "", Branch::bass } })
        EXPECT_EQ (chooseBranch (c.category, c.name), c.branch) << c.name;

    const auto acidArp = design ("Acid Lead", "Acid Arp Lead", 1);
    EXPECT_EQ (last (acidArp, "f_type"), 0.0f);
    EXPECT_EQ (last (acidArp, "f_reso"), 0.8f);
    EXPECT_EQ (last (acidArp, "play_mode"), 2.0f);

    // An empty name: Bass branch without the bass flag.
    const auto empty = design ("", "", 0);
    // This sustain value is set although the sub level and sequence root are absent, which shows
    // that the branch alone does not bring those two; the flag does.
    EXPECT_EQ (last (empty, "e2_s"), 0.2f);
    EXPECT_FALSE (contains (empty, "sub_level"));
    EXPECT_FALSE (contains (empty, "seq_root"));

    // Only the stab branch marks the off-beat pattern, as its last pair.
    const auto stab = design ("Rave", "Rave Stab", 5);
    EXPECT_EQ (stab.back().first, "__pattern");
    EXPECT_FALSE (contains (design ("Bass", "Analog Bass", 5), "__pattern"));
}

TEST (PresetDesigner, HardBassDrawsInOrder)
{
    const unsigned int seed = 4242;
    const auto pairs = design ("Hardcore", "Gabber Rolling Bass", seed);
    // Starts from the same seed as design(). Each call below moves the generator on, so swapping
    // or dropping one line would break the lines after it.
    Draws draw (seed);

    EXPECT_EQ (first (pairs, "o1_shape"), draw (1.8f, 3.0f));
    EXPECT_EQ (first (pairs, "f_cutoff"), draw (180.0f, 700.0f));
    EXPECT_EQ (first (pairs, "f_reso"), draw (0.2f, 0.55f));
    EXPECT_EQ (first (pairs, "f_env"), draw (0.3f, 0.6f));
    EXPECT_EQ (first (pairs, "e1_d"), draw (0.12f, 0.35f));
    EXPECT_EQ (first (pairs, "e2_d"), draw (0.2f, 0.5f));
    EXPECT_EQ (first (pairs, "seq_gate"), draw (0.4f, 0.75f));
    EXPECT_EQ (first (pairs, "sub_level"), draw (0.3f, 0.7f));
    // Drawn right after the sub level, but its pair is appended at the end of the list. The value
    // is kept here to be compared then.
    const float drive = draw (0.55f, 0.85f);

    // The hard rule comes last: d_type 0, the drawn drive, d_mix 0.8.
    ASSERT_GE (pairs.size(), 3u);
    EXPECT_EQ (pairs[pairs.size() - 3].first, "d_type");
    EXPECT_EQ (pairs[pairs.size() - 2], std::make_pair (juce::String ("d_drive"), drive));
    EXPECT_EQ (pairs.back(), std::make_pair (juce::String ("d_mix"), 0.8f));

    // The "Rolling" rule set the gate after the drawn one.
    EXPECT_EQ (last (pairs, "seq_gate"), 0.35f);
}

TEST (PresetDesigner, HardKickAndAcidDrawsInOrder)
{
    {
        const auto pairs = design ("Rawstyle", "Raw Kick", 99);
        Draws draw (99);
        EXPECT_EQ (first (pairs, "f_cutoff"), draw (900.0f, 2500.0f));
        EXPECT_EQ (first (pairs, "e2_d"), draw (0.25f, 0.5f));
        EXPECT_EQ (first (pairs, "m0_amt"), draw (0.25f, 0.45f));
        // A fixed value that takes no draw, so the drive below uses the very next random number.
        EXPECT_EQ (first (pairs, "d_type"), 1.0f);
        EXPECT_EQ (first (pairs, "d_drive"), draw (0.6f, 0.95f));
        EXPECT_EQ (first (pairs, "d_tone"), draw (0.3f, 0.6f));
    }
    {
        const auto pairs = design ("Acid Bass", "Tube Acid", 7);
        // The shape is a coin toss between 2 and 3 and takes one step of the generator, which
        // Draws has no call for.
        juce::Random replay (7);
        EXPECT_EQ (first (pairs, "o1_shape"), replay.nextBool() ? 2.0f : 3.0f);
        Draws draw (0);
        // Seed 0 above is only a placeholder. The copied generator carries on after the coin toss,
        // so the ranges below line up with the designer's draws.
        draw.random = replay;
        EXPECT_EQ (first (pairs, "f_cutoff"), draw (200.0f, 420.0f));
        EXPECT_EQ (first (pairs, "f_reso"), draw (0.72f, 0.92f));
        EXPECT_EQ (first (pairs, "f_env"), draw (0.4f, 0.7f));
        EXPECT_EQ (first (pairs, "accent"), draw (0.7f, 0.95f));
        EXPECT_EQ (first (pairs, "e1_d"), draw (0.2f, 0.5f));
        EXPECT_EQ (first (pairs, "seq_gate"), draw (0.45f, 0.7f));
        EXPECT_EQ (last (pairs, "d_drive"), 0.5f);   // the "Tube" rule after no hard draw
        EXPECT_FALSE (contains (pairs, "d_tone"));
    }
}

TEST (PresetDesigner, WordRulesNeverChangeTheDraws)
{
    // Same seed, different words: every drawn value is the same, only the rules' pairs differ.
    const auto plain = design ("Pad", "Warm Pad", 77);
    const auto drone = design ("Pad", "Dark Drone Fifth Pad", 77);

    // If a word rule took a random number of its own, the draws after it would shift and these
    // values would differ. first() is used because the drone name later overrides its cutoff with
    // 300.
    for (const char* id : { "o1_shape", "o2_fine", "f_cutoff", "f_reso", "e2_a", "e2_r", "rv_mix" })
        EXPECT_EQ (first (plain, id), first (drone, id)) << id;

    EXPECT_EQ (last (drone, "f_cutoff"), 300.0f);
    EXPECT_EQ (last (drone, "o2_semi"), 7.0f);
    EXPECT_FALSE (contains (plain, "o2_semi"));
}

TEST (PresetDesigner, DefaultPatternForms)
{
    EXPECT_EQ (defaultPattern ("Drums", "Kick Boom", 1), "0a . . . 0a . . . 0a . . . 0a . . .");
    EXPECT_EQ (defaultPattern ("Uptempo", "Uptempo Kick Roll", 1), "0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 0a 0");
    EXPECT_EQ (defaultPattern ("Drums", "Clap-ish", 1), ". . . . 0a . . . . . . . 0a . . .");
    EXPECT_EQ (defaultPattern ("Drums", "Open Hat", 1), ". . 0 . . . 0 . . . 0 . . . 0 .");
    EXPECT_EQ (defaultPattern ("Drums", "Closed Hat", 1), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");

    // The seed + 7 is added in 64 bits: no wrap at the top of the unsigned range.
    const unsigned int top = 4294967295u;
    // 4294967295 + 7. In 32 bits the sum would wrap to 6 and give another sequence.
    juce::Random replay (static_cast<juce::int64> (4294967302LL));
    // Repeated entries act as weights: with ten equally likely positions, 0 comes up in 30 percent
    // of steps and 12 in 20 percent.
    static constexpr int scale[10] = { 0, 0, 0, 3, 5, 7, 10, 12, 12, 15 };
    juce::StringArray expected;

    // Dense categories draw three values per step and never rest.
    for (int i = 0; i < 16; ++i)
    {
        // The order is note, then a, then s, and both later draws happen whatever the first gave.
        // A step can carry both suffixes, as in 12as.
        juce::String token (scale[replay.nextInt (10)]);
        if (replay.nextFloat() < 0.25f) token << 'a';
        if (replay.nextFloat() < 0.15f) token << 's';
        expected.add (token);
    }

    // Asked directly, the designer gives a stab name a random pattern like this one; the off-beat
    // pattern comes from the marker in its pairs instead.
    EXPECT_EQ (defaultPattern ("Hardcore", "Gabber Stab", top), expected.joinIntoString (" "));
}
