/*
 * Decodes a fixed number of small frames per video on one worker thread and hands them out through
 * shared entries. get() stores an empty entry and queues its path; run() takes paths in order,
 * fills the entry and publishes it by setting ready, then posts onReady to the message thread. The
 * lock guards the map, the queue and the decoding pointer, but is not held while a video is
 * decoded, so get() does not wait for that.
 */
#include "editors/ThumbCache.h"

#include "video/core/VideoMF.h"
#include "platform/Threads.h"

namespace zdaw
{
    namespace
    {
        // The workstation's video reader behind the cache's reader interface. It needs no
        // interrupt of its own: the media layer ends its reads as soon as the thread that runs
        // them is asked to stop, which the cache's destructor does first.
        class VideoThumbReader : public ThumbReader
        {
        public:
            bool open (const juce::File& file) override { return reader.open (file); }
            double duration() const override { return reader.duration; }
            juce::Image frameAt (double seconds, int maxWidth) override
            {
                return reader.frameAt (seconds, maxWidth);
            }

        private:
            VideoReader reader;
        };
    } // namespace

    ThumbCache::ThumbCache (ThumbReaderFactory f)
        : juce::Thread (zplat::threadName ("ZavoStudio thumbs")),
          factory (f ? std::move (f)
                     : ThumbReaderFactory ([] { return std::make_unique<VideoThumbReader>(); })),
          self (std::make_shared<ThumbCache*> (this)), selfWeak (self)
    {
        // Comes after all members are initialised, because run() uses them at once.
        startThread (juce::Thread::Priority::low);
    }

    ThumbCache::~ThumbCache()
    {
        // Goes first, so a ready call that is already posted finds nothing to lock and skips
        // onReady.
        self.reset();
        signalThreadShouldExit();
        {
            // The worker clears decoding under this same lock before it destroys the reader, so
            // the pointer cannot dangle during interrupt().
            const juce::ScopedLock sl (lock);
            if (decoding != nullptr)
                decoding->interrupt();
        }
        // Ends the idle wait in run() early.
        notify();
        stopThread (stopTimeoutMs);
    }

    std::shared_ptr<ThumbCache> ThumbCache::shared()
    {
        static std::weak_ptr<ThumbCache> instance;
        auto held = instance.lock();
        if (held == nullptr)
        {
            held = std::make_shared<ThumbCache>();
            instance = held;
        }
        return held;
    }

    std::shared_ptr<ThumbCache::Entry> ThumbCache::get (const juce::String& path)
    {
        {
            // Lookup, insert and queueing share one lock, so a path is queued once however often
            // it is asked for. A failed entry stays in the map and is not tried again.
            const juce::ScopedLock sl (lock);
            if (const auto found = entries.find (path); found != entries.end())
                return found->second;

            auto entry = std::make_shared<Entry>();
            entries[path] = entry;
            queue.add (path);
            notify();
            return entry;
        }
    }

    void ThumbCache::run()
    {
        while (! threadShouldExit())
        {
            juce::String path;
            std::shared_ptr<Entry> entry;
            {
                const juce::ScopedLock sl (lock);
                if (! queue.isEmpty())
                {
                    path = queue[0];
                    queue.remove (0);
                    entry = entries[path];
                }
            }
            if (entry == nullptr)
            {
                // A notify() sent just before this wait is remembered by the thread's event, so a
                // new path does not sit out the half second.
                wait (500);
                continue;
            }

            auto reader = factory();
            {
                const juce::ScopedLock sl (lock);
                decoding = reader.get();
            }
            // A stop that came before the reader was registered above is seen here.
            if (reader != nullptr && threadShouldExit())
                reader->interrupt();

            const bool opened = reader != nullptr && reader->open (juce::File (path));
            if (! opened)
            {
                // Set before ready, so whoever sees ready also sees the failure. A factory that
                // returns null ends here too.
                entry->failed = true;
                entry->ready = true;
            }
            else
            {
                const double seconds = reader->duration();
                std::vector<juce::Image> frames;
                // Takes the middle of each of 12 equal parts: a video of 120 seconds gives 5, 15,
                // up to 115. A stop ends the loop early with fewer frames.
                for (int i = 0; i < framesPerVideo && ! threadShouldExit(); ++i)
                    frames.push_back (reader->frameAt ((i + 0.5) * seconds / framesPerVideo, frameWidth));
                entry->seconds = seconds;
                entry->frames = std::move (frames);
                entry->ready = true;

                // Copies selfWeak rather than self, which the destructor may be resetting on
                // another thread.
                std::weak_ptr<ThumbCache*> weak = selfWeak;
                juce::MessageManager::callAsync (
                    [weak]
                    {
                        if (const auto alive = weak.lock())
                            if ((*alive)->onReady)
                                (*alive)->onReady();
                    });
            }

            {
                const juce::ScopedLock sl (lock);
                decoding = nullptr;
            }
            reader.reset();
        }
    }
} // namespace zdaw
