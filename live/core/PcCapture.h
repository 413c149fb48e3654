#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

namespace zavo
{
    // The instrument's recorder of the video switcher's USB output, on its own thread. It starts
    // idle with the status "Idle"; stop() ends a recording and waits for the thread to finish its file.
    class PcCapture : public juce::Thread
    {
    public:
        PcCapture();

        // Stops as stop() does.
        ~PcCapture() override;

        // Clears the run flag and waits up to eight seconds for the thread.
        void stop();

        // The status text, read under the capture's lock.
        juce::String getStatus() const;

        std::atomic<bool> running { false };
        std::atomic<double> elapsedSeconds { 0.0 };

        static constexpr int stopTimeoutMs = 8000;

    private:
        void run() override;
        void setStatus (const juce::String& text);

        juce::CriticalSection lock;
        juce::String status { "Idle" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PcCapture)
    };
}
