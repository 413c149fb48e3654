/*
 * Checks the melody generators against seeded random numbers. Most tests hand one juce::Random to
 * the generator and keep a second one with the same seed, which either drives a repeat call or
 * replays by hand the draws the generator should have made. Comparing the next value of both
 * afterwards shows that the same number of draws was used, so an extra or missing draw fails even
 * where the notes agree. leadMotif builds on leadForStyle and also consults the process-wide
 * memory, which is why the fixture reloads that memory around each test.
 */
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AIMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using zdaw::AIGenerator;
    using zdaw::AISpec;
    using zdaw::Note;

    // Semitone offsets from the root, ascending and within one octave. The pad test indexes them
    // by scale degree modulo 7, so seven entries are needed.
    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };
    const std::vector<int> phrygian { 0, 1, 3, 5, 7, 8, 10 };
    const std::vector<int> major { 0, 2, 4, 5, 7, 9, 11 };

    // Compares start and length exactly, without a tolerance: equal seeds must run through the
    // same arithmetic and give identical doubles.
    bool sameNotes (const std::vector<Note>& a, const std::vector<Note>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].start != b[i].start || a[i].len != b[i].len || a[i].pitch != b[i].pitch || a[i].vel != b[i].vel)
                return false;
        return true;
    }

    // Acidity stays at the AISpec default here; the acid tests set it afterwards.
    AISpec specFor (const juce::String& style, int darkness = 4, int complexity = 3)
    {
        AISpec s;
        s.style = style;
        s.darkness = darkness;
        s.complexity = complexity;
        return s;
    }

    // Motifs added by a test live in the process-wide memory until the next load. Loading before
    // and after each test drops them, so a liked lead added in one test cannot change the scores
    // or draws of another.
    class AIMelodicTest : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override { zdaw::aiMemory().load(); }
        void TearDown() override { zdaw::aiMemory().load(); }
    };
}

TEST_F (AIMelodicTest, NearestScaleToneTakesTheFirstOnTies)
{
    // 4 lies one semitone from both 3 and 5, and 6 from both 5 and 7; the tone listed first in the
    // scale wins.
    EXPECT_EQ (AIGenerator::nearestScaleTone (4, minor), 3);
    EXPECT_EQ (AIGenerator::nearestScaleTone (6, minor), 5);
    EXPECT_EQ (AIGenerator::nearestScaleTone (11, minor), 12);   // the root's octave is tried first
    // -1 is one away from 0 and from -2, which is 10 an octave down; the root wins again.
    EXPECT_EQ (AIGenerator::nearestScaleTone (-1, minor), 0);
    // 13 is 1 + 12 and, below, -13 is 11 - 24. Both are scale tones already and must come back
    // unchanged, also more than an octave from the root.
    EXPECT_EQ (AIGenerator::nearestScaleTone (13, phrygian), 13);
    EXPECT_EQ (AIGenerator::nearestScaleTone (-13, major), -13);
}

TEST_F (AIMelodicTest, LeadCandidatesOfEveryStyleKeepTheirShape)
{
    for (const auto& style : AISpec::genres())
        for (int darkness : { 3, 5 })
            for (int complexity : { 2, 5 })
                for (int seed = 1; seed <= 6; ++seed)
                {
                    SCOPED_TRACE (style + " dark " + juce::String (darkness) + " complex " + juce::String (complexity)
                                  + " seed " + juce::String (seed));
                    const auto spec = specFor (style, darkness, complexity);
                    juce::Random r (seed), again (seed);
                    const auto lead = AIGenerator::leadForStyle (spec, minor, r);
                    ASSERT_FALSE (lead.empty());
                    EXPECT_TRUE (sameNotes (lead, AIGenerator::leadForStyle (spec, minor, again)));
                    // Equal notes alone would not show equal use of the generator; the next draw
                    // does.
                    EXPECT_EQ (r.nextInt (1 << 30), again.nextInt (1 << 30));

                    // Below any valid start, so that a first note on beat 0 passes the strictly
                    // rising check. Two notes on the same start would fail it.
                    double lastStart = -1.0;
                    for (const auto& n : lead)
                    {
                        // Pitches are relative to the root here; leadMotif adds the real root
                        // later.
                        EXPECT_GE (n.pitch, -7);
                        EXPECT_LE (n.pitch, 19);
                        EXPECT_GT (n.start, lastStart);
                        EXPECT_LT (n.start, 32.0);
                        lastStart = n.start;
                        // Sixteenth within the bar: start 6.0 gives 24 % 16 = 8, a beat, so
                        // velocity 110; start 5.25 gives 21 % 16 = 5, between beats, so 96.
                        const int step = juce::roundToInt (n.start * 4.0) % 16;
                        EXPECT_EQ (n.vel, step % 4 == 0 ? 110 : 96);
                    }
                    // Ends on the root, held to the end of the eighth bar (before the 0.92 factor).
                    EXPECT_EQ (lead.back().pitch, 0);
                    // Dividing by 0.92 recovers the unshortened length: a last note at 30 has
                    // length 1.84, and 30 + 1.84 / 0.92 = 32.
                    EXPECT_NEAR (lead.back().start + lead.back().len / 0.92, 32.0, 1e-9);
                }
}

TEST_F (AIMelodicTest, TranceArpeggiosAndTechnoChordTones)
{
    for (int seed = 1; seed <= 20; ++seed)
    {
        juce::Random r (seed);
        const auto lead = AIGenerator::leadForStyle (specFor ("HARD TRANCE", 3, 3), minor, r);
        int inBar[8] {};
        for (const auto& n : lead)
            ++inBar[(int) (n.start / 4.0)];
        // The set-A rhythm of this family is the sixteen sixteenths: arpeggios on every even bar.
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ (inBar[b], b % 2 == 0 ? 16 : 7) << seed;
        // Events 4..7 of each group of eight an octave above events 0..3 (bar 0, chord on the root).
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (lead[(size_t) j + 4].pitch % 12, lead[(size_t) j].pitch % 12) << seed;

        // The probe repeats only the first draw of the techno lead, the one that picks among three
        // progressions.
        juce::Random t (seed), probe (seed);
        const auto techno = AIGenerator::leadForStyle (specFor ("TECHNO", 4, 3), minor, t);
        if (probe.nextInt (3) != 0)
            continue;   // only progression 0, 0, 0, 0 stays on the root's chord
        // Written as i + 1 < size() so that the unsigned size cannot wrap. The last note is left
        // out, as it is set to the root whatever the chord.
        for (size_t i = 0; i + 1 < techno.size(); ++i)
        {
            // The remainder of a negative number is negative in C++; adding 12 first turns -5 into
            // 7, the fifth.
            const int pc = ((techno[i].pitch % 12) + 12) % 12;
            EXPECT_TRUE (pc == 0 || pc == 3 || pc == 7) << seed << " pitch " << techno[i].pitch;
        }
    }
}

TEST_F (AIMelodicTest, LeadMotifScoresTheCandidatesAfterMakingThem)
{
    const auto spec = specFor ("HARDSTYLE");
    for (int seed = 1; seed <= 5; ++seed)
    {
        // The replay must keep the order of draws: all ten candidates first, then one float for
        // each. Mixing the two would give different candidates from the second one on.
        juce::Random r (seed), replay (seed);
        const auto motif = AIGenerator::leadMotif (spec, minor, 69, r);
        std::vector<std::vector<Note>> candidates;
        for (int i = 0; i < 10; ++i)
            candidates.push_back (AIGenerator::leadForStyle (spec, minor, replay));
        size_t best = 0;
        float bestDraw = -1.0f;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const float draw = replay.nextFloat();   // the empty memory scores every candidate 0
            // Strictly greater, so the earlier candidate wins a tie; starting at -1 lets the first
            // one win even with a draw of 0.
            if (draw > bestDraw)
            {
                bestDraw = draw;
                best = i;
            }
        }
        auto expected = candidates[best];
        for (auto& n : expected)
            n.pitch += 69;
        EXPECT_TRUE (sameNotes (motif, expected)) << seed;
        EXPECT_EQ (r.nextInt (1 << 30), replay.nextInt (1 << 30)) << seed;
        EXPECT_EQ (motif.back().pitch, 69);
    }

    // With a liked lead of the family, recombined and varied candidates join in (more draws).
    zdaw::aiMemory().add (true, { "STYLE", "goed", 1, { { 0, 1, 0, 100 }, { 1, 1, 3, 100 }, { 2, 1, 7, 100 }, { 3, 1, 5, 100 } } });
    // The liked motif is of family STYLE, to which HARDSTYLE belongs, so it takes part here. The
    // result must still depend on the seed and the memory alone.
    juce::Random a (3), b (3);
    const auto first = AIGenerator::leadMotif (spec, minor, 60, a);
    EXPECT_TRUE (sameNotes (first, AIGenerator::leadMotif (spec, minor, 60, b)));
    // d replays exactly the ten leads and ten floats of the empty-memory case. If c ended at the
    // same point, the liked lead would have added no draws.
    juce::Random c (3), d (3);
    AIGenerator::leadMotif (spec, minor, 60, c);
    for (int i = 0; i < 10; ++i)
        AIGenerator::leadForStyle (spec, minor, d);
    for (int i = 0; i < 10; ++i)
        d.nextFloat();
    EXPECT_NE (c.nextInt (1 << 30), d.nextInt (1 << 30));
}

TEST_F (AIMelodicTest, AcidRiffsFillTheFirstHalfAndCopyIt)
{
    for (const auto& style : AISpec::genres())
        for (int acidity : { 1, 5 })
            for (int seed = 1; seed <= 8; ++seed)
            {
                SCOPED_TRACE (style + " acid " + juce::String (acidity) + " seed " + juce::String (seed));
                auto spec = specFor (style, 5, 4);
                spec.acidity = acidity;
                juce::Random r (seed), again (seed);
                const auto riff = AIGenerator::acidRiff (spec, minor, 36, r);
                EXPECT_TRUE (sameNotes (riff, AIGenerator::acidRiff (spec, minor, 36, again)));
                // The second half is the first one shifted by two beats, so an odd size would make
                // the pairing by i + half meaningless.
                ASSERT_EQ (riff.size() % 2, 0u);
                const size_t half = riff.size() / 2;
                const bool hardTechno = style == "HARDTECHNO" || style == "SCHRANZ" || style == "RUMBLE TECHNO";
                for (size_t i = 0; i < half; ++i)
                {
                    const auto& n = riff[i];
                    EXPECT_LT (n.start, 2.0);
                    EXPECT_TRUE (n.vel == 127 || n.vel == 92 || (half == 1 && n.vel == 110));
                    EXPECT_GE (n.pitch, 36 - 12);
                    EXPECT_LE (n.pitch, 36 + 12);
                    // The replacement for an empty riff is known by its velocity 110, as ordinary
                    // steps have 127 or 92. It keeps length 0.18 in hard techno too, where other
                    // short notes last 0.14.
                    const bool fallback = half == 1 && n.vel == 110;
                    EXPECT_TRUE (n.len == 0.32 || n.len == (hardTechno && ! fallback ? 0.14 : 0.18)) << n.len;
                    EXPECT_DOUBLE_EQ (riff[i + half].start, n.start + 2.0);
                    EXPECT_EQ (riff[i + half].len, n.len);
                }

                juce::Random l (seed);
                // The memory holds no acid motifs here, so this also requires notes when there is
                // nothing to learn from.
                const auto learned = AIGenerator::acidLearned (spec, minor, 45, l);
                ASSERT_FALSE (learned.empty());
                for (const auto& n : learned)
                    EXPECT_LT (n.start, 4.0);
            }

    // Hard techno keeps no step on the beat unless its draw was exactly 0; an empty riff
    // becomes one note at beat 0.5.
    auto spec = specFor ("HARDTECHNO", 3, 3);
    // Low acidity and many seeds, to give the rare empty riff a chance to occur.
    spec.acidity = 1;
    for (int seed = 1; seed <= 400; ++seed)
    {
        juce::Random r (seed);
        const auto riff = AIGenerator::acidRiff (spec, minor, 36, r);
        for (const auto& n : riff)
            if (n.start == 0.0 || n.start == 1.0)
                ADD_FAILURE() << "note on the beat, seed " << seed;
        // Two notes are the single fallback note and its copy two beats later.
        if (riff.size() == 2 && riff[0].vel == 110)
        {
            EXPECT_EQ (riff[0].start, 0.5);
        }
    }
}

TEST_F (AIMelodicTest, VariationMovesOffBarNotesAndLandsTheLastOne)
{
    // Beats 0 and 4 are bar lines, 1 and 5.5 are not. The last pitch, 65, is neither root nor
    // fifth, so it has to be moved.
    const std::vector<Note> notes { { 0, 1, 60, 100 }, { 1, 1, 62, 100 }, { 4, 1, 63, 100 }, { 5.5, 1, 65, 100 } };
    for (int seed = 1; seed <= 30; ++seed)
    {
        juce::Random r (seed);
        const auto v = AIGenerator::variation (notes, minor, 0, r, 0.0f);
        EXPECT_EQ (v[0].pitch, 60);   // on bar lines: never moved
        EXPECT_EQ (v[1].pitch, 62);   // amount 0
        EXPECT_EQ (v[2].pitch, 63);
        EXPECT_TRUE (v[3].pitch == 60 || v[3].pitch == 67) << v[3].pitch;   // the root or the fifth degree

        juce::Random m (seed);
        const auto moved = AIGenerator::variation (notes, minor, 0, m, 1.0f);
        EXPECT_EQ (moved[0].pitch, 60);
        EXPECT_NE (moved[1].pitch, 62);   // moved by one or two degrees
        EXPECT_TRUE (std::find (minor.begin(), minor.end(), ((moved[1].pitch % 12) + 12) % 12) != minor.end());
        // From 62, two degrees down is 58 and two up is 65, so 4 semitones is the widest move in
        // this scale.
        EXPECT_LE (std::abs (moved[1].pitch - 62), 5);
    }

    // The last note on the fifth degree stays, and takes no draw.
    juce::Random r (4), replay (4);
    // 67 % 12 = 7 is the fifth degree already, so no draw chooses between root and fifth.
    const auto kept = AIGenerator::variation ({ { 2, 1, 67, 100 } }, minor, 0, r, 0.0f);
    EXPECT_EQ (kept[0].pitch, 67);
    replay.nextFloat();   // the one draw for the off-bar note
    EXPECT_EQ (r.nextInt (1 << 30), replay.nextInt (1 << 30));
}

TEST_F (AIMelodicTest, BassLinesAndPadChords)
{
    for (const auto& style : AISpec::genres())
    {
        SCOPED_TRACE (style);
        const auto spec = specFor (style, 3, 4);
        juce::Random r (2), replay (2);
        const auto bass = AIGenerator::bassLine (spec, minor, 33, r, 0);
        // SCHRANZ is named separately because it does not contain the word TECHNO.
        const bool techno = style.contains ("TECHNO") || style == "SCHRANZ";
        const bool family = zdaw::AIMemory::family (style) == "STYLE";
        EXPECT_EQ (bass.size(), techno ? 48u : family ? 16u : 20u);
        for (const auto& n : bass)
        {
            const int bar = (int) (n.start / 4.0);
            // Root offset for each of the four bars; every note sits on it or an octave higher.
            const int roots[] = { 0, 0, 8, 10 };
            EXPECT_TRUE (n.pitch == 33 + roots[bar] || n.pitch == 45 + roots[bar]) << n.pitch;
            EXPECT_LT (n.start, 16.0);
        }
        // Techno takes sixteen floats for the whole line; the other styles take none.
        if (techno)
            for (int i = 0; i < 16; ++i)
                replay.nextFloat();
        EXPECT_EQ (r.nextInt (1 << 30), replay.nextInt (1 << 30));

        juce::Random third (2);
        const auto held = AIGenerator::bassLine (spec, minor, 33, third, 2);
        ASSERT_EQ (held.size(), 1u);
        EXPECT_EQ (held[0].len, 15.5);
        EXPECT_EQ (held[0].pitch, 33);
    }

    // Dark songs: the third and fourth bars on the nearest tones to 1 and 0.
    juce::Random r (1);
    // Phrygian contains 1, so the third bar gives 33 + 1 = 34. In minor, 1 would tie between 0 and
    // 2 and the difference would not show.
    const auto dark = AIGenerator::bassLine (specFor ("UPTEMPO", 5), phrygian, 33, r, 1);
    EXPECT_EQ (dark[8].pitch, 34);
    EXPECT_EQ (dark[12].pitch, 33);

    // Pads: one draw picks the progression; triads on scale degrees, 8 beats each.
    for (int seed = 1; seed <= 20; ++seed)
    {
        juce::Random p (seed), replay (seed);
        const auto pads = AIGenerator::padChords (AISpec(), minor, 57, p);
        const int progressions[4][4] = { { 0, 5, 3, 4 }, { 0, 3, 5, 4 }, { 0, 6, 5, 4 }, { 0, 4, 5, 3 } };
        const auto& progression = progressions[replay.nextInt (4)];
        EXPECT_EQ (p.nextInt (1 << 30), replay.nextInt (1 << 30));
        ASSERT_EQ (pads.size(), 12u);
        for (int i = 0; i < 4; ++i)
        {
            const int d = progression[i];
            EXPECT_EQ (pads[(size_t) i * 3].start, 8.0 * i);
            EXPECT_EQ (pads[(size_t) i * 3].len, 8.0);
            EXPECT_EQ (pads[(size_t) i * 3].vel, 80);
            EXPECT_EQ (pads[(size_t) i * 3].pitch, 57 + minor[(size_t) d]);
            // Degrees past the seventh wrap into the next octave. For d = 5 the chord is 57 + 8 =
            // 65, then degree 7 % 7 = 0 with 12 added, 69, then degree 9 % 7 = 2, 57 + 3 + 12 =
            // 72.
            EXPECT_EQ (pads[(size_t) i * 3 + 1].pitch, 57 + minor[(size_t) (d + 2) % 7] + (d + 2 >= 7 ? 12 : 0));
            EXPECT_EQ (pads[(size_t) i * 3 + 2].pitch, 57 + minor[(size_t) (d + 4) % 7] + (d + 4 >= 7 ? 12 : 0));
        }
    }
}
