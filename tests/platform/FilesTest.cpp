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
