/*
 * Keeps the two choice boxes and `spec` in step in both directions. A choice by the user is
 * written into `spec`, and refresh() carries `spec` back into the boxes and repaints the summary
 * line. Code that changes `spec` from outside therefore has to call refresh() itself. Text typed
 * in the key field is not stored here but handed, trimmed, to onKeyChanged.
 */
#include "app/standins/AIView.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    AIView::AIView (DawEngine& e) : engine (e)
    {
        const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        // A ComboBox uses id 0 for "nothing selected", so ids are the `spec` value plus one: G is
        // key 7 and id 8. The onChange handlers subtract that one and refresh() adds it again.
        for (int i = 0; i < 12; ++i)
            keyChoice.addItem (names[i], i + 1);
        scaleChoice.addItem ("mineur", 1);
        scaleChoice.addItem ("phrygisch (donker)", 2);
        scaleChoice.addItem ("majeur (vrolijk)", 3);
        keyChoice.onChange = [this] { spec.key = keyChoice.getSelectedId() - 1; refresh(); };
        scaleChoice.onChange = [this] { spec.scale = scaleChoice.getSelectedId() - 1; refresh(); };
        keyBox.setPasswordCharacter ((juce::juce_wchar) 0x2022);
        keyBox.onTextChange = [this] {
            if (onKeyChanged)
                onKeyChanged (keyBox.getText().trim());
        };
        addAndMakeVisible (keyChoice);
        addAndMakeVisible (scaleChoice);
        addAndMakeVisible (keyBox);
        refresh();
    }

    AIView::~AIView() = default;

    void AIView::refresh()
    {
        keyChoice.setSelectedId (spec.key + 1, juce::dontSendNotification);
        scaleChoice.setSelectedId (spec.scale + 1, juce::dontSendNotification);
        repaint();
    }

    void AIView::resized()
    {
        auto r = getLocalBounds().reduced (24).removeFromBottom (40);
        keyChoice.setBounds (r.removeFromLeft (90));
        r.removeFromLeft (8);
        scaleChoice.setBounds (r.removeFromLeft (180));
        r.removeFromLeft (8);
        keyBox.setBounds (r.removeFromLeft (320));
    }

    void AIView::paint (juce::Graphics& g)
    {
        standin::paintPage (g, getLocalBounds(), "ZAVO AI",
                            spec.style + "  " + juce::String (spec.bpm, 0) + " BPM  " + juce::String (engine.tracks.size()));
    }
}
