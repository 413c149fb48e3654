#pragma once

#include "instrument/ui/Controls.h"

#include <vector>

namespace zui
{
    // The 20-band graphic equaliser: one slim bipolar slider per band ("geq_0" .. "geq_19"),
    // the summed response of the bands drawn behind them and the band frequencies under them.
    class GraphicEQ : public juce::Component
    {
    public:
        explicit GraphicEQ (Tree& state);
        ~GraphicEQ() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        // Sets every band the tree has to its default (0 dB), notifying the host.
        void flatten();

        static constexpr int numBands = 20;

        // Centre of band i: 25 Hz to 16 kHz in equal ratios.
        static float bandFrequency (int band);

        // The caption of band i: "25" .. "750", "1.1k" .. "8.1k", "11k", "16k".
        static juce::String caption (int band);

        // The summed response in dB of bands with the given gains at frequency f, all designed
        // at 48 kHz; bands at 0 dB are left out.
        static float responseDb (const std::array<float, numBands>& gains, float f);

        Tree& state;
        juce::OwnedArray<juce::Slider> sliders;
        std::vector<std::unique_ptr<Tree::SliderAttachment>> attachments;
        juce::Rectangle<int> graphArea;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQ)
    };
} // namespace zui
