#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ztest
{
    // The names the kernel shows for this process's threads (/proc/self/task/*/comm).
    inline juce::StringArray kernelThreadNames()
    {
        juce::StringArray names;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            names.add (task.getChildFile ("comm").loadFileAsString().trimEnd());
        return names;
    }

    // The calling thread's niceness (on Linux each thread has its own).
    inline int nicenessOfThisThread()
    {
        return ::getpriority (PRIO_PROCESS, (id_t) ::syscall (SYS_gettid));
    }
}
