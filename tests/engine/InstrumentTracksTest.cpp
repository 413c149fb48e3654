/*
 * Checks how a track's clips reach its built-in instrument as a song. songBlocks turns clips into
 * consecutive blocks of bars, each naming a synth slot, a drum slot or neither. syncTrack stores
 * those blocks in the instrument together with copies of the slot patterns, sets the song flags
 * and may change the play mode. Clip edits take effect only at the next syncTrack, so the engine
 * tests change the clips first, sync by track index and then read the instrument.
 */
#include "engine/InstrumentTracks.h"
#include "instrument/patterns/PatternText.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestClips.h"

using zavo::SongBlock;
using zdaw::Clip;
using zdaw::InstrumentTracks;
using zdaw::Track;

namespace
{
    using ztest::patternClip;

    // The clip holds no notes: the block list depends on the flag and the bars alone.
    Clip noteClip (int start, int len)
    {
        auto clip = patternClip (start, len, 0);
        clip.noteClip = true;
        return clip;
    }

    // -1 in both slot fields marks bars in which no pattern plays.
    constexpr SongBlock empty (int bars) { return { bars, -1, -1 }; }

    std::vector<SongBlock> songOf (ZavoVSTProcessor& instrument)
    {
        // The blocks are copied while the lock is held, so callers can compare the result after it
        // is released.
        const juce::SpinLock::ScopedLockType sl (instrument.song.lock);
        return instrument.song.blocks;
    }

    float plain (ZavoVSTProcessor& instrument, const char* id)
    {
        // The raw value is in the parameter's own units, such as mode 2.0, not scaled to 0..1.
        return instrument.apvts.getRawParameterValue (id)->load();
    }

    void set (ZavoVSTProcessor& instrument, const char* id, float value)
    {
        auto* p = instrument.apvts.getParameter (id);
        // The host call expects 0..1, so the plain value is converted first.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
}

//==============================================================================
TEST (InstrumentSongBlocks, ClipsBecomeBlocksInBarOrder)
{
    // Gaps and note clips give empty blocks that are not merged, and a list with room to spare
    // closes with four empty bars. Clips at 0..8 and 16..20, the second a note clip, therefore
    // give 8 bars of slot 2, then 8, 4 and 4 empty. When clips overlap the earlier one wins: 6..10
    // after 0..8 keeps only bars 8 and 9.
    const struct
    {
        const char* what;
        std::vector<Clip> clips;
        bool drums;
        std::vector<SongBlock> blocks;
    } cases[] = {
        { "no clips", {}, false, { empty (4) } },
        { "pattern and note clip", { patternClip (0, 8, 2), noteClip (16, 4) }, false,
          { { 8, 2, -1 }, empty (8), empty (4), empty (4) } },
        { "long clip in 64-bar blocks", { patternClip (0, 100, 5) }, false, { { 64, 5, -1 }, { 36, 5, -1 }, empty (4) } },
        { "long gap", { patternClip (130, 2, 1) }, false, { empty (64), empty (64), empty (2), { 2, 1, -1 }, empty (4) } },
        { "clip inside an earlier one", { patternClip (0, 8, 1), patternClip (2, 4, 3) }, false, { { 8, 1, -1 }, empty (4) } },
        { "overlap keeps the later part", { patternClip (0, 8, 1), patternClip (6, 4, 3) }, false,
          { { 8, 1, -1 }, { 2, 3, -1 }, empty (4) } },
        { "drum track names the drum slot", { patternClip (4, 4, 6), noteClip (8, 4) }, true,
          { empty (4), { 4, -1, 6 }, empty (4), empty (4) } },
        { "slots out of range are clamped", { patternClip (0, 1, 12), patternClip (1, 1, -3) }, false,
          { { 1, 7, -1 }, { 1, 0, -1 }, empty (4) } },
        { "empty and negative clips add nothing", { patternClip (0, 0, 1), patternClip (2, -5, 1) }, false, { empty (4) } },
        { "a clip before bar 0 starts at bar 0", { patternClip (-2, 4, 4) }, false, { { 2, 4, -1 }, empty (4) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (InstrumentTracks::songBlocks (c.clips, c.drums), c.blocks);
    }
}

TEST (InstrumentSongBlocks, AFullListNeverStartsAClipEarly)
{
    // Start of every block in bars, checked against the clips: a block with a slot must start
    // inside a clip of that slot.
    const auto check = [] (const std::vector<Clip>& clips, const std::vector<SongBlock>& blocks)
    {
        ASSERT_LE (blocks.size(), 64u);
        // Blocks have no start of their own, so it is the sum of the lengths before them.
        juce::int64 bar = 0;
        for (const auto& b : blocks)
        {
            if (b.synth >= 0)
            {
                // The start is tested before the end, so start + len is not computed for the clip
                // at bar 2000000000, where it would not fit an int.
                const bool inside = std::any_of (clips.begin(), clips.end(), [&] (const Clip& clip)
                                                 { return clip.slot == b.synth && bar >= clip.start && bar < clip.start + clip.len; });
                EXPECT_TRUE (inside) << "block at bar " << bar;
            }
            bar += b.bars;
        }
    };

    // 61 one-bar clips fill the list; the next clip lies beyond a gap of more blocks than fit.
    std::vector<Clip> clips;
    for (int i = 0; i < 61; ++i)
        clips.push_back (patternClip (i, 1, i % 2));
    // The gap of 200 bars would take four blocks: 64 + 64 + 64 + 8.
    clips.push_back (patternClip (61 + 200, 4, 5));

    const auto blocks = InstrumentTracks::songBlocks (clips, false);
    check (clips, blocks);
    // 61 clips and two gap blocks, then the list stops. The two gap blocks reach only to bar 189,
    // so adding the last clip there would play it 72 bars before its start at 261; it is left out.
    ASSERT_EQ (blocks.size(), 63u);
    EXPECT_EQ (blocks[61], empty (64));
    EXPECT_EQ (blocks[62], empty (64));

    // Many clips with gaps and huge lengths stay within the list and within their bars.
    std::vector<Clip> mixed;
    // Every third clip is 200 bars long and covers the next two, which start 70 and 140 bars
    // later, so overlaps and gaps both occur.
    for (int i = 0; i < 90; ++i)
        mixed.push_back (patternClip (i * 70, (i % 3 == 0) ? 200 : 3, i % 8));
    mixed.push_back (patternClip (2000000000, 2000000000, 1));
    check (mixed, InstrumentTracks::songBlocks (mixed, false));
}

//==============================================================================
class InstrumentTracksTest : public ztest::EngineTest
{
protected:
    // Set before any track is added, because a new instrument is prepared with the rate and block
    // size the engine has at that moment.
    void SetUp() override
    {
        engine.sampleRate = 44100.0;
        engine.blockSize = 128;
    }

    Track& add (int kind) { return *engine.addTrack (kind, "T", 1); }

    // Finds a track by address, since the tests hold references while syncTrack takes an index; -1
    // when the engine does not own it.
    int indexOf (const Track& track) const
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i].get() == &track)
                return static_cast<int> (i);
        return -1;
    }
};

TEST_F (InstrumentTracksTest, NewInstrumentTracksGetAPreparedInstrumentInStudioMode)
{
    for (const int kind : { 0, 1 })
    {
        SCOPED_TRACE (kind);
        auto& track = add (kind);
        ASSERT_NE (track.instrument, nullptr);
        auto& inst = *track.instrument;
        EXPECT_EQ (inst.getSampleRate(), 44100.0);
        EXPECT_EQ (inst.getBlockSize(), 128);
        EXPECT_EQ (inst.getPlayHead(), &engine);
        EXPECT_EQ (inst.getTotalNumOutputChannels(), 4);
        EXPECT_EQ (track.work.getNumChannels(), 4);
        // The work buffer has room for two blocks of 128 samples, with one channel for each of the
        // instrument's outputs.
        EXPECT_EQ (track.work.getNumSamples(), 256);
        EXPECT_EQ (plain (inst, "play_mode"), 0.0f);
        EXPECT_EQ (plain (inst, "dm_play"), 0.0f);
        EXPECT_TRUE (inst.song.on.load());
        EXPECT_FALSE (inst.song.loop.load());
        EXPECT_FALSE (inst.song.follow.load());
        // Even without clips the song is on and holds the closing block.
        EXPECT_EQ (songOf (inst), std::vector<SongBlock> { empty (4) });
    }
}

TEST_F (InstrumentTracksTest, SyncRewritesTheSongFromTheClipsAndSlots)
{
    auto& synth = add (Track::instrumentKind);
    auto& inst = *synth.instrument;

    // Slot 0 plays from the step parameters; slot 3 is stored; drum slot 2 plays an edit.
    inst.slots.seqSlots[3] = "7 . 7 . . . . . . . . . . . . . L4";
    // This text must not reach the song: slot 0 is the one being played, so its copy comes from
    // the step parameters that applySlot sets next.
    inst.slots.seqSlots[0] = "stale";
    zavo::applySlot (inst.apvts, "12 . . . . . . . . . . . . . . . L8");
    // Selecting slot 2 first makes the live pattern belong to it; the other drum slots are still
    // copied from storage.
    inst.slots.selectSlot (2);
    zavo::DrumPattern edit;
    edit.set (0, 4, true);
    inst.slots.setLivePattern (edit);
    // All three flags start out opposite to what a sync should leave, so the checks below can't
    // pass by default.
    inst.song.loop = true;
    inst.song.follow = true;
    inst.song.on = false;

    // The later clip comes first in the list, to show that blocks follow bar order and not list
    // order.
    synth.clips = { noteClip (16, 4), patternClip (0, 8, 3) };
    engine.syncTrack (indexOf (synth));

    EXPECT_EQ (songOf (inst), (std::vector<SongBlock> { { 8, 3, -1 }, empty (8), empty (4), empty (4) }));
    {
        // The scope ends before songOf is called again below: it takes the same lock, and a spin
        // lock held by its own thread would never be acquired.
        const juce::SpinLock::ScopedLockType sl (inst.song.lock);
        EXPECT_EQ (inst.song.synthCopies[3], zavo::parseSynthSlot ("7 . 7 . . . . . . . . . . . . . L4"));
        EXPECT_EQ (inst.song.synthCopies[0], zavo::parseSynthSlot ("12 . . . . . . . . . . . . . . . L8"));
        EXPECT_TRUE (inst.song.synthCopies[0].valid);
        // Nothing was stored in slot 5, so its copy is marked as not valid.
        EXPECT_FALSE (inst.song.synthCopies[5].valid);
        EXPECT_EQ (inst.song.drumCopies[2], edit);
        EXPECT_EQ (inst.song.drumCopies[1], inst.slots.drumSlots[1]);
    }
    EXPECT_TRUE (inst.song.on.load());
    EXPECT_FALSE (inst.song.loop.load());
    EXPECT_FALSE (inst.song.follow.load());

    // Removing the clips leaves the closing block only.
    synth.clips.clear();
    engine.syncTrack (indexOf (synth));
    EXPECT_EQ (songOf (inst), std::vector<SongBlock> { empty (4) });
}

TEST_F (InstrumentTracksTest, SyncPutsASynthInSequencerModeBackToKeys)
{
    // Neither track has clips here. That is enough to take the synth out of mode 1, while the drum
    // track keeps it.
    auto& synth = add (Track::instrumentKind);
    auto& drums = add (Track::drumsKind);

    set (*synth.instrument, "play_mode", 1.0f);
    set (*drums.instrument, "play_mode", 1.0f);
    engine.syncTrack (indexOf (synth));
    engine.syncTrack (indexOf (drums));
    EXPECT_EQ (plain (*synth.instrument, "play_mode"), 0.0f);
    EXPECT_EQ (plain (*drums.instrument, "play_mode"), 1.0f);

    // Other modes stay.
    set (*synth.instrument, "play_mode", 2.0f);
    engine.syncTrack (indexOf (synth));
    EXPECT_EQ (plain (*synth.instrument, "play_mode"), 2.0f);
}

TEST_F (InstrumentTracksTest, ASequencerWithPatternClipsOnlyKeepsItsModeUntilANoteClipComes)
{
    // With only pattern clips present the synth may stay in mode 1, unlike a synth without clips.
    auto& synth = add (Track::instrumentKind);
    synth.clips = { patternClip (0, 4, 0), patternClip (8, 4, 1) };
    set (*synth.instrument, "play_mode", 1.0f);
    engine.syncTrack (indexOf (synth));
    EXPECT_EQ (plain (*synth.instrument, "play_mode"), 1.0f);

    // In "Sequencer" mode the synth holds its gates shut outside pattern blocks: a note clip
    // would stay silent.
    synth.clips.push_back (noteClip (16, 4));
    engine.syncTrack (indexOf (synth));
    EXPECT_EQ (plain (*synth.instrument, "play_mode"), 0.0f);
}

TEST_F (InstrumentTracksTest, TracksWithoutAnInstrumentAreLeftAlone)
{
    // appendTrack puts a bare track straight into the list, so it has no instrument although its
    // kind would normally get one. A sync has to accept that and must not create one.
    auto& bare = appendTrack (Track::instrumentKind, "BARE");
    bare.clips = { patternClip (0, 4, 1) };
    engine.syncTrack (indexOf (bare));
    EXPECT_EQ (bare.instrument, nullptr);
}
