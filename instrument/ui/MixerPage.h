#pragma once

#include "instrument/ui/PageBase.h"

namespace zui
{
    // One mixer channel's output level as a bar from -48 dB (empty) to +3 dB (full); the page's
    // tick feeds it with the processor's channel peaks.
    class ChannelMeter : public juce::Component
    {
    public:
        ChannelMeter (ZavoVSTProcessor& processor, int channel);

        // The filled part of the bar, 0..1, for a linear level.
        static float fraction (float level);

        // Takes the channel's new peak: the bar jumps up at once and falls by 15 % a tick.
        void update();

        void paint (juce::Graphics&) override;

        ZavoVSTProcessor& processor;
        int channel;
        float level = 0.0f;
    };

    // Page 4: the two mixer channels (synth, drums), the crossfader with the master levels and
    // the two send buses.
    class MixerPage : public PageBase
    {
    public:
        explicit MixerPage (ZavoVSTProcessor& processor);

        void resized() override;
        void tick() override;

        // The five module bounds for a page of the given local bounds: each channel 330 wide,
        // the crossfader module 400, the buses stacked in what is left; later modules shrink
        // first.
        static std::array<juce::Rectangle<int>, 5> moduleBounds (juce::Rectangle<int> r);

        std::vector<std::unique_ptr<Tree::SliderAttachment>> attachments;
        std::vector<ChannelMeter*> meters;

    private:
        void addChannel (int n);
    };
} // namespace zui
