/*
 * Checks how the engine turns song sections into a tempo map and how the transport starts,
 * switches and stops at launch boundaries. Sections are laid out in bars while queries and
 * positions are in beats, at four beats to the bar. In the tempo tests rebuildTempo must run after
 * the sections change, because tempoAt, secondsBetween and nextTempoEdge answer from the segments
 * it builds, and applyTempo then carries the result into bpm. The transport tests render no audio:
 * they move position by hand and call the boundary methods in turn, so each step can be checked
 * alone.
 */
#include "tests/engine/EngineFixture.h"

#include <cmath>
#include <limits>

using TempoMapTest = ztest::EngineTest;
using TransportTest = ztest::EngineTest;

// Segments are half open: a start beat belongs to its section, an end beat does not. The ramp
// spans beats 32 to 64, so beat 48 is halfway at 130, and beat 63 gives 120 + 31 * 20 / 32 =
// 139.375.
TEST_F (TempoMapTest, SectionsGiveConstantAndRampingSegments)
{
    addSection (0, 4, 120.0);           // constant: bpmEnd 0
    addSection (4, 4, 0.0, 140.0);      // no tempo of its own: no segment
    addSection (8, 8, 120.0, 140.0);    // ramp over bars 8..16
    // Setting bpm before the rebuild must not leak into the gaps: with segments present they still
    // answer 150, not 100.
    engine.bpm = 100.0;
    engine.rebuildTempo();
    ASSERT_EQ (engine.tempoCount.load(), 2);

    struct Case { double beat; double tempo; };
    const Case cases[] = {
        { 0.0, 120.0 }, { 15.999, 120.0 },
        { 16.0, 150.0 }, { 20.0, 150.0 },    // gap: the base tempo (150 until a tempo is applied)
        { 32.0, 120.0 }, { 48.0, 130.0 }, { 63.0, 120.0 + 31.0 * 20.0 / 32.0 },
        { 64.0, 150.0 },                     // the end beat belongs to what follows
        { -1.0, 150.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (engine.tempoAt (c.beat), c.tempo) << "beat " << c.beat;
}

// The sections cover beats 48 to 80 and 32 to 64, so they share 48 to 64. Segments are ordered by
// start beat, not by list position, and the one that began first keeps the shared part.
TEST_F (TempoMapTest, OverlapFollowsTheEarlierSectionUntilItsEnd)
{
    addSection (12, 8, 90.0);    // listed first, starts later
    addSection (8, 8, 120.0);
    engine.rebuildTempo();
    EXPECT_DOUBLE_EQ (engine.tempoSegs.front().startBeat, 32.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (48.0), 120.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (63.9), 120.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (64.0), 90.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (80.0), 150.0);
}

// A NaN or infinite start tempo drops the whole section, even if its end tempo is valid, so one
// segment remains from three sections. A NaN let through would spread into every position and
// duration computed from it.
TEST_F (TempoMapTest, TempoThatIsNotANumberCountsAsNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    addSection (0, 4, nan);
    addSection (4, 4, inf, 140.0);
    addSection (8, 4, 120.0, nan);   // a broken ramp end: constant at the start tempo
    engine.rebuildTempo();
    ASSERT_EQ (engine.tempoCount.load(), 1);
    for (double beat : { 0.0, 20.0, 32.0, 40.0, 47.9, 48.0 })
        EXPECT_TRUE (std::isfinite (engine.tempoAt (beat))) << "beat " << beat;
    EXPECT_DOUBLE_EQ (engine.tempoAt (40.0), 120.0);
}

TEST_F (TempoMapTest, EmptyMapFollowsTheUserTempo)
{
    addSection (0, 0, 120.0);   // zero length: a segment that never matches
    engine.rebuildTempo();
    EXPECT_DOUBLE_EQ (engine.tempoAt (0.0), 150.0);

    // With no segments left, the rebuild takes the current bpm as the base, unlike a map that has
    // segments.
    engine.sections.clear();
    engine.bpm = 128.0;
    engine.rebuildTempo();
    EXPECT_EQ (engine.tempoCount.load(), 0);
    EXPECT_DOUBLE_EQ (engine.baseBpm.load(), 128.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (12.0), 128.0);

    engine.applyTempo (12.0);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 128.0);
    engine.bpm = 90.0;
    engine.applyTempo (12.0);   // nothing to apply: the user's tempo stays
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 90.0);
}

// applyTempo must tell its own writes to bpm from the user's. A bpm that differs from what was
// last applied counts as a manual change and becomes the new base, while a tempo set by a section
// must not.
TEST_F (TempoMapTest, ApplyingTakesAManualChangeAsTheNewBase)
{
    addSection (8, 8, 120.0, 140.0);
    engine.rebuildTempo();

    engine.applyTempo (48.0);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 130.0);
    engine.applyTempo (70.0);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 150.0);   // outside: the base tempo

    // The last applied value was 150, so 174 is taken as the user's. Beat 40 is 8 beats into the
    // ramp, giving 120 + 8 * 20 / 32 = 125, and the new base returns once the section is left.
    engine.bpm = 174.0;        // the user changes the tempo
    engine.applyTempo (40.0);
    EXPECT_DOUBLE_EQ (engine.baseBpm.load(), 174.0);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 125.0);
    engine.applyTempo (100.0);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 174.0);
}

// The test holds the lock itself, and a juce::SpinLock is not re-entrant, so a tempoAt that waited
// for it would hang here. It has to fall back to the current bpm, 99, instead of the map's 120.
TEST_F (TempoMapTest, BusyMapKeepsTheCurrentTempo)
{
    addSection (0, 8, 120.0);
    engine.rebuildTempo();
    engine.bpm = 99.0;
    const juce::SpinLock::ScopedLockType held (engine.tempoLock);
    EXPECT_DOUBLE_EQ (engine.tempoAt (4.0), 99.0);
}

TEST_F (TempoMapTest, SecondsBetweenBeatsIntegrateStepsRampsAndTheBase)
{
    addSection (0, 4, 120.0);            // beats 0-16 at 120
    addSection (4, 8, 120.0, 140.0);     // beats 16-48 ramping to 140
    addSection (16, 4, 30.0, 10.0);      // beats 64-80 ramping down through the slowest tempo, 20
    engine.bpm = 100.0;                  // the tempo in force, used while the map is busy
    engine.rebuildTempo();               // outside the sections: the base tempo, 150

    // A beat lasts 60 / tempo seconds, and on a ramp the tempo changes by k per beat, here 20 /
    // 32, so the sum is a logarithm. This gives about 14.8 s.
    const double ramp = 32.0 * 60.0 / 20.0 * std::log (140.0 / 120.0);   // 60 / k ln (end / start)
    // 30 to 10 over 16 beats: 8 beats from 30 down to 20, then 8 beats held at 20.
    const double slow = 8.0 * 60.0 / 10.0 * std::log (30.0 / 20.0) + 8.0 * 60.0 / 20.0;
    // The span from 8 to 56 crosses three pieces: 8 beats at 120 take 4 s, then the whole ramp,
    // then 8 beats at the base of 150, at 0.4 s each. Beats before 0 also use the base.
    struct Case { double from, to, seconds; };
    const Case cases[] = {
        { 0.0, 16.0, 8.0 },
        { 4.0, 6.0, 1.0 },
        { 16.0, 48.0, ramp },
        { 8.0, 56.0, 4.0 + ramp + 8.0 * 0.4 },
        { 48.0, 64.0, 16.0 * 0.4 },
        { 64.0, 80.0, slow },
        { -4.0, 0.0, 4.0 * 0.4 },
        { 10.0, 10.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (engine.secondsBetween (c.from, c.to), c.seconds, 1e-9) << c.from << " to " << c.to;

    // A gentle ramp loses nothing to rounding: the seconds of a tiny span are its beats at the tempo.
    EXPECT_NEAR (engine.secondsBetween (32.0, 32.0 + 1e-6) / 1e-6, 60.0 / engine.tempoAt (32.0), 1e-7);

    // An edge is a segment's start or end strictly after the given beat: asking at 16 skips 16
    // itself and finds 48. Past the last segment the answer is infinity, so a caller can take a
    // minimum without a special case.
    EXPECT_DOUBLE_EQ (engine.nextTempoEdge (0.0), 16.0);
    EXPECT_DOUBLE_EQ (engine.nextTempoEdge (16.0), 48.0);
    EXPECT_DOUBLE_EQ (engine.nextTempoEdge (50.0), 64.0);
    EXPECT_TRUE (std::isinf (engine.nextTempoEdge (80.0)));

    // A busy map: the current tempo, and no edge.
    const juce::SpinLock::ScopedLockType held (engine.tempoLock);
    // Ten beats at the current 100 BPM take 6 s. The lock stays held to the end of the test, so
    // queries that need the map must come before it.
    EXPECT_NEAR (engine.secondsBetween (0.0, 10.0), 6.0, 1e-12);
    EXPECT_TRUE (std::isinf (engine.nextTempoEdge (0.0)));
}

// With one section, index 1 is just past the end. A length of 8 also shows that the section's own
// 4 bars were not picked up.
TEST_F (TransportTest, QueueSectionOutOfRangeChangesNothing)
{
    addSection (4, 4, 0.0);
    engine.queueSection (1);
    engine.queueSection (-1);
    EXPECT_FALSE (engine.playing.load());
    EXPECT_EQ (engine.queuedSection.load(), -1);
    EXPECT_EQ (engine.queuedLen.load(), 8);
}

// With nothing playing there is no boundary to wait for, so the section starts at once and a
// pending stop is cleared. A section of zero length still loops one bar: start 6 gives a loop from
// bar 6 to 7 and position 24.
TEST_F (TransportTest, QueueSectionWhileStoppedStartsLoopingIt)
{
    struct Case { int start; int len; int loopedBars; };
    const Case cases[] = { { 4, 4, 4 }, { 6, 0, 1 }, { 2, 1, 1 }, { 0, 2, 2 } };
    for (const auto& c : cases)
    {
        // The previous case left the transport playing, which would make the next call queue the
        // section instead of starting it.
        engine.playing = false;
        engine.sections.clear();
        addSection (c.start, c.len, 0.0);
        engine.stopAtBoundary = true;
        engine.queueSection (0);

        EXPECT_TRUE (engine.playing.load());
        EXPECT_TRUE (engine.loop.load());
        EXPECT_EQ (engine.loopStart.load(), c.start);
        EXPECT_EQ (engine.loopEnd.load(), c.start + c.loopedBars);
        EXPECT_DOUBLE_EQ (engine.position.load(), c.start * 4.0);
        EXPECT_EQ (engine.currentSection.load(), 0);
        EXPECT_EQ (engine.queuedSection.load(), -1);
        EXPECT_FALSE (engine.stopAtBoundary.load());
    }
}

TEST_F (TransportTest, QueuedSectionSwitchesAtTheNextGridLineKeepingTheOffset)
{
    addSection (0, 4, 0.0);
    addSection (20, 8, 0.0);
    engine.playing = true;
    engine.loop = false;
    engine.position = 5.5;
    engine.queueSection (1);
    EXPECT_EQ (engine.queuedSection.load(), 1);
    EXPECT_DOUBLE_EQ (engine.position.load(), 5.5);   // nothing moves before the boundary

    const double boundary = engine.nextLaunchBoundary (5.5);
    EXPECT_DOUBLE_EQ (boundary, 8.0);

    const double bps = 0.3;   // a coarse step so the sub-block overshoots the boundary
    // The distance of 2.5 beats is 8.33 steps, rounded up to 9. That lands on 8.2, and the 0.2
    // beats past the boundary must carry over, so the new section begins at 80.2; dropping them
    // would shift the timing at each switch.
    const int n = zdaw::DawEngine::samplesToBoundary (5.5, boundary, bps);
    EXPECT_EQ (n, 9);
    engine.position = 5.5 + n * bps;
    EXPECT_TRUE (engine.passLaunchBoundary (boundary));

    EXPECT_NEAR (engine.position.load(), 80.0 + (5.5 + n * bps - 8.0), 1e-9);
    EXPECT_EQ (engine.loopStart.load(), 20);
    EXPECT_EQ (engine.loopEnd.load(), 28);
    EXPECT_TRUE (engine.loop.load());
    EXPECT_EQ (engine.currentSection.load(), 1);
    EXPECT_EQ (engine.queuedSection.load(), -1);
    EXPECT_TRUE (engine.playing.load());
}

// Grid lines fall every 4 beats at quantise 1 and every 8 at quantise 2. At 0 the loop end is used
// if looping and still ahead, otherwise the next multiple of 32 beats: from 70, a loop end at bar
// 16 is beat 64, already passed, so 96 is next.
TEST_F (TransportTest, LaunchBoundaryFollowsGridLoopEndOrEightBars)
{
    struct Case { int quantise; bool loop; int loopEnd; double p; double boundary; };
    const Case cases[] = {
        { 1, true, 32, 5.5, 8.0 },
        { 1, false, 32, 8.0, 12.0 },        // on a grid line: the next one
        { 2, false, 32, 7.9999999999, 16.0 }, // tiny error below a line counts as on it
        { 0, true, 32, 70.0, 128.0 },       // loop end ahead
        { 0, true, 16, 70.0, 96.0 },        // loop end behind: the next 8-bar line
        { 0, false, 32, 0.0, 32.0 },
    };
    for (const auto& c : cases)
    {
        engine.quantise = c.quantise;
        engine.loop = c.loop;
        engine.loopEnd = c.loopEnd;
        EXPECT_DOUBLE_EQ (engine.nextLaunchBoundary (c.p), c.boundary) << c.quantise << " " << c.p;
    }

    EXPECT_EQ (zdaw::DawEngine::samplesToBoundary (0.0, 1.0, 0.25), 4);
    // A result of zero would leave playback stuck at the boundary without advancing.
    EXPECT_EQ (zdaw::DawEngine::samplesToBoundary (1.0, 1.0, 0.25), 1);   // at least one sample
    EXPECT_EQ (zdaw::DawEngine::samplesToBoundary (0.0, 1.0, 1.0 / 3.0), 3);
}

// A stop and a queued section are pending together, and the stop wins: the queue is emptied and
// position stays at 12 instead of jumping to the section's start.
TEST_F (TransportTest, StopAtBoundaryStopsWithoutRewindingAndResetsInstruments)
{
    int unused = 0;
    auto& synth = appendTrack (0, "SYNTH");
    synth.instrument = std::make_unique<ztest::LockProbeInstrument> (engine.lock, unused);
    addSection (0, 4, 0.0);

    engine.playing = true;
    engine.position = 10.0;
    engine.queueSection (0);
    engine.stopAtBoundary = true;   // the launcher's stop control

    const double boundary = engine.nextLaunchBoundary (10.0);
    EXPECT_FALSE (engine.passLaunchBoundary (boundary));   // not reached yet
    engine.position = 12.0;
    EXPECT_TRUE (engine.passLaunchBoundary (boundary));

    EXPECT_FALSE (engine.playing.load());
    EXPECT_FALSE (engine.stopAtBoundary.load());
    EXPECT_EQ (engine.queuedSection.load(), -1);
    EXPECT_DOUBLE_EQ (engine.position.load(), 12.0);
    EXPECT_TRUE (synth.instrument->resetRequest.load());
}

// The first stop halts in place; one made while already stopped rewinds, to the loop start if
// looping (bar 16 is beat 64), otherwise to 0.
TEST_F (TransportTest, SecondStopRewinds)
{
    struct Case { bool loop; double rewound; };
    for (const auto& c : { Case { true, 64.0 }, Case { false, 0.0 } })
    {
        engine.loop = c.loop;
        engine.loopStart = 16;
        engine.playing = true;
        engine.position = 77.0;

        engine.stop();
        EXPECT_FALSE (engine.playing.load());
        EXPECT_DOUBLE_EQ (engine.position.load(), 77.0);
        engine.stop();
        EXPECT_DOUBLE_EQ (engine.position.load(), c.rewound);
    }
}

// Tracks without an instrument must be skipped, both the audio and kick kinds and an instrument
// track whose pointer is still null. The references stay valid as more tracks are appended because
// the engine holds each track through a pointer.
TEST_F (TransportTest, StopRaisesEveryInstrumentsResetRequest)
{
    appendTrack (2, "AUDIO");
    appendTrack (3, "KICK");
    engine.panicAll();   // no instrument tracks: nothing to do

    int unused = 0;
    auto& synth = appendTrack (0, "SYNTH");
    auto& drums = appendTrack (1, "DRUMS");
    synth.instrument = std::make_unique<ztest::LockProbeInstrument> (engine.lock, unused);
    drums.instrument = std::make_unique<ztest::LockProbeInstrument> (engine.lock, unused);
    appendTrack (0, "NO INSTRUMENT YET");

    engine.stop();
    EXPECT_TRUE (synth.instrument->resetRequest.load());
    EXPECT_TRUE (drums.instrument->resetRequest.load());
}
