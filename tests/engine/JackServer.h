#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ztest
{
    // Sets an environment variable for the life of the object.
    class ScopedEnv
    {
    public:
        ScopedEnv (const char* n, const juce::String& value) : name (n)
        {
            if (const char* old = std::getenv (n))
                previous = juce::String (old);
            hadValue = std::getenv (n) != nullptr;
            ::setenv (n, value.toRawUTF8(), 1);
        }

        ~ScopedEnv()
        {
            if (hadValue)
                ::setenv (name, previous.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        juce::String previous;
        bool hadValue = false;
    };

    // A private JACK server on the dummy back-end, stopped when the object goes, and by the
    // system when the thread that made it ends by any means (a time limit's kill, a crash): it
    // never outlives its test or bench. Servers share JACK's registry in shared memory, so test
    // processes that run side by side take turns: each server holds an exclusive lock on one
    // file for its life. The server itself never holds it (a server left running by anything
    // else cannot block the tests), and a turn that does not come within turnWaitSeconds is
    // given up with a reason (failure()) rather than waited for.
    class JackServer
    {
    public:
        static constexpr int turnWaitSeconds = 240;

        // withoutTurn starts a server that waits for no one (as a musician's own would run).
        enum class Turn { take, withoutTurn };

        JackServer (const juce::String& name, const juce::File& logFile, Turn turns = Turn::take)
            : turn (turns == Turn::take ? ::open ("/tmp/zavo-test-jack-turn.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666) : -1)
        {
            if (! takeTurn())
                return;

            const auto jackd = juce::File ("/usr/bin/jackd");
            if (! jackd.existsAsFile())
                return;
            std::vector<std::string> args { "jackd", "-n", name.toStdString(), "-r", "-d", "dummy",
                                            "-r", "48000", "-p", "256", "-w", "5333" };
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            const auto path = jackd.getFullPathName().toStdString();
            const auto log = logFile.getFullPathName().toStdString();
            const pid_t parent = ::getpid();

            // Between fork and exec only calls that are safe in a child of a threaded process.
            pid = ::fork();
            if (pid == 0)
            {
                ::prctl (PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent)
                    ::_exit (127);   // the parent is already gone
                const int in = ::open ("/dev/null", O_RDONLY);
                const int out = ::open (log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (in < 0 || out < 0 || ::dup2 (in, 0) < 0 || ::dup2 (out, 1) < 0 || ::dup2 (out, 2) < 0)
                    ::_exit (127);
                ::execve (path.c_str(), argv.data(), environ);
                ::_exit (127);
            }
            if (pid < 0)
            {
                pid = 0;
                reason = "jackd could not be started";
            }
        }

        ~JackServer()
        {
            stop();
            if (turn >= 0)
                ::close (turn); // releases the lock
        }

        // False when jackd is not installed or could not be started, or the turn did not come;
        // failure() then says which (empty when jackd is simply not installed).
        bool started() const { return pid > 0; }
        const juce::String& failure() const { return reason; }

        // Waits until a client can see the server's "system" ports.
        static bool waitUntilReady()
        {
            for (int i = 0; i < 100; ++i)
            {
                std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
                if (jack != nullptr)
                {
                    jack->scanForDevices();
                    if (jack->getDeviceNames (false).contains ("system"))
                        return true;
                }
                juce::Thread::sleep (100);
            }
            return false;
        }

    private:
        bool takeTurn()
        {
            if (turn < 0)
                return true;   // no turns, or no lock file
            for (int i = 0; i < turnWaitSeconds * 10; ++i)
            {
                if (::flock (turn, LOCK_EX | LOCK_NB) == 0)
                    return true;
                juce::Thread::sleep (100);
            }
            reason = "another process held /tmp/zavo-test-jack-turn.lock for " + juce::String (turnWaitSeconds) + " s";
            return false;
        }

        void stop()
        {
            if (pid <= 0)
                return;
            ::kill (pid, SIGTERM);
            for (int i = 0; i < 100; ++i)
            {
                if (::waitpid (pid, nullptr, WNOHANG) == pid)
                    return;
                juce::Thread::sleep (50);
            }
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        int turn = -1;
        pid_t pid = 0;
        juce::String reason;
    };
}
