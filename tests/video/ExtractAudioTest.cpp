/*
 * Runs zdaw::VideoReader::extractAudio on generated videos and checks the WAV on disk, the
 * progress values and the text that lastError() gives after a failure. Each test writes to its
 * scratch folder and compares filesLeft() with the exact names expected, so a stray temporary file
 * fails it too. The tests cover good sources, failing ones, an existing target and a stop request
 * from a running thread.
 */
#include "VideoFixtures.h"

#include "tests/support/TempHome.h"
#include "video/core/VideoMF.h"

using namespace ztest::video;

namespace
{
    class ExtractAudioTest : public ScratchTest
    {
    };
}

TEST_F (ExtractAudioTest, WritesTheSoundAs16BitWavAtTheSourceRate)
{
    struct Case
    {
        juce::File video;
        double rate;
        int channels;
        double seconds;
        std::vector<double> rms; // a sine of amplitude a has an RMS of a / sqrt 2
    };
    // An amplitude of 0.125 gives an RMS of about 0.0884, and the 10 % tolerance below then allows
    // about 0.0088 either way.
    const double r = 1.0 / std::sqrt (2.0);
    const Case cases[] = {
        { colourVideo(), 48000.0, 2, 5.0, { 0.125 * r, 0.125 * r } },
        { monoVideo(), 44100.0, 1, 1.0, { 0.125 * r } },
        { surroundVideo(), 48000.0, 2, 1.0, { 0.1 * r, 0.2 * r } }, // front left and right only
    };

    for (const auto& c : cases)
    {
        const auto wav = scratch ("sound.wav");
        std::vector<float> progress;
        ASSERT_TRUE (zdaw::VideoReader::extractAudio (c.video, wav, [&] (float p) { progress.push_back (p); }))
            << c.video.getFileName() << ": " << zdaw::VideoReader::lastError();

        const auto info = readWav (wav);
        ASSERT_TRUE (info.read);
        EXPECT_EQ (info.rate, c.rate);
        EXPECT_EQ (info.channels, c.channels);
        EXPECT_EQ (info.bits, 16);
        // The 0.05 s is 2400 samples at 48 kHz, room for the padding that AAC adds in whole
        // frames.
        EXPECT_NEAR ((double) info.length / c.rate, c.seconds, 0.05) << c.video.getFileName();
        for (size_t ch = 0; ch < c.rms.size(); ++ch)
            EXPECT_NEAR (info.rms[ch], c.rms[ch], 0.1 * c.rms[ch]) << c.video.getFileName() << " channel " << ch;

        ASSERT_FALSE (progress.empty());
        EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
        EXPECT_GE (progress.front(), 0.0f);
        EXPECT_LE (progress.back(), 1.0f);
        EXPECT_GT (progress.back(), 0.9f);
        EXPECT_EQ (filesLeft(), juce::StringArray { "sound.wav" });
        // The name is reused, so without this the next case could find the earlier sound.
        wav.deleteFile();
    }
}

TEST_F (ExtractAudioTest, FailuresLeaveNoFileAndSayWhy)
{
    const auto garbage = scratch ("garbage.mp4");
    garbage.replaceWithText (juce::String::repeatedString ("not a video ", 300));

    struct Case
    {
        juce::File video;
        juce::String error;
    };
    // Building this table already writes odd.mkv, which is why filesLeft() lists it from the first
    // pass on.
    const Case cases[] = {
        { scratch ("missing.mp4"), "Kan video niet openen" },
        { garbage, "Kan video niet openen" },
        { tempHome.home(), "Kan video niet openen" },
        { silentVideo(), "Deze video heeft geen geluid" },
        { emptySoundVideo(), "Geen geluid gelezen uit deze video" }, // a sound stream without one sample
        { unknownCodec (scratch ("odd.mkv"), false), "Geen audio-decoder voor deze video" },
    };
    for (const auto& c : cases)
    {
        const auto wav = scratch ("out.wav");
        EXPECT_FALSE (zdaw::VideoReader::extractAudio (c.video, wav, {})) << c.video.getFileName();
        EXPECT_EQ (zdaw::VideoReader::lastError(), c.error) << c.video.getFileName();
        EXPECT_FALSE (wav.exists());
        EXPECT_EQ (filesLeft(), (juce::StringArray { "garbage.mp4", "odd.mkv" }));
    }
}

TEST_F (ExtractAudioTest, AFailedExtractionKeepsAnEarlierFileOfThatName)
{
    const auto wav = scratch ("out.wav");
    ASSERT_TRUE (zdaw::VideoReader::extractAudio (monoVideo(), wav, {}));
    const auto before = wav.loadFileAsString();

    // This source has a sound stream and fails only for want of samples, later than a file that
    // cannot be opened.
    EXPECT_FALSE (zdaw::VideoReader::extractAudio (emptySoundVideo(), wav, {}));
    EXPECT_EQ (wav.loadFileAsString(), before);

    // A good one replaces it.
    ASSERT_TRUE (zdaw::VideoReader::extractAudio (colourVideo(), wav, {}));
    // Two channels prove the replacement, since the earlier file came from the mono video.
    EXPECT_EQ (readWav (wav).channels, 2);
    EXPECT_EQ (filesLeft(), juce::StringArray { "out.wav" });
}

TEST_F (ExtractAudioTest, AStopRequestAbandonsTheExtraction)
{
    struct Worker : juce::Thread
    {
        explicit Worker (juce::File w) : juce::Thread ("extract stop test"), wav (w) {}
        void run() override
        {
            // No stop flag is passed in: the request reaches extractAudio only through the state
            // of the juce::Thread it runs on.
            result = zdaw::VideoReader::extractAudio (colourVideo(), wav, [this] (float p) {
                if (p > 0.2f)
                    signalThreadShouldExit();
            });
            error = zdaw::VideoReader::lastError();
        }
        juce::File wav;
        // Starts as true so that a run that never assigns it fails the check.
        bool result = true;
        juce::String error;
    };

    Worker worker (scratch ("out.wav"));
    worker.startThread();
    ASSERT_TRUE (worker.waitForThreadToExit (20000));
    EXPECT_FALSE (worker.result);
    EXPECT_EQ (worker.error, "Afgebroken");
    EXPECT_TRUE (filesLeft().isEmpty());
}
