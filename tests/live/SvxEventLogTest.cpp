/*
 * Checks the event log by writing events to a file in a temporary home and reading the whole file
 * back. An entry is a 19-character time stamp, two spaces, the text and CRLF, and the expected
 * lengths and offsets are built from those parts. The tests cover the first write, the halving of
 * a log that has grown too large, two threads writing at once, and texts that themselves contain
 * line breaks.
 */
#include "live/core/SvxEventLog.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
    struct SorvantixLogTest : ztest::TempHomeTest
    {
        static juce::String read() { return svx::zavo::logFile().loadFileAsString(); }

        // Makes a log of exactly the given size. The line is 12 bytes of plain ASCII, so
        // characters and bytes agree: for 204801, 17067 repeats give 204804 and the cut removes 3.
        static juce::String fill (int bytes)
        {
            const auto text = juce::String::repeatedString ("oude regel\r\n", bytes / 12 + 1).substring (0, bytes);
            svx::zavo::logFile().getParentDirectory().createDirectory();
            // The null line ending keeps the text's own CRLF as it is; a conversion here could
            // change the size.
            svx::zavo::logFile().replaceWithText (text, false, false, nullptr);
            EXPECT_EQ (svx::zavo::logFile().getSize(), bytes);
            return text;
        }
    };
}

TEST_F (SorvantixLogTest, FirstEventCreatesTheFolderAndOneLine)
{
    const auto file = svx::zavo::logFile();
    EXPECT_EQ (file, tempHome.documents().getChildFile ("Sorvantix/sorvantix-log.txt"));
    EXPECT_FALSE (file.getParentDirectory().exists());   // naming the file creates nothing

    svx::zavo::logEvent (juce::String (juce::CharPointer_UTF8 ("ATEM verbonden (Caf\xc3\xa9)")));
    const auto text = read();
    ASSERT_TRUE (text.endsWith (juce::String (juce::CharPointer_UTF8 ("  ATEM verbonden (Caf\xc3\xa9)\r\n"))));
    // Stamp, two spaces, message, CRLF. The message is 21 characters although its accented letter
    // takes two bytes, because length counts characters.
    EXPECT_EQ (text.length(), 19 + 2 + 21 + 2);
    const auto stamp = text.substring (0, 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (juce::CharacterFunctions::isDigit (stamp[i]), juce::String ("9999-99-99 99:99:99")[i] == '9') << stamp;
    // Only the year is compared, so a test that runs across an ordinary midnight still passes.
    EXPECT_EQ (juce::Time::getCurrentTime().formatted ("%Y-%m-%d").substring (0, 4), stamp.substring (0, 4));

    // No byte-order mark; the instrument's log is a file of its own.
    juce::MemoryBlock raw;
    file.loadFileAsData (raw);
    // The first byte is the first digit of the year; a byte-order mark would stand before it.
    EXPECT_EQ (static_cast<const char*> (raw.getData())[0], '2');
    EXPECT_FALSE (tempHome.documents().getChildFile ("ZavoVST/zavovst-log.txt").exists());
}

TEST_F (SorvantixLogTest, HalvedInBytesOnlyPast204800)
{
    struct Case { int bytes; bool halved; };
    // 204801 is halved at 102400, which is 4 characters into a line. 204800 is kept whole,
    // although the new entry of 28 bytes then takes the file past the limit: the size is judged
    // before the entry is added.
    for (const auto c : { Case { 204801, true }, Case { 204800, false } })
    {
        const auto old = fill (c.bytes);
        svx::zavo::logEvent ("nieuw");
        const auto expectedStart = c.halved ? old.substring (old.length() / 2) : old;   // may start inside a line
        const auto now = read();
        EXPECT_TRUE (now.startsWith (expectedStart)) << c.bytes;
        EXPECT_EQ (now.length() - expectedStart.length(), 19 + 2 + 5 + 2) << c.bytes;
        EXPECT_TRUE (now.endsWith ("  nieuw\r\n")) << c.bytes;
    }
}

TEST_F (SorvantixLogTest, TwoThreadsWriteWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back ([t] {
            for (int i = 0; i < 100; ++i)
                svx::zavo::logEvent ("draad " + juce::String (t) + " regel " + juce::String (i));
        });
    // Both threads must have finished before the file is read and before the vector goes, since
    // destroying a joinable thread ends the program.
    for (auto& t : threads)
        t.join();

    auto lines = juce::StringArray::fromLines (read());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 200);
    // The threads may interleave in any way, but each one's own lines must appear in order. A
    // counter per thread checks that and also finds lost or doubled lines.
    int next[2] = { 0, 0 };
    for (const auto& line : lines)
    {
        // Skips the stamp and the two spaces, 19 + 2. The thread's digit then stands at index 6,
        // right after the opening word.
        const auto text = line.substring (21);
        ASSERT_TRUE (text.startsWith ("draad ")) << line;
        const int t = text.substring (6, 7).getIntValue();
        ASSERT_EQ (text, "draad " + juce::String (t) + " regel " + juce::String (next[t]++)) << line;
    }
}

// One event is one line, whatever the text carries: a switcher's product name or a program's
// error output with line breaks, and characters past the middle of a log of multi-byte text.
TEST_F (SorvantixLogTest, OneEventIsOneLineAndTheHalvingKeepsWholeCharacters)
{
    // CRLF counts as one break and becomes a single separator; the break at the end of the next
    // event leaves none.
    svx::zavo::logEvent ("ATEM \"Mini\r\nPro\" verbonden");
    svx::zavo::logEvent ("Restarting: [rtmp @ 0x1] error\n[out#0] refused\n");
    auto lines = juce::StringArray::fromLines (read());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].endsWith ("  ATEM \"Mini | Pro\" verbonden"));
    EXPECT_TRUE (lines[1].endsWith ("  Restarting: [rtmp @ 0x1] error | [out#0] refused"));

    const auto old = juce::String::repeatedString (juce::String::fromUTF8 ("caf\xc3\xa9 "), 50000);   // 300,000 bytes
    svx::zavo::logFile().replaceWithText (old, false, false, nullptr);
    svx::zavo::logEvent ("nieuw");
    juce::MemoryBlock raw;
    ASSERT_TRUE (svx::zavo::logFile().loadFileAsData (raw));
    // Each repeat is 5 characters but 6 bytes, so the middle is character 125000 and byte 150000.
    // Decoding the raw bytes and counting them again shows whether the cut left part of a
    // character behind.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (raw.getData()), (int) raw.getSize());
    EXPECT_TRUE (text.startsWith (old.substring (old.length() / 2)));
    EXPECT_EQ ((size_t) text.getNumBytesAsUTF8(), raw.getSize());
}
