#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace zlive
{
    // The relay's door: listens on the public RTMP port and passes a connection to FFmpeg's
    // loopback listener only when it comes from an allowed peer (this PC, or the switcher's
    // address) and, when a stream key is expected, only once its connect and publish have named
    // the expected application and key; until then the gate answers the publisher itself, so a
    // refused one never reaches FFmpeg (which ends with the first connection it takes). Any other
    // connection is closed and reported. A publisher that comes before FFmpeg listens is held
    // until it does, or refused and reported after relayWaitMs. One publisher at a time.
    class PublisherGate : private juce::Thread
    {
    public:
        // allowed is asked for every peer address; refused is told each refused peer, with why
        // (empty for an address that may not publish; never the key that was sent).
        PublisherGate (std::function<bool (const juce::String&)> allowed,
                       std::function<void (const juce::String& peer, const juce::String& why)> refused);
        ~PublisherGate() override;

        // Before open: the application and stream key a publisher must name. With an empty key
        // the gate checks addresses only.
        void expect (const juce::String& app, const juce::String& key);

        // How long a publisher has from its connection to its publish, and how long one that
        // came before FFmpeg listens waits for it before it is refused.
        static constexpr int publishWithinMs = 10000;
        static constexpr int relayWaitMs = 10000;
        // Before open: how long an early publisher waits (tests shorten it).
        void setRelayWait (int ms) { relayWait = ms; }

        // Listens on address:port and forwards to 127.0.0.1:innerPort; false when the port
        // cannot be taken.
        bool open (const juce::String& address, int port, int innerPort);
        void close();

        // A free TCP port on 127.0.0.1 at the moment of asking.
        static int freeLoopbackPort();

    private:
        void run() override;

        std::function<bool (const juce::String&)> allowed;
        std::function<void (const juce::String&, const juce::String&)> refused;
        juce::String app, key;
        int relayWait = relayWaitMs;
        int listener = -1;
        int inner = 0;
    };
}
