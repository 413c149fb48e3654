#pragma once

#include "instrument/ui/PageBase.h"

#include <array>
#include <atomic>

namespace zui
{
    // The 8 x 8 performance grid: drum hits, mutes, rolls, pattern slots, two rows of synth notes,
    // the live effects and the controls row (reverb throw, transpose, drums on/off, mute all).
    // Every pad writes the processor's live state; what lights is read from it at paint time.
    class LivePadsView : public juce::Component
    {
    public:
        explicit LivePadsView (ZavoVSTProcessor& processor);

        // Semitone offsets of the synth pads' minor scale.
        static constexpr std::array<int, 7> scaleNote{0, 2, 3, 5, 7, 8, 10};

        // The synth note of a pad in rows 4 and 5: 48 to 74.
        static int synthNote (int row, int column);

        // The pad's label as drawn.
        static juce::String padName (int row, int column);

        // The pad (column, row) under p in a view of w x h, or (-1, -1) outside the 8 x 8 square
        // and in a view without size.
        static juce::Point<int> padAt (juce::Point<float> p, float w, float h);

        // Whether the pad shows as on, from the processor's state.
        bool isLit (int row, int column) const;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        // The page's tick: repaints the pads whose light differs from what they show.
        void follow();

        // The square of pad (column, row) with its glow, in a view of w x h.
        static juce::Rectangle<int> padArea (int row, int column, float w, float h);

        // A pad's press (down) or release.
        void press (int row, int column, bool down);

        // A live effect flag held by a pad: with "fx_live_latch" on, a press toggles it and a
        // release does nothing; otherwise it is on while held.
        void hold (std::atomic<bool>& flag, bool down);

        // A throw amount held by a pad, as hold does for a flag: latched, a press stores value,
        // or 0 when the amount already is value.
        void holdF (std::atomic<float>& amount, float value, bool down);

        ZavoVSTProcessor& processor;
        std::array<bool, 64> padDown{};
        int pressedRow = -1, pressedColumn = -1;

        // Whether each pad was last painted lit (1) or not (0); -1 where that is not known.
        std::array<signed char, 64> shownLit;

    private:
        bool latched() const;
    };

    // Page 3: the pads, the live effect settings with the roll rate, and how the pads work.
    class PadsPage : public PageBase
    {
    public:
        explicit PadsPage (ZavoVSTProcessor& processor);

        // The three module bounds for a page of the given local bounds.
        static std::array<juce::Rectangle<int>, 3> moduleBounds (juce::Rectangle<int> r);

        void resized() override;
        void tick() override;

        LivePadsView* padsView = nullptr;
        SimpleSeg* rollSeg = nullptr;
    };
} // namespace zui
