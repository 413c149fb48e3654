/*
 * Runs the current test a second time, in a child process of the same executable, under a message
 * bus of its own with an unlocked keyring, and turns the child's exit code and output into the
 * parent's result. An environment variable set by the child's script tells the two processes
 * apart. A test must therefore start the session only when that variable is not "1", or each child
 * would start another. The file search stands apart and works on any folder.
 */
#include "KeyringSession.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace ztest
{
    namespace
    {
        const char* const sessionVariable = "ZAVO_KEYRING_SESSION";

        bool onPath (const juce::String& program)
        {
            const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
            for (const auto& dir : juce::StringArray::fromTokens (path, ":", ""))
                if (dir.isNotEmpty() && juce::File (dir).getChildFile (program).existsAsFile())
                    return true;
            return false;
        }
    }

    bool insideKeyringSession()
    {
        const char* value = std::getenv (sessionVariable);
        return value != nullptr && juce::String (value) == "1";
    }

    void runInKeyringSession()
    {
        // GTEST_SKIP returns from this function only, so the calling test must itself return
        // afterwards.
        if (! onPath ("dbus-run-session") || ! onPath ("gnome-keyring-daemon"))
            GTEST_SKIP() << "keyring test skipped: dbus-run-session or gnome-keyring-daemon is missing "
                            "(scripts/setup installs dbus and gnome-keyring)";

        // Set only while a test runs. The exact "Suite.Name" filter limits the child to this one
        // test.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const juce::String filter = juce::String (info->test_suite_name()) + "." + info->name();
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

        // The daemon takes its password on standard input and keeps the keyring unlocked for
        // the bus's life; its output goes nowhere, so the pipe closes when the test ends. The
        // bus and the daemon see no display, so an unlock prompt fails at once rather than
        // wait for a click; the test itself gets the display back.
        const juce::String script =
            "printf zavo-test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 97; "
            "if [ -n \"$2\" ]; then export DISPLAY=\"$2\"; fi; "
            "ZAVO_KEYRING_SESSION=1 exec \"$0\" --gtest_filter=\"$1\"";
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        // The daemon's sockets and files stay inside this HOME, away from a desktop's own
        // keyring daemon and keyring files.
        const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        const auto runtime = home.getChildFile ("keyring-runtime");
        // The runtime folder must be open to its owner alone, whatever the umask gave it.
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

        juce::ChildProcess child;
        // After the script, sh takes self as $0, filter as $1 and display as $2, so none of them
        // needs quoting. With the XDG variables unset, data, config and cache fall back to folders
        // under HOME.
        ASSERT_TRUE (child.start (juce::StringArray { "env", "-u", "DISPLAY", "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME",
                                                      "-u", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                                      "dbus-run-session", "--", "sh", "-c", script, self, filter, display },
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Reads until the child closes its output, which keeps a full pipe from blocking it. The
        // ten seconds below start only after that, so they do not limit the test's own running
        // time.
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (10000);
        const auto code = child.getExitCode();

        // 97 is the script's own exit code for a daemon that failed to start, which skips the test
        // rather than failing it.
        if (code == 97)
            GTEST_SKIP() << "keyring test skipped: gnome-keyring-daemon did not start\n" << output;
        EXPECT_EQ (code, 0u) << output;
        // Exit code 0 is not enough: a child whose test was skipped, or whose filter matched
        // nothing, also returns 0 but reports 0 tests passed.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    juce::StringArray filesContaining (const juce::File& folder, const juce::String& text)
    {
        juce::StringArray found;
        // The UTF-8 bytes without the terminating zero, so the text is found in the middle of
        // binary files too.
        const juce::MemoryBlock needle (text.toRawUTF8(), text.getNumBytesAsUTF8());
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            // Files that cannot be read, or are shorter than the text, are passed over without a
            // report.
            if (! entry.getFile().loadFileAsData (bytes) || bytes.getSize() < needle.getSize())
                continue;
            const auto* begin = static_cast<const char*> (bytes.getData());
            const auto* end = begin + bytes.getSize();
            if (std::search (begin, end, static_cast<const char*> (needle.getData()),
                             static_cast<const char*> (needle.getData()) + needle.getSize()) != end)
                found.add (entry.getFile().getFullPathName());
        }
        return found;
    }
}
