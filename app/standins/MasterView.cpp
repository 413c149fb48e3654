/*
 * Shows the loudness value of the engine's master settings, read anew at each paint, and keeps a
 * public record of the calls to refresh() and autoForGenre().
 */
#include "app/standins/MasterView.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    MasterView::MasterView (DawEngine& e) : engine (e) {}
    MasterView::~MasterView() = default;

    void MasterView::refresh()
    {
        ++refreshes;
        repaint();
    }

    void MasterView::analyse() {}

    void MasterView::autoForGenre (const juce::String& style)
    {
        // add() keeps duplicates, so a style asked for twice is listed twice, in order.
        genresAsked.add (style);
    }

    void MasterView::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "ZAVO MASTER",
                            juce::String (engine.masterSettings.lufs, 1) + " LUFS");
    }
}
