/*
 * Launches an outside program with posix_spawn, hands its chosen output back through one pipe and
 * learns of its end through waitpid. start() fills pid and pipeFd; read() and readAllOutput()
 * drain the pipe, while isRunning(), waitForExit() and kill() go through reap(), which records the
 * end once. The pipe and the process have separate lives: output can still be read after the child
 * has ended, until kill() or the next start() closes the descriptor.
 */
#include "ChildProcess.h"

#include "Outbound.h"
#include "TextInput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zplat
{
    ChildProcess::~ChildProcess()
    {
        kill();
    }

    bool ChildProcess::start (const juce::StringArray& arguments, int capture)
    {
        if (isRunning() || arguments.isEmpty() || arguments[0].isEmpty())
            return false;
        if (! outboundArgumentsAllowed (arguments))
            return false;

        kill();   // reaps and closes what an ended child left

        // O_CLOEXEC keeps the original pipe ends out of the child. The copies that adddup2 makes
        // on 1 or 2 do not carry the flag, so they survive the exec.
        int fds[2] = { -1, -1 };
        if (capture != captureNone && ::pipe2 (fds, O_CLOEXEC) != 0)
            return false;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        // The stream number is also its bit in capture: captureStdErr (2) sends stream 2 into the
        // pipe and stream 1 to /dev/null, while captureBoth (3) matches both.
        for (int stream = 1; stream <= 2; ++stream)
        {
            const bool captured = (capture & stream) != 0;
            if (captured)
                posix_spawn_file_actions_adddup2 (&actions, fds[1], stream);
            else
                posix_spawn_file_actions_addopen (&actions, stream, "/dev/null", O_WRONLY, 0);
        }

        posix_spawnattr_t attr;
        posix_spawnattr_init (&attr);
        // Group 0 makes the child the leader of a new group numbered like its pid, which is why
        // kill() can pass pid to killpg.
        posix_spawnattr_setpgroup (&attr, 0);
        // Ignored signals and the signal mask pass through an exec, so both are reset here;
        // otherwise the child would inherit this program's settings.
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGPIPE);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        posix_spawnattr_setsigdefault (&attr, &defaults);
        sigset_t none;
        sigemptyset (&none);
        posix_spawnattr_setsigmask (&attr, &none);
        posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<std::string> texts;
        for (const auto& a : arguments)
            texts.push_back (a.toStdString());
        // These pointers lead into texts, so texts must be complete before the loop and stay
        // untouched until the spawn; growing it could move the characters.
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back (t.data());
        argv.push_back (nullptr);

        pid_t child = -1;
        // posix_spawn, not posix_spawnp: the program is a path, never looked up or interpreted.
        const int rc = ::posix_spawn (&child, argv[0], &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attr);

        // The parent has to drop its write end, or read() would never see the end of the output.
        if (fds[1] >= 0)
            ::close (fds[1]);
        if (rc != 0)
        {
            if (fds[0] >= 0)
                ::close (fds[0]);
            return false;
        }

        pid = child;
        pipeFd = fds[0];
        code = -1;
        ended = false;
        return true;
    }

    void ChildProcess::reap (bool block)
    {
        // A pid is waited for until its end is recorded and not again, as the system may then
        // reuse the number.
        if (pid <= 0 || ended)
            return;
        int st = 0;
        pid_t r;
        do
            r = ::waitpid (pid, &st, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid)
        {
            ended = true;
            // A child ended by a signal has no exit status and gives -1; one that returned 3 gives
            // 3.
            code = WIFEXITED (st) ? WEXITSTATUS (st) : -1;
        }
        else if (r < 0)
        {
            // The child can no longer be waited for; counting it as ended lets loops on
            // isRunning() finish, with code still -1.
            ended = true;
        }
    }

    bool ChildProcess::isRunning()
    {
        reap (false);
        return pid > 0 && ! ended;
    }

    void ChildProcess::kill()
    {
        if (pid > 0)
        {
            if (! ended)
            {
                ::killpg (pid, SIGKILL);
                ::kill (pid, SIGKILL);
                reap (true);
            }
            else
            {
                ::killpg (pid, SIGKILL);   // grandchildren that may still hold the pipe
            }
        }
        // code is not reset, so exitCode() still answers for a child that ended by itself before
        // this call.
        pid = -1;
        ended = true;
        closePipe();
    }

    void ChildProcess::closePipe()
    {
        if (pipeFd >= 0)
            ::close (pipeFd);
        pipeFd = -1;
    }

    int ChildProcess::read (void* dest, int maxBytes, int timeoutMs)
    {
        if (pipeFd < 0)
            return -1;
        pollfd p { pipeFd, POLLIN, 0 };
        int r;
        do
            r = ::poll (&p, 1, juce::jmax (0, timeoutMs));
        while (r < 0 && errno == EINTR);
        if (r == 0)
            return 0;
        if (r < 0)
            return -1;

        // poll() also reports a closed pipe, so this read does not wait: leftover bytes come
        // first, then 0, which becomes -1 below.
        ssize_t n;
        do
            n = ::read (pipeFd, dest, (size_t) juce::jmax (0, maxBytes));
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return -1;
        return (int) n;
    }

    juce::String ChildProcess::readAllOutput (const std::atomic<bool>* stop, int limitBytes)
    {
        juce::MemoryBlock kept;
        char buffer[4096];
        while (stop == nullptr || ! stop->load())
        {
            const int n = read (buffer, (int) sizeof (buffer), 50);
            if (n < 0)
                break;
            if (n == 0)
                continue;
            kept.append (buffer, (size_t) n);
            // Bytes are dropped from the front: with a limit of 10 and 12 bytes kept, the first 2
            // go. The cut may split a character, which safeText() tidies.
            if ((int) kept.getSize() > limitBytes)
                kept.removeSection (0, kept.getSize() - (size_t) limitBytes);
        }
        return safeText (std::move (kept));
    }

    juce::String ChildProcess::safeText (juce::MemoryBlock kept)
    {
        const auto* bytes = static_cast<const unsigned char*> (kept.getData());
        size_t size = kept.getSize(), first = 0;
        // UTF-8 continuation bytes look like 10xxxxxx. If C3 A9 was cut after C3, the leading A9
        // masks to 80 and is skipped.
        while (first < size && (bytes[first] & 0xc0) == 0x80)
            ++first;
        return textFromUtf8 (bytes + first, size - first);
    }

    bool ChildProcess::waitForExit (int timeoutMs)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        // Nothing drains the pipe here: a child that fills it stays blocked, and this wait times
        // out unless the output is read.
        while (isRunning())
        {
            if (juce::Time::getMillisecondCounter() >= until)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }
}
