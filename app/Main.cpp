#include "app/ZavoDAWApp.h"
#include "engine/device/PluginScan.h"

#include <cstring>

// The program's entry: the framework's application factory makes the application object and
// its main loop runs it. Started with --scan-plugins it is the workstation's plug-in scanner
// instead, a process of its own that the running workstation starts, so that a plug-in that
// crashes while it is scanned takes only the scanner down.
static juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new ZavoDAWApp();
}

static juce::JUCEApplicationBase* neverCreated()
{
    return nullptr;
}

int main (int argc, char* argv[])
{
    if (argc > 1 && std::strcmp (argv[1], zdaw::PluginScan::scanArgument) == 0)
    {
        juce::JUCEApplicationBase::createInstance = &neverCreated;
        int code = 0;
        {
            juce::ScopedJuceInitialiser_GUI juceInit;
            juce::StringArray folders;
            for (int i = 2; i < argc; ++i)
                folders.add (juce::String::fromUTF8 (argv[i]));
            code = zdaw::PluginScan::runScanProcess (folders);
            juce::DeletedAtShutdown::deleteAll();
        }
        return code;
    }

    ZavoDAWApp::installQuitSignals();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
