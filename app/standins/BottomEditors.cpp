/*
 * Gives the three editors one shared behaviour: refresh() counts the call and queues a repaint,
 * and paint() looks up the live track's name at that moment. No editor keeps a track or name of
 * its own, so a repaint is enough to show a changed selection.
 */
#include "app/standins/BottomEditors.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    namespace
    {
        juce::String selectedName (DawEngine& engine)
        {
            // Read once, so that the range test and the lookup use the same index. An index below
            // 0 or past the last track gives an empty name.
            const int i = engine.liveTrack.load();
            if (i >= 0 && i < (int) engine.tracks.size())
                return engine.tracks[(size_t) i]->name;
            return {};
        }
    }

    PatternEditor::PatternEditor (DawEngine& e) : engine (e) {}
    PatternEditor::~PatternEditor() = default;
    void PatternEditor::refresh()
    {
        ++refreshes;
        repaint();
    }
    void PatternEditor::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "PATROON", selectedName (engine));
    }

    PianoRoll::PianoRoll (DawEngine& e) : engine (e) {}
    PianoRoll::~PianoRoll() = default;
    void PianoRoll::refresh()
    {
        ++refreshes;
        repaint();
    }
    void PianoRoll::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "PIANO ROLL", selectedName (engine));
    }

    KickEditor::KickEditor (DawEngine& e) : engine (e) {}
    KickEditor::~KickEditor() = default;
    void KickEditor::refresh()
    {
        ++refreshes;
        repaint();
    }
    void KickEditor::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "ZAVOKICK", selectedName (engine));
    }
}
