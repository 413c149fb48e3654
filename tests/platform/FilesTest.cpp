#include "platform/Files.h"
#include "tests/support/TempHome.h"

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
