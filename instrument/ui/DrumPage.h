#pragma once

#include "instrument/patterns/DrumPattern.h"
#include "instrument/ui/PageBase.h"

#include <array>
#include <functional>
#include <vector>

namespace zui
{
    // A drum voice's name pad: pressing it sounds the voice on MIDI channel 10, and it flashes on
    // every hit of the voice while the page's tick decays the flash.
    class DrumLabel : public juce::Component
    {
    public:
        DrumLabel (ZavoVSTProcessor& processor, int voice);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        ZavoVSTProcessor& processor;
        int voice;
    };

    // The 9 x 16 step grid (eight voices and the accent row) drawn straight from the processor's
    // live pattern. A drag either sets or clears cells, as its first cell decides; every edit
    // writes one word of the live pattern and then calls onEdit.
    class DrumGrid : public juce::Component
    {
    public:
        explicit DrumGrid (ZavoVSTProcessor& processor);

        static constexpr int nameWidth = 90;

        // The cell of row r, step i in a grid with the given local bounds.
        static juce::Rectangle<float> cellBounds (juce::Rectangle<float> bounds, int row, int step);

        // The (step, row) under p in a grid of w x h, or (-1, -1) for a point on the name column,
        // outside the nine rows and sixteen steps, or in a grid with no room for steps or rows.
        static juce::Point<int> cellAt (juce::Point<float> p, float w, float h);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        // Sets or clears the cell under p as the gesture's first cell decided.
        void toggleAt (juce::Point<float> p);

        // The page's tick: a moved step repaints the column it left and the one it reached; a
        // pattern or length that differs from what the grid showed repaints the whole grid.
        void follow();

        // Repaints the whole grid and takes what it shows as shown.
        void showAll();

        // The column of a step (its cells and their outlines); empty for a step outside 0 to 15.
        juce::Rectangle<int> columnArea (int step) const;

        ZavoVSTProcessor& processor;
        std::function<void()> onEdit;
        int shownStep = -2;

        // The rows and the length the last whole repaint was asked for with.
        struct Shown
        {
            std::array<uint16_t, 9> rows{};
            int length = -1;
            bool operator== (const Shown& o) const { return rows == o.rows && length == o.length; }
        };
        Shown shown;
        Shown current() const;
        int paintMode = -1; // -1 undecided, 1 the gesture sets cells, 0 it clears them
    };

    // Page 2: the drum computer (model, play, rate, levels, pattern presets, RANDOM, CLEAR and
    // the eight pattern slots), the eight voices, the 404 lo-fi stage and the step grid. Pattern
    // edits go to the processor's live pattern and are copied into the current slot at once.
    class DrumPage : public PageBase
    {
    public:
        explicit DrumPage (ZavoVSTProcessor& processor);

        void resized() override;
        void tick() override;

        // A new random groove drawn from r: four-on-the-floor kicks (one extra on an odd step
        // now and then), snare or clap on 4 and 12, hats (no closed hat under an open one),
        // rare toms and cowbell, accents on the beats.
        static zavo::DrumPattern randomPattern (juce::Random& r);

        // Copies the live pattern into the current slot.
        void storeLiveToSlot();

        // The preset box's choice: a negative index does nothing.
        void choosePreset (int index);
        void randomise();
        void clear();
        void choosePatternSlot (int slot);

        // Colours the PAT button of shownSlot as the current one.
        void highlight();

        juce::ComboBox presetBox;
        juce::TextButton randomButton{"RANDOM"}, clearButton{"CLEAR"};
        std::vector<juce::TextButton*> patButtons;
        std::vector<DrumLabel*> labels;
        DrumGrid* grid = nullptr;
        int shownSlot = -1;
    };
} // namespace zui
