#include "VideoFixtures.h"

#include "tests/support/TempHome.h"
#include "video/core/VideoMF.h"

#include <sys/stat.h>

using namespace ztest::video;

namespace
{
    // The frame that a request for time t must show in a 25 fps file: the first frame that
    // lies no more than half a frame before t.
    int frameFor (double t)
    {
        return (int) std::ceil ((t - 0.02) * 25.0 - 1e-9);
    }

    bool everyPixelOpaque (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 255)
                    return false;
        return true;
    }

    class VideoReaderTest : public ztest::TempHomeTest
    {
    protected:
        juce::File scratch (const juce::String& name) const { return tempHome.home().getChildFile (name); }
    };
}

TEST_F (VideoReaderTest, OpenGivesSizeRateAndDuration)
{
    zdaw::VideoReader reader;
    EXPECT_FALSE (reader.ok);
    EXPECT_DOUBLE_EQ (reader.fps, 25.0);
    EXPECT_EQ (reader.lastPos, -1.0);
    EXPECT_FALSE (reader.frameAt (0.0, 0).isValid()); // nothing open

    ASSERT_TRUE (reader.open (colourVideo()));
    EXPECT_TRUE (reader.ok);
    EXPECT_EQ (reader.width, 320);
    EXPECT_EQ (reader.height, 180);
    EXPECT_DOUBLE_EQ (reader.fps, 25.0);
    EXPECT_NEAR (reader.duration, 5.0, 0.1);

    reader.close();
    EXPECT_FALSE (reader.ok);
    EXPECT_EQ (reader.width, 320); // size and duration outlive the close
    EXPECT_NEAR (reader.duration, 5.0, 0.1);
    EXPECT_FALSE (reader.frameAt (1.0, 0).isValid());
}

TEST_F (VideoReaderTest, FramesShowTheirTimeInOpaqueArgb)
{
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (colourVideo()));
    const auto last = frameFor (reader.duration - 0.05);

    struct Case
    {
        double t;
        int frame;
    };
    // In an order that makes the reader seek both ways and read on.
    const Case cases[] = { { 0.0, 0 }, { 1.0, 25 }, { 1.03, 26 }, { 1.05, 26 }, { 3.51, 88 }, { 0.52, 13 },
                           { -3.0, 0 }, { 99.0, last }, { 4.91, 123 }, { 2.0, 50 } };
    for (const auto& c : cases)
    {
        const auto image = reader.frameAt (c.t, 0);
        ASSERT_TRUE (image.isValid()) << c.t;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (image.getWidth(), 320);
        EXPECT_EQ (image.getHeight(), 180);
        EXPECT_EQ (frameNumberOf (image), c.frame) << "t = " << c.t;
        EXPECT_TRUE (everyPixelOpaque (image)) << c.t;
    }
    EXPECT_EQ (last, 124);
}

TEST_F (VideoReaderTest, ForwardRequestsReadOnAndJumpsSeek)
{
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (colourVideo()));

    ASSERT_TRUE (reader.frameAt (1.0, 0).isValid());
    EXPECT_EQ (reader.seeksMade(), 1); // the first request always seeks

    // Playback, one frame after the other: never a seek.
    for (int i = 1; i <= 25; ++i)
    {
        const double t = 1.0 + 0.04 * i;
        EXPECT_EQ (frameNumberOf (reader.frameAt (t, 0)), 25 + i);
        EXPECT_LE (reader.readsOfLastRequest(), 20);
    }
    EXPECT_EQ (reader.seeksMade(), 1);

    struct Step
    {
        double t;
        bool seeks;
    };
    const Step steps[] = {
        { 2.9, false }, // 0.9 s ahead: reads on
        { 4.0, true },  // more than a second ahead
        { 3.0, true },  // back by a second
        { 2.998, false }, // within half a frame before the one shown: that frame again
        { 2.97, true },  // back to the frame before
    };
    for (const auto& step : steps)
    {
        const int before = reader.seeksMade();
        EXPECT_EQ (frameNumberOf (reader.frameAt (step.t, 0)), frameFor (step.t)) << step.t;
        EXPECT_EQ (reader.seeksMade() - before, step.seeks ? 1 : 0) << step.t;
    }

    // A reopened file starts over with a seek.
    ASSERT_TRUE (reader.open (colourVideo()));
    EXPECT_EQ (reader.lastPos, -1.0);
    const int before = reader.seeksMade();
    EXPECT_EQ (frameNumberOf (reader.frameAt (2.0, 0)), 50);
    EXPECT_EQ (reader.seeksMade(), before + 1);
}

TEST_F (VideoReaderTest, ARequestWithinTheShownFrameKeepsIt)
{
    // A player asks about every 15 ms, faster than the frames change, and a stopped one asks
    // for the same time again: the frame follows the clock, never runs ahead, never seeks.
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (colourVideo()));
    ASSERT_EQ (frameNumberOf (reader.frameAt (1.0, 0)), 25);
    const int seeks = reader.seeksMade();

    // Start off the half-frame boundaries, where rounding would decide.
    for (double t = 1.001; t < 2.5; t += 0.015)
        ASSERT_EQ (frameNumberOf (reader.frameAt (t, 0)), frameFor (t)) << "t = " << t;
    EXPECT_EQ (reader.seeksMade(), seeks);

    const auto again = reader.lastPos;
    EXPECT_EQ (frameNumberOf (reader.frameAt (again, 160)), frameFor (again));
    EXPECT_EQ (reader.readsOfLastRequest(), 0);
}

TEST_F (VideoReaderTest, FramesAreScaledDownToTheAskedWidth)
{
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (fullHdVideo()));
    ASSERT_EQ (reader.width, 1920);

    struct Case
    {
        int maxWidth, width, height;
    };
    const Case cases[] = { { 0, 1920, 1080 }, { -5, 1920, 1080 }, { 5000, 1920, 1080 }, { 1920, 1920, 1080 },
                           { 160, 160, 90 }, { 1, 1, 1 } };
    for (const auto& c : cases)
    {
        const auto image = reader.frameAt (0.1, c.maxWidth);
        ASSERT_TRUE (image.isValid()) << c.maxWidth;
        EXPECT_EQ (image.getWidth(), c.width) << c.maxWidth;
        EXPECT_EQ (image.getHeight(), c.height) << c.maxWidth;
        EXPECT_TRUE (everyPixelOpaque (image));
    }

    // The height is rounded down: 180 x 100 / 320 = 56.25.
    ASSERT_TRUE (reader.open (colourVideo()));
    const auto small = reader.frameAt (1.0, 100);
    EXPECT_EQ (small.getWidth(), 100);
    EXPECT_EQ (small.getHeight(), 56);
    EXPECT_EQ (frameNumberOf (small), 25);
}

TEST_F (VideoReaderTest, OtherContainersAndCodecsKeepTheirTimes)
{
    struct Case
    {
        juce::File file;
    };
    const juce::StringArray h264 { "-c:v", "libx264", "-crf", "12", "-g", "25" };
    const Case cases[] = {
        { colourVideoAs (".mov", h264) },
        { colourVideoAs (".m4v", h264) },
        { colourVideoAs (".mkv", h264) },
        { colourVideoAs (".ts", h264) }, // MPEG-TS starts its clock at 1.4 s
        { colourVideoAs (".avi", { "-c:v", "mpeg4", "-q:v", "2", "-g", "25" }) },
        { colourVideoAs (".webm", { "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "10",
                                    "-b:v", "0", "-g", "25" }) },
    };
    for (const auto& c : cases)
    {
        zdaw::VideoReader reader;
        ASSERT_TRUE (reader.open (c.file)) << c.file.getFileName() << ": " << zdaw::VideoReader::lastError();
        EXPECT_EQ (reader.width, 320);
        EXPECT_DOUBLE_EQ (reader.fps, 25.0) << c.file.getFileName();
        EXPECT_NEAR (reader.duration, 2.0, 0.1) << c.file.getFileName();
        for (double t : { 0.0, 1.0, 1.53, 0.41, 1.81, 0.0 })
            EXPECT_EQ (frameNumberOf (reader.frameAt (t, 0)), frameFor (t)) << c.file.getFileName() << " at " << t;
    }
}

TEST_F (VideoReaderTest, AStreamWithoutDurationAlwaysShowsItsFirstFrame)
{
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (rawH264()));
    EXPECT_EQ (reader.duration, 0.0);
    EXPECT_EQ (reader.width, 320);
    for (double t : { 0.0, 1.5, -1.0, 0.0, 0.7, 10.0 })
        EXPECT_EQ (frameNumberOf (reader.frameAt (t, 0)), 0) << t;
}

TEST_F (VideoReaderTest, ARequestReadsAtMost600Samples)
{
    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (longGopVideo()));

    // 4 s lies 100 frames after the only key frame: found.
    EXPECT_EQ (frameNumberOf (reader.frameAt (4.0, 0)), 100);
    // 28 s would take 700 reads from there.
    EXPECT_FALSE (reader.frameAt (28.0, 0).isValid());
    EXPECT_EQ (reader.readsOfLastRequest(), zdaw::VideoReader::maxReadsPerFrame);
    // The reader stands where it stopped, at about 24 s; 28 s is within reach now.
    EXPECT_GT (reader.lastPos, 20.0);
    EXPECT_TRUE (reader.frameAt (reader.lastPos + 0.5, 0).isValid());
}

TEST_F (VideoReaderTest, DamagedFilesGiveWhatTheyHold)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (colourVideoIndexFirst().loadFileAsData (bytes));
    const auto size = bytes.getSize();

    // Cut off after 60 %: the frames up to the cut come, later ones are null images.
    const auto cut = scratch ("cut.mp4");
    cut.replaceWithData (bytes.getData(), size * 6 / 10);
    {
        zdaw::VideoReader reader;
        ASSERT_TRUE (reader.open (cut));
        EXPECT_EQ (frameNumberOf (reader.frameAt (0.51, 0)), 13);
        EXPECT_FALSE (reader.frameAt (4.8, 0).isValid());
        EXPECT_EQ (reader.lastPos, -1.0);
        EXPECT_EQ (frameNumberOf (reader.frameAt (0.51, 0)), 13); // and it seeks back from the end

        const auto wav = scratch ("cut.wav");
        EXPECT_TRUE (zdaw::VideoReader::extractAudio (cut, wav, {}));
        const auto info = readWav (wav);
        EXPECT_GT (info.length, 0);
        EXPECT_LT (info.length, 48000 * 5);
    }

    // Noise over the middle third: every request gives an image or a null one, nothing worse.
    juce::Random random (3);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = size / 3; i < 2 * size / 3; ++i)
        data[i] = (juce::uint8) random.nextInt (256);
    const auto noisy = scratch ("noisy.mp4");
    noisy.replaceWithData (bytes.getData(), size);
    zdaw::VideoReader reader;
    if (reader.open (noisy))
    {
        int shown = 0;
        for (int i = 0; i < 125; i += 3)
            shown += reader.frameAt (i / 25.0, 160).isValid() ? 1 : 0;
        for (double t : { 4.0, 0.2, 2.5, 1.0 })
            shown += reader.frameAt (t, 0).isValid() ? 1 : 0;
        EXPECT_GT (shown, 0);
    }
}

TEST_F (VideoReaderTest, FilesThatCannotBeOpenedNameThemselves)
{
    const auto garbage = scratch ("garbage.mp4");
    juce::Random random (7);
    juce::MemoryBlock bytes (4096);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    garbage.replaceWithData (bytes.getData(), bytes.getSize());

    const auto folder = scratch ("folder.mp4");
    folder.createDirectory();
    const auto fifo = scratch ("fifo.mp4");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        juce::String error;
    };
    const Case cases[] = {
        { scratch ("missing.mp4"), "Kan video niet openen: missing.mp4" },
        { garbage, "Kan video niet openen: garbage.mp4" },
        { folder, "Kan video niet openen: folder.mp4" },
        { fifo, "Kan video niet openen: fifo.mp4" }, // would block forever in a plain open
        { scratch ("http:127.0.0.1:9"), "Kan video niet openen: http:127.0.0.1:9" },
        { soundOnly(), "Geen decoder voor " + soundOnly().getFileName() + " (HEVC? installeer HEVC-video-extensies)" },
        { unknownCodec (scratch ("odd codec.mkv"), true),
          "Geen decoder voor odd codec.mkv (HEVC? installeer HEVC-video-extensies)" },
    };

    zdaw::VideoReader reader;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (reader.open (colourVideo()));
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (reader.open (c.file)) << c.file.getFullPathName();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
        EXPECT_EQ (zdaw::VideoReader::lastError(), c.error);
        EXPECT_FALSE (reader.ok); // the earlier file is closed too
        EXPECT_FALSE (reader.frameAt (1.0, 0).isValid());
    }
}

TEST_F (VideoReaderTest, ContainersReachOnlyLocalFiles)
{
    // A playlist saved under a video's name that points at a server: the demuxer may use the
    // file protocol only, so nothing connects.
    juce::StreamingSocket server;
    ASSERT_TRUE (server.createListener (0, "127.0.0.1"));
    const int port = server.getBoundPort();
    ASSERT_GT (port, 0);

    const auto playlist = scratch ("playlist.m3u8");
    playlist.replaceWithText ("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:" + juce::String (port)
                              + "/a.ts\n#EXT-X-ENDLIST\n");
    const auto concat = scratch ("concat.mp4");
    concat.replaceWithText ("ffconcat version 1.0\nfile 'http://127.0.0.1:" + juce::String (port) + "/b.mp4'\n");

    for (const auto& file : { playlist, concat })
    {
        zdaw::VideoReader reader;
        EXPECT_FALSE (reader.open (file) && reader.frameAt (0.0, 0).isValid()) << file.getFileName();
        EXPECT_EQ (server.waitUntilReady (true, 200), 0) << "a connection came in for " << file.getFileName();
    }
}

TEST_F (VideoReaderTest, AStopRequestEndsOpenAndRead)
{
    struct Worker : juce::Thread
    {
        Worker() : juce::Thread ("video stop test") {}
        void run() override
        {
            zdaw::VideoReader reader;
            openedBeforeStop = reader.open (colourVideo());
            frameBeforeStop = reader.frameAt (0.5, 0).isValid();
            signalThreadShouldExit();
            frameAfterStop = reader.frameAt (3.5, 0).isValid();
            openedAfterStop = zdaw::VideoReader().open (colourVideo());
        }
        bool openedBeforeStop = false, frameBeforeStop = false, frameAfterStop = true, openedAfterStop = true;
    };

    Worker worker;
    worker.startThread();
    ASSERT_TRUE (worker.waitForThreadToExit (20000));
    EXPECT_TRUE (worker.openedBeforeStop);
    EXPECT_TRUE (worker.frameBeforeStop);
    EXPECT_FALSE (worker.frameAfterStop);
    EXPECT_FALSE (worker.openedAfterStop);
}

TEST_F (VideoReaderTest, LastErrorIsSharedAcrossThreads)
{
    // Many threads fail at once; every copy read back is one whole text.
    const juce::String texts[] = { "Kan video niet openen: a.mp4", "Kan video niet openen: bb.mp4" };
    std::vector<std::unique_ptr<juce::Thread>> threads;
    std::atomic<int> torn { 0 };
    for (int i = 0; i < 4; ++i)
    {
        struct Failer : juce::Thread
        {
            Failer (juce::File f, const juce::String* t, std::atomic<int>& bad)
                : juce::Thread ("failer"), file (f), texts (t), torn (bad)
            {
            }
            void run() override
            {
                for (int n = 0; n < 200; ++n)
                {
                    zdaw::VideoReader reader;
                    reader.open (file);
                    const auto text = zdaw::VideoReader::lastError();
                    if (text != texts[0] && text != texts[1])
                        ++torn;
                }
            }
            juce::File file;
            const juce::String* texts;
            std::atomic<int>& torn;
        };
        threads.push_back (std::make_unique<Failer> (scratch (i % 2 == 0 ? "a.mp4" : "bb.mp4"), texts, torn));
    }
    for (auto& t : threads)
        t->startThread();
    for (auto& t : threads)
        EXPECT_TRUE (t->waitForThreadToExit (20000));
    EXPECT_EQ (torn.load(), 0);
}
