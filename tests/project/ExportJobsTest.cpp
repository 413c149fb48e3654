#include "tests/project/ExportFixture.h"

#include "app/core/Settings.h"

#include <thread>

using ztest::ExportTest;

namespace
{
    // Runs the body on a thread of its own, as an export job does, and waits for it.
    template <typename Body>
    void onJobThread (Body&& body)
    {
        std::thread job (std::forward<Body> (body));
        job.join();
    }

    juce::StringArray childNames (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    float largestDifference (const ztest::ReadBack& a, const ztest::ReadBack& b)
    {
        if (a.frames != b.frames)
            return 1.0e9f;
        float d = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < (int) a.frames; ++i)
                d = std::max (d, std::abs (a.audio.getSample (c, i) - b.audio.getSample (c, i)));
        return d;
    }
}

// Kick (0), Video (1) and a muted Bass (2): the stems 01 Kick.wav and 03 Bass.wav in a new
// numbered folder, each with its track alone; progress runs through each stem's third; the
// mute comes back.
TEST_F (ExportTest, StemsOfEveryTrackButVideo)
{
    auto* kick = sineTrack ("Kick", sineFile ("k", 1000.0, 0.5f, 44100.0), 0, 2);
    auto* video = engine.addTrack (zdaw::Track::videoKind, "Video", 7);
    video->clips.push_back (ztest::patternClip (0, 2, 0));
    video->clips.back().file = "/films/clip.mp4";
    auto* bass = sineTrack ("Bass", sineFile ("b", 200.0, 0.3f, 44100.0), 0, 2);
    bass->mute = true;

    const auto job = engine.exportJob();
    engine.projectName = "Renamed while the job runs";
    std::vector<float> progress;
    zdaw::StemResult result;
    onJobThread ([&] { result = engine.exportStems (job, [&] (float p) { progress.push_back (p); }); });

    EXPECT_EQ (result.folder, zdaw::Settings::exportFolder().getChildFile ("Song stems x01"));
    EXPECT_EQ (result.written, 2);
    EXPECT_EQ (result.failed, 0);
    EXPECT_TRUE (result.ok());
    EXPECT_EQ (childNames (result.folder), juce::StringArray ({ "01 Kick.wav", "03 Bass.wav" }));

    const auto kickStem = ztest::readAudio (result.folder.getChildFile ("01 Kick.wav"));
    const auto bassStem = ztest::readAudio (result.folder.getChildFile ("03 Bass.wav"));
    EXPECT_EQ (kickStem.frames, ztest::renderFrames (10.0, 120.0, 44100.0, 256));
    EXPECT_NEAR (kickStem.rms (20000, 60000), 0.5 * 0.5 / std::sqrt (2.0), 0.005);
    EXPECT_NEAR (bassStem.rms (20000, 60000), 0.3 * 0.5 / std::sqrt (2.0), 0.005);

    ASSERT_FALSE (progress.empty());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    for (const float p : progress)
        EXPECT_TRUE (p <= 1.0f / 3.0f + 1.0e-6f || p >= 2.0f / 3.0f) << p;
    EXPECT_NEAR (progress.back(), 1.0f, 1.0e-6f);

    EXPECT_TRUE (bass->mute.load());
    EXPECT_FALSE (kick->mute.load() || kick->solo.load() || bass->solo.load());
}

// The job finds its tracks by identity: a moved track keeps its stem, a removed one is counted
// as failed and logged, so is a stem that cannot be written; a track added meanwhile is
// silenced for the stems and given back its flags, and so is the user's own solo.
TEST_F (ExportTest, StemsFollowTheirTracksAndCountFailures)
{
    auto* a = sineTrack ("A", sineFile ("a", 1000.0, 0.5f, 44100.0), 0, 2);
    sineTrack ("B", sineFile ("b", 300.0, 0.4f, 44100.0), 0, 2);
    auto* c = sineTrack ("C", sineFile ("c", 200.0, 0.3f, 44100.0), 0, 2);
    auto* d = sineTrack ("D", sineFile ("d", 500.0, 0.6f, 44100.0), 0, 2);
    c->solo = true;

    const auto job = engine.exportJob();
    engine.moveTrack (0, 1);      // B A C D
    engine.removeTrack (0);       // A C D
    engine.moveTrack (2, -1);     // A D C
    auto* e = sineTrack ("E", sineFile ("e", 700.0, 0.6f, 44100.0), 0, 2);
    e->mute = true;

    const auto folder = tempHome.home().getChildFile ("stems");
    ASSERT_TRUE (folder.getChildFile ("04 D.wav").getChildFile ("keep").create().wasOk());   // cannot be replaced

    zdaw::StemResult result;
    onJobThread ([&] { result = engine.exportStems (job, nullptr, folder); });

    EXPECT_EQ (result.folder, folder);
    EXPECT_EQ (result.written, 2);
    EXPECT_EQ (result.failed, 2);
    EXPECT_FALSE (result.ok());
    EXPECT_EQ (childNames (folder), juce::StringArray ({ "01 A.wav", "03 C.wav", "04 D.wav" }));
    EXPECT_TRUE (folder.getChildFile ("04 D.wav").isDirectory());
    EXPECT_NEAR (ztest::readAudio (folder.getChildFile ("01 A.wav")).rms (20000, 60000), 0.25 / std::sqrt (2.0), 0.005);
    EXPECT_NEAR (ztest::readAudio (folder.getChildFile ("03 C.wav")).rms (20000, 60000), 0.15 / std::sqrt (2.0), 0.005);
    EXPECT_TRUE (logText().contains ("export: stem mislukt"));

    EXPECT_TRUE (c->solo.load());
    EXPECT_TRUE (e->mute.load());
    EXPECT_FALSE (a->solo.load() || d->solo.load() || e->solo.load() || a->mute.load() || d->mute.load());
}

// Between two stems the job's solo stands while no render holds the engine lock: the engine
// stays offline all that time, so the audio callback (which tries the lock and then looks at the
// offline flag) never plays one stem's track alone to the listener.
TEST_F (ExportTest, TheCallbackNeverPlaysAStemSoloBetweenRenders)
{
    for (const char* name : { "A", "B", "C", "D" })
        sineTrack (name, sineFile (name, 500.0, 0.4f, 44100.0), 0, 2);

    const auto job = engine.exportJob();
    std::atomic<bool> done { false };
    int looks = 0, soloSeenOnline = 0;
    std::thread callback ([&]
    {
        while (! done.load())
        {
            if (engine.lock.tryEnter())
            {
                bool anySolo = false;
                for (auto& t : engine.tracks)
                    anySolo = anySolo || t->solo.load();
                ++looks;
                if (anySolo && ! engine.offline.load())
                    ++soloSeenOnline;
                engine.lock.exit();
            }
            std::this_thread::yield();
        }
    });

    zdaw::StemResult result;
    onJobThread ([&] { result = engine.exportStems (job, nullptr); });
    done = true;
    callback.join();

    EXPECT_EQ (result.written, 4);
    EXPECT_GT (looks, 0);
    EXPECT_EQ (soloSeenOnline, 0);
    EXPECT_FALSE (engine.offline.load());
    for (auto& t : engine.tracks)
        EXPECT_FALSE (t->solo.load());
}

//==============================================================================
// The FLAC export: the dry render as 24-bit FLAC at the device rate beside the WAV exports,
// under the first free WAV name; a second export gets "-2".
TEST_F (ExportTest, FlacReadsBackAsTheSong)
{
    sineTrack ("SINE", sineFile ("s", 1000.0, 0.5f, 44100.0), 0, 1);
    const auto job = engine.exportJob();

    juce::File flac;
    bool ok = false;
    onJobThread ([&] { ok = engine.exportFlac (job, flac); });
    ASSERT_TRUE (ok);
    EXPECT_EQ (flac, zdaw::Settings::exportFolder().getChildFile ("Song x01.flac"));

    const auto back = ztest::readAudio (flac);
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (back.channels, 2);
    EXPECT_EQ (back.bits, 24);
    EXPECT_DOUBLE_EQ (back.rate, 44100.0);
    EXPECT_EQ (back.frames, ztest::renderFrames (6.0, 120.0, 44100.0, 256));

    const auto wav = tempHome.home().getChildFile ("same.wav");
    ASSERT_TRUE (engine.exportWav (wav, nullptr, 0, -1));
    EXPECT_LT (largestDifference (back, ztest::readAudio (wav)), 1.0e-6f);

    juce::File second;
    onJobThread ([&] { ok = engine.exportFlac (job, second); });
    ASSERT_TRUE (ok);
    EXPECT_EQ (second.getFileName(), "Song x01-2.flac");
}

//==============================================================================
// The bounce renders the track alone with its sends off (the same samples as a solo export with
// sends at 0, not those with the reverb), gives every flag and send back, and the completion
// adds "<name> AUDIO" playing the file with the source's mix, the source muted.
TEST_F (ExportTest, BounceRendersTheTrackDryAndAddsItsAudioTrack)
{
    auto* kick = engine.addTrack (zdaw::Track::kickKind, "KICK", 3);
    kick->clips.push_back (ztest::noteClip (0, 1, { { 0.0, 0.5, 36, 127 }, { 2.0, 0.5, 36, 110 } }));
    kick->kick->params.click = 0.0f;   // the click is noise: without it two renders match exactly
    kick->vol = 0.7f;
    kick->pan = -0.3f;
    kick->sendA = 0.5f;
    kick->sendB = 0.25f;
    auto* pad = sineTrack ("PAD", sineFile ("p", 300.0, 0.4f, 44100.0), 0, 2);
    pad->solo = true;

    const auto job = engine.exportJob();
    juce::String text;
    bool ok = false;
    onJobThread ([&] { ok = engine.bounceTrack (job, 0, text); });
    ASSERT_TRUE (ok) << text;
    const juce::File file (text);
    EXPECT_EQ (file, zdaw::Settings::folder().getChildFile ("Bounce").getChildFile ("Song KICK x01.wav"));
    const auto bounce = ztest::readAudio (file);
    ASSERT_TRUE (bounce.ok);
    EXPECT_EQ (bounce.frames, ztest::renderFrames (10.0, 120.0, 44100.0, 256));

    EXPECT_FLOAT_EQ (kick->sendA.load(), 0.5f);
    EXPECT_FLOAT_EQ (kick->sendB.load(), 0.25f);
    EXPECT_TRUE (pad->solo.load());
    EXPECT_FALSE (kick->solo.load() || kick->mute.load() || pad->mute.load());

    // What a dry solo of the kick sounds like, and what it sounds like with its reverb.
    pad->solo = false;
    kick->solo = true;
    kick->sendA = 0.0f;
    kick->sendB = 0.0f;
    const auto dryFile = tempHome.home().getChildFile ("dry.wav");
    ASSERT_TRUE (engine.exportWav (dryFile, nullptr, 0, -1));
    kick->sendA = 0.5f;
    const auto wetFile = tempHome.home().getChildFile ("wet.wav");
    ASSERT_TRUE (engine.exportWav (wetFile, nullptr, 0, -1));
    EXPECT_EQ (largestDifference (bounce, ztest::readAudio (dryFile)), 0.0f);
    EXPECT_GT (largestDifference (bounce, ztest::readAudio (wetFile)), 1.0e-3f);
    pad->solo = true;
    kick->solo = false;
    kick->sendB = 0.25f;

    auto* added = engine.bounceAdd (job, 0, file);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added, engine.tracks.back().get());
    EXPECT_EQ (added->kind, zdaw::Track::audioKind);
    EXPECT_EQ (added->name, "KICK AUDIO");
    EXPECT_EQ (added->colour, 3);
    EXPECT_FLOAT_EQ (added->vol.load(), 0.7f);
    EXPECT_FLOAT_EQ (added->pan.load(), -0.3f);
    EXPECT_FLOAT_EQ (added->sendA.load(), 0.5f);
    EXPECT_FLOAT_EQ (added->sendB.load(), 0.25f);
    ASSERT_EQ (added->clips.size(), 1u);
    EXPECT_EQ (added->clips[0].start, 0);
    EXPECT_EQ (added->clips[0].len, 2);
    EXPECT_EQ (added->clips[0].file, file.getFullPathName());
    EXPECT_FLOAT_EQ (added->clips[0].gain, 1.0f);
    EXPECT_TRUE (kick->mute.load());
    EXPECT_FALSE (added->mute.load());
}

// Audio and video tracks and indexes outside the job are refused; a drum track bounces; the
// completion finds its source by identity: when it is gone, the audio track comes from the job's
// copy and no other track is muted. A file that is not there adds nothing.
TEST_F (ExportTest, BounceRefusesAudioAndVideoAndFindsItsSourceByIdentity)
{
    sineTrack ("LOOP", sineFile ("l", 300.0, 0.4f, 44100.0), 0, 2);
    engine.addTrack (zdaw::Track::videoKind, "VIDEO", 7);
    auto* drums = engine.addTrack (zdaw::Track::drumsKind, "DRUMS", 2);
    drums->clips.push_back (ztest::patternClip (0, 1, 0));
    drums->vol = 0.6f;
    drums->sendA = 0.2f;

    const auto job = engine.exportJob();
    for (const int index : { -1, 0, 1, 3 })
    {
        juce::String text;
        EXPECT_FALSE (engine.bounceTrack (job, index, text));
        EXPECT_EQ (text, "Kies een instrumentspoor");
    }
    EXPECT_EQ (zdaw::Settings::folder().getChildFile ("Bounce").getNumberOfChildFiles (juce::File::findFiles), 0);

    juce::String text;
    bool ok = false;
    onJobThread ([&] { ok = engine.bounceTrack (job, 2, text); });
    ASSERT_TRUE (ok) << text;

    engine.removeTrack (2);
    auto* other = engine.addTrack (zdaw::Track::kickKind, "OTHER", 1);
    EXPECT_EQ (engine.bounceAdd (job, 2, juce::File (text + ".missing")), nullptr);
    auto* added = engine.bounceAdd (job, 2, juce::File (text));
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->name, "DRUMS AUDIO");
    EXPECT_EQ (added->colour, 2);
    EXPECT_FLOAT_EQ (added->vol.load(), 0.6f);
    EXPECT_FLOAT_EQ (added->sendA.load(), 0.2f);
    for (const auto& t : engine.tracks)
        EXPECT_FALSE (t->mute.load()) << t->name;
    EXPECT_FALSE (other->mute.load());
}

// A bounce whose file cannot be written whole reports "Renderen mislukt", leaves no file in the
// Bounce folder and gives the track its flags and sends back.
TEST_F (ExportTest, FailedBounceLeavesNoFile)
{
    auto* kick = engine.addTrack (zdaw::Track::kickKind, "KICK", 3);
    kick->clips.push_back (ztest::noteClip (0, 8, { { 0.0, 0.5, 36, 127 } }));
    kick->sendA = 0.5f;
    kick->mute = true;
    const auto job = engine.exportJob();
    const auto folder = zdaw::Settings::folder().getChildFile ("Bounce");

    juce::String text;
    bool ok = true;
    {
        ztest::RefusingFolder full (folder, false);
        ASSERT_TRUE (full.ready);
        onJobThread ([&] { ok = engine.bounceTrack (job, 0, text); });
    }
    EXPECT_FALSE (ok);
    EXPECT_EQ (text, "Renderen mislukt");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FLOAT_EQ (kick->sendA.load(), 0.5f);
    EXPECT_TRUE (kick->mute.load());
    EXPECT_FALSE (kick->solo.load());
    EXPECT_FALSE (engine.offline.load());
}
