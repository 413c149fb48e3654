/*
 * Checks the operations on the project's track list: finding the last bar, and removing, moving
 * and clearing tracks. A test builds its tracks with appendTrack, calls the operation and compares
 * the track order, the live-input index or the callbacks. The table-driven tests call
 * engine.clear() before each case so that cases start without tracks. Probe instruments given the
 * engine's lock show how tracks are destroyed.
 */
#include "tests/engine/EngineFixture.h"

using ProjectOpsTest = ztest::EngineTest;

TEST_F (ProjectOpsTest, LastBarIsTheFurthestClipEnd)
{
    // These references survive the later appends because engine.tracks holds pointers to the
    // tracks.
    auto& a = appendTrack (2, "A");
    auto& b = appendTrack (0, "B");
    appendTrack (1, "empty");
    zdaw::Clip clip;
    clip.start = 8;
    clip.len = 4;
    a.clips.push_back (clip);
    clip.start = 2;
    clip.len = 16;
    b.clips.push_back (clip);
    // A ends at 8 + 4 = 12 and B at 2 + 16 = 18, so the clip that starts first decides. The empty
    // track adds nothing.
    EXPECT_EQ (engine.lastBar(), 18);
}

TEST_F (ProjectOpsTest, RemoveTrackOutOfRangeChangesNothing)
{
    appendTrack (2, "A");
    int calls = 0;
    engine.onTrackRemoved = [&] (zdaw::Track*) { ++calls; };
    // With one track, -1 and 1 are the nearest indices outside the range on either side.
    engine.removeTrack (-1);
    engine.removeTrack (1);
    EXPECT_EQ (engine.tracks.size(), 1u);
    EXPECT_EQ (calls, 0);
}

TEST_F (ProjectOpsTest, RemoveTrackTellsTheOwnerFirstAndDestroysOutsideTheLock)
{
    int freeOnDestroy = 0;
    appendTrack (0, "A");
    auto& b = appendTrack (0, "B");
    b.instrument = std::make_unique<ztest::LockProbeInstrument> (engine.lock, freeOnDestroy);
    appendTrack (2, "C");

    juce::String seen;
    engine.onTrackRemoved = [&] (zdaw::Track* t)
    {
        // The name is copied because the track no longer exists once removeTrack returns.
        seen = t->name;
        EXPECT_EQ (engine.tracks.size(), 3u);   // still in place
    };

    engine.removeTrack (1);
    EXPECT_EQ (seen, "B");
    EXPECT_EQ (trackNames(), juce::StringArray ({ "A", "C" }));
    EXPECT_EQ (freeOnDestroy, 1);
}

TEST_F (ProjectOpsTest, RemoveTrackClampsTheLiveInputTrack)
{
    struct Case { int tracks; int live; int removed; int expected; };
    const Case cases[] = {
        { 1, 0, 0, 0 },    // last track gone
        { 4, 2, 0, 2 },    // a track below the live one: the index is only clamped
        { 4, 3, 1, 2 },    // live index beyond the new range
        { 3, -4, 0, 0 },   // negative becomes 0
    };

    for (const auto& c : cases)
    {
        engine.clear();
        for (int i = 0; i < c.tracks; ++i)
            appendTrack (2, juce::String (i));
        engine.liveTrack = c.live;
        engine.removeTrack (c.removed);
        // With 4 tracks, live 3 and one removed, the highest index is 2, so 3 becomes 2. Live 2
        // stays 2 even when track 0 goes, and then names the track that was at 3.
        EXPECT_EQ (engine.liveTrack.load(), c.expected) << c.tracks << " " << c.live << " " << c.removed;
    }
}

TEST_F (ProjectOpsTest, MoveTrackSwapsOnlyWithinRange)
{
    struct Case { int index; int delta; const char* order; };
    const Case cases[] = {
        { 0, -1, "A B C" },
        { 2, 1, "A B C" },
        { 0, 1, "B A C" },
        { 2, -2, "C B A" },
        { 1, 0, "A B C" },
        { 3, -1, "A B C" },
    };

    for (const auto& c : cases)
    {
        engine.clear();
        appendTrack (2, "A");
        appendTrack (2, "B");
        appendTrack (2, "C");
        engine.moveTrack (c.index, c.delta);
        // Two tracks trade places and the ones between stay: moving C by -2 gives C B A, where a
        // shift would give C A B. An index of 3 is refused although 3 - 1 is in range.
        EXPECT_EQ (trackNames().joinIntoString (" "), c.order) << c.index << " " << c.delta;
    }
}

TEST_F (ProjectOpsTest, ClearStopsAndEmptiesButKeepsTempoAndSettings)
{
    int freeOnDestroy = 0;
    for (int i = 0; i < 3; ++i)
        appendTrack (0, "T").instrument = std::make_unique<ztest::LockProbeInstrument> (engine.lock, freeOnDestroy);
    addSection (8, 8, 120.0);
    // Puts the section into the tempo segments first, so the single segment expected after clear()
    // is a real change.
    engine.rebuildTempo();
    engine.projectName = "Mijn lied";
    engine.bpm = 133.0;
    engine.liveTrack = 2;
    engine.playing = true;

    engine.clear();

    EXPECT_FALSE (engine.playing.load());
    EXPECT_TRUE (engine.tracks.empty());
    EXPECT_TRUE (engine.sections.empty());
    EXPECT_EQ (engine.liveTrack.load(), 0);
    EXPECT_EQ (freeOnDestroy, 3);
    EXPECT_EQ (engine.tempoCount.load(), 1);
    EXPECT_EQ (engine.tempoSegs.size(), 1u);
    EXPECT_EQ (engine.projectName, "Mijn lied");
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 133.0);
}
