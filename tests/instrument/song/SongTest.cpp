/*
 * Tests a song's blocks and automation lanes, their playback, recording and saved form on a
 * parameter tree, without rendering audio. Most tests lay out blocks, give the player a beat
 * position, and then read the sources it chose, the position it published in the song and the raw
 * parameter values it wrote. Recording relies on that order: a move is accepted after the player
 * has seen a playing position, waits in a queue, and becomes a lane point when the queue is
 * drained. The helper ties these to the pattern slots by its tick. A bar is four beats.
 */
#include "instrument/patterns/PatternSlots.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/song/Song.h"
#include "instrument/song/SongHelper.h"
#include "instrument/song/SongPlayer.h"
#include "instrument/song/SongRecorder.h"
#include "tests/instrument/InstrumentTreeHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <thread>

namespace
{
    using zavo::SongBlock;
    using zavo::SongPlayer;

    // A song with its player and recorder on a full instrument parameter tree.
    class SongTest : public ztest::InstrumentTreeTest
    {
    protected:
        zavo::Song song;
        SongPlayer player;
        // Built from the song, so it is declared after it.
        zavo::SongRecorder recorder { owner, song };
        // One 16-bit word per drum row. The rows start at zero, so those a test leaves alone stay
        // empty.
        std::array<std::atomic<uint16_t>, zavo::DrumPattern::numRows> live {};

        // Describes one audio block for the player. The context points at the fixture's live
        // pattern and recorder, and its current slots keep their defaults unless a test sets them.
        // The host flag tells whose clock is running, which decides whether the end of the song
        // may stop it.
        SongPlayer::Context at (double beat, bool playing = true, bool hostPlaying = true)
        {
            SongPlayer::Context c;
            c.positionBeats = beat;
            c.playing = playing;
            c.hostPlaying = hostPlaying;
            c.livePattern = &live;
            c.recorder = &recorder;
            return c;
        }

        // Passes the song's own slot copies back in, so only the blocks change, and turns the song
        // on; with it off the player would ignore the blocks.
        void setBlocks (std::vector<SongBlock> blocks)
        {
            song.replaceBlocks (blocks, song.synthCopies, song.drumCopies);
            song.on = true;
        }

        // The id must exist in the tree, since the pointer is used unchecked. Recorded moves name
        // their parameter by this index.
        int indexOf (const juce::String& id) { return tree.getParameter (id)->getParameterIndex(); }

        // Binding looks up the parameter's index and raw value, so it comes before the lane is
        // used. The returned reference points into the song's lane vector and ends when lanes are
        // removed or the vector's storage moves.
        zavo::AutoLane& addLane (const juce::String& id, std::vector<zavo::AutoPoint> points)
        {
            zavo::AutoLane lane;
            EXPECT_TRUE (lane.bind (id, tree));
            for (auto p : points)
                lane.insertPoint (p.beat, p.value);
            song.lanes.push_back (lane);
            return song.lanes.back();
        }

        std::vector<double> beats (int lane)
        {
            std::vector<double> out;
            for (auto& p : song.lanes[(size_t) lane].points)
                out.push_back (p.beat);
            return out;
        }
    };

    // Gives a slot the player accepts as a source. An empty text parses to one that is not valid,
    // and the player then falls back to the live steps.
    zavo::SynthSlot validSlot (int note)
    {
        auto slot = zavo::parseSynthSlot (juce::String (note) + " . . . . . . . . . . . . . . . L16");
        EXPECT_TRUE (slot.valid);
        return slot;
    }
}

TEST_F (SongTest, BlocksAtThePositionWithLoopOn)
{
    setBlocks ({ { 4, 0, -1 }, { 2, 1, 1 } }); // 16 + 8 = 24 beats
    song.synthCopies[1] = validSlot (7);
    zavo::DrumPattern copy;
    copy.set (0, 3, true);
    song.drumCopies[1] = copy;

    struct Case { double beat; int block; double position; int synth; int drums; };
    // With loop on, beats wrap at 24: beat 30 is position 6 in block 0, and 48 is two whole
    // passes, so position 0. A start belongs to its own block, as 16.0 shows. A negative beat is
    // held at 0 instead of wrapping back to the end. Slot -1 means silence, here for block 0's
    // drums.
    const Case cases[] = {
        { 0.0, 0, 0.0, SongPlayer::synthFromLiveSteps, SongPlayer::drumsNone },
        { 15.99, 0, 15.99, SongPlayer::synthFromLiveSteps, SongPlayer::drumsNone },
        { 16.0, 1, 16.0, SongPlayer::synthFromSongSteps, SongPlayer::drumsFromSongPattern },
        { 20.0, 1, 20.0, SongPlayer::synthFromSongSteps, SongPlayer::drumsFromSongPattern },
        { 30.0, 0, 6.0, SongPlayer::synthFromLiveSteps, SongPlayer::drumsNone },
        { 48.0, 0, 0.0, SongPlayer::synthFromLiveSteps, SongPlayer::drumsNone },
        { -3.0, 0, 0.0, SongPlayer::synthFromLiveSteps, SongPlayer::drumsNone },
    };

    for (const auto& c : cases)
    {
        // A true result asks the caller to stop the internal clock; a looping song does not ask
        // for it at any of these beats.
        EXPECT_FALSE (player.applySong (song, at (c.beat)));
        EXPECT_EQ (song.currentBlock.load(), c.block) << c.beat;
        EXPECT_DOUBLE_EQ (song.position.load(), c.position) << c.beat;
        EXPECT_EQ (player.synthSource, c.synth) << c.beat;
        EXPECT_EQ (player.drumSource, c.drums) << c.beat;
        EXPECT_TRUE (song.active.load());
    }

    player.applySong (song, at (17.0));
    EXPECT_EQ (player.steps, song.synthCopies[1]);
    EXPECT_EQ (player.drumPattern, copy);

    // The current drum slot plays the live pattern itself; the current synth slot the live steps.
    live[2] = 0x00ff;
    auto c = at (17.0);
    c.drumSlot = 1;
    c.seqSlot = 1;
    player.applySong (song, c);
    EXPECT_EQ (player.drumPattern.rows[2], 0x00ff);
    EXPECT_EQ (player.drumPattern.rows[0], 0);
    EXPECT_EQ (player.synthSource, SongPlayer::synthFromLiveSteps);

    // A slot whose copy is not valid (an empty slot text) plays the live steps too.
    song.synthCopies[1] = zavo::parseSynthSlot ("");
    // A new context, so slot 1 is no longer the current one and the live steps can come only from
    // the copy that is not valid.
    player.applySong (song, at (17.0));
    EXPECT_EQ (player.synthSource, SongPlayer::synthFromLiveSteps);

    // Stopped: the block is still chosen, the position stays.
    player.applySong (song, at (2.0, false));
    EXPECT_EQ (song.currentBlock.load(), 0);
    EXPECT_DOUBLE_EQ (song.position.load(), 17.0);
    EXPECT_FALSE (song.active.load());
}

TEST_F (SongTest, EndOfASongWithoutLoop)
{
    setBlocks ({ { 4, 0, 0 }, { 2, 1, 1 } });
    song.loop = false;

    EXPECT_FALSE (player.applySong (song, at (23.9)));
    EXPECT_EQ (song.currentBlock.load(), 1);

    // Six bars are 24 beats and the end is exclusive: 23.9 still plays block 1, but 24.0 is past
    // the song. Both sources fall silent and the block index becomes -1, while the position keeps
    // following the clock.
    EXPECT_FALSE (player.applySong (song, at (24.0, true, true))) << "the host's clock is not ours to stop";
    EXPECT_EQ (player.synthSource, SongPlayer::synthNone);
    EXPECT_EQ (player.drumSource, SongPlayer::drumsNone);
    EXPECT_EQ (song.currentBlock.load(), -1);
    EXPECT_DOUBLE_EQ (song.position.load(), 24.0);

    // The stop is requested when the song is over, the clock runs and no host owns it. The next
    // call is already stopped, so it asks for nothing and leaves the position at 25.0.
    EXPECT_TRUE (player.applySong (song, at (25.0, true, false))) << "the internal clock stops at the end";
    EXPECT_FALSE (player.applySong (song, at (30.0, false, false)));
    EXPECT_DOUBLE_EQ (song.position.load(), 25.0);
}

TEST_F (SongTest, SongOffAndBusyLock)
{
    setBlocks ({ { 4, -1, -1 } });
    player.applySong (song, at (1.0));
    EXPECT_EQ (player.synthSource, SongPlayer::synthNone);

    {
        // Busy: this block keeps what the last one decided.
        const juce::SpinLock::ScopedLockType held (song.lock);
        // With the lock free, this change and beat 9 would give another synth source and another
        // position, so unchanged values show that the player did not read the blocks.
        song.blocks[0] = { 4, 0, 0 };
        player.applySong (song, at (9.0));
        EXPECT_EQ (player.synthSource, SongPlayer::synthNone);
        EXPECT_DOUBLE_EQ (song.position.load(), 1.0);
        // Without the lock there is no boundary to report. With it, the answer for a four-bar loop
        // would be 16.
        EXPECT_EQ (SongPlayer::nextBlockStart (song, 1.0), -1.0);

        // Off: the sources return to the parameters without the lock.
        song.on = false;
        player.applySong (song, at (9.0));
        EXPECT_EQ (player.synthSource, SongPlayer::synthFromParameters);
        EXPECT_EQ (player.drumSource, SongPlayer::drumsFromLivePattern);
        EXPECT_EQ (song.currentBlock.load(), -1);
        EXPECT_FALSE (song.active.load());
    }
}

TEST_F (SongTest, NextBlockStartForSplittingAnAudioBlock)
{
    setBlocks ({ { 1, 0, 0 }, { 2, 1, 1 } }); // starts at 0 and 4, 12 beats
    // The result lies strictly after the given beat: 4.0 gives 12.0 and not 4.0 again, or a caller
    // splitting at each start would not advance.
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, 3.5), 4.0);
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, 4.0), 12.0);
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, 11.75), 12.0) << "the loop's end starts block 0";
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, 12.0), 16.0) << "the second pass counts on";
    // 1203.9 is in the pass that starts at 100 x 12 = 1200, and block 1 starts 4 beats into it.
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, 1203.9), 1204.0);
    // Negative beats already play block 0, so nothing changes at beat 0 and the first boundary is
    // block 1's start.
    EXPECT_DOUBLE_EQ (SongPlayer::nextBlockStart (song, -0.5), 4.0) << "a pre-roll waits for the first line";
    song.loop = false;
    // Without loop nothing follows the end, and -1 says that there is no boundary.
    EXPECT_EQ (SongPlayer::nextBlockStart (song, 12.0), -1.0);
}

TEST_F (SongTest, LanesPlayIntoRawValuesUnlessTouchedStoppedOrOff)
{
    setBlocks ({ { 4, 0, 0 } });
    addLane ("f_reso", { { 0.0, 0.0f }, { 4.0, 1.0f } });
    auto* raw = tree.getRawParameterValue ("f_reso");
    auto* param = tree.getParameter ("f_reso");

    player.applySong (song, at (2.0));
    // The lane rises from 0 to 1 over four beats, so beat 2 gives 0.5. Lane points are normalised
    // while raw values are in the parameter's own units, hence the conversion.
    EXPECT_NEAR (raw->load(), param->convertFrom0to1 (0.5f), 1e-6);
    player.applySong (song, at (16.0)); // loops to 0
    EXPECT_NEAR (raw->load(), param->convertFrom0to1 (0.0f), 1e-6);

    // A marker the lane would overwrite: at beat 3 it would write the value for 0.75. Each of the
    // three calls below has one reason not to write, and the marker has to survive them all.
    raw->store (0.3f);
    player.applySong (song, at (3.0, false));
    song.autoPlay = false;
    player.applySong (song, at (3.0));
    song.autoPlay = true;
    song.lanes[0].enabled = false;
    player.applySong (song, at (3.0));
    EXPECT_FLOAT_EQ (raw->load(), 0.3f) << "stopped, autoPlay off or a disabled lane write nothing";
    song.lanes[0].enabled = true;

    // While the user moves the control (recording), its lane pauses for 350 ms.
    song.recordArmed = true;
    player.applySong (song, at (3.0));
    // The player has just seen an armed, playing song, which the recorder requires before it
    // accepts the move. The marker is stored after the move, so a lane that did not pause would
    // replace it.
    recorder.parameterMoved (indexOf ("f_reso"), 0.1f);
    raw->store (0.3f);
    player.applySong (song, at (3.0));
    EXPECT_FLOAT_EQ (raw->load(), 0.3f);
    // The time is passed in, so nothing has to sleep. The touch happened slightly before now, and
    // 300 and 360 ms lie on either side of the limit.
    EXPECT_TRUE (recorder.isTouched (indexOf ("f_reso"), juce::Time::getMillisecondCounterHiRes() + 300.0));
    EXPECT_FALSE (recorder.isTouched (indexOf ("f_reso"), juce::Time::getMillisecondCounterHiRes() + 360.0));

    // Lane playback writes raw values only: the parameter object and its listeners hear nothing.
    EXPECT_EQ (recorder.queues[0].fifo.getNumReady(), 1);
}

TEST_F (SongTest, PlaybackAllocatesNothing)
{
    // The setup allocates, so it is finished before the counter is made.
    setBlocks ({ { 4, 0, 0 }, { 4, 1, -1 }, { 4, 2, 3 } });
    song.synthCopies[1] = validSlot (3);
    for (auto id : { "f_reso", "f_env", "accent" })
        addLane (id, { { 0.0, 0.2f }, { 10.0, 0.9f }, { 30.0, 0.1f } });

    const ztest::AllocationCounter counter;
    // The last beat is 199 x 0.37 = 73.63 and the song is 48 beats long, so the run passes through
    // all three blocks and over the loop's end.
    for (int i = 0; i < 200; ++i)
    {
        player.applySong (song, at (i * 0.37));
        SongPlayer::nextBlockStart (song, i * 0.37);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST_F (SongTest, BlockEdits)
{
    EXPECT_EQ (song.blocks, (std::vector<SongBlock> { { 4, 0, 0 } }));
    song.deleteBlock (0);
    EXPECT_EQ (song.blocks.size(), 1u) << "the only block stays";

    // Bars are held to 1..64 and slots to -1..7, so 99, -4, 12 become 64, -1, 7. Below, 0 bars
    // become 1, and -1 stays because it means no pattern.
    song.setBlock (0, 99, -4, 12);
    EXPECT_EQ (song.blocks[0], (SongBlock { 64, -1, 7 }));
    song.setBlock (0, 0, 3, -1);
    EXPECT_EQ (song.blocks[0], (SongBlock { 1, 3, -1 }));

    song.addBlock (0);   // copies bars, raises slots to 0
    song.addBlock (-5);  // front, default
    song.addBlock (100); // end, default
    // The new block follows the one it copies: { 1, 3, -1 } gives { 1, 3, 0 } because a slot of -1
    // is raised to 0. An index outside the list gives the default block at the nearer end.
    EXPECT_EQ (song.blocks, (std::vector<SongBlock> { { 4, 0, 0 }, { 1, 3, -1 }, { 1, 3, 0 }, { 4, 0, 0 } }));

    // A duplicate keeps -1 as it is, unlike an added block. Index 9 does not exist and changes
    // nothing, so four blocks become five.
    song.duplicateBlock (1);
    song.duplicateBlock (9);
    EXPECT_EQ (song.blocks[2], (SongBlock { 1, 3, -1 }));
    EXPECT_EQ (song.blocks.size(), 5u);

    // The block ends up at index 2 as counted after it was taken out of the list. The moves below
    // must leave the number of blocks unchanged.
    song.moveBlock (0, 2);
    EXPECT_EQ (song.blocks[2], (SongBlock { 4, 0, 0 }));
    song.moveBlock (0, -1);
    song.moveBlock (4, 1);
    EXPECT_EQ (song.blocks.size(), 5u);

    song.setBlock (0, 2, 0, 0);
    song.setBlock (1, 3, 0, 0);
    EXPECT_DOUBLE_EQ (song.startBeatOf (0), 0.0);
    // Blocks 0 and 1 have 2 + 3 bars, which is 20 beats. An index below the list gives 0, and one
    // beyond it gives the length of the whole song, the same as index 5, one past the last block.
    EXPECT_DOUBLE_EQ (song.startBeatOf (2), 20.0);
    EXPECT_DOUBLE_EQ (song.startBeatOf (-1), 0.0);
    EXPECT_DOUBLE_EQ (song.startBeatOf (99), song.startBeatOf (5));

    // Play from a block: the start beat goes to the next audio block; the internal clock starts
    // only when no host plays.
    std::atomic<bool> clock { false };
    song.playFrom (2, true, clock);
    EXPECT_DOUBLE_EQ (song.playFromBeat.load(), 20.0);
    EXPECT_FALSE (clock.load());
    song.playFrom (1, false, clock);
    EXPECT_DOUBLE_EQ (song.playFromBeat.load(), 8.0);
    EXPECT_TRUE (clock.load());

    // 64 blocks is the limit, and adding or duplicating beyond it does nothing. With room for 64
    // reserved, edits up to the limit need not move the vector's storage.
    while (song.blocks.size() < 64)
        song.addBlock (0);
    song.addBlock (0);
    song.duplicateBlock (0);
    EXPECT_EQ (song.blocks.size(), 64u);
    EXPECT_GE (song.blocks.capacity(), 64u);
}

TEST_F (SongTest, DrawingLanes)
{
    addLane ("f_reso", { { 1.0, 0.5f }, { 5.0, 0.7f } });
    song.drawLane (0, 2.0, 0.0, 0.8f, 0.0f); // reversed: from 0 (0.0) to 2 (0.8)

    const auto& points = song.lanes[0].points;
    // Drawing puts a point on every eighth of a beat, both ends included: 2 x 8 + 1 = 17. The old
    // point at beat 1 lies in the span and is replaced, so that beat now holds 0.4 instead of 0.5.
    ASSERT_EQ (points.size(), 18u) << "17 drawn, the point at 5 kept";
    for (size_t k = 0; k < 17; ++k)
    {
        EXPECT_DOUBLE_EQ (points[k].beat, k / 8.0);
        EXPECT_NEAR (points[k].value, 0.8f * (float) k / 16.0f, 1e-6);
    }
    EXPECT_DOUBLE_EQ (points[17].beat, 5.0);

    // The span is shorter than an eighth of a beat, so just its two ends are drawn, off the grid
    // at 3.05.
    song.drawLane (0, 3.0, 3.05, 2.0f, -1.0f);
    EXPECT_EQ (beats (0), (std::vector<double> { 0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 1.125,
                                                  1.25, 1.375, 1.5, 1.625, 1.75, 1.875, 2, 3.0, 3.05, 5 }));
    EXPECT_EQ (song.lanes[0].points[17].value, 1.0f) << "values are clamped";
    EXPECT_EQ (song.lanes[0].points[18].value, 0.0f);

    song.drawLane (7, 0.0, 1.0, 0.0f, 1.0f); // no such lane
    song.drawLane (0, 0.0, std::numeric_limits<double>::infinity(), 0.0f, 1.0f);
    // At eight points per beat this span would ask for about 8e12 points, so the drawing has to be
    // limited before memory or time runs out.
    song.drawLane (0, 0.0, 1.0e12, 0.0f, 1.0f); // a huge span stays within the lane's limit
    EXPECT_LE (song.lanes[0].points.size(), (size_t) zavo::AutoLane::maxPoints);

    addLane ("f_env", {});
    EXPECT_EQ (song.laneNames(), (juce::StringArray { "Resonance", tree.getParameter ("f_env")->getName (40) }));
    // Removes the lane itself and not just its points. The lanes after it move down by one, so
    // f_env is now lane 0 and an index kept from before names another lane.
    song.clearLane (0);
    EXPECT_EQ (song.lanes.size(), 1u);
    EXPECT_EQ (song.lanes[0].param, "f_env");
    song.clearAll();
    EXPECT_TRUE (song.lanes.empty());
    // Clearing keeps the storage for the full 32 lanes, so lanes added later do not move it.
    EXPECT_GE (song.lanes.capacity(), 32u);
}

TEST_F (SongTest, RecordingMovesIntoLanes)
{
    setBlocks ({ { 4, 0, 0 } });
    song.recordArmed = true;
    // Publishes a playing position; 1.0 is the beat the recorder then gives to the moves below.
    player.applySong (song, at (1.0));

    // Only while armed and playing, and only float parameters.
    const float reso = tree.getParameter ("f_reso")->convertTo0to1 (0.2f);
    recorder.parameterMoved (indexOf ("f_reso"), reso);
    recorder.parameterMoved (indexOf ("play_mode"), 1.0f);
    // Draining creates a lane for a parameter that has none. The move of play_mode left none, as
    // it is not a float parameter.
    recorder.drain (tree);
    ASSERT_EQ (song.lanes.size(), 1u);
    EXPECT_EQ (song.lanes[0].param, "f_reso");
    EXPECT_EQ (song.lanes[0].paramIndex, indexOf ("f_reso"));
    ASSERT_EQ (song.lanes[0].points.size(), 1u);
    EXPECT_DOUBLE_EQ (song.lanes[0].points[0].beat, 1.0);
    EXPECT_FLOAT_EQ (song.lanes[0].points[0].value, reso);

    // A gesture that goes on forward replaces what it swept over.
    auto& lane = song.lanes[0];
    for (double b : { 1.5, 2.0, 2.5, 3.0 })
        lane.insertPoint (b, 0.9f);
    const double now = juce::Time::getMillisecondCounterHiRes();
    // This move continues the gesture from beat 1.0, so it removes 1.5, 2.0 and 2.5. The gesture's
    // own point at 1.0 stays, and so does 3.0, which it has not reached.
    recorder.record ({ indexOf ("f_reso"), 0.4f, 2.6 }, now, tree);
    EXPECT_EQ (beats (0), (std::vector<double> { 1.0, 2.6, 3.0 }));

    // After the position jumped back, only the 0.02-beat window before the move is cleared.
    lane.insertPoint (0.49, 0.9f);
    lane.insertPoint (0.3, 0.9f);
    // The window runs from 0.48 to 0.5, so 0.49 goes and 0.3 stays. Nothing between 0.5 and the
    // last move at 2.6 is touched.
    recorder.record ({ indexOf ("f_reso"), 0.1f, 0.5 }, now + 10.0, tree);
    EXPECT_EQ (beats (0), (std::vector<double> { 0.3, 0.5, 1.0, 2.6, 3.0 }));

    // A pause ends the gesture: the next move forward clears only its own window too.
    recorder.record ({ indexOf ("f_reso"), 0.1f, 2.9 }, now + 1000.0, tree);
    EXPECT_EQ (beats (0), (std::vector<double> { 0.3, 0.5, 1.0, 2.6, 2.9, 3.0 }));

    // Not armed or not playing: nothing is queued.
    song.recordArmed = false;
    recorder.parameterMoved (indexOf ("f_env"), 0.5f);
    song.recordArmed = true;
    player.applySong (song, at (1.0, false));
    recorder.parameterMoved (indexOf ("f_env"), 0.6f);
    recorder.drain (tree);
    EXPECT_EQ (song.lanes.size(), 1u);
}

TEST_F (SongTest, RecordingFromOtherThreadsAndLimits)
{
    setBlocks ({ { 4, 0, 0 } });
    song.recordArmed = true;
    player.applySong (song, at (2.0));

    std::thread other ([&] { recorder.parameterMoved (indexOf ("f_env"), 0.25f); });
    // Joined before the queues are read, so the move has been written by then.
    other.join();
    // Moves from another thread go to queue 1 and those from the test's own thread to queue 0, so
    // the two do not write to one queue. A single drain empties both into lanes.
    EXPECT_EQ (recorder.queues[1].fifo.getNumReady(), 1);
    EXPECT_EQ (recorder.queues[0].fifo.getNumReady(), 0);
    recorder.drain (tree);
    ASSERT_EQ (song.lanes.size(), 1u);
    EXPECT_EQ (song.lanes[0].param, "f_env");

    // Full queue: further moves are dropped.
    for (int i = 0; i < zavo::AutoQueue::size + 10; ++i)
        recorder.parameterMoved (indexOf ("f_env"), 0.5f);
    // A ring buffer keeps one place free to tell full from empty, so it holds one less than its
    // size. Moves that do not fit are lost without waiting.
    EXPECT_EQ (recorder.queues[0].fifo.getNumReady(), zavo::AutoQueue::size - 1);
    recorder.drain (tree);

    // At most 32 lanes.
    int added = 0;
    // The cast is tested first, so the counter advances on float parameters alone. Up to 40 of
    // them are recorded, more than the 32 lanes allowed.
    for (auto* p : owner.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr && added++ < 40)
            recorder.record ({ p->getParameterIndex(), 0.5f, 1.0 }, 0.0, tree);
    EXPECT_EQ (song.lanes.size(), 32u);

    // Bad moves are ignored.
    recorder.record ({ -1, 0.5f, 1.0 }, 0.0, tree);
    recorder.record ({ 100000, 0.5f, 1.0 }, 0.0, tree);
    recorder.record ({ indexOf ("f_env"), std::numeric_limits<float>::quiet_NaN(), 1.0 }, 0.0, tree);
    EXPECT_EQ (song.lanes.size(), 32u);
}

TEST_F (SongTest, SongElementRoundTrip)
{
    song.on = true;
    song.loop = false;
    song.follow = true;
    song.autoPlay = false;
    // On, loop and autoPlay now differ from what a new song gets from an element without
    // attributes, so a flag lost on the way would show. The blocks use both ends of the slot range
    // and the largest bar count.
    song.replaceBlocks ({ { 2, -1, 3 }, { 64, 7, -1 } }, song.synthCopies, song.drumCopies);
    addLane ("f_reso", { { 0.0, 0.25f }, { 4.5, 1.0f } }).enabled = false;
    addLane ("f_env", {});

    std::unique_ptr<juce::XmlElement> xml;
    {
        // The caller holds the lock while the element is built. It is not re-entrant, so toXml
        // cannot take it itself, whereas fromXml is called without it.
        const juce::SpinLock::ScopedLockType sl (song.lock);
        xml = song.toXml();
    }
    // Pins the saved text, including the order of attributes and the four decimals of a point;
    // changing it changes how songs are stored.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Song on=\"1\" loop=\"0\" follow=\"1\" autoPlay=\"0\"><Block bars=\"2\" synth=\"-1\" drums=\"3\"/>"
               "<Block bars=\"64\" synth=\"7\" drums=\"-1\"/><Lane param=\"f_reso\" enabled=\"0\">0.0000:0.2500 4.5000:1.0000</Lane>"
               "<Lane param=\"f_env\" enabled=\"1\"/></Song>");

    zavo::Song copy;
    copy.fromXml (xml.get(), tree);
    EXPECT_TRUE (copy.on.load());
    EXPECT_FALSE (copy.loop.load());
    EXPECT_TRUE (copy.follow.load());
    EXPECT_FALSE (copy.autoPlay.load());
    EXPECT_EQ (copy.blocks, song.blocks);
    ASSERT_EQ (copy.lanes.size(), 2u);
    EXPECT_FALSE (copy.lanes[0].enabled);
    // The element stores just the parameter's id. Its index and raw value pointer are looked up
    // again in the tree on loading.
    EXPECT_EQ (copy.lanes[0].paramIndex, indexOf ("f_reso"));
    EXPECT_EQ (copy.lanes[0].raw, tree.getRawParameterValue ("f_reso"));
    EXPECT_EQ (copy.lanes[0].pointsText(), song.lanes[0].pointsText());
    EXPECT_TRUE (copy.lanes[1].points.empty());

    // No element: flags stay, one default block, no lanes.
    copy.fromXml (nullptr, tree);
    EXPECT_TRUE (copy.on.load());
    EXPECT_EQ (copy.blocks, (std::vector<SongBlock> { { 4, 0, 0 } }));
    EXPECT_TRUE (copy.lanes.empty());
}

TEST_F (SongTest, SongElementLimitsAndBadValues)
{
    // Mixes numbers out of range, values that are not finite, plain text and missing attributes,
    // with points that are out of order.
    auto xml = juce::parseXML (
        "<Song><Block bars=\"0\" synth=\"12\" drums=\"-5\"/><Block bars=\"nan\" synth=\"inf\" drums=\"x\"/>"
        "<Block/><Block bars=\"1e999\" synth=\"-1\" drums=\"7\"/>"
        "<Lane param=\"no_such_param\">1:1</Lane>"
        "<Lane param=\"f_reso\">2.0000005:0.1 2:0.2 1.5:1.5 junk :0.3 3:nan inf:0.5 4:-2 0.5:0.5</Lane></Song>");
    ASSERT_NE (xml, nullptr);
    song.fromXml (xml.get(), tree);

    EXPECT_FALSE (song.on.load());
    EXPECT_TRUE (song.loop.load());
    EXPECT_TRUE (song.autoPlay.load());
    // Finite values are clamped: 0 bars become 1, slot 12 becomes 7 and -5 becomes -1. Values that
    // are not finite, not numbers or missing take the defaults, so 1e999, which overflows to
    // infinity, gives 4 bars and not 64.
    EXPECT_EQ (song.blocks, (std::vector<SongBlock> { { 1, 7, -1 }, { 4, 0, 0 }, { 4, 0, 0 }, { 4, -1, 7 } }));

    ASSERT_EQ (song.lanes.size(), 1u) << "an unknown parameter's lane is skipped";
    const auto& points = song.lanes[0].points;
    // The entries junk, :0.3, 3:nan and inf:0.5 are dropped. The rest are sorted by beat, and
    // 2.0000005 and 2 merge into one, which leaves 0.5, 1.5, 2 and 4.
    ASSERT_EQ (points.size(), 4u);
    EXPECT_DOUBLE_EQ (points[0].beat, 0.5);
    EXPECT_FLOAT_EQ (points[1].value, 1.0f) << "1.5 reads as 1";
    EXPECT_NEAR (points[2].beat, 2.0, 1e-6);
    EXPECT_FLOAT_EQ (points[2].value, 0.2f) << "closer than 1e-6 merge, the later value wins";
    EXPECT_FLOAT_EQ (points[3].value, 0.0f);

    juce::String many ("<Song>");
    for (int i = 0; i < 70; ++i)
        many << "<Block bars=\"" << (i % 64) + 1 << "\"/>";
    // The first 40 lanes hold 20 that are skipped and 20 that bind, and 40 more follow. If skipped
    // lanes counted towards the limit, the first 32 elements would give just 16.
    for (int i = 0; i < 40; ++i)
        many << "<Lane param=\"" << (i % 2 == 0 ? "bogus" : "f_env") << "\"/>";
    for (int i = 0; i < 40; ++i)
        many << "<Lane param=\"f_reso\"/>";
    many << "</Song>";
    song.fromXml (juce::parseXML (many).get(), tree);
    EXPECT_EQ (song.blocks.size(), 64u);
    // Bars count up from 1, so 64 in the last block shows that the first 64 blocks were kept and
    // the other six dropped.
    EXPECT_EQ (song.blocks.back().bars, 64);
    EXPECT_EQ (song.lanes.size(), 32u) << "skipped lanes do not count";

    song.fromXml (juce::parseXML ("<Song on=\"1\"/>").get(), tree);
    // An element without blocks still gives one default block, so a loaded song is not empty.
    EXPECT_EQ (song.blocks, (std::vector<SongBlock> { { 4, 0, 0 } }));
    EXPECT_TRUE (song.on.load());
}

TEST_F (SongTest, HelperMirrorsSlotsRefreshesCopiesAndFollows)
{
    zavo::PatternSlots slots (tree);
    // Both start at -1, which is no slot index, so the values below prove that the tick wrote
    // them.
    std::atomic<int> seqMirror { -1 }, drumMirror { -1 };
    zavo::SongHelper helper (owner, tree, song, recorder, slots, seqMirror, drumMirror);

    slots.seqSlots[2] = "5 . . . . . . . . . . . . . . . L8";
    slots.drumSlot = 1;
    helper.tick();
    EXPECT_EQ (seqMirror.load(), 0);
    EXPECT_EQ (drumMirror.load(), 1);
    EXPECT_FALSE (song.synthCopies[2].valid) << "copies refresh on every sixth tick";

    // Five more make six ticks, and the sixth refreshes the copies.
    for (int i = 0; i < 5; ++i)
        helper.tick();
    EXPECT_EQ (song.synthCopies[2], zavo::parseSynthSlot (slots.seqSlots[2]));
    // The current drum slot is copied from the live pattern, which holds its latest edits, and the
    // other slots from their stored patterns.
    EXPECT_EQ (song.drumCopies[1], slots.getLivePattern());
    EXPECT_EQ (song.drumCopies[3], slots.drumSlots[3]);

    // Follow: the playing block's slots become the current ones.
    setBlocks ({ { 4, 2, 3 } });
    song.follow = true;
    // The player must run first: it publishes the block at beat 1.0, and the helper's tick then
    // takes slots 2 and 3 from it.
    player.applySong (song, at (1.0));
    helper.tick();
    EXPECT_EQ (slots.seqSlot, 2);
    EXPECT_EQ (slots.drumSlot, 3);
    EXPECT_EQ (seqMirror.load(), 2);
    EXPECT_EQ (drumMirror.load(), 3);
    // Changing the drum slot also loads that slot's pattern as the live one.
    EXPECT_EQ (slots.getLivePattern(), slots.drumSlots[3]);

    // Recorded moves reach the lanes through the helper's listener and tick.
    song.recordArmed = true;
    // The song still counts as playing from the player's last call, so the move is accepted. The
    // test does not call the recorder itself: the listener queues the change and the tick drains
    // it.
    set ("f_reso", 0.3f);
    helper.tick();
    EXPECT_EQ (song.lanes.size(), 1u);
}
