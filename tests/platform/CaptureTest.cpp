/*
 * Checks how a capture device is found by name, what the real device list holds on a bare machine,
 * and how sources made by TestDevices behave. A source is opened with an entry taken from the
 * device list, then read sample by sample; a read can also report that nothing came, that the
 * source ended, or that it failed. Joining moves two open sources into one, whose samples carry
 * the index of their stream. The picture and sound tests need no hardware, since their devices
 * generate their content.
 */
#include "platform/Capture.h"

#include <gtest/gtest.h>

namespace capture = zplat::capture;

TEST (Capture, FindMatchesExactNamesThenBlackmagicOrAtemThenTheFirstForAutomatic)
{
    const juce::StringArray webcamThenBlackmagic { "HD Webcam", "Blackmagic Design" };
    const juce::StringArray webcamAndAudio { "HD Webcam", "USB Audio" };
    const juce::StringArray atem { "HD Webcam", "ATEM Mini", "Blackmagic Design" };
    const juce::StringArray twins { "Cam", "Cam" };

    // Rows point at the lists declared above, so one list can serve several rows; the pointer is
    // dereferenced without a check and may not be null.
    struct Case
    {
        const juce::StringArray* names;
        const char* wanted;
        int expected;
    };
    const juce::StringArray none;
    // An unknown name falls back only to a Blackmagic or ATEM entry: "Old Camera" gives 1 in the
    // first list but -1 beside "USB Audio". An empty name goes further and takes index 0 there.
    // With twin names the first one wins.
    const Case cases[] = {
        { &none, "", -1 },
        { &none, "HD Webcam", -1 },
        { &webcamThenBlackmagic, "", 1 },
        { &webcamThenBlackmagic, "HD Webcam", 0 },
        { &webcamThenBlackmagic, "Old Camera", 1 },
        { &webcamAndAudio, "", 0 },
        { &webcamAndAudio, "Old Camera", -1 },
        { &atem, "", 1 },
        { &atem, "atem mini", 1 },         // exact matching is case-sensitive; the rule then finds the first carrier
        { &atem, "Blackmagic Design", 2 },
        { &twins, "Cam", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (capture::find (*c.names, c.wanted), c.expected) << c.names->joinIntoString ("|") << " / " << c.wanted;
}

TEST (Capture, SystemDevicesFindNothingOnAMachineWithoutCaptureHardware)
{
    // This machine has no V4L2 node and no ALSA card: the real enumeration runs and is empty
    // (ALSA's "null" device is not a capture device).
    auto& system = capture::systemDevices();
    // These empty lists depend on the host, so a failure here can come from attached hardware
    // rather than from the code.
    EXPECT_TRUE (system.devices (capture::Kind::video).empty());
    EXPECT_TRUE (system.devices (capture::Kind::audio).empty());
    EXPECT_EQ (&capture::provider(), &system);

    // Only capture nodes are opened; nothing is opened from a name that is no device path.
    EXPECT_EQ (system.open (capture::Kind::video, { "x", "testsrc" }, {}), nullptr);
    EXPECT_EQ (system.open (capture::Kind::video, { "x", "/dev/video-none" }, {}), nullptr);
    EXPECT_EQ (system.open (capture::Kind::audio, { "x", "" }, {}), nullptr);
}

TEST (Capture, TestDevicesDeliverTimedPicturesAndSoundAndJoinBoth)
{
    // The third field is an FFmpeg filter description; its size and rates are what the stream
    // information must report below.
    capture::TestDevices devices ({ { "Test Video", capture::Kind::video, "testsrc2=size=320x240:rate=30" },
                                    { "Test Audio", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000" } });
    ASSERT_EQ (capture::namesOf (devices.devices (capture::Kind::video)), juce::StringArray ("Test Video"));
    const auto audios = devices.devices (capture::Kind::audio);
    ASSERT_EQ (capture::namesOf (audios), juce::StringArray ("Test Audio"));
    EXPECT_EQ (devices.open (capture::Kind::audio, devices.devices (capture::Kind::video)[0], {}), nullptr); // wrong kind

    auto video = devices.open (capture::Kind::video, devices.devices (capture::Kind::video)[0], {});
    ASSERT_NE (video, nullptr);
    ASSERT_EQ (video->numStreams(), 1);
    const auto info = video->stream (0);
    EXPECT_EQ (info.kind, capture::Kind::video);
    EXPECT_EQ (info.width, 320);
    EXPECT_EQ (info.height, 240);
    // The division is in whole numbers: 30/1 passes, while 30000/1001 would come out as 29 and
    // fail.
    EXPECT_EQ (info.rateNum / info.rateDen, 30);

    std::int64_t times[3] {};
    for (auto& t : times)
    {
        capture::Sample s;
        ASSERT_EQ (video->read (s), capture::Read::sample);
        EXPECT_NE (s.payload, nullptr);
        t = s.time;
    }
    // Times count in units of 100 ns: 10,000,000 / 30 is 333,333.3 for one picture, and the
    // tolerance of 1 absorbs the rounding.
    EXPECT_NEAR ((double) (times[2] - times[1]), 333333.0, 1.0);

    auto audio = devices.open (capture::Kind::audio, audios[0], {});
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->stream (0).sampleRate, 48000);
    // FFmpeg's sine filter makes one channel, so two here means the device converts the sound to
    // stereo.
    EXPECT_EQ (audio->stream (0).channels, 2);

    // Joined, paced as devices are (unpaced, pictures would fill the queue before any sound).
    capture::TestDevices paced ({ { "Paced Video", capture::Kind::video, "testsrc2=size=320x240:rate=30,realtime" },
                                  { "Paced Audio", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000,arealtime" } });
    video = paced.open (capture::Kind::video, paced.devices (capture::Kind::video)[0], {});
    audio = paced.open (capture::Kind::audio, paced.devices (capture::Kind::audio)[0], {});
    ASSERT_TRUE (video != nullptr && audio != nullptr);
    // The sources are handed over by join, which leaves the caller's video pointer null; from here
    // on only the joined source may be used.
    auto joined = paced.join (video, audio, {});
    ASSERT_NE (joined, nullptr);
    EXPECT_EQ (video, nullptr);
    ASSERT_EQ (joined->numStreams(), 2);
    EXPECT_EQ (joined->stream (1).kind, capture::Kind::audio);
    bool seen[2] {};
    // The loop stops as soon as both streams have delivered. The limit of 40 turns a silent stream
    // into a failed expectation instead of an endless loop.
    for (int i = 0; i < 40 && ! (seen[0] && seen[1]); ++i)
    {
        capture::Sample s;
        ASSERT_EQ (joined->read (s), capture::Read::sample);
        // The index is checked before it is used, as a failed ASSERT leaves the test before seen
        // is written out of bounds.
        ASSERT_TRUE (juce::isPositiveAndBelow (s.stream, 2));
        seen[s.stream] = true;
    }
    EXPECT_TRUE (seen[0] && seen[1]);

    // A stop ends every later read at once.
    joined->interrupt();
    capture::Sample s;
    EXPECT_EQ (joined->read (s), capture::Read::failed);
}

TEST (Capture, AReadEndsWhenKeepGoingSaysNoAndASourceThatEndsSaysSo)
{
    capture::TestDevices devices ({ { "Short", capture::Kind::video, "testsrc2=size=64x48:rate=30:duration=0.2" } });
    const auto entry = devices.devices (capture::Kind::video)[0];

    // The callback refers to this flag, so it is declared before the source and outlives it.
    std::atomic<bool> keep { true };
    auto source = devices.open (capture::Kind::video, entry, [&] { return keep.load(); });
    ASSERT_NE (source, nullptr);
    capture::Sample s;
    ASSERT_EQ (source->read (s), capture::Read::sample);
    keep = false;
    // Five of the six pictures are still to come, so the result is failed and not ended: the
    // caller stopped it.
    EXPECT_EQ (source->read (s), capture::Read::failed);

    source = devices.open (capture::Kind::video, entry, {});
    ASSERT_NE (source, nullptr);
    int samples = 0;
    capture::Read r;
    // A read without a sample is skipped, not taken for the end; the last value of r then tells an
    // ending from a failure.
    while ((r = source->read (s)) == capture::Read::sample || r == capture::Read::noSample)
        samples += r == capture::Read::sample ? 1 : 0;
    EXPECT_EQ (r, capture::Read::ended);
    // 0.2 s at 30 pictures a second gives 6; the reopened source starts from the beginning again.
    EXPECT_EQ (samples, 6);
}
