/*
 * Shows the selected track's name on a plain page; refresh() only counts and repaints, and the
 * name is read in paint().
 */
#include "app/standins/PatternEditor.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    PatternEditor::PatternEditor (DawEngine& e) : engine (e) {}
    PatternEditor::~PatternEditor() = default;
    void PatternEditor::refresh()
    {
        ++refreshes;
        repaint();
    }
    void PatternEditor::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "PATROON", standin::selectedTrackName (engine));
    }
}
