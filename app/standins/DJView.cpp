/*
 * Turns the load command for a deck into a call to the engine, with the file browserFile names at
 * that moment.
 */
#include "app/standins/DJView.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    DJView::DJView (DawEngine& e) : engine (e) {}
    DJView::~DJView() = default;

    void DJView::button (int deck, int code)
    {
        if (code == 6 && browserFile && (deck == 0 || deck == 1))
        {
            const auto file = browserFile();
            // False for a folder and for an empty File as well, so without a real file the engine
            // is not called.
            if (file.existsAsFile())
                engine.loadDeck (deck, file);
        }
    }

    void DJView::hotCue (int, int, bool) {}
    void DJView::jog (int, int) {}

    void DJView::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "DJ");
    }
}
