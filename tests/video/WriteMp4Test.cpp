/*
 * Exports short MP4 files from generated WAVs and checks the picture, the sound, the error text
 * and the files left on disk. Each test passes writeMp4 a callback that gets a time in seconds and
 * returns the image for it; the WAV's length decides how many times it is called. The two full
 * exports are then examined with probe and read back through extractAudio, the first also through
 * VideoReader's frameAt. The other tests make the export fail, stop or have nothing to write, and
 * compare the scratch folder's file list with what should be there.
 */
#include "VideoFixtures.h"

#include "tests/support/TempHome.h"
#include "video/core/VideoMF.h"

using namespace ztest::video;

namespace
{
    // The image is created without being cleared, so its pixels are undefined until clear fills
    // them. The format is a parameter because one test frame must come without an alpha channel.
    juce::Image solid (int width, int height, juce::Colour colour, juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        juce::Image image (format, width, height, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    class WriteMp4Test : public ScratchTest
    {
    };
}

TEST_F (WriteMp4Test, WritesFullHdH264WithAacThatReadsBack)
{
    const auto wav = writeWav (scratch ("sound.wav"), 48000.0, 2, 2.0);
    const auto mp4 = scratch ("export.mp4");

    // Frame n shows its number in colour; frame 7 is missing (black), frame 12 comes at half
    // size and frame 15 without alpha channel: both are taken as they come.
    std::vector<double> asked;
    auto frameFor = [&] (double t) {
        asked.push_back (t);
        // Rounds instead of truncating, as n / 25.0 * 25.0 may land a hair under n and would then
        // count as the previous frame.
        const int n = juce::roundToInt (t * 25.0);
        if (n == 7)
            return juce::Image();
        if (n == 12)
            return solid (960, 540, colourOfFrame (n));
        return solid (1920, 1080, colourOfFrame (n), n == 15 ? juce::Image::RGB : juce::Image::ARGB);
    };
    std::vector<float> progress;
    ASSERT_TRUE (zdaw::VideoReader::writeMp4 (mp4, wav, 1920, 1080, 25, frameFor,
                                              [&] (float p) { progress.push_back (p); }))
        << zdaw::VideoReader::lastError();

    // 2.0 s of sound at 25 fps gives 50 requests, in order and without repeats: 0, 0.04, 0.08 up
    // to 1.96. The count is asserted first because the rest of the test relies on it.
    ASSERT_EQ (asked.size(), 50u);
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_DOUBLE_EQ (asked[i], (double) i / 25.0);
    // The values fit a report at frames 0, 10, 20, 30 and 40 of 50. The end is not reported as
    // 1.0, so a caller cannot wait for that value.
    EXPECT_EQ (progress, (std::vector<float> { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f }));
    EXPECT_EQ (filesLeft(), (juce::StringArray { "export.mp4", "sound.wav" }));

    const auto probed = probe (mp4);
    const auto video = streamOfType (probed, "video");
    EXPECT_EQ (video["codec_name"].toString(), "h264");
    EXPECT_EQ ((int) video["width"], 1920);
    EXPECT_EQ ((int) video["height"], 1080);
    EXPECT_EQ (video["r_frame_rate"].toString(), "25/1");
    EXPECT_EQ (video["avg_frame_rate"].toString(), "25/1");
    // The first count comes from reading the stream, the second from what the container states; a
    // wrong sample table would make them differ.
    EXPECT_EQ (video["nb_read_frames"].toString(), "50");
    EXPECT_EQ (video["nb_frames"].toString(), "50");
    EXPECT_EQ (video["pix_fmt"].toString(), "yuv420p");
    EXPECT_EQ (video["field_order"].toString(), "progressive");
    EXPECT_EQ (video["sample_aspect_ratio"].toString(), "1:1");
    EXPECT_EQ (video["color_space"].toString(), "bt709");
    // Frame 49 starts at 1.96 s. If it had no duration of its own the stream would end there, 0.04
    // s short and far outside the tolerance.
    EXPECT_NEAR (video["duration"].toString().getDoubleValue(), 2.0, 0.001); // the last frame lasts too
    const auto audio = streamOfType (probed, "audio");
    EXPECT_EQ (audio["codec_name"].toString(), "aac");
    EXPECT_EQ (audio["sample_rate"].toString(), "48000");
    EXPECT_EQ ((int) audio["channels"], 2);
    EXPECT_NEAR (audio["bit_rate"].toString().getDoubleValue(), 192000.0, 30000.0);

    // The encoder's settings travel in the stream: an average of 8000 kbit/s.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp4.loadFileAsData (bytes));
    // The size is passed along because an MP4 holds zero bytes, at which a string built from the
    // pointer alone would end.
    const std::string content (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_NE (content.find ("rc=abr"), std::string::npos);
    // The space after the number belongs to the search: without it 80000 would match too.
    EXPECT_NE (content.find ("bitrate=8000 "), std::string::npos);

    zdaw::VideoReader reader;
    ASSERT_TRUE (reader.open (mp4));
    EXPECT_EQ (reader.width, 1920);
    EXPECT_EQ (reader.height, 1080);
    EXPECT_DOUBLE_EQ (reader.fps, 25.0);
    EXPECT_NEAR (reader.duration, 2.0, 0.05);
    // The chosen frames include the half-size one (12), the one without alpha (15) and the very
    // last (49). They skip ahead unevenly, so the reader has to find a frame by its time and not
    // by taking the next one.
    for (int n : { 0, 3, 12, 15, 33, 49 })
        EXPECT_EQ (frameNumberOf (reader.frameAt (n / 25.0, 320)), n) << n;
    // At width 320 a 16:9 picture is 180 high, so this is its middle. A sum of up to 12 over the
    // three channels leaves room for rounding in the colour conversion.
    const auto black = reader.frameAt (7 / 25.0, 320).getPixelAt (160, 90);
    EXPECT_LE (black.getRed() + black.getGreen() + black.getBlue(), 12);

    // The sound comes back at its length and level.
    const auto back = scratch ("back.wav");
    ASSERT_TRUE (zdaw::VideoReader::extractAudio (mp4, back, {}));
    const auto info = readWav (back);
    EXPECT_EQ (info.rate, 48000.0);
    EXPECT_EQ (info.channels, 2);
    EXPECT_NEAR ((double) info.length / 48000.0, 2.0, 0.05);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (info.rms[(size_t) ch], 0.25 / std::sqrt (2.0), 0.02) << ch;
}

TEST_F (WriteMp4Test, AMonoWavAt44100GivesStereoAt44100)
{
    const auto wav = writeWav (scratch ("mono.wav"), 44100.0, 1, 1.0);
    const auto mp4 = scratch ("small.mp4");
    // The null image is enough here, as this test is about the sound; 1 s at 25 fps still has to
    // give 25 frames.
    ASSERT_TRUE (zdaw::VideoReader::writeMp4 (mp4, wav, 320, 180, 25, [] (double) { return juce::Image(); }, {}))
        << zdaw::VideoReader::lastError();

    const auto probed = probe (mp4);
    EXPECT_EQ (streamOfType (probed, "video")["nb_read_frames"].toString(), "25");
    const auto audio = streamOfType (probed, "audio");
    EXPECT_EQ (audio["sample_rate"].toString(), "44100");
    EXPECT_EQ ((int) audio["channels"], 2);

    const auto back = scratch ("back.wav");
    ASSERT_TRUE (zdaw::VideoReader::extractAudio (mp4, back, {}));
    const auto info = readWav (back);
    // Asserted, as rms[1] is read below and needs a second channel.
    ASSERT_EQ (info.channels, 2);
    EXPECT_NEAR ((double) info.length / 44100.0, 1.0, 0.05);
    EXPECT_NEAR (info.rms[0], info.rms[1], 0.005); // the one channel on both sides
    EXPECT_NEAR (info.rms[0], 0.25 / std::sqrt (2.0), 0.02);
}

TEST_F (WriteMp4Test, RefusalsSayWhyAndLeaveNoFile)
{
    const auto wav48 = writeWav (scratch ("48k.wav"), 48000.0, 2, 0.2);
    const auto wav96 = writeWav (scratch ("96k.wav"), 96000.0, 2, 0.2);
    const auto wav22 = writeWav (scratch ("22k.wav"), 22050.0, 2, 0.2);
    const auto garbage = scratch ("garbage.wav");
    // Starts with the letters of a WAV header but has no valid chunks after them, so a check of
    // the first four bytes alone would let it through.
    garbage.replaceWithText (juce::String::repeatedString ("RIFF but not ", 100));
    // Taken after the four input files are written, so that any file a refused export leaves
    // behind shows up as a difference.
    const auto before = filesLeft();

    struct Case
    {
        juce::File mp4, wav;
        int width, height, fps;
        juce::String error;
    };
    const auto mp4 = scratch ("out.mp4");
    // Each row spoils one argument and keeps the others valid, so the expected text belongs to
    // that argument alone. Width 321 is refused because 4:2:0 video halves the colour planes and
    // needs even sizes.
    const Case cases[] = {
        { mp4, wav96, 320, 180, 25, "AAC: sample rate 96000 niet ondersteund (gebruik 44.1 of 48 kHz)" },
        { mp4, wav22, 320, 180, 25, "AAC: sample rate 22050 niet ondersteund (gebruik 44.1 of 48 kHz)" },
        { mp4, scratch ("missing.wav"), 320, 180, 25, "WAV niet leesbaar" },
        { mp4, garbage, 320, 180, 25, "WAV niet leesbaar" },
        { mp4, tempHome.home(), 320, 180, 25, "WAV niet leesbaar" },
        { scratch ("no folder").getChildFile ("out.mp4"), wav48, 320, 180, 25, "Kan MP4 niet maken" },
        { tempHome.home(), wav48, 320, 180, 25, "Kan MP4 niet maken" },
        { mp4, wav48, 321, 180, 25, "H.264-encoder accepteert het beeld niet" },
        { mp4, wav48, 320, 0, 25, "H.264-encoder accepteert het beeld niet" },
        { mp4, wav48, 320, 180, 0, "H.264-encoder accepteert het beeld niet" },
    };
    for (const auto& c : cases)
    {
        int frames = 0;
        EXPECT_FALSE (zdaw::VideoReader::writeMp4 (c.mp4, c.wav, c.width, c.height, c.fps, [&] (double) {
            ++frames;
            return juce::Image();
        }, {}));
        EXPECT_EQ (zdaw::VideoReader::lastError(), c.error);
        // With the 0.2 s WAV a valid export would ask for 5 frames; none asked means the refusal
        // comes before any picture is rendered.
        EXPECT_EQ (frames, 0);
        EXPECT_EQ (filesLeft(), before) << c.error;
    }
}

TEST_F (WriteMp4Test, AnEmptyWavWritesNoFrame)
{
    const auto wav = writeWav (scratch ("empty.wav"), 48000.0, 2, 0.0);
    const auto mp4 = scratch ("empty.mp4");
    int frames = 0;
    const bool written = zdaw::VideoReader::writeMp4 (mp4, wav, 320, 180, 25, [&] (double) {
        ++frames;
        return juce::Image();
    }, {});
    EXPECT_EQ (frames, 0);
    // The result is that of finishing the file; either way no stray file stays.
    EXPECT_EQ (mp4.existsAsFile(), written);
    // The WAV itself counts as one file, the finished MP4 as the second.
    EXPECT_EQ (filesLeft().size(), written ? 2 : 1);
}

TEST_F (WriteMp4Test, AFileThatCannotBeFinishedIsRemoved)
{
    // While the export runs, a folder appears under the file's name: the finished file cannot
    // take its place.
    const auto wav = writeWav (scratch ("sound.wav"), 48000.0, 2, 0.4);
    const auto mp4 = scratch ("out.mp4");
    EXPECT_FALSE (zdaw::VideoReader::writeMp4 (mp4, wav, 320, 180, 25, [&] (double t) {
        // 0.4 s gives 10 frames; the first time above 0.3 is frame 8 at 0.32 s. Creating the inner
        // file also creates its parent, so out.mp4 becomes a folder while the export is still
        // running.
        if (t > 0.3)
            mp4.getChildFile ("in the way").create();
        return juce::Image();
    }, {}));
    EXPECT_EQ (zdaw::VideoReader::lastError(), "MP4 afronden mislukt");
    EXPECT_TRUE (mp4.getChildFile ("in the way").existsAsFile());
    // The folder out.mp4 still exists at this point, but filesLeft lists neither it nor the file
    // inside. What this line rules out is a leftover of the export next to the WAV.
    EXPECT_EQ (filesLeft(), juce::StringArray { "sound.wav" });
}

TEST_F (WriteMp4Test, AStopRequestRemovesThePartlyWrittenFile)
{
    // The export takes no stop argument: the request reaches it through the exit flag of the
    // juce::Thread it runs on, so it has to run on such a thread.
    struct Worker : juce::Thread
    {
        Worker (juce::File m, juce::File w) : juce::Thread ("mp4 stop test"), mp4 (m), wav (w) {}
        void run() override
        {
            result = zdaw::VideoReader::writeMp4 (mp4, wav, 320, 180, 25, [this] (double t) {
                // Raised at frame 10 of 50, so a part of the file has been handled and 39 frames
                // are still to come.
                if (t >= 0.4)
                    signalThreadShouldExit();
                return juce::Image();
            }, {});
            error = zdaw::VideoReader::lastError();
        }
        juce::File mp4, wav;
        // Starts as true, so a thread that never got to the export cannot pass for a stopped one.
        bool result = true;
        juce::String error;
    };

    const auto wav = writeWav (scratch ("sound.wav"), 48000.0, 2, 2.0);
    // An older file of that name stays as it was.
    const auto mp4 = scratch ("out.mp4");
    mp4.replaceWithText ("older export");

    Worker worker (mp4, wav);
    worker.startThread();
    // The worker's fields have no lock; they may be read only after the thread has ended.
    ASSERT_TRUE (worker.waitForThreadToExit (20000));
    EXPECT_FALSE (worker.result);
    EXPECT_EQ (worker.error, "Afgebroken");
    EXPECT_EQ (mp4.loadFileAsString(), "older export");
    EXPECT_EQ (filesLeft(), (juce::StringArray { "out.mp4", "sound.wav" }));
}
