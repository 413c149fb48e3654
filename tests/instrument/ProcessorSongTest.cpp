/*
 * Checks song mode through the processor: starting playback at a block, giving way to a playing
 * host, and editing blocks and lanes. A play request travels as a beat in playFromBeat; the next
 * processed block takes it, puts back -1 and publishes position and currentBlock. A test therefore
 * runs block between a request and the values it reads. The fixture's constructor prepares the
 * processor and switches the song on, so tests start from a ready song.
 */
#include "instrument/PluginProcessor.h"
#include "tests/instrument/HostPlayHead.h"
#include "tests/support/TempHome.h"

namespace
{
    using zavo::SongBlock;

    using ztest::HostPlayHead;

    // A prepared instrument whose song is blocks of 2, 1 and 3 bars (beats 0, 8, 12, 24), built
    // through the song page's operations.
    class ProcessorSongTest : public ztest::TempHomeTest
    {
    protected:
        static constexpr int blockSize = 256;
        static constexpr double rate = 48000.0;

        ProcessorSongTest()
        {
            proc.setRateAndBufferSizeDetails (rate, blockSize);
            proc.prepareToPlay (rate, blockSize);
            buffer.setSize (proc.getTotalNumOutputChannels(), blockSize);

            // The song already holds one block, so the first is edited and only the other two are
            // added. With four beats to the bar the starts are 0, 2 * 4 = 8 and 8 + 4 = 12, and
            // the end is 12 + 12 = 24.
            proc.songSetBlock (0, 2, 0, 0);
            proc.songAddBlock (0);
            proc.songSetBlock (1, 1, 1, -1);
            proc.songAddBlock (1);
            proc.songSetBlock (2, 3, 2, 2);
            proc.song.on = true;
        }

        void block()
        {
            juce::MidiBuffer midi;
            buffer.clear();
            proc.processBlock (buffer, midi);
        }

        // At 128 BPM a block covers 256 * 128 / 60 / 48000, about 0.0114 beat.
        double beatsPerBlock (double bpm) const { return blockSize * bpm / 60.0 / rate; }

        ZavoVSTProcessor proc;
        juce::AudioBuffer<float> buffer;
    };
}

TEST_F (ProcessorSongTest, PlayFromStartsTheInternalClockAtTheBlockWhenNoHostPlays)
{
    ASSERT_EQ (proc.song.blocks, (std::vector<SongBlock> { { 2, 0, 0 }, { 1, 1, -1 }, { 3, 2, 2 } }));
    ASSERT_FALSE (proc.clockRunning.load());

    proc.songPlayFrom (2);
    EXPECT_TRUE (proc.clockRunning.load());
    EXPECT_DOUBLE_EQ (proc.song.playFromBeat.load(), 12.0);

    block();
    EXPECT_TRUE (proc.playing.load());
    EXPECT_EQ (proc.song.playFromBeat.load(), -1.0) << "the audio block takes the request once";
    EXPECT_EQ (proc.song.currentBlock.load(), 2);
    EXPECT_DOUBLE_EQ (proc.song.position.load(), 12.0);
    // position is where the block began, beatClock where it ended, so the two differ by one step.
    const double step = beatsPerBlock (proc.clockBpm.load());
    EXPECT_NEAR (proc.beatClock.load(), 12.0 + step, 1.0e-9);

    block();
    EXPECT_NEAR (proc.song.position.load(), 12.0 + step, 1.0e-9) << "the clock runs on from there";

    // While the clock runs a jump lands at once; 0 or less and past the end clamp.
    const struct { int block; double beat; int current; } jumps[] = {
        { 1, 8.0, 1 }, { 0, 0.0, 0 }, { -3, 0.0, 0 }, { 3, 0.0, 0 }, { 99, 0.0, 0 }, // 24 loops to 0
    };
    // Index 3 is one past the last block, beat 24, and 99 is held to it. Several rows in turn
    // expect 0: an ignored jump would still fail, because the position would have moved on by one
    // step.
    for (const auto& j : jumps)
    {
        proc.songPlayFrom (j.block);
        block();
        EXPECT_DOUBLE_EQ (proc.song.position.load(), j.beat) << "block " << j.block;
        EXPECT_EQ (proc.song.currentBlock.load(), j.current) << "block " << j.block;
    }

    // Without loop, playing from past the end reaches the end at once and the clock stops again.
    proc.song.loop = false;
    proc.songPlayFrom (3);
    block();
    EXPECT_EQ (proc.song.currentBlock.load(), -1);
    EXPECT_FALSE (proc.clockRunning.load());
}

TEST_F (ProcessorSongTest, PlayFromLeavesAPlayingHostInCharge)
{
    HostPlayHead head;
    // Beat 9 lies in the one-bar block from 8 to 12, so a jump to 12 could not be mistaken for it.
    head.ppq = 9.0;
    head.isPlaying = true;
    proc.setPlayHead (&head);
    block();
    ASSERT_TRUE (proc.hostPlaying.load());

    proc.songPlayFrom (2);
    EXPECT_FALSE (proc.clockRunning.load()) << "the internal clock stays off under a playing host";
    block();
    EXPECT_DOUBLE_EQ (proc.song.position.load(), 9.0);
    EXPECT_EQ (proc.song.currentBlock.load(), 1);

    // The request was used up while the host played: stopping the host later does not jump.
    head.isPlaying = false;
    block();
    EXPECT_FALSE (proc.playing.load());
    EXPECT_EQ (proc.song.playFromBeat.load(), -1.0);
    // The play head is a local and dies before the fixture's processor, which must not keep its
    // address.
    proc.setPlayHead (nullptr);
}

TEST_F (ProcessorSongTest, BlockAndLaneEditsReachTheSong)
{
    // Followed by bars, 2 1 3 becomes 2 1 1 3. The move then exchanges blocks 0 and 3 rather than
    // shifting those between, giving 3 1 1 2, and the deletion leaves 3 1 2.
    proc.songDuplicateBlock (1);
    proc.songMoveBlock (0, 3);
    proc.songMoveBlock (2, 5);   // no such block
    proc.songDeleteBlock (1);
    proc.songSetBlock (7, 1, 1, 1); // no such block
    // Each value is held to its range: 99 bars become 64, slot 12 becomes 7 and -4 becomes -1.
    proc.songSetBlock (0, 99, 12, -4);
    EXPECT_EQ (proc.song.blocks, (std::vector<SongBlock> { { 64, 7, -1 }, { 1, 1, -1 }, { 2, 0, 0 } }));

    const auto xml = juce::parseXML ("<Song on=\"1\"><Block bars=\"4\"/>"
                                     "<Lane param=\"f_reso\">1.0000:0.5000</Lane><Lane param=\"f_env\"/></Song>");
    proc.song.fromXml (xml.get(), proc.apvts);
    ASSERT_EQ (proc.song.lanes.size(), 2u);
    EXPECT_EQ (proc.songLaneNames(), (juce::StringArray { "Resonance", proc.apvts.getParameter ("f_env")->getName (40) }));

    proc.songDrawLane (1, 2.0, 0.0, 0.8f, 0.0f); // reversed: from 0 (0.0) up to 2 (0.8)
    // Refers into the lane list, so it must not be used once the calls below remove lanes.
    const auto& points = proc.song.lanes[1].points;
    // 17 points over 2 beats fit a point every 0.125 beat with both ends included.
    ASSERT_EQ (points.size(), 17u);
    EXPECT_EQ (points.front().value, 0.0f);
    EXPECT_DOUBLE_EQ (points.back().beat, 2.0);
    EXPECT_FLOAT_EQ (points.back().value, 0.8f);

    proc.songClearLane (2); // no such lane
    // Removes the lane itself, not just its points, so the next one moves down to index 0.
    proc.songClearLane (0);
    EXPECT_EQ (proc.songLaneNames().size(), 1);
    EXPECT_EQ (proc.song.lanes[0].param, "f_env");

    // Loads both lanes again so that clearing all has more than one to remove.
    proc.song.fromXml (xml.get(), proc.apvts);
    proc.songClearAll();
    EXPECT_TRUE (proc.song.lanes.empty());
    EXPECT_TRUE (proc.songLaneNames().isEmpty());
}
