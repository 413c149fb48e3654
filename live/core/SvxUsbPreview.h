#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>

namespace svx::zavo
{
    // Shows the switcher's USB output on this PC: a thread of its own reads the video capture
    // device, turns every frame into an RGB picture (halved above 1280 px wide), keeps the newest
    // for the screen and hands each to onFrame.
    //
    // The owner works the members from the message thread:
    //   start: running = false; stopThread (3000); under lock set device (empty: automatic);
    //          running = true; startThread();
    //   stop:  running = false; stopThread (3000);
    //   show:  copy frames, latest and status under lock; repaint when frames has changed.
    class UsbPreview : private juce::Thread
    {
    public:
        UsbPreview();
        ~UsbPreview() override;

        using juce::Thread::isThreadRunning;
        using juce::Thread::startThread;
        using juce::Thread::stopThread;

        // Called on the preview thread with each new picture, outside lock. Set by the owner
        // before the thread first starts.
        std::function<void (const juce::Image&)> onFrame;

        juce::CriticalSection lock;   // guards device, status, latest and frames
        juce::String device;          // the device's name; empty: automatic
        juce::String status { "Uit" };
        juce::Image latest;           // the newest picture; never written once published
        int frames = 0;               // pictures made since construction
        std::atomic<bool> running { false };

        static constexpr int defaultWidth = 1920;
        static constexpr int defaultHeight = 1080;

    private:
        void run() override;
        void setStatus (const juce::String& text);

        JUCE_DECLARE_NON_COPYABLE (UsbPreview)
    };
}
