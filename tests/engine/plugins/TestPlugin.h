#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the test plug-ins have alike: a name, one program called "Default", no editor, no tail,
// no MIDI out and no state. Each plug-in overrides what it does differently.
class TestPlugin : public juce::AudioProcessor
{
public:
    TestPlugin (const BusesProperties& buses, const juce::String& pluginName, bool takesMidi)
        : AudioProcessor (buses), name (pluginName), midiIn (takesMidi)
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::String name;
    bool midiIn;
};
