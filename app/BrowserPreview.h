#pragma once

#include "engine/DawEngine.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace zdaw
{
    // The file browser's audition: a selected file is decoded on a worker thread of its own and
    // started in the engine's preview once it is ready, so a selection never holds the window.
    // Only the newest request counts: one made while another still decodes replaces it, and a
    // decode that finishes after a newer request (or a stop) is dropped.
    class BrowserPreview : private juce::Thread, private juce::AsyncUpdater
    {
    public:
        explicit BrowserPreview (DawEngine& engine);
        ~BrowserPreview() override;

        // Message thread: auditions the file. A sample the engine already holds starts at once.
        void play (const juce::File& file);
        // Message thread: drops any request and stops the engine's preview.
        void stop();
        // True while a request has not yet been started or dropped.
        bool busy() const;

        // Called on the message thread when the newest request's file cannot be decoded.
        std::function<void (const juce::File&)> onFailed;

    private:
        void run() override;
        void handleAsyncUpdate() override;

        DawEngine& engine;
        juce::CriticalSection lock;                // guards the fields below
        juce::File wanted;                         // the request the worker should decode next
        bool pending = false;
        uint64_t generation = 0;                   // of the newest request or stop
        std::shared_ptr<Sample> ready;             // decoded, waiting for the message thread
        juce::File readyFile;
        bool readyFailed = false;
        uint64_t readyGeneration = 0;
        std::atomic<bool> waiting { false };       // a request not yet started or dropped
        juce::WaitableEvent wake;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPreview)
    };
}
