/*
 * Runs the plug-in scan in a child process and follows it from a timer on the message thread.
 * start() launches the child; each timerCallback() reads what it has printed into pending, and
 * takeLines() cuts that into lines and reports the file names. When the output ends or stays
 * silent too long, ended() either finishes the scan or notes the file at fault and launches again.
 * A non-null child is what marks a scan as running.
 */
#include "app/PluginScanRun.h"

#include "engine/device/PluginScan.h"

#include <cstring>

namespace zdaw
{
    PluginScanRun::~PluginScanRun()
    {
        stopTimer();
        child.reset();   // kills the scanner and reaps it
    }

    juce::File& PluginScanRun::program()
    {
        static juce::File scanner = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        return scanner;
    }

    bool PluginScanRun::start (const juce::StringArray& extraFolders)
    {
        if (isRunning())
            return false;
        folders = extraFolders;
        failed.clear();
        restarts = 0;
        if (! launch())
            return false;
        startTimer (30);
        return true;
    }

    bool PluginScanRun::launch()
    {
        juce::StringArray arguments { program().getFullPathName(), PluginScan::scanArgument };
        arguments.addArray (folders);
        auto process = std::make_unique<zplat::ChildProcess>();
        if (! process->start (arguments))
            return false;
        child = std::move (process);
        // Half a line left by a process that died must not be joined to the first output of the
        // next one.
        pending.reset();
        current.clear();
        lastOutput = juce::Time::getMillisecondCounterHiRes();
        return true;
    }

    void PluginScanRun::timerCallback()
    {
        if (child == nullptr)
            return;

        char buffer[4096];
        for (;;)
        {
            // The zero timeout keeps the message thread from waiting: a positive count is data, a
            // negative one leads to ended(), and zero leaves the loop until the next tick.
            const int got = child->read (buffer, (int) sizeof (buffer), 0);
            if (got > 0)
            {
                pending.append (buffer, (size_t) got);
                lastOutput = juce::Time::getMillisecondCounterHiRes();
                takeLines();
                if (child == nullptr)
                    return;
                continue;
            }
            if (got < 0)
            {
                ended();
                return;
            }
            break;
        }

        if (juce::Time::getMillisecondCounterHiRes() - lastOutput > hangTimeoutMs)
        {
            // Hung on its file: the dead-man's file still names it.
            child->kill();
            ended();
        }
    }

    void PluginScanRun::takeLines()
    {
        while (pending.getSize() > 0)
        {
            const auto* data = static_cast<const char*> (pending.getData());
            const auto* end = static_cast<const char*> (std::memchr (data, '\n', pending.getSize()));
            if (end == nullptr)
                return;
            const auto length = (size_t) (end - data);
            juce::MemoryBlock line (data, length);
            // The newline goes too, hence length + 1; an unfinished line stays in pending for the
            // next read.
            pending.removeSection (0, length + 1);
            const auto text = zplat::ChildProcess::safeText (std::move (line));
            if (text.startsWith ("scan: "))
            {
                current = text.substring (6);
                if (onFile)
                    onFile (current);
            }
        }
    }

    void PluginScanRun::ended()
    {
        child->waitForExit (2000);
        const bool clean = ! child->isRunning() && child->exitCode() == 0;
        child.reset();
        if (clean)
        {
            finish (true);
            return;
        }

        // The file it was scanning when it went down; the dead-man's file names it exactly.
        juce::StringArray crashed;
        PluginScan::crashFile().readLines (crashed);
        crashed.removeEmptyStrings();
        auto culprit = crashed.isEmpty() ? current : crashed[crashed.size() - 1];
        if (culprit.isNotEmpty())
            failed.addIfNotAlreadyThere (culprit);

        // With maxRestarts at 32, the 33rd failure ends the scan without another launch. The timer
        // keeps running across a restart.
        if (++restarts > maxRestarts || ! launch())
            finish (false);
    }

    void PluginScanRun::finish (bool complete)
    {
        // The child is gone before onDone is called, so isRunning() is already false inside the
        // callback.
        stopTimer();
        child.reset();
        if (onDone)
            onDone (failed, complete);
    }
}
