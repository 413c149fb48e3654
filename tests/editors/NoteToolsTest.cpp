/*
 * Checks the menu-driven note editing tools by running each on small hand-made note lists and
 * comparing the edited list with expected numbers. Most tests are tables: a case names a tool
 * number, input notes and a clip length, goes through the shared runner into applyNoteMenu, and
 * the result is compared note by note, so the order of the output counts too. Tools that use
 * chance get a generator with a fixed seed and are checked against ranges instead of exact values.
 * Positions and lengths are in beats, pitches and velocities stay within 0..127.
 */
#include "editors/core/NoteTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using zdaw::Note;
namespace ct = zdaw::cliptools;

namespace
{
    // Semitone offsets above the root, not pitches: with root 60 they stand for 60, 62, 64, 65,
    // 67, 69 and 71, and repeat every octave.
    const std::vector<int> cMajor { 0, 2, 4, 5, 7, 9, 11 };

    Note note (double s, double l, int p = 60, int v = 100) { return Note { s, l, p, v }; }

    // Takes the notes by value because the tool edits its list in place; the caller's input stays
    // as it was and can be compared with the result. The tool number is relative to menuBase, and
    // a number outside the table fails the test here.
    std::vector<Note> run (int tool, std::vector<Note> notes, double clipBeats, int seed = 1,
                           int root = 60, const std::vector<int>& scale = cMajor)
    {
        juce::Random random (seed);
        EXPECT_TRUE (ct::applyNoteMenu (ct::menuBase + tool, ct::menuBase, notes, clipBeats, root, scale, random));
        return notes;
    }

    struct Expect
    {
        double s, l;
        int p, v;
    };

    void expectNotes (const std::vector<Note>& got, const std::vector<Expect>& want, const char* what)
    {
        // A size mismatch leaves this helper at once, which keeps the loop below from indexing
        // past the shorter list. The calling test itself carries on.
        ASSERT_EQ (got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].start, want[i].s, 1e-9) << what << " note " << i;
            EXPECT_NEAR (got[i].len, want[i].l, 1e-9) << what << " note " << i;
            EXPECT_EQ (got[i].pitch, want[i].p) << what << " note " << i;
            EXPECT_EQ (got[i].vel, want[i].v) << what << " note " << i;
        }
    }

    struct Case
    {
        const char* what;
        int tool;
        std::vector<Note> in;
        double clipBeats;
        std::vector<Expect> out;
    };

    void runCases (const std::vector<Case>& cases)
    {
        // Each case builds its own generator from seed 1, so adding or reordering cases does not
        // change the results of the others.
        for (const auto& c : cases)
            expectNotes (run (c.tool, c.in, c.clipBeats), c.out, c.what);
    }
}

TEST (NoteToolsTest, IdsOutsideTheTableChangeNothing)
{
    // These are the gaps between the groups of tool numbers, plus 0, the number just past the end
    // and a negative one.
    for (const int tool : { 0, 8, 9, 17, 19, 27, 29, 34, 39, 45, -100 })
    {
        std::vector<Note> notes { note (0.3, 0.7) };
        juce::Random random (1);
        EXPECT_FALSE (ct::applyNoteMenu (ct::menuBase + tool, ct::menuBase, notes, 16.0, 60, cMajor, random)) << tool;
        expectNotes (notes, { { 0.3, 0.7, 60, 100 } }, "unknown id");
    }
    // The return value tells whether the id is known, not whether a note changed: a known tool on
    // an empty list still answers true. This call also relies on the default for the random
    // argument.
    std::vector<Note> none;
    EXPECT_TRUE (ct::applyNoteMenu (ct::menuBase + 1, ct::menuBase, none, 16.0, 60, cMajor));
    EXPECT_TRUE (none.empty());
}

TEST (NoteToolsTest, Quantising)
{
    // Lengths round to the grid too, but not below half a step: on the 1/4 grid 0.3 would round to
    // 0 and becomes 0.5, while 1.5 becomes 2. Swing moves each second sixteenth to a share of its
    // eighth: at 66 the note at 0.25 goes to 0.66 * 0.5 = 0.33 and the one at 0.75 to 0.5 + 0.33 =
    // 0.83.
    runCases ({
        { "1/4", 1, { note (1.4, 0.3) }, 16.0, { { 1.0, 0.5, 60, 100 } } },
        { "1/4 halves away from zero", 1, { note (2.5, 1.5) }, 16.0, { { 3.0, 2.0, 60, 100 } } },
        { "1/8", 2, { note (0.7, 0.1) }, 16.0, { { 0.5, 0.25, 60, 100 } } },
        { "1/16", 3, { note (0.13, 0.26) }, 16.0, { { 0.25, 0.25, 60, 100 } } },
        { "1/32 never before 0", 4, { note (-0.01, 0.06) }, 16.0, { { 0.0, 0.0625, 60, 100 } } },
        { "swing 66", 6, { note (0.0, 0.25), note (0.25, 0.1), note (0.5, 0.01), note (0.75, 0.3) }, 16.0,
          { { 0.0, 0.25, 60, 100 }, { 0.33, 0.125, 60, 100 }, { 0.5, 0.125, 60, 100 }, { 0.83, 0.25, 60, 100 } } },
        { "swing 56", 5, { note (0.26, 0.5) }, 16.0, { { 0.28, 0.5, 60, 100 } } },
        { "starts only", 7, { note (0.3, 0.7) }, 16.0, { { 0.25, 0.7, 60, 100 } } },
    });
}

TEST (NoteToolsTest, TransposingAndThePullIntoTheKey)
{
    // Pitches past either end are held at the limit, not dropped. A pitch equally far from two key
    // notes goes to the lower one: 61 lies between 60 and 62 and becomes 60. For 49 the distance
    // to the root is -11, which must wrap to 1 above the C at 48 for the same rule to give 48.
    runCases ({
        { "+1 octave held at 127", 10, { note (0, 1, 120) }, 4.0, { { 0, 1, 127, 100 } } },
        { "-1 octave held at 0", 11, { note (0, 1, 5) }, 4.0, { { 0, 1, 0, 100 } } },
        { "-1 semitone on 0", 13, { note (0, 1, 0) }, 4.0, { { 0, 1, 0, 100 } } },
        { "+ fifth", 14, { note (0, 1, 60) }, 4.0, { { 0, 1, 67, 100 } } },
        { "- fourth", 15, { note (0, 1, 60) }, 4.0, { { 0, 1, 55, 100 } } },
        { "C major: 61 ties to C, 66 to F, 64 stays", 16, { note (0, 1, 61), note (1, 1, 66), note (2, 1, 64) }, 4.0,
          { { 0, 1, 60, 100 }, { 1, 1, 65, 100 }, { 2, 1, 64, 100 } } },
        { "below the root", 16, { note (0, 1, 49) }, 4.0, { { 0, 1, 48, 100 } } },
    });

    // The first offset's octave up is tried before the next offset: 71 over root 60 in {0, 10} is 72.
    EXPECT_EQ (ct::pullIntoKey (71, 60, { 0, 10 }), 72);
    // 127 lies 67 semitones above the root, five octaves and 7, so it is already in the scale and
    // stays.
    EXPECT_EQ (ct::pullIntoKey (127, 60, cMajor), 127);
}

TEST (NoteToolsTest, RootIsTheKeyClassAtOrBelowTheMeanPitch)
{
    EXPECT_EQ (ct::rootFor ({}, 9), 57);                                  // mean 60: A below it
    EXPECT_EQ (ct::rootFor ({ note (0, 1, 69) }, 9), 69);                 // on the mean itself
    EXPECT_EQ (ct::rootFor ({ note (0, 1, 60), note (1, 1, 63) }, 0), 60); // integer mean 61
    // The root is not held to 0..127: the nearest pitch of class 9 at or below 2 is -3.
    EXPECT_EQ (ct::rootFor ({ note (0, 1, 2) }, 9), -3);
}

TEST (NoteToolsTest, VelocityShapes)
{
    // The ramps span 50 to 127, 77 steps over the clip. At beat 4 of 16 that adds 19.25, cut to
    // 19, giving 69; dying away at beat 8 takes off 38.5, cut to 38, giving 89. In the half-beat
    // clip the position is divided by 1, so 0.25 gives 69 again. The start at 3.005 shows that a
    // note slightly off the beat still gets the beat's accent.
    runCases ({
        { "all hard", 20, { note (0, 1, 60, 3) }, 4.0, { { 0, 1, 60, 127 } } },
        { "all even", 21, { note (0, 1, 60, 3) }, 4.0, { { 0, 1, 60, 96 } } },
        { "crescendo over 4 bars", 22, { note (0, 0.1), note (4, 0.1), note (15.9, 0.1) }, 16.0,
          { { 0, 0.1, 60, 50 }, { 4, 0.1, 60, 69 }, { 15.9, 0.1, 60, 126 } } },
        { "crescendo of a short clip counts one beat", 22, { note (0.25, 0.1) }, 0.5, { { 0.25, 0.1, 60, 69 } } },
        { "dying away", 23, { note (0, 0.1), note (8, 0.1) }, 16.0, { { 0, 0.1, 60, 127 }, { 8, 0.1, 60, 89 } } },
        { "accents on the beats", 24, { note (2, 0.1), note (2.5, 0.1), note (3.005, 0.1) }, 16.0,
          { { 2, 0.1, 60, 120 }, { 2.5, 0.1, 60, 84 }, { 3.005, 0.1, 60, 120 } } },
        { "accents on the off-beats", 25, { note (2, 0.1), note (2.5, 0.1) }, 16.0,
          { { 2, 0.1, 60, 84 }, { 2.5, 0.1, 60, 120 } } },
    });
}

TEST (NoteToolsTest, HumanisingStaysWithinItsRangesForEverySeed)
{
    for (int seed = 1; seed <= 40; ++seed)
    {
        // The inputs sit on the edges: a start at 0 and velocities 1 and 127 would leave their
        // ranges for many random shifts if the results were not held.
        std::vector<Note> in { note (0.0, 0.5, 60, 1), note (1.0, 0.5, 62, 127), note (2.0, 0.5, 64, 80) };
        const auto out = run (26, in, 16.0, seed);
        ASSERT_EQ (out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            EXPECT_GE (out[i].start, 0.0);
            // The tiny extra allows for rounding in the subtraction, not for a larger shift.
            EXPECT_LE (std::abs (out[i].start - in[i].start), 0.012 + 1e-12);
            EXPECT_LE (std::abs (out[i].vel - in[i].vel), 14);
            EXPECT_GE (out[i].vel, 1);
            EXPECT_LE (out[i].vel, 127);
            EXPECT_EQ (out[i].pitch, in[i].pitch);
        }
    }
    // Seeded, the tool is repeatable.
    const std::vector<Note> in { note (1.0, 0.5, 60, 80), note (2.0, 0.5, 60, 80) };
    const auto a = run (26, in, 16.0, 7), b = run (26, in, 16.0, 7);
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].start, b[i].start);
        EXPECT_EQ (a[i].vel, b[i].vel);
    }
}

TEST (NoteToolsTest, LengthAndTempo)
{
    // Legato sorts by start and stretches each note to the next later start, so both notes at 0
    // reach 1, and the last one reaches the clip end: 8 - 1 = 7. Staccato shortens to 0.12 but
    // does not lengthen the note of 0.05. At half speed the note of 3 beats doubles to 6 and is
    // cut to 4, and the one at 3 would start at 6, outside the clip.
    runCases ({
        { "legato with equal starts", 30, { note (1, 0.1), note (0, 0.1), note (0, 0.2) }, 8.0,
          { { 0, 1, 60, 100 }, { 0, 1, 60, 100 }, { 1, 7, 60, 100 } } },
        { "legato keeps a minimum", 30, { note (0, 0.1), note (0.01, 0.1) }, 8.0,
          { { 0, 0.05, 60, 100 }, { 0.01, 7.99, 60, 100 } } },
        { "staccato", 31, { note (0, 1), note (1, 0.05) }, 8.0, { { 0, 0.12, 60, 100 }, { 1, 0.05, 60, 100 } } },
        { "half speed drops what leaves the clip", 32, { note (0, 3), note (3, 1) }, 4.0, { { 0, 4, 60, 100 } } },
        { "double speed", 33, { note (2, 1) }, 4.0, { { 1, 0.5, 60, 100 } } },
    });
}

TEST (NoteToolsTest, MelodyTools)
{
    // Reversing puts a note at clip length - start - length: 4 - 2 - 0.5 = 1.5. The mirror turns
    // around the first note's pitch, so 64 becomes 2 * 60 - 64 = 56. Added octaves follow the
    // originals, 20 softer but at least 1. Duplicates are looked for between neighbours after
    // sorting, which is why a different pitch in between keeps both.
    runCases ({
        { "reverse", 41, { note (0, 1), note (2, 0.5, 62) }, 4.0, { { 1.5, 0.5, 62, 100 }, { 3, 1, 60, 100 } } },
        { "reverse of a note longer than the clip", 41, { note (1, 5) }, 4.0, { { 0, 4, 60, 100 } } },
        { "mirror", 42, { note (0, 1, 60), note (1, 1, 64), note (2, 1, 67) }, 4.0,
          { { 0, 1, 60, 100 }, { 1, 1, 56, 100 }, { 2, 1, 53, 100 } } },
        { "mirror held to 0..127", 42, { note (0, 1, 100), note (1, 1, 20) }, 4.0,
          { { 0, 1, 100, 100 }, { 1, 1, 127, 100 } } },
        { "octave added", 43, { note (0, 1, 120, 10), note (1, 1, 60, 90) }, 4.0,
          { { 0, 1, 120, 10 }, { 1, 1, 60, 90 }, { 0, 1, 127, 1 }, { 1, 1, 72, 70 } } },
        { "duplicates removed", 44, { note (1.00005, 1), note (1.0, 1) }, 4.0, { { 1.0, 1, 60, 100 } } },
        { "a pitch between keeps both", 44, { note (1.00005, 1), note (1.0, 1), note (1.0, 1, 64) }, 4.0,
          { { 1.0, 1, 60, 100 }, { 1.0, 1, 64, 100 }, { 1.00005, 1, 60, 100 } } },
    });
}

TEST (NoteToolsTest, EveryToolDropsNotesAtTheClipEndAndKeepsLengthsInside)
{
    for (int tool = 1; tool <= 44; ++tool)
    {
        // The numbering has gaps, and the runner would report a failure for an unknown number.
        if (! ct::isTool (tool))
            continue;
        // The three notes overrun the end, start on it, and start half a millionth of a beat
        // before it. The last lies within the margin of one millionth and counts as being at the
        // end.
        const auto out = run (tool, { note (1.0, 9.0), note (4.0, 1.0), note (4.0 - 0.0000005, 1.0) }, 4.0);
        for (const auto& n : out)
        {
            EXPECT_LT (n.start, 4.0 - 0.000001) << "tool " << tool;
            EXPECT_LE (n.start + n.len, 4.0 + 1e-9) << "tool " << tool;
        }
    }
}

TEST (NoteToolsTest, VariationStaysInTheKeyAndMovesAboutThreeInTen)
{
    // The notes fill 100 beats of a 400-beat clip, so none is lost at the end, and both pitches
    // are in C major.
    std::vector<Note> in;
    for (int i = 0; i < 400; ++i)
        in.push_back (note (i * 0.25, 0.25, i % 2 == 0 ? 60 : 67));

    for (const int seed : { 26, 40 })
    {
        const auto out = run (40, in, 400.0, seed, 60, cMajor);
        ASSERT_EQ (out.size(), in.size());
        int moved = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The second modulo is needed for pitches below the root, since % keeps the sign in
            // C++: 55 - 60 = -5 becomes 7.
            const int rel = ((out[i].pitch - 60) % 12 + 12) % 12;
            EXPECT_NE (std::find (cMajor.begin(), cMajor.end(), rel), cMajor.end()) << out[i].pitch;
            if (i > 0)
            {
                EXPECT_LE (out[i - 1].start, out[i].start);
            }
        }
        // With amount 0.3 about 120 of 400 notes move up or down to another key note.
        for (const auto& n : out)
            if (n.pitch != 60 && n.pitch != 67)
                ++moved;
        // A note that lands on the other input pitch is not counted as moved. That and the spread
        // of chance are why the bounds are wide.
        EXPECT_GT (moved, 60) << seed;
        EXPECT_LT (moved, 180) << seed;
    }

    // A note at 0 that moves a sixteenth earlier stays at 0.
    for (int seed = 0; seed < 50; ++seed)
    {
        std::vector<Note> one { note (0.0, 1.0, 60) };
        juce::Random random (seed);
        // Called directly because the menu gives no way to pass the amount; 1.0 makes changes far
        // more likely than the menu's 0.3.
        ct::vary (one, 60, cMajor, random, 1.0f);
        EXPECT_GE (one[0].start, 0.0);
    }
}
