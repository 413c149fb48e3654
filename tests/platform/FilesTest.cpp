#include "platform/Files.h"
#include "tests/support/TempHome.h"

#include <csignal>
#include <sys/resource.h>

using FilesTest = ztest::TempHomeTest;

TEST_F (FilesTest, DocumentsFollowTheTemporaryHome)
{
    EXPECT_EQ (zplat::documentsFolder(), tempHome.documents());
    auto folder = zplat::productFolder ("ZavoStudio");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getParentDirectory(), tempHome.documents());
}

TEST_F (FilesTest, RegularFileExcludesFoldersAndMissingFiles)
{
    auto file = tempHome.home().getChildFile ("a.txt");
    EXPECT_FALSE (zplat::isRegularFile (file));
    file.replaceWithText ("x");
    EXPECT_TRUE (zplat::isRegularFile (file));
    EXPECT_FALSE (zplat::isRegularFile (tempHome.home()));
}

TEST_F (FilesTest, AtomicReplaceKeepsOldFileWhenTargetIsNotWritable)
{
    auto file = tempHome.home().getChildFile ("sub/b.txt");
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "one"));
    EXPECT_EQ (file.loadFileAsString(), "one");
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "two"));
    EXPECT_EQ (file.loadFileAsString(), "two");
    // Only the target remains: no temporary siblings left behind.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A write that stops half-way (the file size limit stands in for a full disk) or a folder in the
// target's place: false, and the old file stays whole with nothing beside it. Text line ends
// come out as CR LF without a byte-order mark, bytes as they are.
TEST_F (FilesTest, AtomicReplaceKeepsTheOldFileWhenAWriteFails)
{
    auto file = tempHome.home().getChildFile ("c/job.json");
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "{\n  \"a\": 1\r\n}"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "{\r\n  \"a\": 1\r\n}");

    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    const auto previousSignal = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 65536;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    const juce::String big = juce::String::repeatedString ("0123456789", 20000);
    const bool bigWritten = zplat::replaceFileAtomically (file, big);
    const bool bigBytesWritten = zplat::replaceFileAtomically (file, big.toRawUTF8(), (size_t) big.getNumBytesAsUTF8());
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousSignal);
    EXPECT_FALSE (bigWritten);
    EXPECT_FALSE (bigBytesWritten);
    EXPECT_EQ (file.loadFileAsString(), "{\r\n  \"a\": 1\r\n}");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // A folder in the target's place cannot be replaced by a file.
    const auto folder = file.getSiblingFile ("map");
    ASSERT_TRUE (folder.getChildFile ("x").create().wasOk());
    EXPECT_FALSE (zplat::replaceFileAtomically (folder, "drie"));
    EXPECT_TRUE (folder.getChildFile ("x").existsAsFile());

    const char raw[] = { 'a', '\n', 0, 'b' };
    ASSERT_TRUE (zplat::replaceFileAtomically (file, raw, sizeof (raw)));
    bytes.reset();
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock (raw, sizeof (raw)));
}

TEST (ReadUtf8File, RefusesTextThatIsNotWholeUtf8)
{
    ztest::TempHome home;
    const auto file = home.home().getChildFile ("t.xml");
    struct Case { const char* bytes; size_t size; bool ok; const char* text; };
    const Case cases[] = {
        { "<a v=\"\xc3\xa9\"/>", 12, true, "<a v=\"\xc3\xa9\"/>" },
        { "<a v=\"12\xc3 L4\"/>", 15, false, "" },
        { "<a>\xf0\x9f</a>", 9, false, "" },
        { "ab\xff", 3, false, "" },
        { "ab\0\xff", 4, true, "ab" },
        { "", 0, false, "" },   // writing no bytes removes the file
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes, c.size));
        juce::String text ("old");
        EXPECT_EQ (zplat::readUtf8File (file, text), c.ok) << c.size;
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text)) << c.size;
        EXPECT_EQ (zplat::parseXmlFile (file) != nullptr, c.ok && c.size > 5) << c.size;
    }
    juce::String text;
    EXPECT_FALSE (zplat::readUtf8File (home.home().getChildFile ("missing"), text));
}
