#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace zavo
{
    // The instrument's stream relay, on its own thread. It starts idle with the status "Off"; its
    // destructor stops the relay.
    class Restreamer : public juce::Thread
    {
    public:
        Restreamer();

        // Stops as stop() does.
        ~Restreamer() override;

        // Clears the enabled flag, stops the relay thread (waiting up to four seconds), clears the
        // live flag and sets the status "Off".
        void stop();

        // The status text, read under the relay's lock.
        juce::String getStatus() const;

        std::atomic<bool> enabled { false };
        std::atomic<bool> live { false };

        static constexpr int stopTimeoutMs = 4000;

    private:
        void run() override;

        juce::CriticalSection lock;
        juce::String status { "Off" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Restreamer)
    };
}
