/*
 * Checks a cache that hands out an entry at once and fills it with frames on a worker thread. Fake
 * readers, supplied through a factory, record requests, refuse to open or block, so most of the
 * tests need no video. An entry is shared with the caller and outlives the cache; its ready flag
 * says that the work is over, and failed says whether it went wrong. onReady arrives through the
 * message loop, so a test has to pump that loop to see it.
 */
#include "editors/ThumbCache.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
    using zdaw::ThumbCache;

    // What the readers of one test saw: files opened, frame times and widths asked for.
    struct Log
    {
        // The readers append from the cache's worker thread while the test reads from its own, so
        // both sides take this lock.
        std::mutex m;
        juce::StringArray opened;
        std::vector<double> times;
        std::vector<int> widths;
    };

    // A 60 s video of plain frames that records every request.
    struct RecordingReader : zdaw::ThumbReader
    {
        explicit RecordingReader (Log& l) : log (l) {}
        bool open (const juce::File& f) override
        {
            const std::lock_guard<std::mutex> g (log.m);
            log.opened.add (f.getFullPathName());
            return true;
        }
        double duration() const override { return 60.0; }
        juce::Image frameAt (double seconds, int maxWidth) override
        {
            {
                const std::lock_guard<std::mutex> g (log.m);
                log.times.push_back (seconds);
                log.widths.push_back (maxWidth);
            }
            // Keeps 16:9, so a request for 160 wide gives an image of 160 by 90.
            return juce::Image (juce::Image::ARGB, maxWidth, maxWidth * 9 / 16, true);
        }
        Log& log;
    };

    struct FailingReader : zdaw::ThumbReader
    {
        bool open (const juce::File&) override { return false; }
        double duration() const override { return 0.0; }
        juce::Image frameAt (double, int) override { return {}; }
    };

    // Blocks in its first frame until released or interrupted.
    struct BlockingReader : zdaw::ThumbReader
    {
        struct Shared
        {
            // entered tells the test that a decode is under way, release lets it go on. A signal
            // stays set until a wait takes it, so an interrupt that comes just before the wait is
            // not lost.
            juce::WaitableEvent entered, release;
            // Kept outside the reader, because the test reads it after the reader is gone.
            std::atomic<bool> destroyed{false};
        };
        explicit BlockingReader (Shared& s) : shared (s) {}
        ~BlockingReader() override { shared.destroyed = true; }
        bool open (const juce::File&) override { return true; }
        double duration() const override { return 60.0; }
        juce::Image frameAt (double, int) override
        {
            shared.entered.signal();
            // Waits without a time limit, so a cache that stopped without calling interrupt()
            // would leave its worker stuck here.
            shared.release.wait (-1);
            return {};
        }
        void interrupt() override { shared.release.signal(); }
        Shared& shared;
    };

    class ThumbCacheTest : public ztest::TempHomeTest
    {
    };

    TEST_F (ThumbCacheTest, DecodesEachPathOnceIntoTwelveFramesAcrossTheVideo)
    {
        // Declared before the cache, so it is destroyed after it: the readers hold a reference to
        // the log and may still be running until the cache has stopped.
        Log log;
        ThumbCache cache ([&log] { return std::make_unique<RecordingReader> (log); });
        int ready = 0;
        cache.onReady = [&ready] { ++ready; };

        const auto a = cache.get ("/v/a.mp4");
        EXPECT_FALSE (a->ready.load()); // at once, before any decode
        const auto again = cache.get ("/v/a.mp4");
        const auto b = cache.get ("/v/b.mp4");
        EXPECT_EQ (a, again); // two clips of one file share one entry
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ready == 2; }));
        EXPECT_EQ (cache.get ("/v/a.mp4"), a);

        const std::lock_guard<std::mutex> g (log.m);
        EXPECT_EQ (log.opened, juce::StringArray ({"/v/a.mp4", "/v/b.mp4"}));
        // Twelve frames for each of two files. The repeated requests for a.mp4 added none, neither
        // while it was waiting nor after it was done.
        ASSERT_EQ (log.times.size(), 24u);
        for (int i = 0; i < 12; ++i)
        {
            // The video is cut into twelve parts of 60 / 12 = 5 seconds and each frame is taken
            // from the middle of its part: 2.5, 7.5 and so on up to 57.5. The first twelve times
            // belong to a.mp4, as the files are decoded in the order of the requests.
            EXPECT_DOUBLE_EQ (log.times[(size_t) i], 2.5 + 5.0 * i);
            EXPECT_EQ (log.widths[(size_t) i], 160);
        }
        EXPECT_TRUE (a->ready.load());
        EXPECT_FALSE (a->failed.load());
        EXPECT_EQ (a->frames.size(), 12u);
        EXPECT_DOUBLE_EQ (a->seconds, 60.0);
    }

    TEST_F (ThumbCacheTest, AFileThatCannotBeOpenedIsMarkedFailedWithoutACallback)
    {
        ThumbCache cache ([] { return std::make_unique<FailingReader>(); });
        int ready = 0;
        cache.onReady = [&ready] { ++ready; };
        const auto entry = cache.get ("/v/broken.mp4");
        // A failed entry becomes ready too, so a caller that waits for ready does not wait
        // forever.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return entry->ready.load(); }));
        EXPECT_TRUE (entry->failed.load());
        EXPECT_TRUE (entry->frames.empty());
        // The condition is never true, so this just runs the message loop for 200 ms and gives an
        // unwanted callback the time to arrive.
        ztest::pumpUntil ([] { return false; }, 200);
        EXPECT_EQ (ready, 0);
    }

    TEST_F (ThumbCacheTest, StoppingMidDecodeInterruptsTheReaderAndEndsTheThread)
    {
        BlockingReader::Shared shared;
        std::shared_ptr<ThumbCache::Entry> entry;
        auto cache =
            std::make_unique<ThumbCache> ([&shared] { return std::make_unique<BlockingReader> (shared); });
        entry = cache->get ("/v/long.mp4");
        // Makes sure the worker is inside frameAt before the cache is destroyed. Without this wait
        // the stop could come before the decode had begun.
        ASSERT_TRUE (shared.entered.wait (5000));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        cache.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 4000.0);
        // The worker finished its loop and let its reader go: the thread ended, nobody killed it.
        EXPECT_TRUE (shared.destroyed.load());
        // The entry was completed with what was decoded before the stop.
        EXPECT_TRUE (entry->ready.load());
        // The interrupted call returned an empty image, which is still stored as the one frame;
        // the remaining eleven are not asked for.
        EXPECT_EQ (entry->frames.size(), 1u);
    }

    TEST_F (ThumbCacheTest, AReadyCallPostedBeforeTheCacheWentDoesNothing)
    {
        Log log;
        int ready = 0;
        auto cache =
            std::make_unique<ThumbCache> ([&log] { return std::make_unique<RecordingReader> (log); });
        cache->onReady = [&ready] { ++ready; };
        const auto entry = cache->get ("/v/a.mp4");
        // Wait without running the message loop, so the posted call is still pending.
        for (int i = 0; i < 500 && ! entry->ready.load(); ++i)
            juce::Thread::sleep (10);
        ASSERT_TRUE (entry->ready.load());
        cache.reset();
        // Delivers the pending call after its cache is gone: it has to notice that and leave
        // onReady alone.
        ztest::pumpUntil ([] { return false; }, 200);
        EXPECT_EQ (ready, 0);
    }

    TEST_F (ThumbCacheTest, RealVideoGivesTwelveSmallFramesAndABadFileFails)
    {
        const auto mp4 = tempHome.home().getChildFile ("testsrc.mp4");
        juce::ChildProcess ffmpeg;
        // Generates a minute of moving test picture at 320 by 180, which needs the ffmpeg program
        // to be installed on the machine.
        ASSERT_TRUE (ffmpeg.start (juce::StringArray{"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                                                     "-i", "testsrc=duration=60:size=320x180:rate=25",
                                                     "-pix_fmt", "yuv420p", mp4.getFullPathName()}));
        ASSERT_TRUE (ffmpeg.waitForProcessToFinish (120000));
        ASSERT_TRUE (mp4.existsAsFile());
        const auto text = tempHome.home().getChildFile ("not-a-video.mp4");
        ASSERT_TRUE (text.replaceWithText ("hello"));

        // Built without a factory, so the cache uses its own reader on the real files.
        ThumbCache cache;
        const auto entry = cache.get (mp4.getFullPathName());
        const auto bad = cache.get (text.getFullPathName());
        ASSERT_TRUE (ztest::pumpUntil ([&] { return entry->ready.load() && bad->ready.load(); }, 60000));
        EXPECT_FALSE (entry->failed.load());
        EXPECT_NEAR (entry->seconds, 60.0, 0.1);
        ASSERT_EQ (entry->frames.size(), 12u);
        for (const auto& frame : entry->frames)
        {
            ASSERT_TRUE (frame.isValid());
            EXPECT_EQ (frame.getWidth(), 160);
            // Scaling 320 by 180 down to a width of 160 keeps the proportions: 180 * 160 / 320 =
            // 90.
            EXPECT_EQ (frame.getHeight(), 90);
        }
        // The test picture moves: the first and the last frame differ.
        EXPECT_NE (entry->frames.front().getPixelAt (80, 80), entry->frames.back().getPixelAt (80, 80));
        EXPECT_TRUE (bad->failed.load());
    }
} // namespace
