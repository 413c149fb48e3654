#pragma once

#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"
#include "app/ui/PageBase.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zdaw
{
    // The bottom editor of instrument, drum and audio tracks. On a drum track it edits the nine
    // lanes of the built-in instrument's playing drum pattern (and its current slot with it), on
    // an instrument track the sixteen synth steps as a 25-row roll with accent and slide pads,
    // and on an audio track it is the panel of the current audio clip: its sample's waveform with
    // the played range, the start point dragged inside the sample, LOOP, FIT, LENGTE = SAMPLE and
    // GAIN. It keeps no copy of the pattern: every paint and edit reads and writes the
    // instrument's parameters and pattern slots, so what plays changes at once. Message thread.
    class PatternEditor : public juce::Component
    {
    public:
        explicit PatternEditor (DawEngine& engine);
        ~PatternEditor() override;

        std::function<void (int)> onOpenInstrument;
        std::function<int()> currentClip;
        std::function<void (int)> onPickSample;
        std::function<void()> onChange;

        // Re-reads the selected track: shows, hides, lights and places the children.
        void refresh();
        int refreshes = 0;

        // The interface timer's tick: the drum pills' glow fades a step, and what moved since the
        // last tick is repainted (the playing step's columns, a pill whose glow changed); a change
        // of what the grid shows (the track, its pattern, the look, the size) repaints it whole.
        void tick();

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        // Where the window hands it the dock's backdrop, the editor is opaque, and the synth
        // grid's keys, rows and lines are kept with the backdrop in one picture.
        PageBase base { *this };

        void paintDrums (juce::Graphics& g, Track& track, juce::Colour colour);
        void paintSynth (juce::Graphics& g, Track& track, juce::Colour colour, bool rowsDrawn = false);
        // The synth grid's keys, rows, lines and the shade past the line's length, and the key
        // of what they show.
        void paintSynthRows (juce::Graphics& g);
        uint64_t synthRowsKey() const;
        void paintAudio (juce::Graphics& g, Track& track);

        // Grid editing at the event's position (down: the press that decides paint or erase).
        void edit (const juce::MouseEvent& e, bool down);

        // RANDOM (mutate false) and MUTATE: a new drum pattern or acid line; the overload takes
        // the generator, so a seeded one gives a fixed pattern.
        void random (bool mutate);
        void random (bool mutate, juce::Random& rng);

        // WIS: an empty drum pattern, or every synth gate off (the notes stay).
        void clearPattern();

        // The audio panel's start-point drag.
        void audioDrag (const juce::MouseEvent& e);

        // Writes a parameter of the track's instrument as a user would (notifying the host);
        // a parameter the instrument lacks is skipped.
        void set (Track& track, const juce::String& id, float value) const;

        // The selected track, its instrument (null for a track without one) and the current clip
        // of an audio track (null without clips).
        Track* selectedTrack() const;
        ZavoVSTProcessor* instrument() const;
        bool isDrumTrack() const;
        bool isAudioTrack() const;
        Clip* audioClip() const;

        // The audio panel's wave area of the last refresh: x0, top, W, H.
        juce::Rectangle<float> waveArea() const;

        // One control of a toolbar row: the width it likes, the least it takes (its label still
        // whole) and the gap after it; a knob stands higher than a pad.
        struct ToolbarItem
        {
            int preferred = 0, minimum = 0, gapAfter = 0;
            bool knob = false;
        };

        // Controls that stay together on one row; a right-aligned group ends at the row's end.
        struct ToolbarGroup
        {
            std::vector<ToolbarItem> items;
            bool alignRight = false;
        };

        struct ToolbarLayout
        {
            std::vector<std::vector<juce::Rectangle<int>>> groups;   // one rectangle an item
            juce::Rectangle<int> grid;                               // the editing area below the rows
            int rows = 1;
        };

        // Lays the toolbar out in the bounds, its first row starting `start` pixels in (after the
        // title): a row keeps the preferred widths while they fit, else shrinks every control
        // towards its minimum, and a group that does not fit even then begins the next row.
        static ToolbarLayout layoutToolbar (juce::Rectangle<int> bounds, int start, const std::vector<ToolbarGroup>& groups);
        static constexpr int toolbarRowPitch = 38;

        // Seconds of the sample the clip plays from its offset: the rest of the file when fit,
        // else the clip's bars at its own tempo (or the project's), at most the rest.
        static double playedSeconds (const Clip& clip, double sampleSeconds, double bpm);

        // The panel's information line for the clip and its sample at the tempo.
        static juce::String infoText (const Clip& clip, const Sample& sample, double bpm);

        // Text of the LEN knob and the GAIN knob for a knob value 0..1.
        static juce::String lengthText (float v);
        static juce::String gainText (float v);

        PadButton loopButton { "LOOP" }, fitButton { "FIT" }, lengthButton { "LENGTE = SAMPLE" },
            addSampleButton { "SAMPLE TOEVOEGEN..." };
        KnobControl gainKnob { "GAIN" };
        PadButton randomButton { "RANDOM" }, mutateButton { "MUTATE" }, clearButton { "WIS" },
            openButton { "OPEN ZAVOVST" }, model808 { "808" }, model909 { "909" }, modelGabber { "GABBER" },
            shiftLeft { "<" }, shiftRight { ">" };
        KnobControl lengthKnob { "LEN" };
        juce::OwnedArray<PadButton> slotButtons;

        juce::Rectangle<int> grid;
        int paintValue = -1;

        // What the last tick saw, and what a paint then shows: the grid's key, the playing
        // step (-1 when stopped) and each drum pill's glow.
        struct Shown
        {
            bool ticked = false;
            uint64_t key = 0;
            int step = -1;
            std::array<float, 9> hits {};
        };
        Shown shown;

    private:
        DawEngine& engine;

        void selectSlot (int slot);
        void setModel (int model);
        void shift (int delta);
        void lengthChanged (float v);
        void storeLiveIntoSlot (ZavoVSTProcessor& p);
        void refreshAudio (Track& track);
        void layoutAudio();
        // A pad's toolbar item: at least its label's width at the font it paints with.
        static ToolbarItem padItem (const PadButton& pad, int preferred, int floor, int gapAfter);
        void editClip (const std::function<void (Clip&)>& f);
        float raw (const char* id, float fallback) const;
        uint64_t gridKey() const;
        // The playing step of the track's pattern, -1 when stopped; and a step's columns.
        int playingStep (Track& track) const;
        juce::Rectangle<int> stepColumn (Track& track, int step) const;
        juce::Rectangle<int> pillArea (int row) const;
        // The clip's sample from the engine's cache; with decode, read first when not cached.
        std::shared_ptr<Sample> cachedSample (const Clip& clip, bool decode) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditor)
    };
}
