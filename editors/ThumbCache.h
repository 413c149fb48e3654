#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zdaw
{
    // What the thumbnail thread decodes a video with: the video reader in the program, other
    // readers in tests. One reader decodes one file on the thumbnail thread; interrupt() may be
    // called from another thread while it decodes and makes it give up soon after.
    class ThumbReader
    {
    public:
        virtual ~ThumbReader() = default;
        virtual bool open (const juce::File& file) = 0;
        virtual double duration() const = 0;
        virtual juce::Image frameAt (double seconds, int maxWidth) = 0;
        virtual void interrupt() {}
    };

    using ThumbReaderFactory = std::function<std::unique_ptr<ThumbReader>()>;

    // Still frames of every video a video clip shows, decoded once per path on a thread of its
    // own ("ZavoStudio thumbs") so that painting never waits for the decoder. A paint asks get()
    // for the path's entry and draws it once it is ready.
    class ThumbCache : private juce::Thread
    {
    public:
        // One video's frames. The worker writes seconds and frames before it sets ready; readers
        // look at them only after seeing ready set.
        struct Entry
        {
            double seconds = 0.0;
            std::vector<juce::Image> frames;
            std::atomic<bool> ready{false};
            std::atomic<bool> failed{false};
        };

        static constexpr int framesPerVideo = 12;
        static constexpr int frameWidth = 160;
        static constexpr int stopTimeoutMs = 4000;

        // Starts the worker at low priority; without a factory the cache reads with the
        // workstation's video reader.
        explicit ThumbCache (ThumbReaderFactory factory = {});
        // Asks the worker to stop, interrupts a decode in progress and waits for the thread.
        ~ThumbCache() override;

        // The process-wide cache: created by the first holder, destroyed with the last.
        static std::shared_ptr<ThumbCache> shared();

        // The path's entry; a new path gets a fresh entry at once and is queued for the worker.
        std::shared_ptr<Entry> get (const juce::String& path);

        // Called on the message thread after a video's frames are ready (not after a failure).
        std::function<void()> onReady;

        // True while the worker thread runs (for tests of the shutdown).
        bool workerRunning() const { return isThreadRunning(); }

    private:
        void run() override;

        ThumbReaderFactory factory;
        juce::CriticalSection lock;
        std::map<juce::String, std::shared_ptr<Entry>> entries;
        juce::StringArray queue;
        ThumbReader* decoding = nullptr; // the reader at work, under lock, for interrupt()
        // Posted ready calls find the cache through this: once it is gone they do nothing.
        std::shared_ptr<ThumbCache*> self;
        const std::weak_ptr<ThumbCache*> selfWeak; // the worker's copy; never written after construction

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbCache)
    };
} // namespace zdaw
