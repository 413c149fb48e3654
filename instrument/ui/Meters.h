#pragma once

#include "instrument/ui/Theme.h"

class ZavoVSTProcessor;

namespace zui
{
    // The master output level of both channels (-48 to +3 dB, peak hold of 45 ticks) and the
    // gain reduction of the master compressor ("COMP") and limiter ("LIMIT"), 18 dB full scale.
    class Meters : public juce::Component
    {
    public:
        explicit Meters (ZavoVSTProcessor& processor);
        ~Meters() override;

        // One tick of the editor's timer: reads the master bus and repaints.
        void update();

        // The same tick with the readings given (peaks linear, reductions in dB).
        void take (float peakL, float peakR, float compDb, float limDb);

        void paint (juce::Graphics&) override;

        // 20 log10 of a peak, at least -60; -60 for 0 or less.
        static float levelDb (float peak);

        // Height of a level on the scale as a proportion, -48 dB at 0 and +3 dB at 1.
        static float position (float db);

        static constexpr int holdTicks = 45;
        static constexpr float reductionFullScale = 18.0f;

        float level[2]{}, hold[2]{};
        int holdCount[2]{};
        float compReduction = 0.0f, limReduction = 0.0f;

    private:
        ZavoVSTProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meters)
    };

    // Momentary, short-term and integrated loudness against the loudness target, the
    // automatic gain and a bar of the short-term deviation from the target.
    class LufsView : public juce::Component
    {
    public:
        explicit LufsView (ZavoVSTProcessor& processor);
        ~LufsView() override;

        void paint (juce::Graphics&) override;

        // The target of the processor's "lufs_target" and "lufs_custom" settings.
        float target() const;

        // A reading with one decimal, "--.-" at -69.9 or less.
        static juce::String readingText (float lufs);

        // dimText for no reading, filter within 1 LU of the target, red above, text below.
        static juce::Colour readingColour (float lufs, float target);

    private:
        ZavoVSTProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LufsView)
    };
} // namespace zui
