#pragma once

#include <juce_osc/juce_osc.h>

namespace ztest
{
    // Collects the OSC messages arriving on a loopback port of its own (chosen by the system, so
    // no other socket of a test running beside shares it), delivered on the message thread.
    struct OscSink : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
    {
        OscSink()
        {
            if (socket.bindToPort (0, "127.0.0.1"))
            {
                receiver.addListener (this);
                if (receiver.connectToSocket (socket))
                    port = socket.getBoundPort();
            }
        }

        ~OscSink() override
        {
            receiver.removeListener (this);
            receiver.disconnect();
        }

        void oscMessageReceived (const juce::OSCMessage& m) override
        {
            const int value = m.size() > 0 && m[0].isInt32() ? m[0].getInt32() : -1;
            addresses.add (m.getAddressPattern().toString());
            received.add (m.getAddressPattern().toString() + " " + juce::String (value));
        }

        int port = 0;                 // 0 when no port could be had
        juce::StringArray addresses;  // each message's address
        juce::StringArray received;   // "address first-int" (-1 without one)

    private:
        juce::DatagramSocket socket { false };
        juce::OSCReceiver receiver;
    };
}
