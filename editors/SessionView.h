#pragma once

#include "engine/DawEngine.h"
#include "app/ui/PadButton.h"
#include "app/ui/PageBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zdaw
{
    // Page 3, "SESSION": the live launcher. The arrangement's sections become pads that queue
    // a jump to the next launch boundary (1, 2, 4 or 8 bars or the loop end); a stop button ends
    // playback there; one pad per track mutes it at once, and four effect pads act while held
    // (reverb throw, delay throw, delay stutter and a blackout of the Resolume link). The page
    // keeps no copy of the project: it reads the engine on every paint and writes its atomics.
    class SessionView : public juce::Component, private juce::Timer
    {
    public:
        explicit SessionView (DawEngine& engine);
        ~SessionView() override;

        // The extra text shown on a section's pad (the Resolume target), by section index.
        std::function<juce::String (int)> sectionTag;
        // The effect pad "RESOLUME LEEG" was pressed.
        std::function<void()> onBlackout;

        // The launch boundaries of the five buttons, in their order.
        static constexpr int quantumValues[5] = { 1, 2, 4, 8, 0 };

        enum Fx
        {
            noFx = -1,
            reverbThrow = 0,
            delayThrow = 1,
            stutter = 2,
            blackout = 3
        };

        juce::OwnedArray<PadButton> quantumButtons;
        PadButton stopButton { "STOP NA DEZE MAAT" };
        juce::Rectangle<int> padArea, trackArea, fxArea;
        int heldFx = noFx;

        // The pad rectangles of the sections, the tracks and the four effects.
        std::vector<juce::Rectangle<float>> padRects() const;
        std::vector<juce::Rectangle<float>> trackRects() const;
        std::vector<juce::Rectangle<float>> fxRects() const;

        // Starts the momentary effect of pad 0 to 3; the next mouse release ends it.
        void startFx (int pad);
        void endFx();

        // Repaints what changed since the last frame: a pad whose light, progress or meter moved,
        // a button whose light changed; a change of the sections, tracks, their names and
        // colours, the size or the look repaints the whole page. The timer calls it 30 times a
        // second while the page shows, and every press and release.
        void refresh();

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // The page's see-through fill, kept with the window's backdrop under it where the
        // window hands it that (then the page is opaque).
        PageBase base { *this };

        void resized() override;
        void visibilityChanged() override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        DawEngine& engine;

        // The sends of every track at the press of an effect pad, by track identity: a track
        // removed meanwhile is skipped, and no other track takes its values.
        struct SavedSends
        {
            uint64_t uid;
            float a, b;
        };
        std::vector<SavedSends> savedSends;
        float savedFb = 0.0f;
        float savedReturn = 0.0f;
        int savedNote = 1;

        // What the page showed at the last refresh: the key of its layout and, per pad, what
        // its light and its moving parts were.
        struct SectionShown
        {
            bool here = false, queuedLit = false;
            float progress = 0.0f; // the progress bar's width while here
        };
        struct TrackShown
        {
            bool lit = false;
            float level = 0.0f; // the meter's width
        };
        struct Shown
        {
            uint64_t layout = 0;
            std::vector<SectionShown> sections;
            std::vector<TrackShown> tracks;
            int fx = noFx;
        };
        Shown shown;
        bool snapshot = false; // the paint under way shows `shown`
        uint64_t layoutKey() const;
        SectionShown sectionNow (size_t i, const juce::Rectangle<float>& r) const;
        TrackShown trackNow (size_t i, const juce::Rectangle<float>& r) const;
        void mirrorButtons();

        // The pads' faces as last drawn, by pad, each drawn again when its key changes; their
        // texts and moving bars are drawn over them.
        struct Kept
        {
            uint64_t key = 0;
            juce::Image image;
        };
        std::vector<Kept> sectionPictures, trackPictures;
        static void drawKept (juce::Graphics& g, std::vector<Kept>& pictures, size_t index, juce::Rectangle<int> reach,
                              uint64_t key, const std::function<void (juce::Graphics&)>& draw);

        void timerCallback() override;
        void paintSections (juce::Graphics& g);
        void paintTracks (juce::Graphics& g);
        void paintFx (juce::Graphics& g);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionView)
    };
}
