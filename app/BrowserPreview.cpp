/*
 * Auditions browser files without holding up the message thread. play starts a sample found in the
 * engine's cache directly; otherwise it leaves the file in a single request slot. run takes it
 * from there, decodes it outside the lock and hands the result over through the ready fields and
 * an async update, in which handleAsyncUpdate starts playback or reports the failure. Every play
 * or stop raises generation, and a result counts only while its number still matches.
 */
#include "app/BrowserPreview.h"
#include "platform/Threads.h"

namespace zdaw
{
    BrowserPreview::BrowserPreview (DawEngine& e)
        : juce::Thread (zplat::threadName ("ZavoStudio preview")), engine (e)
    {
        startThread (juce::Thread::Priority::low);
    }

    BrowserPreview::~BrowserPreview()
    {
        // The exit flag is set before the wake, so a worker sleeping in its 200 ms wait sees it at
        // once. Updates are cancelled last, because the worker can trigger one until its thread
        // has ended.
        signalThreadShouldExit();
        wake.signal();
        // A decode in progress is never cut off: its file is short enough (previewSizeLimit).
        stopThread (-1);
        cancelPendingUpdate();
    }

    void BrowserPreview::play (const juce::File& file)
    {
        if (const auto cached = engine.sampleCache.find (file.getFullPathName()); cached != engine.sampleCache.end()
                                                                                    && cached->second != nullptr)
        {
            {
                const juce::ScopedLock sl (lock);
                ++generation;
                pending = false;
            }
            waiting.store (false);
            engine.playPreview (cached->second);
            return;
        }
        if (! DawEngine::canPreview (file))
        {
            stop();
            return;
        }
        {
            const juce::ScopedLock sl (lock);
            ++generation;
            wanted = file;
            pending = true;
        }
        waiting.store (true);
        wake.signal();
    }

    void BrowserPreview::stop()
    {
        {
            const juce::ScopedLock sl (lock);
            ++generation;
            pending = false;
        }
        waiting.store (false);
        engine.stopPreview();
    }

    bool BrowserPreview::busy() const
    {
        return waiting.load();
    }

    void BrowserPreview::run()
    {
        while (! threadShouldExit())
        {
            juce::File file;
            uint64_t gen = 0;
            {
                const juce::ScopedLock sl (lock);
                if (pending)
                {
                    file = wanted;
                    gen = generation;
                    pending = false;
                }
            }
            // Zero means nothing was taken: generation is raised before pending is set, so a real
            // request carries at least 1.
            if (gen == 0)
            {
                wake.wait (200);
                continue;
            }

            auto sample = DawEngine::decodeSample (file);
            {
                const juce::ScopedLock sl (lock);
                if (gen != generation)
                    continue;   // a newer request or a stop came meanwhile: this one is dropped
                ready = std::move (sample);
                readyFile = file;
                readyFailed = ready == nullptr;
                readyGeneration = gen;
            }
            triggerAsyncUpdate();
        }
    }

    void BrowserPreview::handleAsyncUpdate()
    {
        std::shared_ptr<Sample> sample;
        juce::File file;
        bool failed = false;
        {
            const juce::ScopedLock sl (lock);
            // Checked again here, because a play or stop can come between the worker's trigger and
            // this callback. Zero marks a result that was already used.
            if (readyGeneration != generation || readyGeneration == 0)
                return;
            sample = std::move (ready);
            file = readyFile;
            failed = readyFailed;
            readyGeneration = 0;
        }
        waiting.store (false);
        engine.playPreview (failed ? nullptr : std::move (sample));
        if (failed && onFailed)
            onFailed (file);
    }
}
