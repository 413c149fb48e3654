#pragma once

#include <juce_core/juce_core.h>

namespace zplat
{
    // The longest thread name the kernel keeps, in bytes (without the closing zero): Linux
    // refuses a longer one outright, and the thread then shows its creator's name.
    constexpr int maxThreadNameBytes = 15;

    // A thread's name as the kernel takes it: its first 15 bytes, cut before a character that
    // would be split. Every named thread of the program gets its name through this.
    juce::String threadName (const juce::String& name);

    // Puts the calling thread behind the program's other threads for the processor (ten steps
    // of niceness, to at most 19): for work nobody waits for while it runs, so that where it
    // shares a core with the message thread a paint or a tick is not stretched by it. Only that
    // thread; it cannot be undone (the system lets a user lower a thread's place, not raise it).
    // False where the system refused.
    bool runBehindOtherThreads();
}
