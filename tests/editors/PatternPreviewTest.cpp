/*
 * Checks how a slot's drum or synth pattern is read for display by previewFor, and how
 * patternToNotes turns a pattern clip into a clip of real notes. Both choose their source by track
 * and slot: a stored slot is read from its saved pattern or text, while the slot now playing is
 * read from the live state. The tests give these sources different contents, so a result shows
 * which one was used. Expected notes count sixteenth steps of 0.25 beat, wrapped at the pattern's
 * own length and not at the bar.
 */
#include "editors/core/PatternPreview.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    // Takes the value in the parameter's own units and converts it, because JUCE's
    // setValueNotifyingHost expects 0..1. An unknown id fails here and returns before the null
    // pointer is used.
    void setPlain (ZavoVSTProcessor& instrument, const char* id, float value)
    {
        auto* p = instrument.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The text has nine rows of 16 steps separated by bars: eight voices, then the accents.
    zavo::DrumPattern pattern (const char* text)
    {
        zavo::DrumPattern p;
        p.fromString (text);
        return p;
    }

    // The length is in bars of 16 steps. The clip starts as a pattern clip, since noteClip keeps
    // its default.
    zdaw::Clip patternClip (int len, int slot)
    {
        zdaw::Clip clip;
        clip.len = len;
        clip.slot = slot;
        return clip;
    }

    class PatternPreviewTest : public ztest::TempHomeTest
    {
    protected:
        // As a member of the derived class the engine is built after the base class and destroyed
        // before it, so it lives inside the temporary home's lifetime.
        zdaw::DawEngine engine;
    };
}

TEST_F (PatternPreviewTest, DrumsTrackShowsTheLivePatternForItsPlayingSlotAndStoredSlotsOtherwise)
{
    auto* drums = engine.addTrack (1, "DRUMS", 0);
    auto& slots = drums->instrument->slots;
    // Slot 2 becomes the playing slot before the live pattern is set, so the request for slot 2
    // below must return the live one.
    slots.selectSlot (2);
    const auto live = pattern ("x...............|.x..............|..x.............|...x............|....x...........|.....x..........|......x.........|.......x........|x...............");
    slots.setLivePattern (live);
    const auto stored7 = pattern ("xxxx............|................|................|................|................|................|................|................|................");
    slots.drumSlots[7] = stored7;

    auto preview = zdaw::previewFor (*drums, 2);
    EXPECT_TRUE (preview.isDrum);
    EXPECT_EQ (preview.drums, live);
    EXPECT_NE (slots.drumSlots[2], live);   // the stored copy is stale: the preview follows the edit

    preview = zdaw::previewFor (*drums, 9);   // not the playing slot; clamped to stored slot 7
    EXPECT_EQ (preview.drums, stored7);
    EXPECT_FALSE (preview.synth.valid);
}

TEST_F (PatternPreviewTest, SynthTrackParsesTheCapturedStepsOrTheStoredSlotText)
{
    auto* synth = engine.addTrack (0, "SYNTH", 0);
    auto& slots = synth->instrument->slots;
    // Each token is one step: a number is the note, a dot a rest, a and s after the number mean
    // accent and slide, and L5 sets the length. The two parameters below say note 3 and length 9
    // instead, so the captured steps cannot be mistaken for this text.
    slots.seqSlots[4] = "0 . 7as 12s . . . . . . . . . . . . L5";
    setPlain (*synth->instrument, "s0_note", 3.0f);
    setPlain (*synth->instrument, "seq_len", 9.0f);

    auto preview = zdaw::previewFor (*synth, 4);
    EXPECT_FALSE (preview.isDrum);
    ASSERT_TRUE (preview.synth.valid);
    EXPECT_EQ (preview.synth.length, 5);
    EXPECT_FALSE (preview.synth.steps[1].gate);
    EXPECT_TRUE (preview.synth.steps[2].acc && preview.synth.steps[2].slide);
    EXPECT_EQ (preview.synth.steps[3].note, 12);

    preview = zdaw::previewFor (*synth, slots.seqSlot);   // the slot that plays: its step parameters
    ASSERT_TRUE (preview.synth.valid);
    EXPECT_EQ (preview.synth.length, 9);
    EXPECT_EQ (preview.synth.steps[0].note, 3);
}

TEST_F (PatternPreviewTest, TracksWithoutTheInstrumentGiveTheDefaults)
{
    engine.addTrack (2, "AUDIO", 0);
    engine.addTrack (3, "KICK", 0);
    engine.addTrack (5, "VIDEO", 0);
    // A drums track that has lost its instrument: the preview must still say it is a drum track,
    // because that follows from the track's kind, but has no pattern to show.
    engine.addTrack (1, "DRUMS", 0)->instrument.reset();
    for (auto& track : engine.tracks)
    {
        const auto preview = zdaw::previewFor (*track, 0);
        EXPECT_EQ (preview.isDrum, track->kind == 1) << track->name;
        EXPECT_FALSE (preview.synth.valid) << track->name;
        EXPECT_EQ (preview.synth, zavo::SynthSlot()) << track->name;
        EXPECT_EQ (preview.drums, zavo::DrumPattern()) << track->name;
    }
}

TEST_F (PatternPreviewTest, DrumPatternRepeatsAfterTheDrumLengthOnTheDrumKeys)
{
    auto* drums = engine.addTrack (1, "DRUMS", 0);
    auto& slots = drums->instrument->slots;
    // Voice 0 on steps 0 and 11, voice 7 on step 3, step 11 accented; step 12 would be past the
    // drum length and never plays.
    slots.drumSlots[5] = pattern ("x..........xx...|................|................|................|................|................|................|...x........x...|...........x....");
    setPlain (*drums->instrument, "dm_length", 12.0f);

    auto clip = patternClip (2, 5);
    zdaw::patternToNotes (*drums, clip);
    ASSERT_TRUE (clip.noteClip);

    std::vector<std::tuple<double, int, int>> expected;   // beat, key, velocity
    // Two bars are 32 steps. With a length of 12, voice 0 plays at i = 0, 11, 12, 23 and 24 and
    // voice 7 at 3, 15 and 27, eight notes in all. No two fall on the same step, so the expected
    // order is simply by time.
    for (int i = 0; i < 32; ++i)
    {
        const int step = i % 12;
        if (step == 0 || step == 11)
            expected.emplace_back (i * 0.25, 36, step == 11 ? 127 : 96);
        if (step == 3)
            expected.emplace_back (i * 0.25, 56, 96);
    }
    ASSERT_EQ (clip.notes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_DOUBLE_EQ (clip.notes[k].start, std::get<0> (expected[k])) << k;
        EXPECT_EQ (clip.notes[k].pitch, std::get<1> (expected[k])) << k;
        EXPECT_EQ (clip.notes[k].vel, std::get<2> (expected[k])) << k;
        EXPECT_DOUBLE_EQ (clip.notes[k].len, 0.25) << k;
    }

    // The key for each voice, in row order. The list is not ascending (46 comes before 45), so
    // sorting the notes of a step by pitch would break the check below.
    const int keys[] = { 36, 38, 39, 42, 46, 45, 50, 56 };
    slots.drumSlots[6] = pattern ("x...............|x...............|x...............|x...............|x...............|x...............|x...............|x...............|................");
    auto all = patternClip (1, 6);
    zdaw::patternToNotes (*drums, all);
    ASSERT_EQ (all.notes.size(), 8u * 2u);   // 16 steps over a drum length of 12: step 0 plays twice
    // The first eight notes all belong to step 0 and come out in voice order.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (all.notes[(size_t) row].pitch, keys[row]) << row;
}

TEST_F (PatternPreviewTest, SynthStepsBecomeNotesOnTheRootWithSlideAndAccent)
{
    auto* synth = engine.addTrack (0, "SYNTH", 0);
    auto& slots = synth->instrument->slots;
    slots.seqSlots[1] = "0 . 7as 100s . . . . . . . . . . . . L4";
    // The root is added to each step's note: 0 becomes 48 and 7 becomes 55.
    setPlain (*synth->instrument, "seq_root", 48.0f);

    auto clip = patternClip (1, 1);
    zdaw::patternToNotes (*synth, clip);
    ASSERT_TRUE (clip.noteClip);
    ASSERT_EQ (clip.notes.size(), 12u);   // three gated steps of four, four times in one bar
    for (int rep = 0; rep < 4; ++rep)
    {
        // A length of 4 steps is one beat, so repeat number rep starts at beat rep and owns three
        // notes in a row, the rest giving none. A plain step lasts 0.18 beat, shorter than the
        // step of 0.25; a slide lasts 0.3 and so overlaps the next step. The accent raises the
        // velocity from 92 to 127.
        const auto* n = &clip.notes[(size_t) rep * 3];
        EXPECT_DOUBLE_EQ (n[0].start, rep + 0.0);
        EXPECT_EQ (n[0].pitch, 48);
        EXPECT_DOUBLE_EQ (n[0].len, 0.18);
        EXPECT_EQ (n[0].vel, 92);
        EXPECT_DOUBLE_EQ (n[1].start, rep + 0.5);
        EXPECT_EQ (n[1].pitch, 55);
        EXPECT_DOUBLE_EQ (n[1].len, 0.3);
        EXPECT_EQ (n[1].vel, 127);
        EXPECT_EQ (n[2].pitch, 127);   // 100 + 48 is clamped
    }

    // An empty slot gives an empty note clip; a note clip and a track without the instrument
    // stay as they are.
    auto empty = patternClip (2, 6);
    zdaw::patternToNotes (*synth, empty);
    EXPECT_TRUE (empty.noteClip);
    EXPECT_TRUE (empty.notes.empty());

    // Slot 1 still holds a playable line, so the single note would be replaced if the noteClip
    // flag were not respected.
    auto notes = patternClip (1, 1);
    notes.noteClip = true;
    notes.notes = { { 0.5, 1.0, 60, 100 } };
    zdaw::patternToNotes (*synth, notes);
    ASSERT_EQ (notes.notes.size(), 1u);
    EXPECT_EQ (notes.notes[0].pitch, 60);

    auto* kick = engine.addTrack (3, "KICK", 0);
    auto onKick = patternClip (1, 1);
    zdaw::patternToNotes (*kick, onKick);
    // The flag stays off, unlike for the empty slot above: without an instrument the clip is not
    // converted at all.
    EXPECT_FALSE (onKick.noteClip);
}
