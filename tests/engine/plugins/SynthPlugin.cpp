#include "TestPlugin.h"

// Test instrument with three stereo outputs (the two auxiliary pairs are off until the host
// enables them). While a note is held, output channel c carries the constant
// (c + 1) / 10 x velocity / 127 from the event's sample on. It remembers what the host's play
// head reported in the last block and how many note-ons it received; its state carries both,
// and the count comes back with the state, so hosts can be checked for restoring a state that
// is more than parameter values.
// Besides "Level" it has 299 parameters that do nothing ("Param 1" ...), as large instruments
// have hundreds, and an editor (the framework's generic one).
class SynthPlugin : public TestPlugin
{
public:
    SynthPlugin()
        : TestPlugin (BusesProperties()
                          .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Aux 1", juce::AudioChannelSet::stereo(), false)
                          .withOutput ("Aux 2", juce::AudioChannelSet::stereo(), false),
                      "ZTest Multi-Out Synth", true)
    {
        addParameter (level = new juce::AudioParameterFloat (juce::ParameterID { "level", 1 }, "Level", 0.0f, 1.0f, 1.0f));
        for (int i = 1; i < 300; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 },
                                                         "Param " + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }

    void prepareToPlay (double, int) override { held = 0; velocity = 0.0f; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
            return false;
        for (int i = 1; i < layouts.outputBuses.size(); ++i)
            if (! layouts.outputBuses[i].isDisabled() && layouts.outputBuses[i] != juce::AudioChannelSet::stereo())
                return false;
        return layouts.inputBuses.isEmpty();
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (auto* head = getPlayHead())
        {
            if (auto pos = head->getPosition())
            {
                lastPpq = pos->getPpqPosition().orFallback (-1.0);
                lastBpm = pos->getBpm().orFallback (-1.0);
                lastPlaying = pos->getIsPlaying();
            }
        }

        const int n = buffer.getNumSamples();
        int from = 0;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            const int at = juce::jlimit (0, n, meta.samplePosition);
            render (buffer, from, at);
            from = at;
            if (m.isNoteOn())
            {
                ++held;
                ++noteOns;
                velocity = m.getFloatVelocity();
            }
            else if (m.isNoteOff())
            {
                held = juce::jmax (0, held - 1);
            }
        }
        render (buffer, from, n);
        midi.clear();
    }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        juce::XmlElement xml ("ZTestSynth");
        xml.setAttribute ("level", (double) level->get());
        xml.setAttribute ("noteOns", noteOns.load());
        xml.setAttribute ("ppq", lastPpq.load());
        xml.setAttribute ("bpm", lastBpm.load());
        xml.setAttribute ("playing", lastPlaying.load());
        copyXmlToBinary (xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto xml = getXmlFromBinary (data, size))
            if (xml->hasTagName ("ZTestSynth"))
            {
                *level = (float) xml->getDoubleAttribute ("level", 1.0);
                noteOns = xml->getIntAttribute ("noteOns", 0);
            }
    }

private:
    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        const int count = to - from;
        if (count <= 0)
            return;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const float v = held > 0 ? (float) (c + 1) * 0.1f * velocity * level->get() : 0.0f;
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c, from), v, count);
        }
    }

    juce::AudioParameterFloat* level = nullptr;
    int held = 0;
    float velocity = 0.0f;
    std::atomic<int> noteOns { 0 };
    std::atomic<double> lastPpq { -1.0 }, lastBpm { -1.0 };
    std::atomic<bool> lastPlaying { false };
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SynthPlugin();
}
