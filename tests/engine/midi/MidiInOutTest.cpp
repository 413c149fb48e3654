/*
 * Sends MIDI messages into the engine and checks where they go: clocks set the tempo, transport
 * messages move the transport, learned controllers call actions and other input waits in a queue
 * for the audio block. The later tests cover that queue by itself and the output that sends clock
 * and transport. Tests with the fixture measure time by clockMs, which they raise themselves to
 * let an interval or a due time pass. State changed by the audio side shows up after a runBlock
 * call.
 */
#include "tests/engine/CallbackFixture.h"

#include <mutex>

namespace
{
    using juce::MidiMessage;

    class MidiInOutTest : public ztest::CallbackTest
    {
    protected:
        // Sends count clocks intervalMs apart on a MIDI thread; returns the tempo after each one.
        std::vector<double> sendClocks (int count, double intervalMs)
        {
            // The vector is filled on the other thread and read after join, so it needs no lock.
            std::vector<double> tempi;
            std::thread midi ([&]
            {
                for (int i = 0; i < count; ++i)
                {
                    engine.handleIncomingMidiMessage (nullptr, MidiMessage::midiClock());
                    tempi.push_back (engine.bpm.load());
                    // Time moves on after the last clock too, so a following call continues with
                    // an even spacing.
                    clockMs.store (clockMs.load() + intervalMs);
                }
            });
            midi.join();
            return tempi;
        }

        // Everything waiting in the live input queue.
        juce::MidiBuffer queued()
        {
            juce::MidiBuffer buffer;
            // Reading takes the messages out, so a second call returns what has arrived since.
            engine.midiCollector.removeNextBlockOfMessages (buffer, 512, clockMs.load());
            return buffer;
        }
    };

    //==============================================================================
    TEST_F (MidiInOutTest, ClockFollowTakesTheTempoFromTheTwentyFifthInterval)
    {
        // MIDI sends 24 clocks per quarter note, so 20 ms gives 60000 / (24 * 20) = 125 BPM. 24 ms
        // gives 104.1667, and the expected 104.2 shows that the tempo is rounded to one decimal.
        const struct { double intervalMs; double tempo; } cases[] = { { 20.0, 125.0 }, { 24.0, 104.2 } };
        for (const auto& c : cases)
        {
            engine.clockIn = true;
            engine.bpm = 150.0;
            sendMidi ({ MidiMessage::midiStart() });
            clockMs = clockMs.load() + 1000.0;   // a long gap: the first clock only starts measuring

            // The second case reuses the engine, so the measurement has to begin anew for entry 24
            // to still show 150.
            const auto tempi = sendClocks (27, c.intervalMs);
            // Clock 0 starts the measurement; clock k ends interval k.
            EXPECT_EQ (tempi[24], 150.0) << c.intervalMs;
            EXPECT_NEAR (tempi[25], c.tempo, 1e-9) << c.intervalMs;
            EXPECT_TRUE (queued().isEmpty());   // clocks go no further
        }
    }

    TEST_F (MidiInOutTest, ClockFollowIgnoresSmallJitterAndOddIntervals)
    {
        engine.clockIn = true;
        sendClocks (30, 20.0);
        ASSERT_EQ (engine.bpm.load(), 125.0);

        sendClocks (3, 20.01);   // about 124.99 BPM: within 0.05
        EXPECT_EQ (engine.bpm.load(), 125.0);

        clockMs = clockMs.load() + 500.0;   // a pause and a burst: both intervals are skipped
        // The first clock ends an interval of about 520 ms, or 4.8 BPM, and the second one of 1
        // ms, or 2500 BPM. Neither may reach the tempo.
        sendClocks (2, 1.0);
        EXPECT_EQ (engine.bpm.load(), 125.0);
    }

    TEST_F (MidiInOutTest, TransportMessagesMoveTheTransportWhenFollowing)
    {
        auto& probe = resetProbe();
        engine.clockIn = true;
        engine.position = 12.0;

        sendMidi ({ MidiMessage::midiStart() });
        EXPECT_TRUE (engine.playing.load());
        EXPECT_EQ (engine.position.load(), 0.0);

        // A song position counts sixteenth notes, so 32 of them are 8 quarter notes.
        sendMidi ({ MidiMessage::songPositionPointer (32) });
        EXPECT_EQ (engine.position.load(), 8.0);

        // The Stop silences the instruments through the audio thread: the MIDI thread never
        // takes the engine lock, so it can never make an audio block go silent.
        sendMidi ({ MidiMessage::midiStop() });
        EXPECT_FALSE (engine.playing.load());
        EXPECT_FALSE (probe.resetRequest.load());
        runBlock (256);
        // The exchange also clears the request, so the second Stop below starts from a lowered
        // flag.
        EXPECT_TRUE (probe.resetRequest.exchange (false));

        sendMidi ({ MidiMessage::midiContinue() });
        EXPECT_TRUE (engine.playing.load());
        EXPECT_TRUE (queued().isEmpty());

        // A Stop while the engine is busy: the first block that runs raises the requests.
        engine.lock.enter();
        sendMidi ({ MidiMessage::midiStop() });
        engine.lock.exit();
        EXPECT_FALSE (engine.playing.load());
        EXPECT_FALSE (probe.resetRequest.load());
        runBlock (256);
        EXPECT_TRUE (probe.resetRequest.load());
    }

    TEST_F (MidiInOutTest, TransportMessagesNeverHoldTheEngineLockAgainstTheAudioThread)
    {
        // While the MIDI thread handles Stop and Continue, the engine lock that the audio
        // callback tries must stay free: a second thread tries it all the while.
        engine.clockIn = true;
        resetProbe();
        for (int i = 0; i < 500; ++i)   // a long track list: a walk over it takes a while
            appendTrack (2, "AUDIO");
        std::atomic<bool> done { false };
        std::atomic<int> busy { 0 };
        std::thread audio ([&]
        {
            while (! done.load())
            {
                // tryEnter fails only while another thread holds the lock, so a single failure
                // proves that the message handling took it.
                if (engine.lock.tryEnter())
                    engine.lock.exit();
                else
                    busy.fetch_add (1);
            }
        });

        std::vector<MidiMessage> messages;
        // Stop and Continue alternate, so each message asks for a change of the transport state.
        for (int i = 0; i < 20000; ++i)
            messages.push_back (i % 2 == 0 ? MidiMessage::midiStop() : MidiMessage::midiContinue());
        sendMidi (messages);
        // The flag ends the polling loop after the last message, and join makes the final count
        // complete before it is read.
        done = true;
        audio.join();
        EXPECT_EQ (busy.load(), 0);
    }

    TEST_F (MidiInOutTest, WithoutClockFollowTransportMessagesArePlainInput)
    {
        sendMidi ({ MidiMessage::midiStart(), MidiMessage::midiClock() });
        EXPECT_FALSE (engine.playing.load());
        EXPECT_EQ (queued().getNumEvents(), 2);
    }

    TEST_F (MidiInOutTest, ControllerMapTakesItsMessagesAndTheRestReachesTheLiveTrack)
    {
        std::vector<int> actions;
        engine.midiMap.actionCallback = [&] (int action, float, bool, int) { actions.push_back (action); };
        int learned = 0;
        engine.midiMap.learnedCallback = [&] { ++learned; };

        // A target other than -1 arms learning: the next controller is bound to action 5 and the
        // target returns to -1.
        engine.midiMap.learnTarget = 5;
        sendMidi ({ MidiMessage::controllerEvent (1, 20, 127) });
        // The callback does not have to arrive within the send, so the test pumps until it has.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return learned == 1; }));
        EXPECT_EQ (engine.midiMap.learnTarget.load(), -1);
        EXPECT_TRUE (queued().isEmpty());

        // Controller 20 is bound by now and goes to the action. The note and controller 21 have no
        // binding and stay in the queue until the audio block takes them.
        sendMidi ({ MidiMessage::controllerEvent (1, 20, 64), MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                    MidiMessage::controllerEvent (1, 21, 64) });
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ! actions.empty(); }));
        EXPECT_EQ (actions.front(), 5);

        runBlock (256);
        EXPECT_EQ (engine.heldNotes, 1);   // the note and the unbound controller reached the audio thread
        EXPECT_TRUE (queued().isEmpty());
    }

    //==============================================================================
    TEST (LiveMidiQueue, PlacesMessagesByArrivalKeepsOrderAndDropsWhatDoesNotFit)
    {
        zdaw::LiveMidiQueue queue;
        queue.reset (48000.0);

        // 512 samples at 48 kHz are 10.67 ms: older messages land on sample 0.
        queue.addMessageToQueue (MidiMessage::noteOn (1, 60, (juce::uint8) 100), 990.0);
        queue.addMessageToQueue (MidiMessage::noteOn (1, 61, (juce::uint8) 100), 1005.0);
        queue.addMessageToQueue (MidiMessage::noteOn (1, 62, (juce::uint8) 100), 1010.0);
        const juce::uint8 sysex[] = { 1, 2, 3, 4 };
        // The queue refuses this system exclusive message and says so through its return value,
        // while the three notes before it stay in place.
        EXPECT_FALSE (queue.addMessageToQueue (MidiMessage::createSysExMessage (sysex, 4), 1010.0));

        juce::MidiBuffer buffer;
        // The time given here belongs to the last sample, 511. The note at 1005 ms is 5 ms or 240
        // samples older and lands on 271; the one at 990 ms would lie 960 samples back and is held
        // at 0.
        queue.removeNextBlockOfMessages (buffer, 512, 1010.0);
        std::vector<std::pair<int, int>> got;
        for (const auto meta : buffer)
            got.push_back ({ meta.getMessage().getNoteNumber(), meta.samplePosition });
        const std::vector<std::pair<int, int>> expected { { 60, 0 }, { 61, 271 }, { 62, 511 } };
        EXPECT_EQ (got, expected);

        int accepted = 0;
        // The queue was emptied just above, so exactly capacity messages fit and the ten after
        // them are refused and counted as dropped.
        for (int i = 0; i < zdaw::LiveMidiQueue::capacity + 10; ++i)
            accepted += queue.addMessageToQueue (MidiMessage::noteOff (1, 60), 0.0) ? 1 : 0;
        EXPECT_EQ (accepted, zdaw::LiveMidiQueue::capacity);
        EXPECT_EQ (queue.droppedMessages(), 10);
    }

    //==============================================================================
    TEST_F (MidiInOutTest, OutputSendsTheBlocksMidiWhenItIsDue)
    {
        // The sender's callback and the test both touch the list, so both take this mutex first.
        std::mutex mutex;
        std::vector<MidiMessage> got;
        engine.swapMidiOut (std::make_unique<zdaw::MidiOutSender> ("Test port",
            [&] (const MidiMessage& m) { const std::lock_guard<std::mutex> g (mutex); got.push_back (m); },
            [this] { return clockMs.load(); }));
        EXPECT_EQ (engine.midiOutName(), "Test port");

        engine.clockOut = true;
        engine.playing = true;
        runBlock (256);
        const int events = engine.midiOutBuffer.getNumEvents();
        ASSERT_GE (events, 3);

        // Nothing goes out before its time (1 ms after the block's start)...
        juce::Thread::sleep (20);
        {
            const std::lock_guard<std::mutex> g (mutex);
            EXPECT_TRUE (got.empty());
        }

        // ... and all of it once that time has come.
        clockMs = clockMs.load() + 50.0;
        // The lock is taken anew at each poll and released in between, so the callback can add
        // messages while the test waits.
        ASSERT_TRUE (ztest::pumpUntil ([&] { const std::lock_guard<std::mutex> g (mutex); return (int) got.size() == events; }));
        const std::lock_guard<std::mutex> g (mutex);
        // Position and Start have to precede the first clock, because a receiver counts clocks
        // from the Start.
        EXPECT_TRUE (got[0].isSongPositionPointer());
        EXPECT_TRUE (got[1].isMidiStart());
        EXPECT_TRUE (got[2].isMidiClock());
    }

    TEST_F (MidiInOutTest, BusyOutputLockDropsTheBlocksMidi)
    {
        std::atomic<int> got { 0 };
        engine.swapMidiOut (std::make_unique<zdaw::MidiOutSender> ("Test port", [&] (const MidiMessage&) { ++got; },
                                                                   [this] { return clockMs.load(); }));
        engine.clockOut = true;
        engine.playing = true;
        engine.midiOutLock.enter();
        runBlock (256);
        engine.midiOutLock.exit();
        // The block did produce MIDI, which gives the zero below its meaning: the events were
        // dropped, not missing from the start.
        EXPECT_GT (engine.midiOutBuffer.getNumEvents(), 0);

        // Time moves well past the due time, so messages that were merely held back would be sent
        // now.
        clockMs = clockMs.load() + 50.0;
        juce::Thread::sleep (20);
        EXPECT_EQ (got.load(), 0);
    }

    TEST_F (MidiInOutTest, OpeningTheOutputLogsWhatIsOpen)
    {
        // An empty name asks for no output and succeeds, while an unknown port fails. Both leave
        // nothing open and therefore log the same line.
        EXPECT_TRUE (engine.openMidiOut (""));
        EXPECT_FALSE (engine.openMidiOut ("no such port"));
        EXPECT_EQ (engine.midiOutName(), "");
        EXPECT_EQ (engine.midiOut, nullptr);

        juce::StringArray outLines;
        // The text up to the first double space is a prefix of the log line and is cut off before
        // comparing.
        for (const auto& line : juce::StringArray::fromLines (zdaw::DawEngine::logFile().loadFileAsString()))
            if (line.contains ("MIDI uit"))
                outLines.add (line.fromFirstOccurrenceOf ("  ", false, false));
        EXPECT_EQ (outLines, juce::StringArray ({ "MIDI uit: geen", "MIDI uit: geen" }));
    }
}
