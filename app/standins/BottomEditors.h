/*
 * Three independent components that share a form but no base class. None of them registers with
 * the engine for changes, so the owner has to call refresh() after changing something they show.
 * The callbacks are plain members that the owner sets after construction.
 */
#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace zdaw
{
    // The three bottom editors in their first form: each shows what it edits and offers the
    // refresh and callbacks the main window wires.
    class PatternEditor : public juce::Component
    {
    public:
        explicit PatternEditor (DawEngine& engine);
        ~PatternEditor() override;

        // These start out empty, and calling an empty std::function throws std::bad_function_call,
        // so test one before calling it.
        std::function<void (int)> onOpenInstrument;
        std::function<int()> currentClip;
        std::function<void (int)> onPickSample;
        std::function<void()> onChange;

        // Re-reads the engine's selected track and its clip.
        void refresh();
        // Counts calls of refresh(), not paints: JUCE may merge several repaint requests into one
        // paint.
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        // Held by reference, not owned: the engine has to outlive the editor.
        DawEngine& engine;
        // Besides forbidding copies, this asserts in debug builds when an instance still exists at
        // shutdown.
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditor)
    };

    class PianoRoll : public juce::Component
    {
    public:
        explicit PianoRoll (DawEngine& engine);
        ~PianoRoll() override;

        std::function<int()> currentClip;
        std::function<void()> onChanged;
        std::function<void (int)> onOpenInstrument;
        std::function<std::pair<int, std::vector<int>>()> currentScale;

        void refresh();
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
    };

    class KickEditor : public juce::Component
    {
    public:
        explicit KickEditor (DawEngine& engine);
        ~KickEditor() override;

        std::function<void()> onChange;

        void refresh();
        int refreshes = 0;

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickEditor)
    };
}
