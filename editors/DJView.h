#pragma once

#include "engine/DawEngine.h"
#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace zdaw
{
    // The page of the two DJ decks: deck A left, deck B right, and between them the mixer strip
    // with the two volume faders and the crossfader. Each deck has its name, an LCD (effective
    // tempo and remaining time), the whole-track overview, eight seconds of waveform around the
    // play position with the beat grid and cue names, a pitch fader, the deck buttons, eight hot
    // cues and five knobs. Every deck value lives in the engine's DJ mixer: the page writes them
    // as atomic stores and changes hot cues under the engine's djLock. The main window keeps the
    // page hidden and drives it through the controller actions (button, hotCue, jog); its 30 Hz
    // timer, which pulls the jog's tempo nudge back, runs also while it is hidden.
    class DJView : public juce::Component,
                   public juce::DragAndDropTarget,
                   public juce::FileDragAndDropTarget,
                   private juce::Timer
    {
    public:
        explicit DJView (DawEngine& engine);
        ~DJView() override;

        std::function<juce::File()> browserFile;
        std::function<void (const juce::String&)> onStatus;

        // The deck buttons, by their index and id of button().
        enum ButtonId
        {
            playButton = 0,
            cueButton = 1,
            syncButton = 2,
            loop4Button = 3,
            loop8Button = 4,
            loopOffButton = 5,
            loadButton = 6,
            rangeButton = 7
        };

        // A hot-cue pad: it keeps the modifiers of its own press, since at the release the
        // right button no longer shows in the current modifiers.
        struct CuePad : PadButton
        {
            using PadButton::PadButton;
            juce::ModifierKeys downMods;
            void mouseDown (const juce::MouseEvent& e) override
            {
                downMods = e.mods;
                PadButton::mouseDown (e);
            }
        };

        struct DeckUI
        {
            juce::OwnedArray<PadButton> buttons;
            juce::OwnedArray<CuePad> cuePads;
            juce::OwnedArray<KnobControl> knobs;   // GAIN, HIGH, MID, LOW, FILTER
            juce::Rectangle<int> header, overview, wave, pitchArea;
        };

        std::array<DeckUI, 2> decks;
        std::array<juce::Rectangle<int>, 2> deckArea;
        static constexpr int pitchTextHeight = 18;
        juce::Rectangle<int> mixerArea;
        std::array<juce::Rectangle<float>, 2> faderArea;
        juce::Rectangle<float> xfadeArea;
        std::array<juce::Rectangle<float>, 2> lcdArea;
        int dragType = 0;
        float dragFrom = 0.0f;

        // Code 0 play/pause, 1 cue, 2 sync, 3 loop 4 beats, 4 loop 8 beats, 5 loop off, 6 load,
        // 7 pitch range; other codes only repaint.
        void button (int deck, int code);
        // Hot cue n (0..7): cleared, set at the play position when empty, else jumped to.
        void hotCue (int deck, int index, bool clear);
        // A jog wheel of steps ticks: a tempo nudge while playing, 10 ms a tick while stopped.
        void jog (int deck, int steps);
        // Loads a file into a deck and reports it in the status line.
        void load (int deck, const juce::File& file);

        // The tempo a deck plays at, the length of its beat (0.5 s without a tempo) and of its
        // sample (0 for an empty deck).
        double effectiveTempo (int deck) const;
        double beatLength (int deck) const;
        double length (int deck) const;

        // The tempo decay of the timer, one 30 Hz tick (public for the tests).
        void tick();

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress& key) override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        void paintDeck (juce::Graphics& g, int deck);

    private:
        DawEngine& engine;

        void timerCallback() override;
        void playPause (int deck);
        void setPosition (int deck, double seconds);
        void updateControls (int deck);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DJView)
    };
}
