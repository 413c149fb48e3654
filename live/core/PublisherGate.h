#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zlive
{
    // The relay's door: listens on the public RTMP port and passes a connection byte for byte to
    // FFmpeg's loopback listener only when it comes from an allowed peer (this PC, or the
    // switcher's address). Any other connection is closed at once and reported. One publisher
    // at a time.
    class PublisherGate : private juce::Thread
    {
    public:
        // allowed is asked for every peer address; refused is told each refused one.
        PublisherGate (std::function<bool (const juce::String&)> allowed, std::function<void (const juce::String&)> refused);
        ~PublisherGate() override;

        // Listens on address:port and forwards to 127.0.0.1:innerPort; false when the port
        // cannot be taken.
        bool open (const juce::String& address, int port, int innerPort);
        void close();

        // A free TCP port on 127.0.0.1 at the moment of asking.
        static int freeLoopbackPort();

    private:
        void run() override;

        std::function<bool (const juce::String&)> allowed;
        std::function<void (const juce::String&)> refused;
        int listener = -1;
        int inner = 0;
    };
}
