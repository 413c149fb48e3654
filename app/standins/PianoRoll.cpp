/*
 * Paints the piano roll page with the selected track's name, which paint() looks up afresh, so
 * refresh() needs only a repaint.
 */
#include "app/standins/PianoRoll.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    PianoRoll::PianoRoll (DawEngine& e) : engine (e) {}
    PianoRoll::~PianoRoll() = default;
    void PianoRoll::refresh()
    {
        ++refreshes;
        repaint();
    }
    void PianoRoll::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "PIANO ROLL", standin::selectedTrackName (engine));
    }
}
