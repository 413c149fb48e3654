#pragma once

#include "engine/DawEngine.h"
#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace zdaw
{
    // The page of the two DJ decks: deck A left, deck B right, and between them the mixer strip
    // with the two volume faders and the crossfader. Each deck has its name, an LCD (effective
    // tempo and remaining time), the whole-track overview, eight seconds of waveform around the
    // play position with the beat grid and cue names, a pitch fader, the deck buttons, eight hot
    // cues and five knobs. Every deck value lives in the engine's DJ mixer: the page writes them
    // as atomic stores and changes hot cues under the engine's djLock. The main window keeps the
    // page hidden and drives it through the controller actions (button, hotCue, jog); its timer
    // pulls the jog's tempo nudge back 30 times a second, also while the page is hidden, and
    // while it shows repaints the parts that moved 60 times a second.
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

        // Where everything of the page goes on a surface of the given size. Decks whose inside is
        // narrower than wideDeck put the deck's name above its LCD, the pitch fader beside the waveform and the
        // range button in the first row; a surface is never laid out lower than minimumHeight
        // (the page scrolls instead).
        struct DeckLayout
        {
            juce::Rectangle<int> area, header, name, overview, wave, pitch;
            juce::Rectangle<float> lcd;
            std::array<juce::Rectangle<int>, 8> buttons;
            std::array<juce::Rectangle<int>, DJDeck::numCues> cues;
            std::array<juce::Rectangle<int>, 5> knobs;
        };
        struct Layout
        {
            std::array<DeckLayout, 2> decks;
            juce::Rectangle<int> mixer;
            std::array<juce::Rectangle<float>, 2> faders, meters;
            juce::Rectangle<float> xfade;
            bool narrow = false;
        };
        static constexpr int minimumHeight = 480;
        static constexpr int wideDeck = 420;
        static constexpr int pitchTextHeight = 18;
        static Layout computeLayout (juce::Rectangle<int> surface);

        std::array<DeckUI, 2> decks;
        std::array<juce::Rectangle<int>, 2> deckArea;
        juce::Rectangle<int> mixerArea;
        std::array<juce::Rectangle<float>, 2> faderArea;
        juce::Rectangle<float> xfadeArea;
        std::array<juce::Rectangle<float>, 2> lcdArea;
        int dragType = 0;
        float dragFrom = 0.0f;

        // The page scrolls its surface, which holds the decks, the mixer and every control; all
        // the areas above are in the surface's coordinates (the page's own while not scrolled).
        juce::Viewport scroller;
        juce::Component& surface();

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

        // What a frame repaints: the parts of the surface whose picture changed since the last
        // call (a play head, an LCD, a meter, a fader, a lit pad), in surface coordinates. The
        // timer repaints them; after anything else repaints the whole page, the next call
        // returns every moving part once.
        juce::RectangleList<int> frameChanges();

        // The number of times the cached pictures were drawn: the overview bars of a deck and
        // its stretch of waveform (for the tests of when they are drawn again).
        std::array<int, 2> overviewDraws {}, waveDraws {};
        int backdropDraws = 0;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void visibilityChanged() override;
        bool keyPressed (const juce::KeyPress& key) override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

    private:
        DawEngine& engine;
        struct Surface;
        std::unique_ptr<Surface> deckSurface;
        Layout layout;

        // The bars of the overview in both colours (before and after the play position), and a
        // stretch of waveform three widths long whose columns stand at fixed times (column k
        // shows k to k + 1 times the seconds of a pixel), drawn again only when what they show
        // changes. Each keeps its sample, so a new sample is never taken for the old one.
        struct OverviewPicture
        {
            std::shared_ptr<Sample> sample;
            const float* peaks = nullptr;
            juce::Rectangle<int> size;
            juce::Colour colour;
            juce::Image ahead, played;
        };
        struct WavePicture
        {
            std::shared_ptr<Sample> sample;
            juce::Rectangle<int> size;
            juce::Colour colour;
            juce::int64 first = 0;   // the column at the picture's left edge
            juce::Image image;
        };
        std::array<OverviewPicture, 2> overviews;
        std::array<WavePicture, 2> waves;

        // What the last frame showed of each moving part; while shownValid is false the next
        // frame reports every one of them.
        using Key = std::array<double, 16>;
        struct Shown
        {
            juce::String name, lcd;
            Key overview {}, wave {}, pitch {};
            float meter = 0.0f, volume = 0.0f;
        };
        std::array<Shown, 2> shown;
        float shownCrossfader = 0.0f;
        bool shownValid = false;
        bool secondFrame = false;

        // Everything that does not move, kept as one picture of the surface.
        juce::Image backdrop;
        std::array<juce::uint32, 10> shownBackdrop {};
        std::array<juce::uint32, 10> backdropKey() const;
        void paintBackdrop (juce::Graphics& g);

        void paintSurface (juce::Graphics& g);
        void paintDeck (juce::Graphics& g, int deck);
        void paintMixer (juce::Graphics& g);
        void paintOverview (juce::Graphics& g, int deck);
        void paintWave (juce::Graphics& g, int deck);
        juce::String lcdText (int deck) const;
        Key overviewKey (int deck) const;
        Key waveKey (int deck) const;
        Key pitchKey (int deck) const;
        juce::Point<float> toSurface (juce::Point<float> p) const;
        void repaintAll();
        void repaintChanges();

        void timerCallback() override;
        void playPause (int deck);
        void setPosition (int deck, double seconds);
        // Brings the deck's buttons and pads up to date; returns the area of those that changed.
        juce::RectangleList<int> updateControls (int deck);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DJView)
    };
}
