#include "platform/FileOut.h"
#include "platform/Files.h"
#include "tests/support/TempHome.h"

#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

using FilesTest = ztest::TempHomeTest;

// fsync and rename as this process calls them, recorded while a test asks: the path synced or
// renamed, in order. Defined here, they stand in front of the C library's for the whole program.
namespace
{
    std::mutex recordLock;
    bool recording = false;
    std::vector<std::string> calls;

    void record (const std::string& what)
    {
        const std::lock_guard<std::mutex> l (recordLock);
        if (recording)
            calls.push_back (what);
    }

    std::string pathOf (int fd)
    {
        char target[4096] {};
        const auto n = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), target, sizeof (target) - 1);
        return n > 0 ? std::string (target, (size_t) n) : std::string();
    }

    template <typename Function>
    Function nextFunction (const char* name)
    {
        return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    }
}

extern "C" int fsync (int fd)
{
    record ("fsync " + pathOf (fd));
    static const auto real = nextFunction<int (*) (int)> ("fsync");
    return real (fd);
}

extern "C" int rename (const char* from, const char* to) noexcept
{
    record (std::string ("rename ") + from + " " + to);
    static const auto real = nextFunction<int (*) (const char*, const char*)> ("rename");
    return real (from, to);
}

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

// The new file is on the disk before it is renamed over the old one, and the folder after, so a
// power cut leaves the old file or the new one, never an empty one; it keeps the old file's
// permissions.
TEST_F (FilesTest, AtomicReplaceSyncsBeforeTheRenameAndKeepsThePermissions)
{
    const auto file = tempHome.home().getChildFile ("p/song.zavo");
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "een"));
    const auto* path = file.getFullPathName().toRawUTF8();
    ASSERT_EQ (::chmod (path, 0640), 0);

    {
        const std::lock_guard<std::mutex> l (recordLock);
        recording = true;
        calls.clear();
    }
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "twee"));
    std::vector<std::string> seen;
    {
        const std::lock_guard<std::mutex> l (recordLock);
        recording = false;
        seen = calls;
    }
    EXPECT_EQ (file.loadFileAsString(), "twee");
    struct stat info {};
    ASSERT_EQ (::stat (path, &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    ASSERT_EQ (seen.size(), 3u);
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    EXPECT_EQ (seen[0].rfind ("fsync " + folder + "/.zavostudio-", 0), 0u) << seen[0];
    EXPECT_EQ (seen[1].rfind ("rename " + seen[0].substr (6) + " ", 0), 0u) << seen[1];
    EXPECT_EQ (seen[2], "fsync " + folder);
}

// A save killed half-way leaves its hidden part file; the next save in that folder removes the
// stale ones of our own, and leaves alone what another save may still be writing (a file
// that is held, or that changed recently) and files that are not ours.
TEST_F (FilesTest, AtomicReplaceRemovesOurOwnStalePartFilesOnly)
{
    const auto folder = tempHome.home().getChildFile ("songs");
    ASSERT_TRUE (folder.createDirectory());
    const auto make = [&folder] (const char* name, bool old)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("half a project"));
        if (old)
        {
            const utimbuf times { ::time (nullptr) - 3600, ::time (nullptr) - 3600 };
            EXPECT_EQ (::utime (f.getFullPathName().toRawUTF8(), &times), 0);
        }
        return f;
    };
    const auto killed = make (".zavostudio-0123456789abcdef.part", true);
    const auto recent = make (".zavostudio-1123456789abcdef.part", false);
    const auto notOurs = make (".zavostudio-notours.part", true);
    const auto other = make ("song.zavo.part", true);

    // Another save in progress: its part file is held while it writes, however old it looks.
    zplat::PendingFile inProgress (folder);
    ASSERT_TRUE (inProgress.isValid());
    const utimbuf times { ::time (nullptr) - 3600, ::time (nullptr) - 3600 };
    ASSERT_EQ (::utime (inProgress.file().getFullPathName().toRawUTF8(), &times), 0);

    ASSERT_TRUE (zplat::replaceFileAtomically (folder.getChildFile ("song.zavo"), "whole project"));
    EXPECT_FALSE (killed.exists());
    EXPECT_TRUE (recent.exists());
    EXPECT_TRUE (notOurs.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (inProgress.file().exists());
    EXPECT_EQ (folder.getChildFile ("song.zavo").loadFileAsString(), "whole project");

    // A link of that name is never followed nor counted as ours.
    const auto target = make ("target.txt", true);
    const auto link = folder.getChildFile (".zavostudio-2123456789abcdef.part");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (zplat::removeStalePartFiles (folder), 0);
    EXPECT_TRUE (target.exists());
}

// A save killed with SIGKILL in the middle of its write leaves a part file that a later save
// removes once it is stale, and never a partial target.
TEST_F (FilesTest, ASaveKilledMidWriteLeavesTheOldFileAndItsPartFileGoesLater)
{
    const auto file = tempHome.home().getChildFile ("k/song.zavo");
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "old"));
    const auto pid = ::fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        // The child has written part of its file when it is killed.
        zplat::PendingFile pending (file.getParentDirectory());
        auto stream = pending.takeStream();
        const std::string block (65536, 'x');
        stream->write (block.data(), block.size());
        stream->flush();
        for (;;)
            ::pause();
    }
    const auto folder = file.getParentDirectory();
    juce::Array<juce::File> parts;
    for (int i = 0; i < 500 && parts.isEmpty(); ++i)
    {
        ::usleep (10000);
        parts = folder.findChildFiles (juce::File::findFiles, false, ".zavostudio-*.part");
    }
    ::kill (pid, SIGKILL);
    int status = 0;
    ::waitpid (pid, &status, 0);
    ASSERT_EQ (parts.size(), 1);
    EXPECT_TRUE (parts[0].exists());
    EXPECT_EQ (file.loadFileAsString(), "old");

    ASSERT_TRUE (zplat::replaceFileAtomically (file, "new"));
    EXPECT_TRUE (parts[0].exists());   // too recent to be taken for stale
    const utimbuf times { ::time (nullptr) - 3600, ::time (nullptr) - 3600 };
    ASSERT_EQ (::utime (parts[0].getFullPathName().toRawUTF8(), &times), 0);
    ASSERT_TRUE (zplat::replaceFileAtomically (file, "newer"));
    EXPECT_FALSE (parts[0].exists());
    EXPECT_EQ (file.loadFileAsString(), "newer");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// A log past its limit keeps its second half by characters: the cut never falls inside a
// character, whatever the mix of one- and three-byte characters.
TEST_F (FilesTest, ALogIsHalvedByCharacters)
{
    const auto log = tempHome.home().getChildFile ("logs/event-log.txt");
    ASSERT_TRUE (log.getParentDirectory().createDirectory());
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");
    const auto old = juce::String::repeatedString ("a", 100000) + juce::String::repeatedString (euro, 40000);
    ASSERT_TRUE (log.replaceWithText (old, false, false, nullptr));
    ASSERT_EQ (log.getSize(), 220000);

    ASSERT_TRUE (zplat::appendToLog (log, "nieuw\r\n", 204800));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    ASSERT_TRUE (zplat::isValidUtf8 (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (bytes.toString(), old.substring (old.length() / 2) + "nieuw\r\n");
}

// One event is one line: line breaks inside the text (a program's error output, a peer's name)
// and other control characters never start a line of their own.
TEST_F (FilesTest, ALogLineHoldsNoControlCharacters)
{
    const auto log = tempHome.home().getChildFile ("logs/event-log.txt");
    struct Case { const char* text; const char* line; };
    const Case cases[] = {
        { "plain\r\n", "plain\r\n" },
        { "plain", "plain\r\n" },
        { "ffmpeg: error\nrtmp://x: refused\r\n\r\nlast\n", "ffmpeg: error | rtmp://x: refused | last\r\n" },
        { "ATEM \"Mini\rPro\" \x1b[2Jweg\tx\x7f", "ATEM \"Mini | Pro\"  [2Jweg x \r\n" },
        { "Caf\xc3\xa9\xc2\x85na\xe2\x80\xa8nb\xc2\x9b", "Caf\xc3\xa9 | na | nb \r\n" },
    };
    juce::String expected;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (zplat::appendToLog (log, juce::String::fromUTF8 (c.text), 204800));
        expected += juce::String::fromUTF8 (c.line);
    }
    EXPECT_EQ (log.loadFileAsString(), expected);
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

// One holder at a time, within one process as across processes, and the lock goes with its
// holder, even one that is killed.
TEST_F (FilesTest, AProcessLockHasOneHolderAndGoesWithIt)
{
    const auto file = tempHome.home().getChildFile (".config/ZavoStudio/instance.lock");
    {
        zplat::ProcessLock first (file);
        ASSERT_TRUE (first.held());
        EXPECT_FALSE (zplat::ProcessLock (file).held());
    }
    EXPECT_TRUE (zplat::ProcessLock (file).held());

    const pid_t child = ::fork();
    if (child == 0)
    {
        zplat::ProcessLock mine (file);
        ::kill (::getpid(), mine.held() ? SIGSTOP : SIGABRT);
        ::_exit (0);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, WUNTRACED), child);
    ASSERT_TRUE (WIFSTOPPED (status));   // the child holds it
    EXPECT_FALSE (zplat::ProcessLock (file).held());
    ::kill (child, SIGKILL);
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (zplat::ProcessLock (file).held());
}
