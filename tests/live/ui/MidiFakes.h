#pragma once

#include "live/core/SvxMidi.h"

#include <mutex>
#include <vector>

namespace ztest
{
    // MIDI ports of the test's own: inputs that deliver messages from a thread of their own, an
    // output that records what it is sent, and the device lists the control sees.
    struct FakeMidiDevices : svx::zavo::MidiDevices
    {
        struct Input : svx::zavo::MidiInputPort, juce::Thread
        {
            Input (juce::MidiInputCallback& cb, FakeMidiDevices& d) : juce::Thread ("fake MIDI in"), callback (cb), devices (d) {}
            ~Input() override { stopThread (2000); }
            void start() override { started = true; }
            void stop() override { started = false; }

            // Delivers the messages from this input's thread and waits until they are through.
            void deliver (std::vector<juce::MidiMessage> list)
            {
                messages = std::move (list);
                startThread();
                stopThread (5000);
            }
            void run() override
            {
                for (const auto& m : messages)
                    callback.handleIncomingMidiMessage (nullptr, m);
            }

            juce::MidiInputCallback& callback;
            FakeMidiDevices& devices;
            std::vector<juce::MidiMessage> messages;
            std::atomic<bool> started { false };
        };

        struct Output : svx::zavo::MidiOutputPort
        {
            explicit Output (FakeMidiDevices& d) : devices (d) {}
            void send (const juce::MidiMessage& m) override { devices.sent.push_back (m); }
            FakeMidiDevices& devices;
        };

        juce::Array<juce::MidiDeviceInfo> inputs() override { return inputList; }
        juce::Array<juce::MidiDeviceInfo> outputs() override { return outputList; }

        std::unique_ptr<svx::zavo::MidiInputPort> openInput (const juce::String& id, juce::MidiInputCallback& cb) override
        {
            if (unopenable.contains (id))
                return nullptr;
            auto in = std::make_unique<Input> (cb, *this);
            opened[id] = in.get();
            return in;
        }

        std::unique_ptr<svx::zavo::MidiOutputPort> openOutput (const juce::String& id) override
        {
            if (unopenable.contains (id))
                return nullptr;
            outputOpens.add (id);
            return std::make_unique<Output> (*this);
        }

        juce::Array<juce::MidiDeviceInfo> inputList, outputList;
        juce::StringArray unopenable, outputOpens;
        std::map<juce::String, Input*> opened;   // the last port opened per identifier
        std::vector<juce::MidiMessage> sent;     // what the outputs were sent, in order
    };

    inline juce::MidiMessage noteOn (int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }
    inline juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
    inline juce::MidiMessage cc (int channel, int number, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); }
}
