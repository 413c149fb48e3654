/*
 * Checks when the engine starts, ties, glides and releases notes in its keys, sequencer and
 * arpeggiator modes. The fixture processes one sample at a time, compares the envelope stage and
 * gate before and after it, and turns the changes into a list of events with sample positions.
 * Sequencer tests compare that list with times worked out from the step length, while arpeggiator
 * tests mostly keep just the started notes. Parameters and keys are set between runs, so they take
 * effect from the next processed sample. Tests that loop over cases call SetUp again and, where
 * they compare times, also set the fixture's clock back to zero.
 */
#include "tests/instrument/voice/EngineTestHelpers.h"

#include <set>

namespace
{
    // What the voice did at one sample.
    struct Event
    {
        // Counted from the start of the test, not from the start of one run.
        int sample;
        char kind; // 's' start (envelopes restarted), 'r' release
        int note;

        bool operator== (const Event& o) const { return sample == o.sample && kind == o.kind && note == o.note; }
    };

    // Lets a failed comparison print its events readably, for example s48@6000 for note 48 started
    // at sample 6000.
    std::ostream& operator<< (std::ostream& os, const Event& e)
    {
        return os << e.kind << e.note << "@" << e.sample;
    }

    // Steps of 6000 samples: 1/16 at 120 BPM and 48 kHz.
    constexpr int stepSamples = 6000;

    class NoteLogicTest : public ztest::EngineTest
    {
    protected:
        void SetUp() override
        {
            EngineTest::SetUp();
            // Step notes are offsets from this root, so a step note of 7 plays 55. With the gate
            // at 0.5, an unswung step of 6000 samples is released after 3000.
            engine->params.seqRoot = 48;
            engine->params.seqGate = 0.5f;
        }

        // Sets beat 0 before announcing the start. A test that needs another position calls
        // setSequencerBeat again afterwards, before running any sample.
        void startTransport()
        {
            engine->playing = true;
            engine->setSequencerBeat (0.0);
            engine->transportStarted();
        }

        // Runs n samples one at a time and notes every envelope restart and every release.
        std::vector<Event> run (int n)
        {
            std::vector<Event> events;
            float l = 0.0f, r = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                // Both states are taken before the sample, so only changes made inside process are
                // logged. A restart that noteOn makes between two runs is already in stageBefore
                // and gives no event.
                const int stageBefore = engine->env2.stage;
                const bool gateBefore = engine->gateOn;
                engine->process (&l, &r, 1);
                if (engine->env2.stage == zdsp::Envelope::attack && stageBefore != zdsp::Envelope::attack)
                    events.push_back ({ clock + i, 's', engine->currentNote });
                // Checked after the start, so if both happen in one sample the start comes first
                // in the list. The note is the one current after the sample.
                if (gateBefore && ! engine->gateOn)
                    events.push_back ({ clock + i, 'r', engine->currentNote });
            }
            // Moved on only after the loop, since events inside it add i themselves.
            clock += n;
            return events;
        }

        // The notes of the first n starts.
        std::vector<int> startedNotes (int n)
        {
            // Counts on one start per step, so call it at a step boundary with no swing: n steps
            // of 6000 samples then hold n starts.
            std::vector<int> notes;
            for (const auto& e : run (n * stepSamples))
                if (e.kind == 's')
                    notes.push_back (e.note);
            return notes;
        }

        void expectNear (const std::vector<Event>& got, const std::vector<Event>& want)
        {
            // A fatal check, because the loop below indexes both lists by the length of the first.
            // Times may differ by one sample; kind and note must match exactly.
            ASSERT_EQ (got.size(), want.size()) << ::testing::PrintToString (got);
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ (got[i].kind, want[i].kind) << i;
                EXPECT_EQ (got[i].note, want[i].note) << i;
                EXPECT_NEAR (got[i].sample, want[i].sample, 1) << i;
            }
        }

        // Runs on across calls to run, so a test can give times from its own beginning even when
        // it runs in several pieces.
        int clock = 0;
    };
}

//==============================================================================
TEST_F (NoteLogicTest, SequencerStepsFollowSwingAndGate)
{
    struct Case
    {
        float swing;
        std::vector<Event> events;
    };
    // The gate is half of each step's swung length. At swing 0.5 the first step lasts 7500 samples
    // and is released at 3750; the second lasts 4500 and is released 2250 after its start, at
    // 9750. Each pair still fills 12000 samples, so odd-numbered steps such as the third stay on
    // the grid.
    const Case cases[] {
        { 0.0f, { { 0, 's', 48 }, { 3000, 'r', 48 }, { 6000, 's', 50 }, { 9000, 'r', 50 },
                  { 12000, 's', 52 }, { 15000, 'r', 52 }, { 18000, 's', 53 }, { 21000, 'r', 53 } } },
        // s = 0.25: the second step of each pair starts at 1.25 steps and lasts 0.75.
        { 0.5f, { { 0, 's', 48 }, { 3750, 'r', 48 }, { 7500, 's', 50 }, { 9750, 'r', 50 },
                  { 12000, 's', 52 }, { 15750, 'r', 52 }, { 19500, 's', 53 }, { 21750, 'r', 53 } } },
        // Full swing: at 1.5 steps, half a step long.
        { 1.0f, { { 0, 's', 48 }, { 4500, 'r', 48 }, { 9000, 's', 50 }, { 10500, 'r', 50 },
                  { 12000, 's', 52 }, { 16500, 'r', 52 }, { 21000, 's', 53 }, { 22500, 'r', 53 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        // Each case needs a newly set up engine, or the position and note left by the case before
        // would change its events.
        SetUp();
        clock = 0;
        engine->params.playMode = zavo::Engine::sequencerMode;
        engine->params.seqSwing = c.swing;
        const int notes[] { 0, 2, 4, 5 };
        // The four notes are repeated over all 16 steps, so the events do not depend on the
        // pattern length.
        for (size_t i = 0; i < 16; ++i)
            engine->params.steps[i].note = notes[i % 4];
        startTransport();
        expectNear (run (4 * stepSamples), c.events);
    }
}

TEST_F (NoteLogicTest, ATransportStartingInTheStepBeforeBeatZeroPlaysIt)
{
    // A host's pre-roll starts at a negative position; the last step before beat 0 is pattern
    // step 15.
    engine->params.playMode = zavo::Engine::sequencerMode;
    engine->params.steps[15].note = 7;
    startTransport();
    // A beat is 24000 samples and a step 0.25 beats, so -0.2 lies 0.05 beats into the step before
    // beat 0. Its gate ends at -0.125, 1800 samples away, and beat 0 follows after 4800.
    engine->setSequencerBeat (-0.2);
    expectNear (run (5000), { { 0, 's', 55 }, { 1800, 'r', 55 }, { 4800, 's', 48 } });
}

TEST_F (NoteLogicTest, TripletStepsStartOnTheBeat)
{
    // At "1/8T" beat 4 starts step 12; a start there must not play step 11 first.
    engine->params.playMode = zavo::Engine::sequencerMode;
    engine->params.seqRate = 3;
    // Each step's note equals its index, so the note heard tells which step was played: 48 + 12 =
    // 60.
    for (size_t i = 0; i < 16; ++i)
        engine->params.steps[i].note = static_cast<int> (i);
    startTransport();
    // Three steps a beat make 4 * 3 = 12. A third has no exact binary form, so a plain division
    // and rounding down could land on step 11.
    engine->setSequencerBeat (4.0);
    expectNear (run (2000), { { 0, 's', 60 } });
}

TEST_F (NoteLogicTest, SlideTiesIntoTheNextStepAndGlides)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.seqLen = 4;
    // The values are note, gate, accent and slide. Step 0 slides into step 1, step 2 is silent and
    // step 3 follows that gap.
    p.steps[0] = { 0, true, false, true };
    p.steps[1] = { 7, true, false, false };
    p.steps[2] = { 0, false, false, false };
    p.steps[3] = { 3, true, false, false };
    startTransport();

    // Stops two samples into step 1: late enough for the new note to be current, early enough for
    // the pitch to have barely left 48.
    auto events = run (stepSamples + 2);
    // The slid step is not released at its gate end and the next one restarts nothing...
    expectNear (events, { { 0, 's', 48 } });
    EXPECT_EQ (engine->currentNote, 55);
    EXPECT_LT (engine->pitch, 49.0f); // ...but glides to its note
    EXPECT_TRUE (engine->gateOn);

    // Brings the clock to 8902, just before step 1 is released at 9000, by which time the glide
    // must have arrived.
    run (2900);
    EXPECT_NEAR (engine->pitch, 55.0f, 0.1f);

    // That step ends at its own gate; the step without gate stays silent; the last one jumps.
    events = run (3 * stepSamples + 1 - clock);
    expectNear (events, { { 9000, 'r', 55 }, { 18000, 's', 51 } });
    EXPECT_FLOAT_EQ (engine->pitch, 51.0f);
}

TEST_F (NoteLogicTest, AStepWithoutGateEndsASlide)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.seqLen = 3;
    p.steps[0] = { 0, true, false, true };
    p.steps[1] = { 0, false, false, false };
    p.steps[2] = { 5, true, false, false };
    startTransport();
    // The slide holds note 48 past its gate end at 3000, and the silent step releases it at its
    // own start, 6000. The run ends just before the pattern of three steps wraps.
    expectNear (run (3 * stepSamples), { { 0, 's', 48 }, { 6000, 'r', 48 }, { 12000, 's', 53 }, { 15000, 'r', 53 } });
    EXPECT_FALSE (engine->curSlide);
}

TEST_F (NoteLogicTest, SequencerVelocityAndAccent)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.steps[1].accent = true;
    startTransport();
    run (10);
    EXPECT_FLOAT_EQ (engine->noteVelocity, 0.8f);
    EXPECT_FALSE (engine->accentOn);
    EXPECT_FLOAT_EQ (engine->env1.decayScale, 1.0f);
    // Ends ten samples into step 1, the accented one. The accent shortens the first envelope's
    // decay to 0.35 of its length.
    run (stepSamples);
    EXPECT_TRUE (engine->accentOn);
    EXPECT_FLOAT_EQ (engine->env1.decayScale, 0.35f);
    EXPECT_EQ (engine->displayStep.load(), 1);
}

TEST_F (NoteLogicTest, AKeyRunsTheFreeClockAndTransposes)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.seqRoot = 36;
    for (size_t i = 0; i < 16; ++i)
        p.steps[i].note = static_cast<int> (i % 2) * 12;

    EXPECT_TRUE (run (1000).empty()); // stopped transport, nothing held: silence
    engine->noteOn (62, 0.3f);
    EXPECT_TRUE (engine->freeRun);
    auto events = run (2 * stepSamples);
    // The free clock starts with the key at sample 1000, not on a grid counted from 0. Key 60 is
    // the neutral one, so 62 adds 2 to the root of 36 and the steps play 38 and 50.
    expectNear (events, { { 1000, 's', 38 }, { 4000, 'r', 38 }, { 7000, 's', 50 }, { 10000, 'r', 50 } });

    engine->noteOff (62);
    EXPECT_FALSE (engine->freeRun);
    // The last note was already released at 10000, so letting go of the key adds no release event
    // either.
    EXPECT_TRUE (run (3 * stepSamples).empty());
}

TEST_F (NoteLogicTest, ChangingThePlayModeLetsASequencedNoteFade)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    // With a full gate and a slide, the step has no release of its own before the next one. The
    // change of mode must therefore end the note, or it would sound on.
    p.seqGate = 1.0f;
    p.steps[0].slide = true;
    startTransport();
    run (100);
    ASSERT_TRUE (engine->gateOn);
    p.playMode = zavo::Engine::keysMode;
    run (48000);
    EXPECT_EQ (engine->env2.stage, zdsp::Envelope::idle);
}

TEST_F (NoteLogicTest, AKeyArrivingWithTheSwitchToKeysPlays)
{
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.seqGate = 1.0f;
    p.steps[0].slide = true;
    startTransport();
    run (100);

    // The key comes in the block that switches to Keys: the switch ends the sequenced note,
    // not the key.
    p.playMode = zavo::Engine::keysMode;
    // No sample runs between the change of mode and the key, so the engine meets both in the same
    // process call.
    engine->noteOn (60, 0.8f);
    run (4800);
    EXPECT_TRUE (engine->gateOn);
    EXPECT_EQ (engine->currentNote, 60);

    // A key held (in Sequencer mode it only transposes) sounds once the mode is Keys.
    engine->noteOff (60);
    p.playMode = zavo::Engine::sequencerMode;
    run (100);
    engine->noteOn (64, 0.8f);
    run (100);
    ASSERT_NE (engine->currentNote, 64); // the sequencer plays its own step
    // No new noteOn follows: the engine has to find key 64 among the held keys by itself.
    p.playMode = zavo::Engine::keysMode;
    run (100);
    EXPECT_EQ (engine->currentNote, 64);
    EXPECT_TRUE (engine->gateOn);
}

//==============================================================================
TEST_F (NoteLogicTest, ArpeggiatorOrders)
{
    struct Case
    {
        const char* name;
        // 0 is up, 1 down, 2 up and down, 4 the order pressed. 3, random, has no fixed sequence
        // and is tested on its own.
        int mode, octaves;
        std::vector<int> keys; // in the order pressed
        std::vector<int> notes;
    };
    // Up/Down plays each end once per turn, so three keys repeat after 2 * 3 - 2 = 4 notes. For
    // one key that formula gives 0, yet the key must still repeat. A second octave adds the whole
    // chord 12 higher before the order turns or repeats.
    const Case cases[] {
        { "Up", 0, 1, { 64, 60, 67 }, { 60, 64, 67, 60, 64, 67, 60 } },
        { "Down", 1, 1, { 64, 60, 67 }, { 67, 64, 60, 67, 64, 60, 67 } },
        { "Up/Down", 2, 1, { 64, 60, 67 }, { 60, 64, 67, 64, 60, 64, 67 } },
        { "Up/Down, one key", 2, 1, { 60 }, { 60, 60, 60 } },
        { "Up/Down, two keys", 2, 1, { 60, 64 }, { 60, 64, 60, 64 } },
        { "As Played", 4, 1, { 64, 60, 67 }, { 64, 60, 67, 64, 60 } },
        { "Up, two octaves", 0, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "Down, two octaves", 1, 2, { 60, 67 }, { 79, 72, 67, 60, 79 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        clock = 0;
        engine->params.playMode = zavo::Engine::arpeggiatorMode;
        engine->params.arpMode = c.mode;
        engine->params.arpOct = c.octaves;
        // All keys are down before the transport starts, so the first step already sees the full
        // chord.
        for (int key : c.keys)
            engine->noteOn (key, 0.6f);
        startTransport();
        EXPECT_EQ (startedNotes (static_cast<int> (c.notes.size())), c.notes);
        // Arpeggiated notes take the velocity of the keys, unlike sequencer steps, which play at
        // 0.8 without an accent.
        EXPECT_FLOAT_EQ (engine->noteVelocity, 0.6f);
    }
}

TEST_F (NoteLogicTest, UpDownStartsFromTheLowestNoteAgain)
{
    engine->params.playMode = zavo::Engine::arpeggiatorMode;
    engine->params.arpMode = 2;
    for (int key : { 60, 64, 67 })
        engine->noteOn (key, 1.0f);
    startTransport();
    // Plays 60 and 64, so an order that carried on would give 67 next.
    startedNotes (2); // stops half-way up

    startTransport();
    EXPECT_EQ (startedNotes (5), (std::vector<int> { 60, 64, 67, 64, 60 }));

    // The free clock, started by the first key with the transport stopped, starts anew too.
    engine->playing = false;
    engine->transportStopped();
    for (int key : { 60, 64, 67 })
        engine->noteOff (key);
    for (int key : { 60, 64, 67 })
        engine->noteOn (key, 1.0f);
    EXPECT_EQ (startedNotes (3), (std::vector<int> { 60, 64, 67 }));

    // And after a reset.
    engine->reset();
    for (int key : { 60, 64, 67 })
        engine->noteOn (key, 1.0f);
    EXPECT_EQ (startedNotes (3), (std::vector<int> { 60, 64, 67 }));
}

TEST_F (NoteLogicTest, RandomOrderPlaysOnlyHeldNotesAndAllOfThem)
{
    engine->params.playMode = zavo::Engine::arpeggiatorMode;
    engine->params.arpMode = 3;
    for (int key : { 60, 64, 67 })
        engine->noteOn (key, 1.0f);
    startTransport();
    // If each draw were even and independent, 40 notes would miss one given key with a chance of
    // (2/3)^40, about one in ten million. Comparing the sets also catches a note that is not held.
    const auto notes = startedNotes (40);
    std::set<int> distinct (notes.begin(), notes.end());
    EXPECT_EQ (distinct, (std::set<int> { 60, 64, 67 }));
}

TEST_F (NoteLogicTest, ArpeggiatorFallsSilentWithoutKeys)
{
    engine->params.playMode = zavo::Engine::arpeggiatorMode;
    engine->noteOn (60, 1.0f);
    startTransport();
    // A quarter step is 1500 samples, so the key is let go while its note still sounds. The next
    // run crosses a step boundary, where an empty chord must start nothing.
    run (stepSamples / 4);
    engine->noteOff (60);
    run (stepSamples);
    EXPECT_FALSE (engine->gateOn);
    EXPECT_EQ (engine->displayStep.load(), -1);
}

//==============================================================================
TEST_F (NoteLogicTest, GlideModes)
{
    struct Case
    {
        const char* name;
        int mode;
        bool retrig;
        // What is expected of a second key pressed over the first, of going back to the first, and
        // of a new key after both are up.
        bool secondGlides, secondRestarts, returnGlides, afterReleaseGlides;
    };
    const Case cases[] {
        { "Off", 0, false, false, false, false, false },
        { "Legato", 1, false, true, false, true, false },
        { "Legato, retrigger", 1, true, true, true, true, false },
        { "Always", 2, false, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        engine->params.glideMode = c.mode;
        engine->params.legatoRetrig = c.retrig;

        engine->noteOn (60, 1.0f); // a first key always jumps
        run (1);
        EXPECT_FLOAT_EQ (engine->pitch, 60.0f);
        run (4800);
        // The first attack must be over, or the check after the second key could not tell a
        // restart from the old attack.
        ASSERT_EQ (engine->env2.stage, zdsp::Envelope::decaySustain);

        engine->noteOn (72, 1.0f);
        EXPECT_EQ (engine->env2.stage == zdsp::Envelope::attack, c.secondRestarts);
        run (1);
        EXPECT_EQ (engine->currentNote, 72);
        // One sample after the key, a jump already reads 72 while a glide is still close to 60.
        EXPECT_EQ (engine->pitch < 71.0f, c.secondGlides);
        run (4800);
        EXPECT_NEAR (engine->pitch, 72.0f, 0.01f);

        engine->noteOff (72); // back to the key still held
        run (1);
        EXPECT_EQ (engine->currentNote, 60);
        EXPECT_EQ (engine->pitch > 61.0f, c.returnGlides);

        engine->noteOff (60);
        run (4800);
        engine->noteOn (67, 1.0f); // nothing sounding: jumps in every mode
        run (1);
        EXPECT_EQ (engine->pitch < 66.0f, c.afterReleaseGlides);
    }
}

TEST_F (NoteLogicTest, LastNotePriorityAndAFullStack)
{
    for (int key = 30; key < 30 + 40; ++key)
        engine->noteOn (key, 1.0f);
    // Keys 30 to 61 fill the stack of 32. Keys 62 to 69 take over the sound without being stored,
    // so releasing 69 has to fall back to 61.
    EXPECT_EQ (engine->heldCount, 32);
    EXPECT_EQ (engine->currentNote, 69); // the 33rd and later keys still sound, but are not stacked
    engine->noteOff (69);
    run (1);
    EXPECT_EQ (engine->currentNote, 61); // the most recent stacked key
    engine->noteOff (45); // a key below does not change the note
    run (1);
    EXPECT_EQ (engine->currentNote, 61);
}
