#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

namespace zatem
{
    // The instrument's switcher client: a thread that will talk to the video switcher and cut on
    // the beat. It starts idle (no thread, no socket); its owner gives it a beat source, which the
    // client's own thread calls to read the current beat position.
    class AtemClient : public juce::Thread
    {
    public:
        AtemClient();

        // Signals the thread, shuts the socket down under the client's lock, then waits up to two
        // seconds for the thread.
        ~AtemClient() override;

        // The beat position from the beat source, 0 when none is set. Called on the client's thread.
        double currentBeat() const;

        // Whether a socket is open. Thread-safe.
        bool hasSocket() const;

        std::function<double()> beatSource;

        static constexpr int stopTimeoutMs = 2000;

    private:
        void run() override;

        juce::CriticalSection lock;
        std::unique_ptr<juce::DatagramSocket> socket;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtemClient)
    };
}
