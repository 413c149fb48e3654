#include "tests/project/ExportFixture.h"

#include "app/core/Settings.h"
#include "project/ResolveExport.h"

#include <thread>

namespace
{
    template <typename Body>
    void onJobThread (Body&& body)
    {
        std::thread job (std::forward<Body> (body));
        job.join();
    }

    juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString();
    }

    // Two audio tracks, a video track with two clips between them and a second video track
    // with one clip (whose files need not exist for the hand-off), three sections.
    class ResolveHandOffTest : public ztest::ExportTest
    {
    protected:
        void SetUp() override
        {
            ExportTest::SetUp();
            engine.projectName = "Song";
            sineTrack ("Bass", sineFile ("bass", 110.0, 0.4f, 44100.0), 0, 3);
            videoTrack ("Video 1", { { 0, 2, 0.0, "a.mp4" }, { 2, 1, 2.5, "b.mp4" } });
            sineTrack ("Lead", sineFile ("lead", 880.0, 0.3f, 44100.0), 1, 3);
            videoTrack ("Video 2", { { 1, 2, 0.5, "a.mp4" } });
            engine.sections = { { "Intro", 0, 1, 9, 0.0, 0.0 }, { "Drop", 1, 2, 3, 0.0, 0.0 },
                                { "Outro", 3, 1, 5, 0.0, 0.0 } };
        }

        struct VideoClip
        {
            int start, len;
            double offset;
            const char* file;
        };

        void videoTrack (const juce::String& name, std::initializer_list<VideoClip> clips)
        {
            auto* track = engine.addTrack (zdaw::Track::videoKind, name, 3);
            for (const auto& v : clips)
            {
                zdaw::Clip clip;
                clip.start = v.start;
                clip.len = v.len;
                clip.offset = v.offset;
                clip.file = tempHome.home().getChildFile (v.file).getFullPathName();
                track->clips.push_back (clip);
            }
        }

        zdaw::ResolveOutcome handOff (std::vector<float>* progress = nullptr)
        {
            const auto job = zdaw::ResolveJob::from (engine);
            zdaw::ResolveOutcome outcome;
            std::function<void (float)> report;
            if (progress != nullptr)
                report = [progress] (float p) { progress->push_back (p); };
            onJobThread ([&] { outcome = engine.prepareForResolve (job, report); });
            return outcome;
        }

        juce::File jobFile() const { return zdaw::ResolveHandOff::jobFile(); }
        juce::File root() const { return tempHome.documents().getChildFile ("ZavoStudio/Resolve"); }
    };
}

// The hand-off: the mix as a 24-bit stereo WAV and a stem per audio track in "Song x01", and
// resolve.json in the settings folder with its keys in order, CR LF line ends, no byte-order
// mark, the stems sorted, the video clips of both video tracks numbered 1, 1 and 2.
TEST_F (ResolveHandOffTest, MixStemsAndTheJobFile)
{
    std::vector<float> progress;
    const auto outcome = handOff (&progress);
    ASSERT_TRUE (outcome.ok());
    const auto folder = root().getChildFile ("Song x01");
    EXPECT_EQ (outcome.folder, folder);
    EXPECT_EQ (outcome.stems.written, 2);

    const auto mix = ztest::readAudio (folder.getChildFile ("Song mix.wav"));
    ASSERT_TRUE (mix.ok);
    EXPECT_EQ (mix.channels, 2);
    EXPECT_EQ (mix.bits, 24);
    EXPECT_EQ (mix.frames, ztest::renderFrames (4 * 4 + 2, 120.0, 44100.0, 256));
    EXPECT_GT (mix.rms (1000, 40000), 0.05);
    for (const char* stem : { "stems/01 Bass.wav", "stems/03 Lead.wav" })
        EXPECT_EQ (ztest::readAudio (folder.getChildFile (stem)).bits, 24) << stem;
    EXPECT_EQ (folder.getChildFile ("stems").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    ASSERT_FALSE (progress.empty());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_LE (progress.back(), 1.0f);
    EXPECT_GT (progress.back(), 0.9f);
    EXPECT_TRUE (std::any_of (progress.begin(), progress.end(), [] (float p) { return p > 0.25f && p <= 0.3f; }));

    const auto text = bytesOf (jobFile());
    EXPECT_TRUE (text.startsWith ("{\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    auto parsed = juce::JSON::parse (text);
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);
    juce::StringArray keys;
    for (const auto& p : object->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "name", "mix", "stems", "bpm", "bars", "markerEveryBars", "sections",
                                          "video", "folder" }));
    EXPECT_EQ (parsed["name"].toString(), "Song");
    EXPECT_EQ (parsed["mix"].toString(), folder.getChildFile ("Song mix.wav").getFullPathName());
    ASSERT_EQ (parsed["stems"].size(), 2);
    EXPECT_EQ (parsed["stems"][0].toString(), folder.getChildFile ("stems/01 Bass.wav").getFullPathName());
    EXPECT_EQ (parsed["stems"][1].toString(), folder.getChildFile ("stems/03 Lead.wav").getFullPathName());
    EXPECT_DOUBLE_EQ ((double) parsed["bpm"], 120.0);
    EXPECT_EQ ((int) parsed["bars"], 4);
    EXPECT_EQ ((int) parsed["markerEveryBars"], 4);
    ASSERT_EQ (parsed["sections"].size(), 3);
    EXPECT_EQ (parsed["sections"][1]["name"].toString(), "Drop");
    EXPECT_EQ ((int) parsed["sections"][1]["start"], 1);
    EXPECT_EQ ((int) parsed["sections"][1]["len"], 2);
    EXPECT_EQ ((int) parsed["sections"][0]["colour"], 9);
    ASSERT_EQ (parsed["video"].size(), 3);
    const int tracks[] = { 1, 1, 2 };
    const int starts[] = { 0, 2, 1 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ ((int) parsed["video"][i]["track"], tracks[i]) << i;
        EXPECT_EQ ((int) parsed["video"][i]["start"], starts[i]) << i;
    }
    EXPECT_EQ (parsed["video"][1]["file"].toString(), tempHome.home().getChildFile ("b.mp4").getFullPathName());
    EXPECT_DOUBLE_EQ ((double) parsed["video"][1]["offset"], 2.5);
    EXPECT_EQ ((int) parsed["video"][2]["len"], 2);
    EXPECT_EQ (parsed["folder"].toString(), folder.getFullPathName());
    expectEngineRestored (37.5, false, 120.0);
}

// Twice in a row: "Song x01" and "Song x02", and resolve.json names the second; "Geen
// knip-raster" is 0; the job is the copy taken before the launch, not the project as the user
// changes it meanwhile.
TEST_F (ResolveHandOffTest, EachHandOffGetsAFolderOfItsOwn)
{
    ASSERT_TRUE (handOff().ok());
    engine.markerEveryBars = 0;
    const auto job = zdaw::ResolveJob::from (engine);
    engine.sections.clear();
    engine.projectName = "Anders";
    engine.tracks[1]->clips.clear();
    zdaw::ResolveOutcome outcome;
    onJobThread ([&] { outcome = engine.prepareForResolve (job, {}); });
    ASSERT_TRUE (outcome.ok());
    EXPECT_EQ (outcome.folder, root().getChildFile ("Song x02"));
    EXPECT_TRUE (root().getChildFile ("Song x01/Song mix.wav").existsAsFile());
    const auto parsed = juce::JSON::parse (bytesOf (jobFile()));
    EXPECT_EQ (parsed["folder"].toString(), root().getChildFile ("Song x02").getFullPathName());
    EXPECT_EQ ((int) parsed["markerEveryBars"], 0);
    EXPECT_EQ (parsed["sections"].size(), 3);
    EXPECT_EQ (parsed["video"].size(), 3);
}

// A project whose only clips are video clips: no stems, the mix of silence, bars their end.
TEST_F (ResolveHandOffTest, OnlyVideoClips)
{
    engine.removeTrack (2);
    engine.removeTrack (0);
    ASSERT_EQ (engine.lastBar(), 3);
    const auto outcome = handOff();
    ASSERT_TRUE (outcome.ok());
    const auto parsed = juce::JSON::parse (bytesOf (jobFile()));
    EXPECT_EQ (parsed["stems"].size(), 0);
    EXPECT_EQ ((int) parsed["bars"], 3);
    EXPECT_EQ (parsed["video"].size(), 3);
}

// A mix that cannot be written (the file size limit stands in for a full disk) leaves no new
// folder and the previous resolve.json; so does a stem that fails (its track removed while the
// job runs), which is counted and logged, though its folder and the other files stay.
TEST_F (ResolveHandOffTest, AFailedRenderKeepsThePreviousJob)
{
    ASSERT_TRUE (handOff().ok());
    const auto before = bytesOf (jobFile());

    {
        ztest::RefusingFolder refusing (tempHome.home().getChildFile ("unused"), false);
        ASSERT_TRUE (refusing.ready);
        const auto outcome = handOff();
        EXPECT_EQ (outcome.folder, juce::File());
        EXPECT_FALSE (outcome.ok());
    }
    EXPECT_FALSE (root().getChildFile ("Song x02").exists());
    EXPECT_EQ (bytesOf (jobFile()), before);

    const auto job = zdaw::ResolveJob::from (engine);
    engine.removeTrack (2);   // Lead
    zdaw::ResolveOutcome outcome;
    onJobThread ([&] { outcome = engine.prepareForResolve (job, {}); });
    EXPECT_FALSE (outcome.ok());
    EXPECT_EQ (outcome.folder, root().getChildFile ("Song x02"));
    EXPECT_EQ (outcome.stems.failed, 1);
    EXPECT_EQ (outcome.stems.written, 1);
    EXPECT_FALSE (outcome.jobWritten);
    EXPECT_EQ (bytesOf (jobFile()), before);
    EXPECT_TRUE (logText().contains ("resolve: 1 stem(s) mislukt"));
}

// Texts go through the framework's JSON writer, which would write a BEL character as "\a",
// which no JSON reader takes: it is left out; other characters come through escaped.
TEST (ResolveJobText, EveryTextReadsBackAsJson)
{
    zdaw::ResolveJob job;
    job.stems.projectName = juce::String::fromUTF8 ("Caf\xc3\xa9 \"live\"\\") + juce::String::charToString (7) + "\t1";
    job.sections = { { juce::String::fromUTF8 ("\xe2\x99\xab drop\n"), 0, 1, 0, 0.0, 0.0 },
                     { juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), 0, 1, 0, 0.0, 0.0 } };
    const auto text = zdaw::ResolveHandOff::jobText (job, juce::File ("/tmp/a b"), juce::File ("/tmp/a b/m.wav"), {},
                                                     150.0);
    EXPECT_FALSE (text.contains ("\\a"));
    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk());
    EXPECT_EQ (parsed["name"].toString(), juce::String::fromUTF8 ("Caf\xc3\xa9 \"live\"\\\t1"));
    EXPECT_EQ (parsed["sections"][0]["name"].toString(), juce::String::fromUTF8 ("\xe2\x99\xab drop\n"));
    EXPECT_TRUE (text.contains ("\"\\ud83c\\udfb5\"")) << text;   // a surrogate pair, as JSON has it
    EXPECT_EQ (parsed["stems"].size(), 0);
}
