/*
 * Paints a title with the selected track's name, fetched during the paint, so refresh() only needs
 * to count itself and queue a repaint.
 */
#include "app/standins/KickEditor.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    KickEditor::KickEditor (DawEngine& e) : engine (e) {}
    KickEditor::~KickEditor() = default;
    void KickEditor::refresh()
    {
        ++refreshes;
        repaint();
    }
    void KickEditor::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "ZAVOKICK", standin::selectedTrackName (engine));
    }
}
