#pragma once

#include "engine/DawEngine.h"
#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace zdaw
{
    class KickSynth;

    // The bottom editor of a kick track: eleven knobs over the selected track's kick synthesizer,
    // seventeen style presets, a test kick, the kick's amplitude shape over its first 1.2 s with
    // the tempo range of its style, and the kick-rhythm menu that rewrites the clip at the play
    // position. Auditions go into the engine's MIDI collector stamped with the engine's clock
    // (nowMs), which also times the note-off on the 20 Hz timer.
    class KickEditor : public juce::Component, private juce::Timer
    {
    public:
        explicit KickEditor (DawEngine& engine);
        ~KickEditor() override;

        // Called after the rhythm menu rewrote a clip.
        std::function<void()> onChange;

        // Shows the kick synthesizer's values on the knobs and redraws the shape.
        void refresh();
        int refreshes = 0;

        void paint (juce::Graphics& g) override;
        void resized() override;

        // The rhythm menu: built and handled apart, so both can be tested without opening it.
        void patternMenu();
        static juce::PopupMenu buildPatternMenu();
        void applyPattern (int type);

        // A preset button's click (the name as the button shows it), and TEST KICK.
        void loadPreset (const juce::String& name);
        void testKick();

        // Knob i's value text ("283 Hz", "358 ms", "50%").
        static juce::String label (int knob, float value);

        // The kick rhythms (1 to 8) for a clip of bars bars; the song assistant writes them too.
        static std::vector<Note> pattern (int type, int bars);

        // Knob i's value at position 0..1 and back (clamped), skewed or linear by the knob table.
        static float knobValue (int knob, float position);
        static float knobPosition (int knob, float value);

        static constexpr int numKnobs = 11;
        static constexpr int kickChannel = 10;
        static constexpr int kickNote = 36;
        static constexpr int kickVelocity = 120;
        static constexpr double noteOffDelayMs = 150.0;
        static constexpr double previewSeconds = 1.2;

        juce::OwnedArray<PadButton> presetButtons;
        juce::OwnedArray<KnobControl> knobs;
        PadButton testButton { "TEST KICK" };
        PadButton patternButton { "PATROON..." };
        juce::Rectangle<int> previewArea;
        std::vector<float> previewShape;   // empty: the next paint renders it
        double noteOffAt = 0.0;            // engine clock, ms; 0 = no note-off pending

        // The selected track's kick synthesizer, or none.
        KickSynth* kickSynth() const;

        void timerCallback() override;

    private:
        DawEngine& engine;

        void knobChanged (int knob, float position);
        void audition();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickEditor)
    };
}
