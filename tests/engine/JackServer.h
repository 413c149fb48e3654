#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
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

    // A private JACK server on the dummy back-end, stopped when the object goes. Servers share
    // JACK's registry in shared memory, so test processes that run side by side take turns: each
    // server holds an exclusive lock on one file for its life.
    class JackServer
    {
    public:
        JackServer (const juce::String& name, const juce::File& logFile)
            : turn (::open ("/tmp/zavo-test-jack.lock", O_RDWR | O_CREAT, 0666))
        {
            if (turn >= 0)
                ::flock (turn, LOCK_EX);

            const auto jackd = juce::File ("/usr/bin/jackd");
            if (! jackd.existsAsFile())
                return;
            std::vector<std::string> args { "jackd", "-n", name.toStdString(), "-r", "-d", "dummy",
                                            "-r", "48000", "-p", "256", "-w", "5333" };
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (a.data());
            argv.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
            if (posix_spawn (&pid, jackd.getFullPathName().toRawUTF8(), &actions, nullptr, argv.data(), environ) != 0)
                pid = 0;
            posix_spawn_file_actions_destroy (&actions);
        }

        ~JackServer()
        {
            stop();
            if (turn >= 0)
                ::close (turn); // releases the lock
        }

        bool started() const { return pid > 0; }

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
    };
}
