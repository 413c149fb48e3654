#pragma once

#include "app/MainComponent.h"
#include "bench/BenchHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace zbench
{
    // What a bench of the main window sets up before the framework starts: a temporary HOME
    // (returned, for the bench to delete), no JACK server started behind its back, and no
    // application object.
    inline juce::File prepareWindowBench()
    {
        const auto home = temporaryHome();
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        return home;
    }

    // A main window whose timer the bench drives by hand, without autosaves.
    inline std::unique_ptr<zdaw::MainComponent> benchWindow()
    {
        auto main = std::make_unique<zdaw::MainComponent>();
        main->stopTimer();
        main->settings.autosave = 0;
        return main;
    }
}
