#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace svx::zatem
{
    class AtemClient;
}

namespace svx
{
    class MainComponent;

    // One step of the 5 ms beat feeder: while playing, the beat position and its time go to the
    // client's atomics; a change of the playing flag is stored once. Returns the new last-playing
    // value. Allocation-free.
    bool feedBeat (zatem::AtemClient& client, const std::function<double()>& beatPosition,
                   const std::function<bool()>& isPlaying, bool lastPlaying);
}

namespace zdaw
{
    // The live module's entry functions, all on the message thread. The workstation creates the
    // module once, when its LIVE page first shows, with its transport's beat position and playing
    // flag (both read every 5 ms on a timer thread: they must be cheap and thread-safe).
    std::unique_ptr<juce::Component> createSorvantix (std::function<double()> beatPosition, std::function<bool()> isPlaying);
    // The module inside a holder createSorvantix made (null for any other component).
    svx::MainComponent* sorvantixModule (juce::Component* c);
    juce::String sorvantixStatus (juce::Component* c);
    void sorvantixSave (juce::Component* c);
    void sorvantixSetTheme (juce::Component* c, int theme);
    void sorvantixShowPage (juce::Component* c, int page);

    // How many modules were made and saved in this process.
    int sorvantixCreated();
    int sorvantixSaved();
}
