/*
 * Checks the state of a newly built engine, the position it reports to processors and the format
 * of its log file. getPosition works from playheadBeat, playheadPlaying and bpm, so those are set
 * before each query. The log functions are static and write below the documents folder of the
 * fixture's temporary home, which lets the tests read and replace the real file.
 */
#include "tests/engine/EngineFixture.h"

using EngineObjectTest = ztest::EngineTest;

TEST_F (EngineObjectTest, StartsWithAnEmptyStoppedProject)
{
    EXPECT_EQ (engine.projectName, "Nieuw project");
    EXPECT_TRUE (engine.tracks.empty());
    EXPECT_TRUE (engine.sections.empty());
    EXPECT_FALSE (engine.playing.load());
    EXPECT_TRUE (engine.loop.load());
    EXPECT_EQ (engine.loopStart.load(), 16);
    EXPECT_EQ (engine.loopEnd.load(), 32);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 150.0);
    EXPECT_DOUBLE_EQ (engine.baseBpm.load(), 150.0);
    EXPECT_EQ (engine.bars.load(), 64);
    EXPECT_EQ (engine.quantise.load(), 1);
    EXPECT_EQ (engine.queuedLen.load(), 8);
    EXPECT_TRUE (engine.countIn.load());
    EXPECT_EQ (engine.lastBar(), 0);
    EXPECT_EQ (engine.midiMap.name, "Mijn controller");
    EXPECT_EQ (engine.audioFormats.getNumKnownFormats(), 4);
    // An AbstractFifo keeps one slot unused to tell full from empty, so an empty one has its size
    // minus one free.
    EXPECT_EQ (engine.recFifo.getFreeSpace(), zdaw::DawEngine::recFifoSize - 1);

    // The workstation's master bus is the limiter and the meter: no EQ runs on the mix.
    const auto& master = engine.masterBus.getParams();
    EXPECT_FALSE (master.eqOn);
    EXPECT_TRUE (master.limOn);
    EXPECT_FLOAT_EQ (master.limCeiling, -0.3f);
}

TEST_F (EngineObjectTest, PlayHeadReportsTheChunkStart)
{
    struct Case { double beat; double tempo; bool playing; double seconds; double barStart; };
    // Seconds are beat * 60 / tempo, here 7.5 * 60 / 120 = 3.75, and the bar start is the beat
    // rounded down to a multiple of four. At 10 BPM the time is 8 * 60 / 20 = 24, though the
    // reported tempo stays 10.
    const Case cases[] = {
        { 7.5, 120.0, true, 3.75, 4.0 },
        { 0.0, 150.0, false, 0.0, 0.0 },
        { 8.0, 10.0, false, 24.0, 8.0 },   // below 20 BPM the time uses 20
        { 3.999, 150.0, true, 3.999 * 0.4, 0.0 },
    };

    for (const auto& c : cases)
    {
        engine.playheadBeat = c.beat;
        engine.bpm = c.tempo;
        engine.playheadPlaying = c.playing;
        engine.position = 100.0;   // the transport position is not what processors see

        const auto info = engine.getPosition();
        ASSERT_TRUE (info.hasValue());
        EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), c.seconds);
        EXPECT_DOUBLE_EQ (*info->getPpqPositionOfLastBarStart(), c.barStart);
        EXPECT_DOUBLE_EQ (*info->getPpqPosition(), c.beat);
        EXPECT_DOUBLE_EQ (*info->getBpm(), c.tempo);
        EXPECT_EQ (info->getIsPlaying(), c.playing);
        EXPECT_FALSE (info->getIsRecording());
        EXPECT_FALSE (info->getIsLooping());
        EXPECT_EQ (info->getTimeSignature()->numerator, 4);
        EXPECT_EQ (info->getTimeSignature()->denominator, 4);
        // Values the engine does not supply stay unset instead of zero, so a processor can tell
        // them from a real position.
        EXPECT_FALSE (info->getLoopPoints().hasValue());
        EXPECT_FALSE (info->getTimeInSamples().hasValue());
        EXPECT_FALSE (info->getBarCount().hasValue());
    }
}

TEST_F (EngineObjectTest, LogWritesTimeStampedCrLfLines)
{
    zdaw::DawEngine::log ("eerste");
    // LF, CR LF and a lone CR each count as one break, so this entry becomes four lines, and five
    // with the one before it.
    zdaw::DawEngine::log ("twee\nregels\r\nen\rmeer");

    const auto file = tempHome.documents().getChildFile ("ZavoStudio/zavostudio-log.txt");
    ASSERT_TRUE (file.existsAsFile());
    // Raw bytes keep the line ends and any byte-order mark as they are on disk.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = bytes.toString();

    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    ASSERT_EQ (lines.size(), 6);   // five lines plus the empty tail after the last CR LF
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (lines[i].endsWith ("\r")) << i;
    // With the pairs taken out, any CR or LF left over would be a stray one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // "YYYY-MM-DD HH:MM:SS  message"
    const auto first = lines[0];
    // The stamp fills columns 0 to 18, two spaces follow and the text starts at 21.
    EXPECT_EQ (first.substring (19, 21), "  ");
    EXPECT_EQ (first.substring (21).trimEnd(), "eerste");
    EXPECT_EQ (first[4], '-');
    EXPECT_EQ (first[10], ' ');
    EXPECT_EQ (first[13], ':');
    EXPECT_TRUE (first.substring (0, 4).containsOnly ("0123456789"));
    EXPECT_TRUE (lines[1].endsWith ("twee\r"));
    // Only the first line of an entry has a stamp; its continuation lines hold the bare text.
    EXPECT_EQ (lines[2], "regels\r");
    EXPECT_EQ (lines[4], "meer\r");
    EXPECT_NE (static_cast<unsigned char> (bytes[0]), 0xef);   // no byte-order mark
}

TEST_F (EngineObjectTest, LogStartsAFreshFileOnlyPastTheSizeLimit)
{
    const auto file = zdaw::DawEngine::logFile();
    file.getParentDirectory().createDirectory();

    // The limit itself still counts as small enough; one byte more starts a new file.
    for (const juce::int64 size : { zdaw::DawEngine::logSizeLimit, zdaw::DawEngine::logSizeLimit + 1 })
    {
        juce::MemoryBlock filler (static_cast<size_t> (size), false);
        filler.fillWith ('x');
        // Each round replaces the whole file, so the second does not depend on what the first
        // appended.
        ASSERT_TRUE (file.replaceWithData (filler.getData(), filler.getSize()));

        zdaw::DawEngine::log ("regel");
        const auto after = file.getSize();
        if (size == zdaw::DawEngine::logSizeLimit)
            EXPECT_EQ (after, size + 21 + 5 + 2);   // appended
        else
            EXPECT_EQ (after, 21 + 5 + 2);          // a fresh file with only the new line
    }
}
