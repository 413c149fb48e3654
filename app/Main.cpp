#include "app/ZavoDAWApp.h"

// The program's entry: the framework's application factory makes the application object and
// its main loop runs it.
static juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new ZavoDAWApp();
}

int main (int argc, char* argv[])
{
    ZavoDAWApp::installQuitSignals();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
