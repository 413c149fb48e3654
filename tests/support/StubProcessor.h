/*
 * Supplies neutral answers for a processor's required overrides on top of whichever Base is
 * chosen, so that a test derives from it and replaces the few that matter. Base must have a
 * default constructor, since none of its arguments are passed on.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ztest
{
    // A processor (or plug-in instance) that does nothing: it fills in every override a test
    // processor must have, so a test writes only what it needs.
    template <typename Base = juce::AudioProcessor>
    class StubProcessor : public Base
    {
    public:
        StubProcessor (const juce::String& processorName, bool takesMidi)
            : stubName (processorName), midiIn (takesMidi)
        {
        }

        const juce::String getName() const override { return stubName; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        // The buffers are left as they came, so audio and MIDI pass through unchanged. This
        // override would hide Base's other processBlock overloads, such as the double-precision
        // one, without the using line that follows.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using Base::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return midiIn; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        // Nothing is written to the block, so saving and restoring carries no state.
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        juce::String stubName;
        bool midiIn;
    };
}
