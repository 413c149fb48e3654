// Runs the program's plug-in scanner process on its own, for tests that cannot start the
// program: `zavo_scan_child [--scan-plugins] [extra folder...]`, with the same output ("scan:
// <file>" per file, "types: <n>" at the end). A plug-in that crashes takes only this process down,
// leaving the dead-man's file behind as the program's scanner would.
#include "engine/device/PluginScan.h"

#include <cstring>

namespace
{
    juce::JUCEApplicationBase* neverCreated() { return nullptr; }
}

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &neverCreated;
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray folders;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], zdaw::PluginScan::scanArgument) != 0)
            folders.add (juce::String::fromUTF8 (argv[i]));

    const int code = zdaw::PluginScan::runScanProcess (folders);
    juce::DeletedAtShutdown::deleteAll();
    return code;
}
