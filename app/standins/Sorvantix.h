#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zdaw
{
    // The live module's four entry points. Until the module is built its component is a page
    // that shows the theme and runs the 5 ms beat feeder.
    std::unique_ptr<juce::Component> createSorvantix (std::function<double()> beats, std::function<bool()> playing);
    juce::String sorvantixStatus (juce::Component* module);
    void sorvantixSetTheme (juce::Component* module, int theme);
    void sorvantixSave (juce::Component* module);

    // How many modules were made and saved in this process (the shell makes one at most).
    int sorvantixCreated();
    int sorvantixSaved();
}
