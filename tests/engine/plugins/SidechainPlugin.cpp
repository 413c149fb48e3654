#include "TestPlugin.h"

// Test effect with a stereo side input (off until the host enables it): each main sample is
// scaled by 1 - min (1, |side sample|) of the same channel, so a full-scale key silences it.
class SidechainPlugin : public TestPlugin
{
public:
    SidechainPlugin()
        : TestPlugin (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                      "ZTest Sidechain", false)
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto side = layouts.getChannelSet (true, 1);
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && (side.isDisabled() || side == juce::AudioChannelSet::stereo());
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        auto* side = getBus (true, 1);
        if (side == nullptr || ! side->isEnabled())
            return;
        auto main = getBusBuffer (buffer, true, 0);
        auto key = getBusBuffer (buffer, true, 1);
        for (int c = 0; c < 2; ++c)
        {
            auto* out = main.getWritePointer (c);
            const auto* k = key.getReadPointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                out[i] *= 1.0f - juce::jmin (1.0f, std::abs (k[i]));
        }
    }
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SidechainPlugin();
}
