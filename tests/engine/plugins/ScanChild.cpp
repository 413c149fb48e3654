// Runs the engine's plug-in scan in a process of its own: `zavo_scan_child [extra folder...]`.
// Prints one "scan: <file>" line per file and "types: <n>" at the end. A plug-in that
// crashes takes only this process down, leaving the dead-man's file behind as the program
// would.
#include "engine/DawEngine.h"

#include <cstdio>
#include <sys/resource.h>

namespace
{
    juce::JUCEApplicationBase* neverCreated() { return nullptr; }
}

int main (int argc, char** argv)
{
    // An expected crash should not leave a core file behind.
    rlimit noCore {};
    setrlimit (RLIMIT_CORE, &noCore);

    juce::JUCEApplicationBase::createInstance = &neverCreated;
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray folders;
    for (int i = 1; i < argc; ++i)
        folders.add (juce::String::fromUTF8 (argv[i]));

    int types = 0;
    {
        zdaw::DawEngine engine;
        types = engine.scanPlugins ([] (const juce::String& file)
        {
            std::printf ("scan: %s\n", file.toRawUTF8());
            std::fflush (stdout);
        }, folders);
    }

    std::printf ("types: %d\n", types);
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
