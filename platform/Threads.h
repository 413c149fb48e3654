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
}
