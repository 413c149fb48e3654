/*
 * Drives two text logs and compares what reaches the disk: an event log that stamps each message
 * and halves itself once past a size, and a sound log that is allowed to grow beyond it. The file
 * tests work in a temporary home folder, plant a file of known size where one is needed, log
 * through the real calls and read the result back. The formatting tests touch no file; they turn a
 * given time and snapshot into text. The size sums rest on one layout: 19 characters of time, two
 * blanks, the message, and two characters of line end.
 */
#include "instrument/services/EventLog.h"
#include "instrument/services/SoundLogLine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
    // Turns each digit into a 9 and keeps the rest, so a stamp can be checked for its shape
    // whatever the clock says: 2026-12-19 becomes 9999-99-99.
    juce::String digitsAsNines (const juce::String& s)
    {
        juce::String shape;
        for (auto c : s)
            shape << (juce::CharacterFunctions::isDigit (c) ? juce::juce_wchar ('9') : c);
        return shape;
    }

    struct EventLogTest : ztest::TempHomeTest
    {
        juce::String read() { return zavo::logFile().loadFileAsString(); }

        // Fills the log with exactly the given number of bytes of "\r\n"-ended lines.
        juce::String fill (int bytes)
        {
            // The pattern is 17 bytes long, so bytes / 17 + 1 repeats always reach the size before
            // the cut: 204801 gives 12048 repeats or 204816 bytes, of which 15 are cut off. The
            // text is plain ASCII, so characters and bytes count alike.
            const auto text = juce::String::repeatedString ("an old log line\r\n", bytes / 17 + 1).substring (0, bytes);
            // The null line ending writes the text as it stands; a conversion could change the
            // size.
            zavo::logFile().replaceWithText (text, false, false, nullptr);
            EXPECT_EQ (zavo::logFile().getSize(), bytes);
            return text;
        }
    };
}

TEST_F (EventLogTest, LineIsLocalTimeTwoBlanksMessageAndCrLf)
{
    zavo::logEvent ("Audio recording started");
    zavo::logEvent ("second");
    const auto lines = juce::StringArray::fromLines (read());
    ASSERT_TRUE (read().endsWith ("second\r\n"));
    ASSERT_EQ (lines.size(), 3); // the last is the empty rest after the final line end
    EXPECT_EQ (zavo::logFile(), tempHome.documents().getChildFile ("ZavoVST/zavovst-log.txt"));

    const auto& first = lines[0];
    EXPECT_TRUE (first.endsWith ("  Audio recording started")) << first;
    const auto stamp = first.substring (0, 19);
    EXPECT_EQ (digitsAsNines (stamp), "9999-99-99 99:99:99");
    // The first line feed has to come right after a carriage return. With no such pair in the file
    // the right side would be 0, and the check would fail.
    EXPECT_EQ (read().indexOf ("\n"), read().indexOf ("\r\n") + 1);
}

TEST_F (EventLogTest, LogPastTheLimitIsHalvedBeforeTheAppend)
{
    struct Case { int bytes; bool halved; };
    // 204800 bytes, 200 * 1024, still fit; one more starts the halving. Each round refills the
    // log, so no round depends on the one before.
    for (const auto c : { Case { 204801, true }, Case { 204800, false }, Case { 1000, false } })
    {
        const auto old = fill (c.bytes);
        zavo::logEvent ("new");
        // Of 204801 bytes the first 102400 go. That is nine characters into a line, so the kept
        // part starts with "g line".
        const auto expectedStart = c.halved ? old.substring (old.length() / 2) : old; // cut inside a line
        const auto now = read();
        EXPECT_TRUE (now.startsWith (expectedStart)) << c.bytes;
        EXPECT_EQ (now.length() - expectedStart.length(), 19 + 2 + 3 + 2) << c.bytes;
        EXPECT_TRUE (now.endsWith ("  new\r\n")) << c.bytes;
    }
}

TEST_F (EventLogTest, ThreadsWriteWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t]
        {
            for (int i = 0; i < 50; ++i)
                zavo::logEvent ("thread " + juce::String (t) + " line " + juce::String (i));
        });
    for (auto& t : threads)
        t.join();

    auto lines = juce::StringArray::fromLines (read());
    lines.removeEmptyStrings();
    // Four threads with 50 messages each. Lines torn or mixed by two threads would change this
    // count or miss the pattern below.
    ASSERT_EQ (lines.size(), 200);
    for (const auto& line : lines)
        EXPECT_TRUE (line.substring (19).matchesWildcard ("  thread ? line *", false)) << line;
}

//==============================================================================
TEST (SoundLogLine, FieldsInOrderWithModeLimitsAndOptionalFx)
{
    zavo::SoundSnapshot s;
    s.peak = 0.51234;
    s.ppq = 12.345;
    s.bpm = 127.96;
    s.hostPlaying = true;
    s.clockRunning = false;
    // Above the highest mode; the line shows it as mode 2, ARP.
    s.playMode = 5;
    s.midiEvents = 3;
    // Cut to 1234, not rounded, whereas peak, ppq and bpm are rounded to three, two and one
    // decimals.
    s.msSinceMidi = 1234.9;
    s.seqStep = 7;
    s.drumStep = 15;
    s.roll = -1;
    s.drumHits = 2;
    const juce::Time time (2026, 11, 19, 4, 5, 6, 0, true); // months count from 0

    EXPECT_EQ (zavo::SoundLogLine::format (time, s, "", "Standalone"),
               "2026-12-19 04:05:06  sound after silence  peak 0.512 | host playing YES | ZavoVST PLAY no"
               " | mode ARP | midi in block 3 | ms since last midi 1234 | seq step 7 | drum step 15"
               " | roll -1 | drum hits 2 | ppq 12.35 | bpm 128.0 | wrapper Standalone\r\n");

    struct Case { int32_t mode; const char* name; };
    // A mode below 0 is shown as mode 0, so -4 reads KEYS.
    for (const auto c : { Case { -4, "KEYS" }, Case { 0, "KEYS" }, Case { 1, "SEQ" }, Case { 2, "ARP" } })
    {
        s.playMode = c.mode;
        EXPECT_TRUE (zavo::SoundLogLine::format (time, s, "", "VST3").contains (juce::String (" | mode ") + c.name + " | "));
    }

    s.msSinceMidi = -1.0;
    const auto withFx = zavo::SoundLogLine::format (time, s, "stutter tape ", "VST3");
    EXPECT_TRUE (withFx.contains ("ms since last midi -1 |"));
    // The effect text brings its own closing blank, which leaves two blanks before the next bar.
    // An empty text, as in the calls above, drops the whole field.
    EXPECT_TRUE (withFx.endsWith (" | bpm 128.0 | live fx stutter tape  | wrapper VST3\r\n")) << withFx;
}

TEST (SoundLogLine, LiveFxTextsInOrderAndSharedWithoutAllocation)
{
    using Fx = zavo::SoundLogLine::LiveFx;
    EXPECT_EQ (zavo::SoundLogLine::liveFxText (0), "");
    // The order of the names comes from the function, since flags joined by OR carry none.
    EXPECT_EQ (zavo::SoundLogLine::liveFxText (Fx::fill | Fx::stutter | Fx::gate), "stutter gate fill ");
    EXPECT_EQ (zavo::SoundLogLine::liveFxText (31), "stutter tape gate riser fill ");

    // Made before the counter, so that its own allocation is not counted.
    juce::String held = "a text of the message thread";
    ztest::AllocationCounter counter;
    // Masks from 32 on also carry a bit above the five named ones, and must not allocate either.
    for (uint32_t mask = 0; mask < 64; ++mask)
        held = zavo::SoundLogLine::liveFxText (mask);
    EXPECT_EQ (counter.count(), 0);
}

TEST_F (EventLogTest, SoundLogAppendsWithoutLimit)
{
    const auto file = zavo::SoundLogLine::file();
    EXPECT_EQ (file, tempHome.documents().getChildFile ("ZavoVST/soundlog.txt"));
    // Well past the 204800 bytes at which the event log would be halved.
    file.replaceWithText (juce::String::repeatedString ("x", 300000), false, false, nullptr);
    zavo::SoundLogLine::append (file, "a line\r\n");
    EXPECT_EQ (file.getSize(), 300000 + 8);
}

TEST_F (EventLogTest, ADamagedLogPastTheLimitIsHalvedInBytes)
{
    // Bytes that are not UTF-8 all through the log: the halving never reads them as text.
    juce::MemoryBlock junk (204801);
    juce::Random random (5);
    // 0xc3 opens a two-byte UTF-8 sequence, but a letter follows it, so the text is broken every
    // 97 bytes. The constant seed gives the same bytes on each run.
    for (size_t i = 0; i < junk.getSize(); ++i)
        static_cast<uint8_t*> (junk.getData())[i] = (uint8_t) (i % 97 == 0 ? 0xc3 : 'a' + random.nextInt (26));
    ASSERT_TRUE (zavo::logFile().replaceWithData (junk.getData(), junk.getSize()));
    zavo::logEvent ("new");
    // 204801 - 102400 + 26 = 102427: the odd byte stays with the kept half.
    EXPECT_EQ (zavo::logFile().getSize(), (juce::int64) (junk.getSize() - junk.getSize() / 2 + 19 + 2 + 3 + 2));
}
