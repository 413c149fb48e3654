/*
 * Stands in for audio hardware at two levels. StubAudioDevice is passive and answers from the
 * values it was built with, whatever is called on it. StubInputType acts more like a driver:
 * createDevice() looks up a Spec by name and hands a copy to a new Device, which then keeps track
 * of being opened, started and stopped and tells its callback about the last two. No thread or
 * timer runs here, so no audio block arrives by itself.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

namespace ztest
{
    // A stand-in stereo-out audio device for tests and benchmarks that call the audio callback
    // directly: it opens nothing, and only reports a name, type, rate and block size.
    class StubAudioDevice : public juce::AudioIODevice
    {
    public:
        // isRunning settles what isPlaying() answers for the whole life of the object; start() and
        // stop() do not change it.
        StubAudioDevice (const juce::String& deviceName, const juce::String& deviceType, double r, int b, bool isRunning = true)
            : juce::AudioIODevice (deviceName, deviceType), rate (r), block (b), running (isRunning)
        {
        }

        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { block }; }
        int getDefaultBufferSize() override { return block; }
        // An empty string is how JUCE reports success. The requested channels, rate and block size
        // are ignored, and isOpen() is true even before this call.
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
        // The number is a bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the
        // names "L" and "R".
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        double rate;
        int block;
        bool running;
    };

    // A stand-in input-only device type for code that opens its input through a device manager of
    // its own: it lists the named devices, opens them at their rate (or fails with their error
    // text), and on start tells the callback the device is starting; the audio itself is fed to
    // the callback by the test.
    class StubInputType : public juce::AudioIODeviceType
    {
    public:
        // A Spec with just a name describes a working stereo input at 48 kHz.
        struct Spec
        {
            juce::String name;
            int channels = 2;
            double rate = 48000.0;
            juce::String error;   // what open() answers; empty opens
        };

        class Device : public juce::AudioIODevice
        {
        public:
            // The device keeps its own copy of the Spec, so it does not depend on the
            // StubInputType that made it.
            Device (const Spec& s, const juce::String& type) : juce::AudioIODevice (s.name, type), spec (s) {}
            // Closing here tells a callback that is still attached that the device has stopped, so
            // the callback must outlive the device or be detached by stop() first.
            ~Device() override { close(); }

            juce::StringArray getOutputChannelNames() override { return {}; }
            juce::StringArray getInputChannelNames() override
            {
                juce::StringArray names;
                // Names count from 1 while channel bits count from 0: with two channels, bit 0 is
                // "In 1" and bit 1 is "In 2".
                for (int i = 0; i < spec.channels; ++i)
                    names.add ("In " + juce::String (i + 1));
                return names;
            }
            juce::Array<double> getAvailableSampleRates() override { return { spec.rate }; }
            juce::Array<int> getAvailableBufferSizes() override { return { 480 }; }
            int getDefaultBufferSize() override { return 480; }
            juce::String open (const juce::BigInteger& ins, const juce::BigInteger&, double, int) override
            {
                // The error text decides the outcome, and a refused open also marks a previously
                // open device as closed. The requested rate and block size are not used; the
                // device goes on reporting spec.rate and 480.
                opened = spec.error.isEmpty();
                active = ins;
                return spec.error;
            }
            void close() override
            {
                // Stopping comes first, so the callback hears of the stop while isOpen() still
                // answers true.
                stop();
                opened = false;
            }
            bool isOpen() override { return opened; }
            void start (juce::AudioIODeviceCallback* cb) override
            {
                // The callback is stored before it is told, so isPlaying() is already true inside
                // audioDeviceAboutToStart(). A null callback leaves the device idle.
                callback = cb;
                if (callback != nullptr)
                    callback->audioDeviceAboutToStart (this);
            }
            void stop() override
            {
                // The pointer is cleared before the call, so a second stop(), or one made from
                // within audioDeviceStopped(), finds nothing to do and the callback is told once
                // per start.
                if (auto* cb = std::exchange (callback, nullptr))
                    cb->audioDeviceStopped();
            }
            bool isPlaying() override { return callback != nullptr; }
            juce::String getLastError() override { return {}; }
            int getCurrentBufferSizeSamples() override { return 480; }
            double getCurrentSampleRate() override { return spec.rate; }
            int getCurrentBitDepth() override { return 32; }
            juce::BigInteger getActiveOutputChannels() const override { return 0; }
            juce::BigInteger getActiveInputChannels() const override { return active; }
            int getOutputLatencyInSamples() override { return 0; }
            int getInputLatencyInSamples() override { return 0; }

        private:
            Spec spec;
            juce::BigInteger active;
            bool opened = false;
            juce::AudioIODeviceCallback* callback = nullptr;
        };

        StubInputType (const juce::String& name, std::vector<Spec> specs)
            : juce::AudioIODeviceType (name), devices (std::move (specs))
        {
        }

        // The list is fixed at construction, so there is nothing to scan.
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            juce::StringArray names;
            if (wantInputNames)
                for (const auto& d : devices)
                    names.add (d.name);
            return names;
        }
        // The first Spec is the default input; outputs, and an empty list, give -1.
        int getDefaultDeviceIndex (bool forInput) const override { return forInput && ! devices.empty() ? 0 : -1; }
        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            // Devices are matched by name, so two Specs of the same name both resolve to the first
            // one's index. A name not in the list gives -1.
            return device != nullptr && asInput ? getDeviceNames (true).indexOf (device->getName()) : -1;
        }
        bool hasSeparateInputsAndOutputs() const override { return true; }
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String& inputName) override
        {
            // The first Spec with the name wins, and the caller owns the new device. A Spec with
            // an error text still yields a device, as the failure belongs to open(); an unknown
            // name yields null here.
            for (const auto& d : devices)
                if (d.name == inputName)
                    return new Device (d, getTypeName());
            return nullptr;
        }

    private:
        std::vector<Spec> devices;
    };
}
