/*
 * Exercises trimming and reshaping of a clip on plain values, without an engine. trimClip takes a
 * clip, a window of bars a..b and the seconds per bar, and returns a new clip whose length, file
 * offset, notes and shape are checked against the window. reshape works in place: it parks the
 * unshaped notes in shapeBase and derives the played notes from them, so both lists have to stay
 * in step. Bars are four beats long throughout.
 */
#include "engine/Clip.h"
#include "tests/engine/TestClips.h"

#include <gtest/gtest.h>
#include <cstring>

using zdaw::Clip;
using zdaw::Note;

namespace
{
    using ztest::noteClip;

    // The offset of 1.0 is not zero, so a test can see it move either way or stay put.
    Clip audioClip (int start, bool fit)
    {
        Clip clip;
        clip.start = start;
        clip.len = 8;
        clip.file = "/tmp/loop.wav";
        clip.offset = 1.0;
        clip.fit = fit;
        return clip;
    }
}

TEST (ClipTest, DefaultsMatchAFreshPatternClip)
{
    const Clip clip;
    EXPECT_EQ (clip.start, 0);
    EXPECT_EQ (clip.len, 4);
    EXPECT_EQ (clip.slot, 0);
    EXPECT_FLOAT_EQ (clip.gain, 1.0f);
    EXPECT_FALSE (clip.noteClip);
    EXPECT_FALSE (clip.shape.isActive());
    EXPECT_TRUE (clip.notes.empty());
}

TEST (ClipTest, TrimmedLengthIsTheWindowOrOneBar)
{
    struct Case { int a, b, len; };
    // The length is b - a but at least 1: 2..6 gives 4, while 4..4 (0) and 6..2 (-4) are both
    // raised to one bar.
    const Case cases[] = { { 2, 6, 4 }, { 2, 3, 1 }, { 4, 4, 1 }, { 6, 2, 1 }, { 0, 2, 2 } };
    for (const auto& c : cases)
    {
        const auto trimmed = zdaw::trimClip (audioClip (0, false), c.a, c.b, 0.0);
        EXPECT_EQ (trimmed.start, c.a);
        EXPECT_EQ (trimmed.len, c.len) << c.a << ".." << c.b;
    }
}

TEST (ClipTest, AudioOffsetFollowsTheCutOnlyWhenAsked)
{
    struct Case { bool fit; double secondsPerBar; int a; double offset; };
    const Case cases[] = {
        { false, 2.0, 3, 1.0 + 2 * 2.0 },   // front cut two bars off
        { false, 2.0, 0, 1.0 - 1 * 2.0 },   // window starts before the clip: moves back
        { true, 2.0, 3, 1.0 },              // stretched audio keeps its offset
        { false, 0.0, 3, 1.0 },             // 0 seconds per bar keeps it
    };
    for (const auto& c : cases)
    {
        // The clip starts at bar 1, so the offset moves by (a - 1) bars: a = 3 gives 1.0 + 4.0 =
        // 5.0, and a = 0 gives -1.0, which is not clamped to zero.
        const auto trimmed = zdaw::trimClip (audioClip (1, c.fit), c.a, c.a + 4, c.secondsPerBar);
        EXPECT_DOUBLE_EQ (trimmed.offset, c.offset);
    }
}

TEST (ClipTest, TrimmedNoteClipKeepsNotesInsideTheWindowAtFullLength)
{
    const auto clip = noteClip (0, 8, { { 0.0, 1.0, 60, 100 }, { 8.5, 12.0, 62, 90 }, { 16.0, 1.0, 64, 80 } });
    const auto trimmed = zdaw::trimClip (clip, 2, 4, 0.0);   // beats 8..16 of the clip

    // The window is half open: the note at 16.0 falls on its end and is dropped, and the one at
    // 8.5 becomes 8.5 - 8 = 0.5.
    ASSERT_EQ (trimmed.notes.size(), 1u);
    EXPECT_DOUBLE_EQ (trimmed.notes[0].start, 0.5);
    EXPECT_DOUBLE_EQ (trimmed.notes[0].len, 12.0);   // not shortened to the window
    EXPECT_EQ (trimmed.notes[0].pitch, 62);
}

TEST (ClipTest, ShapeSurvivesTrimOnlyWhileUnshapedNotesRemain)
{
    auto clip = noteClip (0, 8, { { 1.0, 1.0, 60, 100 } });
    clip.shape.on[0] = true;
    clip.shape.stars[0] = 5;
    clip.shapeBase = clip.notes;

    // Bars 4..8 are beats 16..32, past the only note at beat 1. With no source notes left, the
    // shape goes back to its default as well.
    const auto emptied = zdaw::trimClip (clip, 4, 8, 0.0);
    EXPECT_TRUE (emptied.notes.empty());
    EXPECT_TRUE (emptied.shapeBase.empty());
    EXPECT_EQ (emptied.shape, zdaw::NoteShape());

    const auto kept = zdaw::trimClip (clip, 0, 4, 0.0);
    ASSERT_EQ (kept.shapeBase.size(), 1u);
    EXPECT_EQ (kept.shape, clip.shape);
}

TEST (ClipTest, PatternClipKeepsItsNotesAndShape)
{
    Clip clip;
    clip.notes = { { 20.0, 1.0, 60, 100 } };
    clip.shape.on[1] = true;
    // The note at beat 20 lies outside beats 4..12 yet stays, because the window filters notes
    // only when noteClip is set.
    const auto trimmed = zdaw::trimClip (clip, 1, 3, 0.0);
    EXPECT_EQ (trimmed.notes.size(), 1u);
    EXPECT_TRUE (trimmed.shape.on[1]);
}

TEST (ClipTest, ReshapeKeepsTheSourceNotesAndGivesThemBackBitForBit)
{
    // Values that no shaping step could rebuild exactly from its own output.
    const std::vector<zdaw::Note> played { { 2.0 / 3.0, 0.7071067811865476, 61, 77 }, { 0.1, 3.3, 70, 101 },
                                           { 5.000000001, 0.01, 48, 1 }, { 9.75, 1e-3, 127, 127 } };
    auto clip = noteClip (0, 4, played);

    const auto same = [] (const std::vector<zdaw::Note>& a, const std::vector<zdaw::Note>& b)
    {
        // The sizes are compared first so memcmp stays within both lists. Comparing bytes instead
        // of using a tolerance makes even a last-bit rounding difference fail.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (zdaw::Note)) == 0;
    };

    clip.reshape (false);   // nothing on: nothing happens
    EXPECT_TRUE (same (clip.notes, played));
    EXPECT_TRUE (clip.shapeBase.empty());

    for (int aspect = 0; aspect < zdaw::NoteShape::numAspects; ++aspect)
    {
        for (int stars = 1; stars <= 5; ++stars)
        {
            // Aspects are not switched off again, so later rounds run with the earlier ones still
            // on at five stars. Shaping the previous output instead of the source would show up
            // here.
            clip.shape.on[(size_t) aspect] = true;
            clip.shape.stars[(size_t) aspect] = stars;
            clip.reshape (aspect == 1);
            EXPECT_TRUE (same (clip.shapeBase, played));   // always derived from the same source
            EXPECT_TRUE (same (clip.notes, zdaw::NoteShape::apply (played, clip.shape, 16.0, aspect == 1)));
        }
    }

    clip.shape.reset();
    clip.reshape (false);
    EXPECT_TRUE (same (clip.notes, played));
    EXPECT_TRUE (clip.shapeBase.empty());
}

TEST (ClipTest, ReshapingAnEmptyClipLeavesItEmpty)
{
    auto clip = noteClip (0, 4, {});
    clip.shape.on[0] = true;
    clip.reshape (false);
    EXPECT_TRUE (clip.notes.empty());
    EXPECT_TRUE (clip.shapeBase.empty());
}
