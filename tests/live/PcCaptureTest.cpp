/*
 * Tests the PC capture recorder from start to saved file, first against fakes and then against
 * FFmpeg's generated devices. In the fake half a rig hands the recorder its devices, writer, clock
 * and status callback. A test calls start, polls until the recorder thread reaches a state, calls
 * stop and compares the writer's log and the statuses with exact values. In the other half the
 * recorder uses its default backend with a substituted device provider, and ffprobe reads the
 * resulting files. The recorder thread and the test share the log and the status list, each under
 * its own mutex, and the rig has to outlive the recorder that points into it.
 */
#include "live/core/PcCapture.h"
#include "platform/ChildProcess.h"
#include "tests/live/CaptureFakes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace capture = zplat::capture;
using Recorder = zlive::CaptureRecorder;
using ztest::ScriptDevices;

namespace
{
    const juce::File ffprobe ("/usr/bin/ffprobe");

    // ffprobe's view of a file: streams and format as JSON; void when it cannot read the file.
    juce::var probe (const juce::File& file)
    {
        zplat::ChildProcess p;
        if (! p.start ({ ffprobe.getFullPathName(), "-v", "error", "-show_streams", "-show_format", "-of", "json", file.getFullPathName() }))
            return {};
        // The output is drained before the wait, because a child blocked on a full pipe would not
        // exit.
        const auto out = p.readAllOutput();
        p.waitForExit (5000);
        return juce::JSON::parse (out);
    }

    juce::var streamOf (const juce::var& probed, const juce::String& type)
    {
        // A void or malformed probe has no array here, so a failed ffprobe run looks the same as a
        // missing stream: both give void.
        if (auto* streams = probed["streams"].getArray())
            for (auto& s : *streams)
                if (s["codec_type"].toString() == type)
                    return s;
        return {};
    }

    // A writer that keeps what it was given; the file appears at finish.
    struct ScriptWriter : capture::Writer
    {
        struct Log
        {
            // Guards streams and written, which the recorder fills while a test may be polling.
            // The other fields are set before a start, or read once the recorder has ended.
            std::mutex m;
            juce::StringArray streams;
            std::vector<std::pair<int, std::int64_t>> written;
            // Non-zero makes the step fail. failWriteAt is instead the number of samples already
            // kept when a write is refused, and -1 matches no size. With 1, the first sample is
            // kept and the second refused; the size then stays at 1, so later writes fail too.
            int failCreate = 0, failVideo = 0, failWriteAt = -1, failFinish = 0;
            int finished = 0;
        };
        // Shared with the rig, so a test can still read the results after the recorder has
        // destroyed its writer.
        std::shared_ptr<Log> log;
        juce::File file;
        int streams = 0;

        bool create (const juce::File& f) override
        {
            file = f;
            return log->failCreate == 0;
        }
        int addVideo (int w, int h, int num, int den, int bitRate) override
        {
            const std::lock_guard<std::mutex> l (log->m);
            log->streams.add ("video " + juce::String (w) + "x" + juce::String (h) + " " + juce::String (num) + "/" + juce::String (den) + " " + juce::String (bitRate));
            // The request is logged even when it is refused, but a refusal uses up no index. The
            // stream added first gets 0 and the next one 1.
            return log->failVideo != 0 ? -1 : streams++;
        }
        int addAudio (int rate, int channels, int bitRate) override
        {
            const std::lock_guard<std::mutex> l (log->m);
            log->streams.add ("audio " + juce::String (rate) + " " + juce::String (channels) + " " + juce::String (bitRate));
            return streams++;
        }
        bool begin() override { return true; }
        bool write (int stream, const capture::Sample&, std::int64_t time) override
        {
            const std::lock_guard<std::mutex> l (log->m);
            if ((int) log->written.size() == log->failWriteAt)
                return false;
            log->written.emplace_back (stream, time);
            return true;
        }
        bool finish() override
        {
            ++log->finished;
            // With failFinish set the && stops early, so no file appears on disk.
            return log->failFinish == 0 && file.replaceWithText ("mp4");
        }
    };

    // Scripted devices and writer, the test's clock, and every status the recorder set.
    struct RecorderRig
    {
        ScriptDevices devices;
        std::shared_ptr<ScriptWriter::Log> log = std::make_shared<ScriptWriter::Log>();
        std::mutex statusLock;
        juce::StringArray statuses;
        // juce::Time counts months from 0, so 4 is May. The clock stands still unless a test
        // changes it.
        juce::Time now { 2024, 4, 1, 20, 15, 7 }; // 1 May 2024, 20:15:07 local time

        // The callbacks capture this, so the rig must be declared before the recorder and outlive
        // it. The writer callback reads log when it is called, so a log replaced between
        // recordings is the one the next writer fills.
        Recorder::Backend backend()
        {
            Recorder::Backend b;
            b.provider = [this] () -> capture::Provider& { return devices; };
            b.writer = [this] {
                auto w = std::make_unique<ScriptWriter>();
                w->log = log;
                return w;
            };
            b.clock = [this] { return now; };
            b.onStatus = [this] (const juce::String& s) {
                const std::lock_guard<std::mutex> l (statusLock);
                statuses.add (s);
            };
            return b;
        }

        // Returns a copy made under the lock, so the caller can compare it while the recorder goes
        // on adding statuses.
        juce::StringArray seen()
        {
            const std::lock_guard<std::mutex> l (statusLock);
            return statuses;
        }

        // Polls every 2 ms. The condition is tested before the deadline, so it runs at least once,
        // and it must take its own locks for anything the recorder thread changes.
        static bool waitFor (std::function<bool()> condition, int timeoutMs = 5000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                juce::Thread::sleep (2);
            }
            return true;
        }

        // isRecording is already true during "Starting...", so only the status text shows that
        // devices and file are open.
        static bool recordingStarted (Recorder& r) { return r.getStatus().startsWith ("Recording"); }
    };

    struct RecorderTest : ztest::TempHomeTest, RecorderRig
    {
        juce::File folder() const { return tempHome.documents().getChildFile ("Sorvantix").getChildFile ("Recordings"); }
    };
}

TEST_F (RecorderTest, BothCopiesShareTheCodeWithTheirOwnThreadAndFolder)
{
    svx::zavo::PcCapture module;
    zavo::PcCapture instrument;
    EXPECT_EQ (module.getThreadName(), "Sorvantix PC RE");
    EXPECT_EQ (instrument.getThreadName(), "ZavoVST PC REC");
    EXPECT_EQ (svx::zavo::PcCapture::recordingsFolder(), folder());
    EXPECT_EQ (zavo::PcCapture::recordingsFolder(), tempHome.documents().getChildFile ("ZavoVST").getChildFile ("Recordings"));
    // folder() only builds a path, so this checks that the directory is on disk before any
    // recording has started.
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (module.getStatus(), "Idle");
    EXPECT_EQ (module.getKbps(), 16000);
    EXPECT_FALSE (module.isRecording());
}

TEST_F (RecorderTest, KbpsIsKeptWithin2000And60000AndTheWriterGetsItTimes1000)
{
    // Both limits are tried exactly, along with values beyond them: 2000 and 2001 stay as they
    // are, 0 and -5 rise to 2000, and 100000 drops to 60000.
    const std::pair<int, int> cases[] = { { 0, 2000 }, { -5, 2000 }, { 2000, 2000 }, { 2001, 2001 }, { 16000, 16000 }, { 60000, 60000 }, { 100000, 60000 } };
    for (const auto& [given, kept] : cases)
        EXPECT_EQ (Recorder::clampKbps (given), kept) << given;

    svx::zavo::PcCapture rec (backend());
    rec.start ({}, {}, 100000);
    EXPECT_EQ (rec.getKbps(), 60000);
    ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
    rec.stop();
    ASSERT_EQ (log->streams.size(), 2);
    // 100000 was asked for and 60000 kept, so the writer gets 60000 * 1000 = 60000000 bits per
    // second. The limit applies to video; audio has its own rate below.
    EXPECT_EQ (log->streams[0], "video 1280x720 25/1 60000000");
    EXPECT_EQ (log->streams[1], "audio 48000 2 192000");
}

TEST_F (RecorderTest, FilesStartedWithinOneSecondAreNumbered)
{
    svx::zavo::PcCapture rec (backend());
    juce::StringArray names;
    // The rig's clock does not move, so the three starts share one time stamp and only the suffix
    // can tell their files apart. The first file has none and numbering begins at _2.
    for (int i = 0; i < 3; ++i)
    {
        rec.start ({}, {}, 16000);
        ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
        rec.stop();
        names.add (rec.getOutputFile().getFileName());
        EXPECT_EQ (rec.getStatus(), "Saved " + names[i]);
        EXPECT_EQ (rec.getOutputFile().getParentDirectory(), folder());
    }
    const auto stamp = now.formatted ("%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ (stamp, "2024-05-01_20-15-07");
    EXPECT_EQ (names, juce::StringArray ("ATEM_" + stamp + ".mp4", "ATEM_" + stamp + "_2.mp4", "ATEM_" + stamp + "_3.mp4"));
}

TEST_F (RecorderTest, StatusesFollowInOrderAndAStartWhileRecordingSavesTheFirstFileFirst)
{
    // The device listing waits for the test, so "Starting..." is seen before the thread goes on.
    juce::WaitableEvent listed { true };
    // The event is manual-reset, so the single signal below also lets the second start's listing
    // through. It is declared before the recorder because the recorder's thread waits on it.
    devices.onList = [&] { listed.wait (5000); };
    svx::zavo::PcCapture rec (backend());
    rec.start ({}, {}, 16000);
    EXPECT_EQ (rec.getStatus(), "Starting...");
    EXPECT_TRUE (rec.isRecording()); // starting counts as recording
    listed.signal();
    ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
    // Taken before the next start, after which getOutputFile names the second file.
    const auto first = rec.getOutputFile();

    // There is no stop in between: start itself has to finish the running file before it opens
    // another. The empty audio name still falls back to the switcher's audio.
    rec.start ("HD Webcam", "", 16000);
    ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
    EXPECT_TRUE (first.existsAsFile());
    rec.stop();
    const auto second = rec.getOutputFile();
    EXPECT_NE (first, second);

    // "Saved" for the first file must come before the second "Starting...", which shows that the
    // two recordings do not overlap.
    EXPECT_EQ (seen(), (juce::StringArray { "Starting...", "Recording Blackmagic Design + Blackmagic Audio", "Saved " + first.getFileName(),
                                            "Starting...", "Recording HD Webcam + Blackmagic Audio", "Saved " + second.getFileName() }));
    EXPECT_FALSE (rec.isRecording());
    EXPECT_EQ (log->finished, 2);
}

TEST_F (RecorderTest, OneTimeBaseFromTheFirstSampleOfAnyStream)
{
    // Stream 0 is video, 1 audio: the first audio sample sets the base, an earlier video sample
    // is dropped, the rest keep their distance from it.
    devices.script = { { 1, 5000000 }, { 0, 4800000 }, { 1, 5200000 }, { 0, 5100000 }, { 2, 5300000 } };
    svx::zavo::PcCapture rec (backend());
    rec.start ({}, {}, 16000);
    ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (log->m); return log->written.size() >= 3; }));
    // Times are in units of 100 ns. The last video sample lies 5100000 - 5000000 = 100000 after
    // the base, which is 0.01 s; the audio sample at 200000 does not push the value to 0.02.
    EXPECT_NEAR (rec.elapsedSeconds.load(), 0.01, 1e-9);
    rec.stop();
    // The writer put video first and audio second.
    const std::vector<std::pair<int, std::int64_t>> expected { { 1, 0 }, { 1, 200000 }, { 0, 100000 } };
    // 4800000 would land at -200000 and is dropped. The sample of stream 2 has no stream in the
    // writer and must not show up either.
    EXPECT_EQ (log->written, expected);
}

TEST_F (RecorderTest, WithoutAnAudioDeviceTheRecordingHasNoAudio)
{
    devices.audioNames.clear();
    // The first sample, at 10, becomes the base, so the second is written at 400000, or 0.04 s:
    // one frame at 25 per second.
    devices.script = { { 0, 10 }, { 0, 400010 } };
    svx::zavo::PcCapture rec (backend());
    rec.start ({}, {}, 16000);
    ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (log->m); return log->written.size() >= 2; }));
    EXPECT_EQ (rec.getStatus(), "Recording Blackmagic Design (no audio)");
    rec.stop();
    EXPECT_EQ (log->streams, juce::StringArray ("video 1280x720 25/1 16000000"));
    EXPECT_NEAR (rec.elapsedSeconds.load(), 0.04, 1e-9);
}

// "No audio" records no sound even where a switcher's audio device is there to fall back to.
TEST_F (RecorderTest, NoAudioChosenRecordsNoSoundBesideASwitchersAudio)
{
    // Without an audio device the recording would be silent anyway, and the test would prove
    // nothing.
    ASSERT_FALSE (devices.audioNames.isEmpty());
    devices.script = { { 0, 10 }, { 0, 400010 } };
    svx::zavo::PcCapture rec (backend());
    // noAudioDevice is a choice of its own. An empty name means pick a device, and would have
    // recorded the switcher's audio.
    rec.start ({}, zlive::CaptureRecorder::noAudioDevice, 16000);
    ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (log->m); return log->written.size() >= 2; }));
    EXPECT_EQ (rec.getStatus(), "Recording Blackmagic Design (no audio)");
    rec.stop();
    EXPECT_EQ (log->streams, juce::StringArray ("video 1280x720 25/1 16000000"));
}

TEST_F (RecorderTest, FailuresReportTheirStatusAndEndTheThread)
{
    struct Case
    {
        const char* what;
        std::function<void (RecorderRig&)> arrange;
        const char* video;
        juce::String status;
    };
    // Each case breaks one step of the start. In the unknown-name case a webcam is present but
    // must not be used in place of the camera asked for; only a switcher's device serves as
    // fallback.
    const Case cases[] = {
        { "no device layer", [] (RecorderRig& t) { t.devices.isAvailable = false; }, "", "Media Foundation not available" },
        { "no video device", [] (RecorderRig& t) { t.devices.videoNames.clear(); }, "", "No ATEM / webcam found (connect the ATEM by USB)" },
        { "unknown name, no Blackmagic", [] (RecorderRig& t) { t.devices.videoNames = { "HD Webcam" }; }, "Old Camera", "No ATEM / webcam found (connect the ATEM by USB)" },
        { "cannot open", [] (RecorderRig& t) { t.devices.openVideo = false; }, "", "Could not open Blackmagic Design" },
        { "cannot create", [] (RecorderRig& t) { t.log->failCreate = 1; }, "", "Could not create " },
        { "format refused", [] (RecorderRig& t) { t.log->failVideo = 1; t.devices.audioNames.clear(); }, "", "The ATEM video format is not supported" },
    };
    for (const auto& c : cases)
    {
        // A fresh rig for each case keeps one failure from leaking into the next. It is declared
        // before the recorder, which refers to it.
        RecorderRig t;
        c.arrange (t);
        svx::zavo::PcCapture rec (t.backend());
        rec.start (c.video, {}, 16000);
        ASSERT_TRUE (waitFor ([&] { return ! rec.isThreadRunning(); })) << c.what;
        // The file name is known only after start, so the "Could not create " entry holds just the
        // prefix and is completed here.
        const auto expected = c.status == "Could not create " ? c.status + rec.getOutputFile().getFileName() : c.status;
        EXPECT_EQ (rec.getStatus(), expected) << c.what;
        EXPECT_FALSE (rec.running.load()) << c.what;
        EXPECT_FALSE (rec.getOutputFile().exists()) << c.what;
    }
}

TEST_F (RecorderTest, AFailedWriteOrFinishReportsCouldNotSave)
{
    {
        devices.script = { { 0, 0 }, { 0, 400000 }, { 0, 800000 } };
        // The sample at 0 is kept and the one at 400000 refused, which ends the thread without a
        // call to stop.
        log->failWriteAt = 1;
        svx::zavo::PcCapture rec (backend());
        rec.start ({}, {}, 16000);
        ASSERT_TRUE (waitFor ([&] { return ! rec.isThreadRunning(); }));
        EXPECT_EQ (rec.getStatus(), "Could not save " + rec.getOutputFile().getFileName());
        EXPECT_FALSE (rec.running.load());
        EXPECT_EQ (log->finished, 1); // what was written is still finalised
    }
    {
        // The new log clears failWriteAt, while the three scripted samples stay, so this time all
        // of them are written and only finish fails.
        log = std::make_shared<ScriptWriter::Log>();
        log->failFinish = 1;
        svx::zavo::PcCapture rec (backend());
        rec.start ({}, {}, 16000);
        ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (log->m); return log->written.size() >= 3; }));
        rec.stop();
        EXPECT_EQ (rec.getStatus(), "Could not save " + rec.getOutputFile().getFileName());
    }
    {
        // Stopped before any sample: nothing was lost, so it is saved.
        devices.script.clear();
        log = std::make_shared<ScriptWriter::Log>();
        log->failFinish = 1;
        svx::zavo::PcCapture rec (backend());
        rec.start ({}, {}, 16000);
        ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
        rec.stop();
        EXPECT_EQ (rec.getStatus(), "Saved " + rec.getOutputFile().getFileName());
    }
}

TEST_F (RecorderTest, StopEndsABlockedReadPromptly)
{
    svx::zavo::PcCapture rec (backend());
    rec.start ({}, {}, 16000);
    ASSERT_TRUE (waitFor ([&] { return recordingStarted (rec); }));
    // Timed from after the recording has begun, so that opening the devices does not count towards
    // the limit.
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (rec.stop());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 500.0);
}

TEST_F (RecorderTest, TheSystemsDevicesAreNoneHere)
{
    // No V4L2 node and no ALSA card on this machine: the lists are empty and a start finds no device.
    EXPECT_TRUE (svx::zavo::PcCapture::listVideoDevices().isEmpty());
    EXPECT_TRUE (svx::zavo::PcCapture::listAudioDevices().isEmpty());
    // Built without a backend, so it asks the system for devices. The test relies on the machine
    // having none.
    zavo::PcCapture rec;
    rec.start ({}, {}, 16000);
    ASSERT_TRUE (waitFor ([&] { return ! rec.isThreadRunning(); }));
    EXPECT_EQ (rec.getStatus(), "No ATEM / webcam found (connect the ATEM by USB)");
}

namespace
{
    // FFmpeg's generated sources as the switcher's USB output and an audio input.
    struct TestDeviceTest : RecorderTest
    {
        // The realtime filters pace the sources like live devices, and duration=1 makes one of
        // them end after a second, as if unplugged. The webcam comes first, so a default start
        // that picks the second entry shows that the choice goes by name and not by position.
        capture::TestDevices lavfi { {
            { "HD Webcam", capture::Kind::video, "testsrc2=size=320x240:rate=25,realtime" },
            { "Blackmagic Test Video", capture::Kind::video, "testsrc2=size=1920x1080:rate=30,realtime" },
            { "Short Blackmagic", capture::Kind::video, "testsrc2=size=320x240:rate=30:duration=1,realtime" },
            { "Test Audio", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000,arealtime" },
        } };

        void SetUp() override
        {
            if (! ffprobe.existsAsFile())
                GTEST_SKIP() << "ffprobe is not installed";
            capture::setProvider (&lavfi);
        }
        // The provider is a global pointer to a member of this fixture, so it must be cleared
        // before the fixture is destroyed.
        void TearDown() override { capture::setProvider (nullptr); }

        // The ASSERT returns from this helper only; the calling test carries on after a missing
        // file. Duration may differ by 0.25 s, but the start must be within 1 ms of zero.
        static void expectPlayable (const juce::File& file, int width, int height, const juce::String& rate, double seconds, bool audio)
        {
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
            const auto probed = probe (file);
            const auto v = streamOf (probed, "video");
            EXPECT_EQ (v["codec_name"].toString(), "h264");
            EXPECT_EQ ((int) v["width"], width);
            EXPECT_EQ ((int) v["height"], height);
            EXPECT_EQ (v["r_frame_rate"].toString(), rate);
            const auto a = streamOf (probed, "audio");
            if (audio)
            {
                EXPECT_EQ (a["codec_name"].toString(), "aac");
                EXPECT_EQ (a["sample_rate"].toString(), "48000");
                EXPECT_EQ ((int) a["channels"], 2);
            }
            else
                EXPECT_TRUE (a.isVoid());
            EXPECT_NEAR (probed["format"]["start_time"].toString().getDoubleValue(), 0.0, 0.001);
            EXPECT_NEAR (probed["format"]["duration"].toString().getDoubleValue(), seconds, 0.25);
        }
    };
}

TEST_F (TestDeviceTest, Records1080pH264AndAacThatFfprobeReads)
{
    svx::zavo::PcCapture rec;
    EXPECT_EQ (svx::zavo::PcCapture::listVideoDevices(), (juce::StringArray { "HD Webcam", "Blackmagic Test Video", "Short Blackmagic" }));
    rec.start ({}, "Test Audio", 8000);
    // Waits for recorded media time, not wall time, so a slow encoder gets up to 15 s to reach 1.5
    // s.
    ASSERT_TRUE (waitFor ([&] { return rec.elapsedSeconds.load() >= 1.5; }, 15000)) << rec.getStatus();
    EXPECT_EQ (rec.getStatus(), "Recording Blackmagic Test Video + Test Audio");
    ASSERT_TRUE (rec.stop());
    const auto file = rec.getOutputFile();
    EXPECT_EQ (rec.getStatus(), "Saved " + file.getFileName());
    // elapsedSeconds is read after stop, when it no longer moves, and so can be compared with the
    // finished file.
    expectPlayable (file, 1920, 1080, "30/1", rec.elapsedSeconds.load(), true);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left
}

TEST_F (TestDeviceTest, ALostDeviceLeavesAPlayableFileAndTheDestructorFinalisesOne)
{
    juce::File lost, dropped;
    {
        svx::zavo::PcCapture rec;
        rec.start ("Short Blackmagic", "Test Audio", 4000);
        ASSERT_TRUE (waitFor ([&] { return ! rec.isThreadRunning(); }, 15000));
        EXPECT_EQ (rec.getStatus(), "Capture stopped (device lost)");
        EXPECT_FALSE (rec.running.load());
        lost = rec.getOutputFile();
        expectPlayable (lost, 320, 240, "30/1", rec.elapsedSeconds.load(), true);
        // The source gives 30 frames, the last at 29/30 = 0.97 s, so more than 0.8 s shows that
        // nearly all of it was kept.
        EXPECT_GT (rec.elapsedSeconds.load(), 0.8);

        // The same recorder is used again after a lost device, which must not prevent another
        // start.
        rec.start ("HD Webcam", "Nobody", 4000); // an unknown audio name falls to no audio here
        ASSERT_TRUE (waitFor ([&] { return rec.elapsedSeconds.load() >= 0.5; }, 15000)) << rec.getStatus();
        EXPECT_EQ (rec.getStatus(), "Recording HD Webcam (no audio)");
        // No stop follows: the recorder is destroyed at the closing brace while still recording,
        // so its path has to be copied out first.
        dropped = rec.getOutputFile();
    }
    expectPlayable (dropped, 320, 240, "25/1", 0.5, false);
}
