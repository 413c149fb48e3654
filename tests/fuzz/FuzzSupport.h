#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

// What every fuzz target shares: the framework started once, with the main thread as its
// message thread, and HOME in a temporary folder so that no file lands in a real one.
namespace zfuzz
{
    inline juce::File home()
    {
        static const juce::File folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zavo-fuzz-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
            f.createDirectory();
            f.getChildFile ("Documents").createDirectory();
            ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
            return f;
        }();
        return folder;
    }

    inline void start()
    {
        home();
        // Kept to the end of the process: torn down by the exit handlers it would outlive the
        // objects it deletes.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);
    }

    // The input as a file of the given name under the temporary HOME.
    inline juce::File asFile (const juce::String& name, const uint8_t* data, size_t size)
    {
        const auto file = home().getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    }

    // The input as text, when it is whole UTF-8 (what every file reader insists on first).
    inline bool asText (const uint8_t* data, size_t size, juce::String& text)
    {
        const auto* chars = reinterpret_cast<const char*> (data);
        if (size > (1u << 24) || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
            return false;
        text = juce::String::fromUTF8 (chars, (int) size);
        return true;
    }
}

#define ZAVO_FUZZ_INIT                                                   \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                  \
    {                                                                    \
        zfuzz::start();                                                  \
        return 0;                                                        \
    }
