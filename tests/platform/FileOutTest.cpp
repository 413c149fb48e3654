#include "platform/FileOut.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
    using FileOutTest = ztest::TempHomeTest;

    unsigned modeOf (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 0u;
    }
}

// A new file only: an existing file or a link in its place is left alone. What is written,
// sought over and flushed at close arrives whole.
TEST_F (FileOutTest, CreatesOnlyNewFilesAndWritesThemWhole)
{
    const auto existing = tempHome.home().getChildFile ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("keep"));
    EXPECT_EQ (zplat::FileOut::createNew (existing), nullptr);
    EXPECT_EQ (existing.loadFileAsString(), "keep");

    const auto target = tempHome.home().getChildFile ("target");
    const auto link = tempHome.home().getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    EXPECT_EQ (zplat::FileOut::createNew (link), nullptr);
    EXPECT_FALSE (target.exists());

    const auto file = tempHome.home().getChildFile ("new.bin");
    bool failed = false;
    {
        auto out = zplat::FileOut::createNew (file, 64, &failed);
        ASSERT_NE (out, nullptr);
        juce::MemoryBlock big (1000);
        for (size_t i = 0; i < big.getSize(); ++i)
            big[i] = (char) ('a' + i % 26);
        EXPECT_TRUE (out->write ("HEAD", 4));
        EXPECT_TRUE (out->write (big.getData(), big.getSize()));
        EXPECT_TRUE (out->write ("tail", 4));
        EXPECT_EQ (out->getPosition(), 1008);
        EXPECT_TRUE (out->setPosition (0));
        EXPECT_TRUE (out->write ("head", 4));
        EXPECT_TRUE (out->setPosition (1008));
        EXPECT_TRUE (out->write ("!", 1));
    }
    EXPECT_FALSE (failed);
    const auto text = file.loadFileAsString();
    EXPECT_EQ (text.length(), 1009);
    EXPECT_TRUE (text.startsWith ("headabc"));
    EXPECT_TRUE (text.endsWith ("tail!"));
}

// A write the file system refuses (past the process's file size limit) is reported, also when
// it happens only in the last flush at close.
TEST_F (FileOutTest, ReportsRefusedWritesUpToTheClose)
{
    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    const auto previousSignal = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    bool failedInWrite = false, failedAtClose = false, writeResult = true;
    {
        auto out = zplat::FileOut::createNew (tempHome.home().getChildFile ("a"), 1024, &failedInWrite);
        juce::MemoryBlock block (1000, true);
        for (int i = 0; i < 10 && writeResult; ++i)
            writeResult = out->write (block.getData(), block.getSize());
    }
    {
        auto out = zplat::FileOut::createNew (tempHome.home().getChildFile ("b"), 65536, &failedAtClose);
        juce::MemoryBlock block (8000, true);
        EXPECT_TRUE (out->write (block.getData(), block.getSize()));   // still in the buffer
        EXPECT_FALSE (failedAtClose);
    }
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousSignal);

    EXPECT_FALSE (writeResult);
    EXPECT_TRUE (failedInWrite);
    EXPECT_TRUE (failedAtClose);
}

// Temporary files: in the user's own folder (0700, narrowed when it was looser), each with a
// name of its own, readable by the user alone, gone when the object goes.
TEST_F (FileOutTest, PrivateTemporaryFiles)
{
    const auto folder = zplat::privateTempFolder();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (tempHome.home()));
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_EQ (zplat::privateTempFolder(), folder);
    EXPECT_EQ (modeOf (folder), 0700u);

    juce::File first, second;
    {
        zplat::PrivateTempFile a ("zavostudio_dry_", ".wav"), b ("zavostudio_dry_", ".wav");
        ASSERT_TRUE (a.isValid() && b.isValid());
        first = a.file();
        second = b.file();
        EXPECT_NE (first, second);
        EXPECT_EQ (first.getParentDirectory(), folder);
        EXPECT_TRUE (first.getFileName().startsWith ("zavostudio_dry_"));
        EXPECT_TRUE (first.hasFileExtension ("wav"));
        EXPECT_EQ (first.getFileName().length(), juce::String ("zavostudio_dry_XXXXXX.wav").length());
        EXPECT_EQ (modeOf (first), 0600u);

        auto out = a.takeStream();
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (a.takeStream(), nullptr);
        EXPECT_TRUE (out->write ("data", 4));
        out.reset();
        EXPECT_EQ (first.loadFileAsString(), "data");
    }
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
}

// Temporary folders: in the private folder, each with a name of its own, for the user alone;
// gone with their content when the object goes, a link inside removed without touching its
// target.
TEST_F (FileOutTest, PrivateTemporaryFolders)
{
    const auto outside = tempHome.home().getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));

    juce::File first, second;
    {
        zplat::PrivateTempFolder a ("zavostudio_dawproject_"), b ("zavostudio_dawproject_");
        ASSERT_TRUE (a.isValid() && b.isValid());
        first = a.folder();
        second = b.folder();
        EXPECT_NE (first, second);
        EXPECT_EQ (first.getParentDirectory(), zplat::privateTempFolder());
        EXPECT_TRUE (first.getFileName().startsWith ("zavostudio_dawproject_"));
        EXPECT_EQ (modeOf (first), 0700u);

        ASSERT_TRUE (first.getChildFile ("sub").createDirectory());
        ASSERT_TRUE (first.getChildFile ("sub/01 Kick.wav").replaceWithText ("stem"));
        ASSERT_TRUE (outside.createSymbolicLink (first.getChildFile ("link"), true));
    }
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
}

// A pending file is a hidden file of its own beside the destination; it becomes the destination
// only by moveTo, which never replaces anything (a file, or a dangling link), and it is gone
// when the object goes unmoved.
TEST_F (FileOutTest, PendingFilesMoveOnlyToAFreeName)
{
    const auto folder = tempHome.home().getChildFile ("Export");
    ASSERT_TRUE (folder.createDirectory());
    const auto destination = folder.getChildFile ("Song x01.dawproject");

    juce::File left;
    {
        zplat::PendingFile unmoved (folder);
        ASSERT_TRUE (unmoved.isValid());
        left = unmoved.file();
        EXPECT_TRUE (left.getFileName().startsWith ("."));
        EXPECT_EQ (left.getParentDirectory(), folder);
        EXPECT_TRUE (left.existsAsFile());
    }
    EXPECT_FALSE (left.exists());

    const auto taken = folder.getChildFile ("taken.dawproject");
    ASSERT_TRUE (taken.replaceWithText ("old"));
    const auto dangling = folder.getChildFile ("dangling.dawproject");
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (dangling, true));

    zplat::PendingFile pending (folder);
    ASSERT_TRUE (pending.isValid());
    const auto hidden = pending.file();
    {
        auto out = pending.takeStream (64);
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (pending.takeStream(), nullptr);
        EXPECT_TRUE (out->write ("archive", 7));
    }
    EXPECT_FALSE (pending.moveTo (taken));
    EXPECT_EQ (taken.loadFileAsString(), "old");
    EXPECT_FALSE (pending.moveTo (dangling));
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_FALSE (folder.getChildFile ("nowhere").exists());
    EXPECT_FALSE (destination.exists());

    EXPECT_TRUE (pending.moveTo (destination));
    EXPECT_FALSE (hidden.exists());
    EXPECT_EQ (destination.loadFileAsString(), "archive");
    EXPECT_EQ (pending.file(), juce::File());
}
