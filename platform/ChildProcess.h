#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <sys/types.h>

namespace zplat
{
    // An outside program run as a child process. It is started from an argument list (the
    // program's path first), never through a shell, so names and addresses in the arguments can
    // never change the command. Its standard input is empty; its standard output and error, as
    // chosen, are captured through one pipe, the others go nowhere. The child runs in its own
    // process group, so kill() also ends programs it started itself. Destroying the object kills
    // the child and reaps it. One thread uses an object at a time (its owner's lock).
    class ChildProcess
    {
    public:
        enum Capture
        {
            captureNone = 0,
            captureStdOut = 1,
            captureStdErr = 2,
            captureBoth = 3
        };

        ChildProcess() = default;
        ~ChildProcess();

        // Starts the program; false when it is already running, the list is empty, an address in
        // the arguments is refused by the outbound guard, or the program cannot be run (missing,
        // not executable).
        bool start (const juce::StringArray& arguments, int capture = captureStdOut);

        // True while the child has not ended.
        bool isRunning();

        // Ends the child and everything in its process group at once (SIGKILL) and reaps it.
        void kill();

        // Reads captured output: up to maxBytes that are there now, waiting at most timeoutMs for
        // some. Returns the bytes read, 0 when nothing came in time, -1 at the end of the output.
        // Never blocks longer than timeoutMs, so a reader on the message thread stays responsive.
        int read (void* dest, int maxBytes, int timeoutMs);

        // Reads the output until its end, keeping at most the last limitBytes; stops early (with
        // what it has) once stop becomes true or the child is killed. Checks stop every 50 ms.
        juce::String readAllOutput (const std::atomic<bool>* stop = nullptr, int limitBytes = 1 << 20);

        // Bytes a program wrote as text: a character cut at the front is dropped, and bytes that
        // are not valid UTF-8 (or zero) become "?", so no string function reads past the text.
        static juce::String safeText (juce::MemoryBlock bytes);

        // Waits up to timeoutMs for the child to end; true when it has ended.
        bool waitForExit (int timeoutMs);

        // The exit code once the child has ended normally, else -1.
        int exitCode() const { return code; }

    private:
        void reap (bool block);
        void closePipe();

        pid_t pid = -1;
        int pipeFd = -1;
        int code = -1;
        bool ended = true;

        JUCE_DECLARE_NON_COPYABLE (ChildProcess)
    };
}
