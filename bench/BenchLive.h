#pragma once

#include "bench/BenchHome.h"

#include <juce_events/juce_events.h>

namespace zbench
{
    inline juce::JUCEApplicationBase* noApplication() { return nullptr; }

    // A temporary HOME for the live module whose switcher settings name no address, so the module
    // connects nowhere (reports are applied directly), and no application object. Call it before
    // the framework starts.
    inline juce::File liveModuleHome()
    {
        const auto home = temporaryHome();
        home.getChildFile ("Documents/Sorvantix").createDirectory();
        home.getChildFile ("Documents/Sorvantix/atem.xml").replaceWithText ("<ZavoPanelAtem ip=\"\"/>");
        juce::JUCEApplicationBase::createInstance = &noApplication;
        return home;
    }
}
