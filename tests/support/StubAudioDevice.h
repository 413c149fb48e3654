#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace ztest
{
    // A stand-in stereo-out audio device for tests and benchmarks that call the audio callback
    // directly: it opens nothing, and only reports a name, type, rate and block size.
    class StubAudioDevice : public juce::AudioIODevice
    {
    public:
        StubAudioDevice (const juce::String& deviceName, const juce::String& deviceType, double r, int b, bool isRunning = true)
            : juce::AudioIODevice (deviceName, deviceType), rate (r), block (b), running (isRunning)
        {
        }

        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { block }; }
        int getDefaultBufferSize() override { return block; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return running; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return block; }
        double getCurrentSampleRate() override { return rate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        double rate;
        int block;
        bool running;
    };
}
