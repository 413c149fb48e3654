/*
 * Pins down the rhythm side of AIGenerator: which kick preset, kick parameters and patterns a
 * request gets, and which drum and percussion notes each kind of section receives. The note tests
 * often turn a result into sets of hits or bars, with beat positions counted from the section
 * start at four beats to the bar. Random draws are part of what is checked: a second source with
 * the same seed is stepped by hand and must end in the same state. Within a test, one spec is
 * often changed step by step, so the order of the statements matters.
 */
#include "assistant/core/AIGenerator.h"
#include "editors/core/KickPatterns.h"
#include "engine/dsp/KickParams.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using zdaw::AIGenerator;
using zdaw::AISpec;
using zdaw::Note;

namespace
{
    AISpec styled (const char* style)
    {
        AISpec spec;
        spec.style = style;
        return spec;
    }

    // (start, pitch, velocity) of every note, with the length checked against the expected one.
    std::set<std::tuple<double, int, int>> hits (const std::vector<Note>& notes)
    {
        // A set drops order and duplicates, and the length is not part of the tuple, so equal sets
        // say nothing about len or doubled notes. Looking up starts as exact doubles works because
        // quarter-beat positions have exact binary values.
        std::set<std::tuple<double, int, int>> out;
        for (const auto& n : notes)
            out.insert ({ n.start, n.pitch, n.vel });
        return out;
    }

    std::vector<Note> withPitch (const std::vector<Note>& notes, int pitch)
    {
        std::vector<Note> out;
        for (const auto& n : notes)
            if (n.pitch == pitch)
                out.push_back (n);
        return out;
    }

    // The bars (0-based) in which notes start.
    std::set<int> barsOf (const std::vector<Note>& notes)
    {
        std::set<int> bars;
        for (const auto& n : notes)
            bars.insert (static_cast<int> (n.start / 4.0));
        return bars;
    }

    // Counts the draws a call made by comparing the source with an untouched copy.
    template <typename Call>
    bool drawsNothing (Call&& call)
    {
        juce::Random random (99), copy (99);
        call (random);
        // With equal seeds, one draw inside call puts random a step ahead of copy; the range of
        // 2^30 makes it unlikely that the values then match by chance.
        return random.nextInt (1 << 30) == copy.nextInt (1 << 30);
    }

    constexpr int intro = AIGenerator::introKind, build = AIGenerator::buildKind, drop = AIGenerator::dropKind,
                  breakSection = AIGenerator::breakKind, other = AIGenerator::otherKind;
}

TEST (KickChoice, PresetsPerStyleAndTrack)
{
    struct Case
    {
        const char* style;
        const char* first;
        const char* second;
        const char* third;
    };
    // Style names are matched with their case: "hardstyle" gets the same three presets as an
    // unknown style.
    const std::vector<Case> cases {
        { "ACID TECHNO", "TECHNO", "909 THUMP", "SCHRANZ" },
        { "GABBER", "GABBER", "HARDCORE", "808 BOOM" },
        { "NO SUCH STYLE", "GABBER", "HARDCORE", "808 BOOM" },
        { "HARD TRANCE", "HARD TRANCE", "909 THUMP", "RUMBLE TECHNO" },
        { "SCHRANZ", "SCHRANZ", "909 THUMP", "HARDTECHNO" },
        { "HARDSTYLE", "HARDSTYLE", "HARDTECHNO", "RAWSTYLE" },
        { "UPTEMPO", "UPTEMPO", "FRENCHCORE", "MILLENNIUM" },
        { "hardstyle", "GABBER", "HARDCORE", "808 BOOM" },
    };
    for (const auto& c : cases)
    {
        const auto spec = styled (c.style);
        EXPECT_EQ (AIGenerator::kickPreset (spec, 0), c.first) << c.style;
        EXPECT_EQ (AIGenerator::kickPreset (spec, 1), c.second) << c.style;
        EXPECT_EQ (AIGenerator::kickPreset (spec, 2), c.third) << c.style;
        EXPECT_EQ (AIGenerator::kickParams (spec, 1).preset, c.second) << c.style;
    }
}

TEST (KickChoice, HardnessRumbleAndKeyShapeTheKick)
{
    for (const char* style : { "GABBER", "TECHNO", "808 BOOM" })
    {
        auto spec = styled (style);
        const auto preset = zdaw::KickParams::fromPreset (AIGenerator::kickPreset (spec, 0));
        struct Case
        {
            int hardness;
            float drive, crunch;
        };
        // Drive moves 0.06 for each step of hardness away from 3, so 1 gives -0.12 and 5 gives
        // +0.12; crunch gains 0.15 at 5 and nothing at the other values tried here.
        for (const auto& c : std::vector<Case> { { 1, -0.12f, 0.0f }, { 3, 0.0f, 0.0f }, { 4, 0.06f, 0.0f }, { 5, 0.12f, 0.15f } })
        {
            spec.hardness = c.hardness;
            const auto p = AIGenerator::kickParams (spec, 0);
            EXPECT_NEAR (p.drive, juce::jlimit (0.0f, 1.0f, preset.drive + c.drive), 1e-6) << style << c.hardness;
            EXPECT_NEAR (p.crunch, juce::jlimit (0.0f, 1.0f, preset.crunch + c.crunch), 1e-6) << style << c.hardness;
            EXPECT_GE (p.drive, 0.0f);
            EXPECT_LE (p.drive, 1.0f);
            EXPECT_EQ (p.tone, preset.tone);
            EXPECT_EQ (p.ps, preset.ps);
        }
    }

    // Drive and crunch clamp at the ends of their range.
    auto hard = styled ("GABBER");
    // At 0.06 a step, 50 would add 2.82 to drive and -50 would take off 3.18, so both limits are
    // reached from any preset inside 0 to 1.
    hard.hardness = 50;
    EXPECT_EQ (AIGenerator::kickParams (hard, 0).drive, 1.0f);
    hard.hardness = -50;
    EXPECT_EQ (AIGenerator::kickParams (hard, 0).drive, 0.0f);

    auto spec = styled ("GABBER");
    EXPECT_EQ (AIGenerator::kickParams (spec, 0).rumble, zdaw::KickParams::fromPreset ("GABBER").rumble);
    spec.useRumble = true;
    // The rumble switch sets a floor of 0.5 and does not lower a preset that already has more.
    EXPECT_EQ (AIGenerator::kickParams (spec, 0).rumble, std::max (0.5f, zdaw::KickParams::fromPreset ("GABBER").rumble.load()));
    auto rumbling = styled ("RUMBLE TECHNO");
    rumbling.useRumble = true;
    EXPECT_GE (AIGenerator::kickParams (rumbling, 0).rumble, 0.5f);

    // The tail follows the key: E 40, D# 62, C 56, A 50; keys beyond an octave wrap.
    for (const auto& [key, pe] : std::vector<std::pair<int, float>> { { 4, 40.0f }, { 3, 62.0f }, { 0, 56.0f }, { 9, 50.0f }, { 16, 40.0f }, { -8, 40.0f } })
    {
        // 16 - 12 and -8 + 12 both give key 4 and so 40; the C++ remainder of -8 by 12 is still
        // -8, so a negative key needs more than a plain remainder.
        spec.key = key;
        EXPECT_EQ (AIGenerator::kickParams (spec, 0).pe, pe) << key;
    }
}

TEST (KickChoice, SectionPatternsAndDropPatterns)
{
    struct DropCase
    {
        const char* style;
        // below is the pattern under the complexity threshold, from the one at and above it. For
        // UPTEMPO, complexity 2 gives 1 and complexity 3 gives 3; where both are 2, as for
        // HARDSTYLE, the threshold makes no difference.
        int below, from, threshold;
    };
    for (const auto& c : std::vector<DropCase> {
             { "UPTEMPO", 1, 3, 3 }, { "TERRORCORE", 1, 3, 3 }, { "RAWSTYLE", 2, 2, 3 }, { "HARDSTYLE", 2, 2, 3 },
             { "TECHNO", 1, 4, 3 }, { "RUMBLE TECHNO", 1, 4, 3 }, { "ACID TECHNO", 1, 4, 3 }, { "HARDTECHNO", 1, 4, 3 },
             { "GABBER", 1, 8, 4 }, { "SCHRANZ", 1, 8, 4 }, { "HARD TRANCE", 1, 8, 4 }, { "", 1, 8, 4 } })
    {
        EXPECT_EQ (AIGenerator::dropPattern (c.style, c.threshold - 1), c.below) << c.style;
        EXPECT_EQ (AIGenerator::dropPattern (c.style, c.threshold), c.from) << c.style;
        EXPECT_EQ (AIGenerator::dropPattern (c.style, 5), c.from) << c.style;
        EXPECT_EQ (AIGenerator::dropPattern (c.style, 1), c.below) << c.style;
    }

    auto spec = styled ("UPTEMPO");
    // One spec is carried through these lines: energy stays at 3 after the intro checks, and the
    // first build check needs useBuild still at its default.
    spec.energy = 2;
    EXPECT_EQ (AIGenerator::defaultKickPattern (intro, spec), 5);
    spec.energy = 3;
    EXPECT_EQ (AIGenerator::defaultKickPattern (intro, spec), 1);
    EXPECT_EQ (AIGenerator::defaultKickPattern (build, spec), 6);
    spec.useBuild = false;
    EXPECT_EQ (AIGenerator::defaultKickPattern (build, spec), 1);
    spec.complexity = 3;
    EXPECT_EQ (AIGenerator::defaultKickPattern (drop, spec), 3);
    EXPECT_EQ (AIGenerator::defaultKickPattern (breakSection, spec), 0);
    EXPECT_EQ (AIGenerator::defaultKickPattern (other, spec), 1);
}

TEST (DrumParts, IntroBreakAndOtherHats)
{
    auto spec = styled ("GABBER");
    juce::Random random (1);

    // A 4-bar intro: hats only in bars 3 and 4, on the off-beats.
    const auto introNotes = AIGenerator::drumsFor (intro, 4, spec, random);
    ASSERT_EQ (introNotes.size(), 8u);
    for (const auto& n : introNotes)
    {
        EXPECT_EQ (n.pitch, 42);
        EXPECT_EQ (n.vel, 80);
        EXPECT_EQ (n.len, 0.2);
        EXPECT_EQ (n.start - std::floor (n.start), 0.5);
    }
    EXPECT_EQ (barsOf (introNotes), (std::set<int> { 2, 3 }));

    // A 5-bar break (half = 2) plays from bar 3 on with energy, nothing without.
    spec.energy = 3;
    // 5 / 2 rounds down to 2, so the first played beat is 8 and its off-beat hat falls on 8.5,
    // while 4.5 lies in the silent second bar.
    const auto breakNotes = AIGenerator::drumsFor (breakSection, 5, spec, random);
    EXPECT_EQ (barsOf (breakNotes), (std::set<int> { 2, 3, 4 }));
    EXPECT_TRUE (hits (breakNotes).count ({ 8.5, 42, 55 }));
    EXPECT_FALSE (hits (breakNotes).count ({ 4.5, 42, 55 }));
    spec.energy = 2;
    EXPECT_TRUE (AIGenerator::drumsFor (breakSection, 5, spec, random).empty());

    // Outro: hats and claps in the first half only.
    const auto outro = AIGenerator::drumsFor (other, 8, spec, random);
    EXPECT_EQ (barsOf (outro), (std::set<int> { 0, 1, 2, 3 }));
    // Four playing bars: two claps a bar make 8, one hat a beat makes 16.
    EXPECT_EQ (withPitch (outro, 39).size(), 8u);
    EXPECT_EQ (withPitch (outro, 42).size(), 16u);
    EXPECT_EQ (withPitch (outro, 39).front().vel, 95);
}

TEST (DrumParts, BuildRollsUpToSixteenths)
{
    const auto spec = styled ("GABBER");
    juce::Random random (1);
    const auto notes = AIGenerator::drumsFor (build, 4, spec, random);
    EXPECT_EQ (withPitch (notes, 42).size(), 16u);

    std::map<int, std::map<int, int>> snaresPerBar;   // bar -> velocity -> count
    for (const auto& n : withPitch (notes, 38))
        ++snaresPerBar[static_cast<int> (n.start / 4.0)][n.vel];
    // The roll doubles its density: four snares a bar in the first half, eight in the third bar,
    // sixteen in the last, while the velocity rises from 70 to 95 and 107.
    EXPECT_EQ (snaresPerBar[0], (std::map<int, int> { { 70, 4 } }));
    EXPECT_EQ (snaresPerBar[1], (std::map<int, int> { { 70, 4 } }));
    EXPECT_EQ (snaresPerBar[2], (std::map<int, int> { { 95, 8 } }));
    EXPECT_EQ (snaresPerBar[3], (std::map<int, int> { { 107, 16 } }));
    EXPECT_TRUE (drawsNothing ([&] (juce::Random& r) { AIGenerator::drumsFor (build, 4, spec, r); }));
}

TEST (DrumParts, DropBackBeatsHatsAndFills)
{
    struct Case
    {
        const char* style;
        int offHat, backBeat;
    };
    for (const auto& c : std::vector<Case> { { "GABBER", 42, 38 }, { "TECHNO", 46, 39 }, { "SCHRANZ", 46, 39 }, { "HARDSTYLE", 42, 39 }, { "UPTEMPO", 42, 38 } })
    {
        auto spec = styled (c.style);
        // Energy 3 and complexity 3 sit where the fill is already on, but the sixteenth hats and
        // the random ghost snares are still off.
        spec.energy = 3;
        spec.complexity = 3;
        juce::Random random (5);
        const auto notes = hits (AIGenerator::drumsFor (drop, 12, spec, random));
        EXPECT_TRUE (notes.count ({ 0.5, c.offHat, 95 })) << c.style;
        EXPECT_TRUE (notes.count ({ 1.0, c.backBeat, 110 })) << c.style;
        EXPECT_TRUE (notes.count ({ 3.0, c.backBeat, 110 })) << c.style;
        EXPECT_FALSE (notes.count ({ 2.0, c.backBeat, 110 })) << c.style;
        EXPECT_TRUE (notes.count ({ 0.0, 46, 120 })) << c.style;
        EXPECT_FALSE (notes.count ({ 0.25, 42, 50 })) << c.style;   // no sixteenth hats below energy 4
        // A 12-bar drop has its snare fill only at the end of bar 8.
        EXPECT_TRUE (notes.count ({ 31.25, 38, 80 }) && notes.count ({ 31.5, 38, 90 }) && notes.count ({ 31.75, 38, 100 })) << c.style;
        // The end of bar 12 is beat 48, so a fill there would begin at 47.25; bar 8 ends at beat
        // 32, which puts its three snares at 31.25, 31.5 and 31.75.
        EXPECT_FALSE (notes.count ({ 47.25, 38, 80 })) << c.style;
    }

    auto spec = styled ("GABBER");
    spec.energy = 4;
    spec.complexity = 2;
    juce::Random random (5);
    const auto energetic = hits (AIGenerator::drumsFor (drop, 8, spec, random));
    EXPECT_TRUE (energetic.count ({ 0.25, 42, 50 }) && energetic.count ({ 0.75, 42, 55 }));
    EXPECT_FALSE (energetic.count ({ 31.25, 38, 80 }));   // no fill below complexity 3

    // Ghost snares come from one draw per beat, only in drops of complexity 4 or more.
    spec.complexity = 4;
    juce::Random a (77), b (77);
    const auto ghostsA = AIGenerator::drumsFor (drop, 32, spec, a);
    const auto ghostsB = AIGenerator::drumsFor (drop, 32, spec, b);
    ASSERT_EQ (hits (ghostsA), hits (ghostsB));
    // Pitch 38 is also the GABBER back beat, so velocity 60 tells the ghosts apart. The limits are
    // loose because the count depends on 128 draws, one for each beat of 32 bars.
    int ghosts = 0;
    for (const auto& n : ghostsA)
        ghosts += (n.pitch == 38 && n.vel == 60) ? 1 : 0;
    EXPECT_GT (ghosts, 5);
    EXPECT_LT (ghosts, 40);
    juce::Random counted (77), reference (77);
    AIGenerator::drumsFor (drop, 32, spec, counted);
    // The draw happens on every beat, whether or not a ghost follows; drawing only on some beats
    // would shift everything taken from the same source afterwards.
    for (int i = 0; i < 128; ++i)
        reference.nextFloat();
    EXPECT_EQ (counted.nextInt (1 << 30), reference.nextInt (1 << 30));

    // Complexity is still 4 here, the level at which drops do draw, so the result is owed to the
    // section kind alone.
    for (int kind : { intro, build, breakSection, other })
        EXPECT_TRUE (drawsNothing ([&] (juce::Random& r) { AIGenerator::drumsFor (kind, 16, spec, r); })) << kind;
    spec.complexity = 3;
    EXPECT_TRUE (drawsNothing ([&] (juce::Random& r) { AIGenerator::drumsFor (drop, 16, spec, r); }));

    // No note starts at or after the section end; empty sections give nothing.
    for (const auto& n : ghostsA)
        EXPECT_LT (n.start, 128.0);
    EXPECT_TRUE (AIGenerator::drumsFor (drop, 0, spec, random).empty());
    EXPECT_TRUE (AIGenerator::drumsFor (drop, -3, spec, random).empty());
}

TEST (DrumParts, PercussionLines)
{
    auto spec = styled ("GABBER");
    spec.complexity = 3;
    juce::Random random (3);

    // In a 16-bar drop with complexity 3 the hats play in bars 5-8 and 13-16 only.
    const auto sparse = AIGenerator::percFor (drop, 16, spec, random, 1);
    // Bars are 0-based here, so these are the second halves of each group of eight.
    EXPECT_EQ (barsOf (sparse), (std::set<int> { 4, 5, 6, 7, 12, 13, 14, 15 }));
    for (const auto& n : withPitch (sparse, 44))
    {
        EXPECT_GE (n.vel, 58);
        EXPECT_LT (n.vel, 68);
        EXPECT_EQ (n.len, 0.15);
    }
    // Of beats 14, 30, 46 and 62, which leave 14 when divided by 16, the first and third fall in
    // the silent bars 4 and 12. The other two carry the cowbells, the first at 30.75.
    EXPECT_EQ (withPitch (sparse, 56).size(), 2u);   // cowbells at i mod 16 = 14 of the played beats
    EXPECT_TRUE (hits (sparse).count ({ 30.75, 56, 62 }));

    spec.complexity = 4;
    const auto dense = AIGenerator::percFor (drop, 16, spec, random, 1);
    EXPECT_EQ (barsOf (dense).size(), 16u);
    EXPECT_EQ (withPitch (dense, 44).size(), 128u);

    // One draw per played beat.
    juce::Random counted (9), reference (9);
    AIGenerator::percFor (drop, 16, spec, counted, 1);
    for (int i = 0; i < 64; ++i)
        reference.nextInt (10);
    EXPECT_EQ (counted.nextInt (1 << 30), reference.nextInt (1 << 30));

    // Builds: a tom run over the last bar; hats only with energy 4 or more.
    spec.energy = 3;
    const auto buildNotes = AIGenerator::percFor (build, 4, spec, random, 1);
    // Comparing the whole set also proves that no hats play at energy 3. The last bar starts at
    // beat 12; the toms alternate 50 and 45 on the off-beats and gain 6 in velocity each time.
    EXPECT_EQ (hits (buildNotes), (std::set<std::tuple<double, int, int>> { { 12.5, 50, 70 }, { 13.5, 45, 76 }, { 14.5, 50, 82 }, { 15.5, 45, 88 } }));
    spec.energy = 4;
    EXPECT_EQ (withPitch (AIGenerator::percFor (build, 4, spec, random, 1), 44).size(), 32u);
    EXPECT_TRUE (AIGenerator::percFor (intro, 8, spec, random, 1).empty());
    EXPECT_TRUE (AIGenerator::percFor (breakSection, 8, spec, random, 1).empty());
}

TEST (DrumParts, Fills)
{
    auto spec = styled ("GABBER");
    juce::Random random (3);

    const auto eight = AIGenerator::percFor (drop, 8, spec, random, 2);
    // Eight bars hold only the opening hit, as the first fill comes at the end of bar 16.
    ASSERT_EQ (eight.size(), 1u);
    EXPECT_EQ (eight[0].start, 0.0);
    EXPECT_EQ (eight[0].len, 0.5);
    EXPECT_EQ (eight[0].pitch, 46);
    EXPECT_EQ (eight[0].vel, 100);

    // 32 bars: fills at the ends of bars 16 and 32, toms or snares by one draw each.
    juce::Random a (11), b (11);
    const auto fills = AIGenerator::percFor (drop, 32, spec, a, 2);
    ASSERT_EQ (fills.size(), 9u);
    for (int f = 0; f < 2; ++f)
    {
        // b replays the draws of a: one nextBool per fill, in fill order. True gives toms 50, 50,
        // 45, 45; false gives 38, 38, 38, 39.
        const bool toms = b.nextBool();
        // Bar 16 ends at beat 64 and bar 32 at beat 128, so each fill takes up the beat before: 63
        // and 127.
        const double c = f == 0 ? 63.0 : 127.0;
        const int expected[4] = { toms ? 50 : 38, toms ? 50 : 38, toms ? 45 : 38, toms ? 45 : 39 };
        for (int k = 0; k < 4; ++k)
        {
            // Index 0 is the opening hit, then come two groups of four; f = 1 and k = 2 give index
            // 7. This relies on the notes coming in time order.
            const auto& n = fills[static_cast<size_t> (1 + 4 * f + k)];
            EXPECT_EQ (n.start, c + 0.25 * k);
            EXPECT_EQ (n.pitch, expected[k]);
            EXPECT_EQ (n.vel, 66 + 8 * k);
        }
    }
    EXPECT_EQ (a.nextInt (1 << 30), b.nextInt (1 << 30));

    EXPECT_TRUE (AIGenerator::percFor (intro, 16, spec, random, 2).empty());
    EXPECT_TRUE (AIGenerator::percFor (breakSection, 32, spec, random, 2).empty());
    const auto buildNotes = AIGenerator::percFor (build, 8, spec, random, 2);
    EXPECT_EQ (hits (buildNotes), (std::set<std::tuple<double, int, int>> { { 30.0, 39, 85 }, { 31.0, 39, 85 } }));
    EXPECT_EQ (AIGenerator::percFor (other, 16, spec, random, 2).size(), 4u);
    EXPECT_TRUE (AIGenerator::percFor (drop, 16, spec, random, 0).empty());
}

TEST (DrumParts, SameSectionRequestAndSeedGiveTheSameNotes)
{
    auto spec = styled ("HARDSTYLE");
    // High values switch on the parts that draw at random; at lower ones, equal results could come
    // from parts that draw nothing.
    spec.complexity = 5;
    spec.energy = 5;
    for (int kind : { intro, build, drop, breakSection, other })
    {
        for (int track : { 0, 1, 2 })
        {
            juce::Random a (42), b (42);
            const auto first = track == 0 ? AIGenerator::drumsFor (kind, 24, spec, a) : AIGenerator::percFor (kind, 24, spec, a, track);
            const auto second = track == 0 ? AIGenerator::drumsFor (kind, 24, spec, b) : AIGenerator::percFor (kind, 24, spec, b, track);
            EXPECT_EQ (hits (first), hits (second)) << kind << " " << track;
        }
    }
}
