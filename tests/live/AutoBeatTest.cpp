#include "SwitcherFixture.h"

#include <deque>

using namespace ztest;
using svx::zatem::AtemClient;
using svx::zatem::AtemSettings;

namespace
{
    // The AUTO BEAT step driven on a beat clock of the test's own, with scripted random draws
    // (each queue empty: the draw is 0) and every automatic cut recorded.
    struct AutoBeatTest : SwitcherTest
    {
        double beatMs = 500000.0;
        std::deque<int> ints;
        std::deque<float> floats;
        std::deque<double> doubles;
        std::vector<int> intCounts;
        int floatDraws = 0;
        std::vector<int> cuts;
        std::vector<double> cutBeats;

        void SetUp() override
        {
            SwitcherTest::SetUp();
            cuts.clear();
            cutBeats.clear();
            auto o = options();
            o.beatClock = [this] { return beatMs; };
            o.draws.nextInt = [this] (int n) {
                intCounts.push_back (n);
                return pop (ints, 0);
            };
            o.draws.nextFloat = [this] {
                ++floatDraws;
                return pop (floats, 0.0f);
            };
            o.draws.nextDouble = [this] { return pop (doubles, 0.0); };
            client = std::make_unique<AtemClient> (o);
            client->onAutoCamera = [this] (int cam) {
                cuts.push_back (cam);
                cutBeats.push_back (client->currentBeat.load());
            };
        }

        template <typename T>
        static T pop (std::deque<T>& q, T fallback)
        {
            if (q.empty())
                return fallback;
            const T v = q.front();
            q.pop_front();
            return v;
        }

        void configure (std::function<void (AtemSettings&)> change)
        {
            auto s = client->getSettings();
            change (s);
            client->setSettings (s);
        }

        // One step with the workstation playing at the given beat, written just now.
        void stepAt (double beat, double msLater = 5.0)
        {
            beatMs += msLater;
            client->dawPlaying = true;
            client->extBeat = beat;
            client->extBeatTime = beatMs;
            client->doAutoSwitch();
        }

        // Steps of one beat from `from`, counting screen time for `cam` (no camera takes part, so
        // nothing is cut meanwhile).
        double accrue (int cam, double from, int beats)
        {
            client->autoCamera = cam;
            stepAt (from);
            for (int i = 1; i <= beats; ++i)
                stepAt (from + i);
            return from + beats;
        }
    };
}

// Switching on at 10.3 with 4 beats cuts on the whole beats 14, 18 and 22, and a beat exactly on
// the scheduled one cuts; the next is counted from the schedule even when a step comes late.
TEST_F (AutoBeatTest, CutsOnWholeBeatsFromTheFloor)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 15; s.beats = 4; });
    client->setAutoSwitch (true);
    stepAt (10.3);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 14.0);
    EXPECT_EQ (client->getNextCutIn(), 4);
    for (double b : { 11.0, 12.5, 13.999, 14.0, 15.0, 17.9, 18.0, 21.0, 22.3, 23.0 })
        stepAt (b);
    EXPECT_EQ (cutBeats, (std::vector<double> { 14.0, 18.0, 22.3 }));
    EXPECT_EQ (cuts, (std::vector<int> { 1, 2, 3 }));
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 26.0);

    client->setAutoSwitch (false);
    EXPECT_EQ (client->getNextCutIn(), -1);
    EXPECT_TRUE (logText().contains ("Auto switch AAN"));
    EXPECT_TRUE (logText().contains ("Auto switch UIT"));
}

// A late step past several scheduled cuts makes one cut per step until the schedule is ahead.
TEST_F (AutoBeatTest, OneCutPerStepWhenSeveralArePassed)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 15; s.beats = 1; });
    client->setAutoSwitch (true);
    stepAt (10.0);
    stepAt (13.5);
    EXPECT_EQ (cuts.size(), 1u);
    stepAt (13.5);
    stepAt (13.5);
    stepAt (13.5);
    EXPECT_EQ (cuts.size(), 3u);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 14.0);
}

TEST_F (AutoBeatTest, IntervalsFixedOrDrawnBetweenTheBounds)
{
    struct Case
    {
        int rmin, rmax, draw;
        int expected, countDrawn;
    };
    const Case cases[] = {
        { 16, 2, 0, 2, 7 },   // bounds in either order: 2, 3, 4, 6, 8, 12, 16
        { 16, 2, 6, 16, 7 },
        { 5, 5, 0, 6, 0 },    // no length between: the fixed beats, no draw
    };
    for (const auto& c : cases)
    {
        configure ([&] (AtemSettings& s) { s.rnd = true; s.rmin = c.rmin; s.rmax = c.rmax; s.beats = 6; });
        intCounts.clear();
        ints = { c.draw };
        EXPECT_EQ (client->pickNextInterval(), c.expected) << c.rmin << ".." << c.rmax;
        EXPECT_EQ (intCounts, c.countDrawn == 0 ? std::vector<int> {} : std::vector<int> { c.countDrawn });
    }
    configure ([] (AtemSettings& s) { s.rnd = false; s.beats = 12; });
    EXPECT_EQ (client->pickNextInterval(), 12);
}

TEST_F (AutoBeatTest, CameraOrders)
{
    configure ([] (AtemSettings& s) { s.target = 1; });
    struct Case
    {
        const char* what;
        int mode, mask, current;
        std::vector<int> draws;
        int expected;
        int drawnFrom;   // count handed to nextInt, 0: no draw
    };
    const Case cases[] = {
        { "no camera", 0, 0, 1, {}, -1, 0 },
        { "high bits ignored", 0, 0x100, 1, {}, -1, 0 },
        { "one camera", 1, 4, 3, {}, 3, 0 },
        { "sequential from a non-candidate", 0, 0b100101, 4, {}, 1, 0 },
        { "sequential 1 to 3", 0, 0b100101, 1, {}, 3, 0 },
        { "sequential 3 to 6", 0, 0b100101, 3, {}, 6, 0 },
        { "sequential wraps", 0, 0b100101, 6, {}, 1, 0 },
        { "random alternates from 1", 1, 3, 1, { 0 }, 2, 1 },
        { "random alternates from 2", 1, 3, 2, { 0 }, 1, 1 },
        { "unknown mode is random", 7, 0b111, 2, { 1 }, 3, 2 },
    };
    for (const auto& c : cases)
    {
        configure ([&] (AtemSettings& s) { s.mode = c.mode; s.mask = c.mask; });
        client->autoCamera = c.current;
        ints.assign (c.draws.begin(), c.draws.end());
        intCounts.clear();
        EXPECT_EQ (client->pickNextCamera(), c.expected) << c.what;
        EXPECT_EQ (intCounts, c.drawnFrom == 0 ? std::vector<int> {} : std::vector<int> { c.drawnFrom }) << c.what;
    }
}

TEST_F (AutoBeatTest, TargetSharesFollowStarsOfTakingPartCameras)
{
    AtemSettings s;
    s.mask = 0b1011;
    s.stars = { 9, 0, 5, 2, 5, 5, 5, 5 };   // 9 counts as 5, 0 as 1
    EXPECT_DOUBLE_EQ (s.targetShare (0), 5.0 / 8.0);
    EXPECT_DOUBLE_EQ (s.targetShare (1), 1.0 / 8.0);
    EXPECT_DOUBLE_EQ (s.targetShare (2), 0.0);
    EXPECT_DOUBLE_EQ (s.targetShare (3), 2.0 / 8.0);
    EXPECT_DOUBLE_EQ (s.targetShare (0) + s.targetShare (1) + s.targetShare (3), 1.0);
    s.mask = 0;
    EXPECT_DOUBLE_EQ (s.targetShare (0), 0.0);
}

// The stay rule: a current camera more than 0.06 behind its share stays with chance 0.6, tested
// only once more than 16 beats are measured.
TEST_F (AutoBeatTest, ImportanceStayRule)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mask = 0; s.mode = 2; });
    client->setAutoSwitch (true);

    struct Case
    {
        const char* what;
        int beats1, beats2;
        float draw;
        int expected, floatsDrawn;
    };
    const Case cases[] = {
        { "deficit 0.10, draw under 0.6", 8, 12, 0.59f, 1, 1 },
        { "deficit 0.10, draw over 0.6", 8, 12, 0.61f, 2, 1 },
        { "deficit 0.05", 9, 11, 0.0f, 2, 0 },
        { "below 16 beats", 2, 8, 0.0f, 2, 0 },
    };
    for (const auto& c : cases)
    {
        client->resetShares();
        configure ([] (AtemSettings& s) { s.mask = 0; });
        double beat = accrue (1, 1000.0, c.beats1);
        accrue (2, beat + 100.0, c.beats2);   // a jump: the mark is counted afresh
        ASSERT_NEAR (client->getMeasuredBeats(), c.beats1 + c.beats2, 1e-9) << c.what;
        EXPECT_NEAR (client->getActualShare (1), c.beats1 / (double) (c.beats1 + c.beats2), 1e-9);

        configure ([] (AtemSettings& s) { s.mask = 3; });
        client->autoCamera = 1;
        floats = { c.draw };
        floatDraws = 0;
        doubles = { 0.99 };
        EXPECT_EQ (client->pickNextCamera(), c.expected) << c.what;
        EXPECT_EQ (floatDraws, c.floatsDrawn) << c.what;
    }
    client->resetShares();
    EXPECT_EQ (client->getMeasuredBeats(), 0.0);
    EXPECT_EQ (client->getActualShare (1), 0.0);
    EXPECT_EQ (client->getActualShare (9), 0.0);
}

// A camera far ahead of its share keeps the floor weight 0.02 (times its stars' factor), so it
// is chosen only at the top of the draw.
TEST_F (AutoBeatTest, ImportanceWeightFloor)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mask = 0; s.mode = 2; });
    client->setAutoSwitch (true);
    accrue (3, 1000.0, 20);
    configure ([] (AtemSettings& s) { s.mask = 0b111; });

    // Weights: camera 2 (1/3 + 2/3) x 0.84 = 0.84, camera 3 0.02 x 0.84 = 0.0168.
    const double sum = 0.84 + 0.0168;
    for (auto [d, expected] : { std::pair { 0.84 / sum - 1e-6, 2 }, std::pair { 0.84 / sum + 1e-6, 3 }, std::pair { 0.999, 3 } })
    {
        client->autoCamera = 1;
        floats = { 0.9f };   // camera 1 is far behind; the stay draw fails
        doubles = { d };
        EXPECT_EQ (client->pickNextCamera(), expected) << d;
    }
}

// Workstation jumps of more than 8 beats, or back by more than 0.5, re-anchor the schedule.
TEST_F (AutoBeatTest, WorkstationJumpsReanchor)
{
    struct Case
    {
        double to;
        double nextAfter;
        size_t cuts;
    };
    const Case cases[] = {
        { 46.0, 48.0, 1 },   // 6 beats on: the cut at 44 is made
        { 49.0, 53.0, 0 },   // 9 on: from floor(49)
        { 39.5, 44.0, 0 },   // back by 0.5 keeps the schedule
        { 39.4, 43.0, 0 },   // further back re-anchors
    };
    for (const auto& c : cases)
    {
        SetUp();
        configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 3; s.beats = 4; });
        client->setAutoSwitch (true);
        stepAt (40.0);
        stepAt (c.to);
        EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), c.nextAfter) << c.to;
        if (c.nextAfter == 53.0 || c.nextAfter == 43.0)
        {
            stepAt (c.to);   // the re-anchoring step schedules and cuts nothing
            EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), c.nextAfter) << c.to;
        }
        EXPECT_EQ (cuts.size(), c.cuts) << c.to;
    }
}

// A workstation beat written 1000 ms ago or more is stale: the own clock's beat is shown and
// nothing is counted or cut.
TEST_F (AutoBeatTest, StaleWorkstationBeat)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 3; s.beats = 1; s.bpm = 120.0f; });
    client->setAutoSwitch (true);
    client->autoCamera = 1;
    stepAt (40.0);
    stepAt (40.5);
    const double measured = client->getMeasuredBeats();
    beatMs += 1000.0;   // the feeder wrote nothing meanwhile
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->currentBeat.load(), 42.5);   // own clock: 2 beats a second
    EXPECT_DOUBLE_EQ (client->getMeasuredBeats(), measured);
    EXPECT_TRUE (cuts.empty());
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 41.0);
}

// The transport stops at 120: the own clock goes on from there at its tempo at once; with the
// MIDI clock as second clock the last beat holds until it is 1000 ms old.
TEST_F (AutoBeatTest, StopAtBeat120)
{
    for (int clock2 : { 0, 1 })
    {
        SetUp();
        configure ([clock2] (AtemSettings& s) { s.bpm = 120.0f; s.clock2 = clock2; });
        stepAt (120.0);
        client->dawPlaying = false;
        beatMs += 500.0;
        client->doAutoSwitch();
        EXPECT_DOUBLE_EQ (client->currentBeat.load(), clock2 == 0 ? 121.0 : 120.0) << clock2;
        beatMs += 500.0;
        client->doAutoSwitch();
        EXPECT_DOUBLE_EQ (client->currentBeat.load(), clock2 == 0 ? 122.0 : 121.0) << clock2;
    }
}

// The MIDI clock counts 24 ticks to the beat; a start returns to 0 and unschedules; a jump of
// more than 64 beats re-anchors and less keeps the schedule.
TEST_F (AutoBeatTest, MidiClock)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 3; s.beats = 4; s.clock2 = 1; });
    client->setAutoSwitch (true);
    client->midiStart();
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 4.0);
    for (int i = 0; i < 24; ++i)
        client->midiClockTick();
    client->doAutoSwitch();
    EXPECT_NEAR (client->currentBeat.load(), 1.0, 1e-9);

    client->extBeat = 50.0;   // 49 on: kept
    client->doAutoSwitch();
    EXPECT_EQ (cuts.size(), 1u);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 8.0);
    client->nextCutBeat = 52.0;
    client->extBeat = 120.0;  // 70 on: re-anchored
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 124.0);

    client->midiStart();
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), -1.0);
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->currentBeat.load(), 0.0);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 4.0);
}

// Resolve only: no switcher is needed, nothing is sent, the handler hears every cut and screen
// time goes to the automatic camera.
TEST_F (AutoBeatTest, ResolveOnlyNeedsNoSwitcher)
{
    configure ([] (AtemSettings& s) { s.target = 1; s.mode = 0; s.mask = 3; s.beats = 2; });
    client->setAutoSwitch (true);
    for (int b = 0; b <= 8; ++b)
        stepAt (b);
    EXPECT_EQ (cuts, (std::vector<int> { 1, 2, 1, 2 }));
    EXPECT_EQ (client->autoCamera.load(), 2);
    EXPECT_NEAR (client->getMeasuredBeats(), 6.0, 1e-9);   // from the first cut at 2
    EXPECT_NEAR (client->getActualShare (1), 4.0 / 6.0, 1e-9);
    passes (5);
    EXPECT_TRUE (sim.received().empty());
}

// The switcher as target: while no session is ready the schedule waits; a ready session then
// makes the missed cuts one per step, unless they lie more than 64 beats behind. The simulator
// does not report the new program, so every cut goes from camera 1 to 2.
TEST_F (AutoBeatTest, SwitcherTargetWaitsForTheSession)
{
    for (double resumeAt : { 30.0, 100.0 })
    {
        SetUp();
        configure ([] (AtemSettings& s) { s.target = 0; s.mode = 0; s.mask = 3; s.beats = 4; });
        client->setAutoSwitch (true);
        stepAt (10.0);
        EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), -1.0);
        connect();
        report (*client, "PrgI", bytes ({ 0, 0, 0, 1 }));
        stepAt (10.0);
        EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 14.0);
        client->disconnect();
        for (double b = 14.0; b <= resumeAt; b += 4.0)
            stepAt (b);
        stepAt (resumeAt);
        EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 14.0);
        EXPECT_DOUBLE_EQ (client->currentBeat.load(), resumeAt);
        EXPECT_TRUE (cuts.empty());

        // The passes of the connection run the step too.
        const auto before = commands().size();
        connect();
        for (int i = 0; i < 8; ++i)
            stepAt (resumeAt);
        if (resumeAt < 64.0)
        {
            // 14, 18, 22, 26 and 30 were missed: one cut per step, then the grid goes on at 34.
            EXPECT_EQ (cuts, (std::vector<int> { 2, 2, 2, 2, 2 }));
            EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 34.0);
            ASSERT_TRUE (waitForCommands ((int) before + 5));
            EXPECT_EQ (commands().back().records.front().code, "CPgI");
        }
        else
        {
            EXPECT_TRUE (cuts.empty());
            EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), 104.0);
        }
    }
}
