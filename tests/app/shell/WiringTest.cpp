/*
 * Works the shell's buttons, split bars and callbacks, mostly by calling their handlers, and
 * checks what reaches the engine, the settings, the disk and the status text. Each test begins
 * with start(), whose project has three tracks, so the first added track gets index 3. Positions
 * count beats, four to a bar, while clips and loop points count bars. Results that arrive through
 * the message loop are awaited with pumpUntil, and the tests that write files put them under
 * home() or the export folder.
 */
#include "ShellFixture.h"

#include "tests/support/Mouse.h"
#include "video/core/VideoMF.h"

#include <juce_audio_formats/juce_audio_formats.h>

using ztest::ShellTest;

TEST_F (ShellTest, TempoButtonsStepWholeBeatsWithinFortyToThreeHundred)
{
    auto& m = start();
    // From, step and expected tempo. A fraction is lost on the way: 150.4 down gives 149, not
    // 149.4. At 40 and 300 a further press leaves the tempo as it is.
    const std::tuple<double, int, double> cases[] = { { 40.0, -1, 40.0 }, { 299.6, 1, 300.0 }, { 300.0, 1, 300.0 },
                                                      { 150.4, -1, 149.0 }, { 41.2, -1, 40.0 }, { 150.0, 1, 151.0 } };
    for (const auto& [from, step, to] : cases)
    {
        m.engine.bpm.store (from);
        (step < 0 ? m.tempoDownButton : m.tempoUpButton).onClick();
        EXPECT_DOUBLE_EQ (m.engine.bpm.load(), to) << from << " " << step;
    }
}

TEST_F (ShellTest, ZoomStaysBetweenFourAndOneHundredTwentyPixelsABar)
{
    auto& m = start();
    // Far more presses than the range needs. The extra ones must not add up beyond the limit, or
    // the first press the other way would seem to do nothing.
    for (int i = 0; i < 40; ++i)
        m.zoomInButton.onClick();
    EXPECT_FLOAT_EQ (m.arrange.barWidth, 120.0f);
    for (int i = 0; i < 40; ++i)
        m.zoomOutButton.onClick();
    EXPECT_FLOAT_EQ (m.arrange.barWidth, 4.0f);
    m.zoomInButton.onClick();
    // One press from the lower limit acts at once, from 4 to 5.
    EXPECT_FLOAT_EQ (m.arrange.barWidth, 5.0f);
}

TEST_F (ShellTest, PlayWithRecordArmedAndCountInCountsInFirst)
{
    auto& m = start();
    auto& e = m.engine;
    m.recordButton.onClick();
    EXPECT_TRUE (e.recording.load());
    EXPECT_TRUE (m.shownStatus().startsWith ("REC aan: "));

    e.countIn.store (true);
    m.playButton.onClick();
    // With the count-in on, the press only asks for it; playing stays false until the count-in is
    // over.
    EXPECT_TRUE (e.countInPending.load());
    EXPECT_FALSE (e.playing.load());

    // Ends the count-in by hand, so that the next press takes the direct way to playing while
    // record is still armed.
    e.countInPending.store (false);
    e.countIn.store (false);
    m.playButton.onClick();
    EXPECT_TRUE (e.playing.load());

    // Play while playing pauses where it is.
    e.position.store (21.5);
    m.playButton.onClick();
    EXPECT_FALSE (e.playing.load());
    EXPECT_DOUBLE_EQ (e.position.load(), 21.5);

    m.recordButton.onClick();
    EXPECT_EQ (m.shownStatus(), "REC uit");
    m.playButton.onClick();
    EXPECT_TRUE (e.playing.load());
}

TEST_F (ShellTest, StopTwiceReturnsToTheLoopStartOrTheBeginning)
{
    auto& m = start();
    auto& e = m.engine;
    e.loop.store (true);
    e.loopStart.store (16);
    e.playing.store (true);
    e.position.store (77.0);
    // The first press only halts. The return to the start needs a press while the engine is
    // already stopped.
    m.stopButton.onClick();
    EXPECT_FALSE (e.playing.load());
    m.stopButton.onClick();
    // loopStart is in bars and position in beats: 16 * 4 = 64.
    EXPECT_DOUBLE_EQ (e.position.load(), 64.0);

    e.loop.store (false);
    e.position.store (77.0);
    // Playback is already stopped here, so a single press returns, and with the loop off it goes
    // to 0 although loopStart still holds 16.
    m.stopButton.onClick();
    EXPECT_DOUBLE_EQ (e.position.load(), 0.0);

    e.loop.store (true);
    e.position.store (90.0);
    m.toStartButton.onClick();
    EXPECT_DOUBLE_EQ (e.position.load(), 64.0);
    m.loopTextButton.onClick();
    EXPECT_FALSE (e.loop.load());
}

TEST_F (ShellTest, MetronomeButtonLightsAndReports)
{
    auto& m = start();
    m.clickButton.onClick();
    EXPECT_TRUE (m.engine.metronome.load());
    EXPECT_TRUE (m.clickButton.lit);
    EXPECT_EQ (m.shownStatus(), "Metronoom aan (K)");
    m.clickButton.onClick();
    EXPECT_FALSE (m.clickButton.lit);
    EXPECT_EQ (m.shownStatus(), "Metronoom uit");
}

TEST_F (ShellTest, BrowserEdgeDragsCloseBelowNinetyOneAndKeepTheWidthInRange)
{
    auto& m = start();   // 1600 wide: a third is 533
    struct Case
    {
        bool open;
        int width, drag;
        bool openAfter;
        int widthAfter;
    };
    // From 220, a drag of -130 leaves 90 and closes the browser with its width kept, while -129
    // leaves 91, which stays open and is raised to 180. 220 + 900 is cut to 533. A closed browser
    // counts from 0 and not from its stored 220, so 91 opens it and 90 does not.
    const Case cases[] = { { true, 220, -130, false, 220 }, { true, 220, -129, true, 180 }, { true, 220, 100, true, 320 },
                           { true, 220, 900, true, 533 }, { false, 220, 91, true, 180 }, { false, 220, 90, false, 220 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drag);
        m.settings.browserOpen = c.open;
        m.settings.browserW = c.width;
        // Pressed after the settings are in place, because the drag distance is counted from the
        // state at the press.
        m.browserSplit.onDown();
        m.browserSplit.onDrag (c.drag);
        EXPECT_EQ (m.settings.browserOpen, c.openAfter);
        EXPECT_EQ (m.settings.browserW, c.widthAfter);
    }
    m.browserSplit.onUp();
    // A second Settings object reads from disk, which shows that the release saved the state and
    // did not just change it in memory.
    zdaw::Settings stored;
    stored.load();
    EXPECT_EQ (stored.browserOpen, m.settings.browserOpen);

    // On a narrow window a third is below 180: the width stays 180.
    m.setSize (480, 1000);
    m.settings.browserOpen = true;
    m.settings.browserW = 180;
    m.browserSplit.onDown();
    m.browserSplit.onDrag (200);
    // A third of 480 is 160, below the minimum, so the minimum must win over the maximum: 180 +
    // 200 comes back to 180.
    EXPECT_EQ (m.settings.browserW, 180);
}

TEST_F (ShellTest, BottomEdgeDragsCloseBelowSeventyOneAndStayOneHundredFiftyOnLowWindows)
{
    auto& m = start();   // 1000 high: at most 712
    struct Case
    {
        int height, drag;
        bool openAfter;
        int heightAfter;
    };
    // Dragging down is positive and makes the dock lower: 340 - 270 = 70 closes it and keeps the
    // stored height, 340 - 269 = 71 stays open and is raised to 150. Dragging up by 100 gives 440,
    // and by 900 it stops at 712.
    const Case cases[] = { { 340, 270, false, 340 }, { 340, 269, true, 150 }, { 340, -100, true, 440 }, { 340, -900, true, 712 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drag);
        m.settings.dockOpen = true;
        m.settings.dockH = c.height;
        m.dockSplit.onDown();
        m.dockSplit.onDrag (c.drag);
        EXPECT_EQ (m.settings.dockOpen, c.openAfter);
        EXPECT_EQ (m.settings.dockH, c.heightAfter);
    }
    m.setSize (1600, 438);
    m.settings.dockH = 150;
    m.dockSplit.onDown();
    m.dockSplit.onDrag (-300);
    // Asked for 150 + 300 = 450, the low window still allows no more than the minimum.
    EXPECT_EQ (m.settings.dockH, 150);

    const bool before = m.settings.dockOpen;
    m.dockSplit.onDoubleClick();
    EXPECT_NE (m.settings.dockOpen, before);
}

namespace
{
    // Writes a 48 kHz, 24-bit stereo WAV of the given length and hands the file back, so that
    // calls can stand inside an array's initialiser.
    juce::File writeWav (const juce::File& file, double seconds)
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> buffer (2, (int) (seconds * 48000.0));
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));
        // The writer takes over the raw stream. Its destruction on return completes the header and
        // closes the file, so the caller can read it at once.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }
}

TEST_F (ShellTest, ThreeSamplesInARowGoOneAfterAnotherFromTheInsertBar)
{
    auto& m = start();
    const auto folder = home().getChildFile ("samples");
    folder.createDirectory();
    // At 150 BPM a bar lasts 1.6 s.
    juce::Array<juce::File> files { writeWav (folder.getChildFile ("a.wav"), 1.0), folder.getChildFile ("kapot.wav"),
                                    writeWav (folder.getChildFile ("b.wav"), 3.5), writeWav (folder.getChildFile ("c.wav"), 0.5) };
    ASSERT_TRUE (files[1].replaceWithText ("geen audio"));

    const size_t before = m.engine.tracks.size();
    // An index equal to the number of tracks names no existing track, so the samples get one new
    // track together. The 4 is the insert bar.
    m.addSamples ((int) before, files, 4);
    ASSERT_EQ (m.engine.tracks.size(), before + 1);
    const auto& t = *m.engine.tracks.back();
    // Four files but three clips: the unreadable one is skipped and leaves no gap. Lengths round
    // up to whole bars: 1.0 s is 0.63 bar and takes 1, 3.5 s is 2.19 bars and takes 3, so the last
    // clip starts at 5 + 3 = 8.
    ASSERT_EQ (t.clips.size(), 3u);
    EXPECT_EQ (t.clips[0].start, 4);
    EXPECT_EQ (t.clips[0].len, 1);
    EXPECT_EQ (t.clips[1].start, 5);
    EXPECT_EQ (t.clips[1].len, 3);
    EXPECT_EQ (t.clips[2].start, 8);
    EXPECT_EQ (m.engine.liveTrack.load(), (int) before);
    EXPECT_EQ (m.sampleDir, folder);
    // The files after the broken one load well, yet its message must still be the one that stands
    // at the end.
    EXPECT_EQ (m.statusText, "Kon kapot.wav niet lezen");
}

TEST_F (ShellTest, ClipToMidiNeverOverwrites)
{
    auto& m = start();
    auto& clip = m.engine.tracks[0]->clips[0];
    clip.noteClip = true;
    clip.notes = { { 0.0, 1.0, 60, 100 }, { 1.0, 0.5, 64, 90 } };

    m.exportClipMidi (0, 0);
    const auto first = zdaw::Settings::exportFolder().getChildFile ("Acid Night ACID 303 x01.mid");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (m.statusText, "MIDI opgeslagen: Acid Night ACID 303 x01.mid");
    // Exporting also opens the folder of the new file; the fixture's list holds the path asked
    // for.
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], first.getParentDirectory().getFullPathName());
    {
        juce::FileInputStream in (first);
        juce::MidiFile mf;
        ASSERT_TRUE (mf.readFrom (in));
        int noteOns = 0;
        // isNoteOn does not count a note-on with velocity 0, so note ends stored in that form
        // would not raise the count above the two notes.
        for (auto* e : *mf.getTrack (0))
            noteOns += e->message.isNoteOn() ? 1 : 0;
        EXPECT_EQ (noteOns, 2);
    }

    m.exportClipMidi (0, 0);
    EXPECT_TRUE (first.getSiblingFile ("Acid Night ACID 303 x01 (2).mid").existsAsFile());

    // Every numbered name taken: a new unique name, and no file is written over.
    for (int n = 3; n <= 999; ++n)
        first.getSiblingFile ("Acid Night ACID 303 x01 (" + juce::String (n) + ").mid").create();
    // The plain name and the numbers 2 to 999 are now all in use, so the search has to leave the
    // numbered series.
    const auto next = m.clipMidiFile (0);
    EXPECT_FALSE (next.exists());
    EXPECT_EQ (next.getParentDirectory(), first.getParentDirectory());
    m.exportClipMidi (0, 0);
    EXPECT_TRUE (next.existsAsFile());
    // The placeholders were created empty, so a size of 0 proves that the last numbered one was
    // not written to.
    EXPECT_EQ (first.getSiblingFile ("Acid Night ACID 303 x01 (999).mid").getSize(), 0);

    // Bad indexes do nothing.
    const auto status = m.statusText;
    // A clip past the end, a negative track and a track past the end. The unchanged status shows
    // that each call returned without reporting an export.
    m.exportClipMidi (0, 99);
    m.exportClipMidi (-1, 0);
    m.exportClipMidi (99, 0);
    EXPECT_EQ (m.statusText, status);
}

TEST_F (ShellTest, TheScaleProviderFollowsTheAssistantsKeyAndScale)
{
    auto& m = start();
    // Key, scale, expected root and degrees in semitones above it. The key wraps within the octave
    // in both directions, 14 to 2 and -1 to 11, and the unknown scale 7 falls back to the degrees
    // of scale 0.
    const std::tuple<int, int, int, std::vector<int>> cases[] = {
        { 9, 0, 9, { 0, 2, 3, 5, 7, 8, 10 } }, { 14, 2, 2, { 0, 2, 4, 5, 7, 9, 11 } },
        { 0, 1, 0, { 0, 1, 3, 5, 7, 8, 10 } }, { -1, 7, 11, { 0, 2, 3, 5, 7, 8, 10 } } };
    for (const auto& [key, scale, root, degrees] : cases)
    {
        m.ai.spec.key = key;
        m.ai.spec.scale = scale;
        const auto fromArrange = m.arrange.currentScale();
        EXPECT_EQ (fromArrange.first, root);
        EXPECT_EQ (fromArrange.second, degrees);
        // The piano roll must give the same answer as the arrangement, or the two editors would
        // follow different scales.
        EXPECT_EQ (m.piano.currentScale(), fromArrange);
    }
}

TEST_F (ShellTest, ADeletionConfirmedDeletesTheTrackItAskedAbout)
{
    auto& m = start();
    auto& e = m.engine;
    EXPECT_EQ (m.deleteQuestion (1), "\"ACID LEAD\" en al zijn clips verwijderen?");

    // Cancelled: nothing happens.
    m.deleteTrackConfirmed (e.tracks[1].get(), false);
    EXPECT_EQ (e.tracks.size(), 3u);

    // Confirmed after the list changed: the track asked about goes, found by identity.
    const zdaw::Track* asked = e.tracks[1].get();
    e.moveTrack (1, 1);   // ACID LEAD is now at index 2
    // Index 1 now holds DRUMS 909, so a deletion that remembered the index instead of the track
    // would remove the wrong one.
    m.deleteTrackConfirmed (asked, true);
    ASSERT_EQ (e.tracks.size(), 2u);
    EXPECT_EQ (e.tracks[0]->name, "ACID 303");
    EXPECT_EQ (e.tracks[1]->name, "DRUMS 909");
    EXPECT_EQ (e.liveTrack.load(), 1);
    // A due time above 0 means that a snapshot is scheduled, so the deletion becomes a step for
    // undo.
    EXPECT_GT (m.snapshotDue, 0.0);

    // The track is gone already: nothing is deleted.
    m.deleteTrackConfirmed (asked, true);
    // The pointer no longer belongs to a track in the list, so it may only be compared with the
    // entries, not followed.
    EXPECT_EQ (e.tracks.size(), 2u);

    // Deleting the only track leaves none and track 0 selected.
    m.deleteTrackConfirmed (e.tracks[1].get(), true);
    m.deleteTrackConfirmed (e.tracks[0].get(), true);
    EXPECT_TRUE (e.tracks.empty());
    EXPECT_EQ (e.liveTrack.load(), 0);
}

// The song assistant's generator builds the request's song (the default layout of 96 bars with
// kick, drums, acid and lead), so the texts can be checked against a known result.
TEST_F (ShellTest, GenerateReplacesTheProjectKeepsTheOldOneForUndoAndReports)
{
    auto& m = start();
    // Page, playback and selected clip are set away from what generating leaves behind, so the
    // checks below show that each was reset.
    m.setView (5);
    m.engine.playing.store (true);
    m.arrange.selectedClip = 2;
    m.engine.tracks[0]->name = "VOOR";
    m.scheduleSnapshot();   // an edit not yet taken: it is taken before the project goes
    // The mastering page counts as busy, so the automatic mastering picks the style's profile
    // and goes live without starting the analysis (a render of the whole generated song).
    m.engine.masterSettings.autoAI = true;
    m.master.busy = true;

    zdaw::AISpec spec;
    spec.style = "HARDSTYLE";
    spec.bpm = 150.0;
    // An empty var stands for a song made without a plan, which decides how the status text
    // begins.
    m.ai.onGenerate (spec, juce::var());
    EXPECT_FALSE (m.engine.playing.load());
    EXPECT_EQ (m.view, 0);
    EXPECT_EQ (m.arrange.selectedClip, -1);
    EXPECT_EQ (m.engine.liveTrack.load(), 0);
    ASSERT_EQ (m.undoStack.size(), 2u);
    // The newest undo entry must hold the renamed track. Without the pending snapshot being taken
    // first, that last edit would be lost.
    EXPECT_TRUE (m.undoStack.back().contains ("VOOR"));   // Ctrl+Z brings the project before back
    EXPECT_TRUE (m.engine.projectName.endsWith (" (hardstyle)"));
    EXPECT_EQ (m.statusText, "ZAVO AI: " + m.engine.projectName + "  -  4 sporen, 96 maten. Druk PLAY (Ctrl+Z = vorige project)");

    // With a plan from the language model the text names it; the style reaches the mastering
    // page 400 ms later.
    juce::DynamicObject::Ptr plan (new juce::DynamicObject());
    spec.style = "GABBER";
    // An object without any properties is enough to change the text: the presence of a plan counts
    // here, not its content.
    m.ai.onGenerate (spec, juce::var (plan.get()));
    EXPECT_TRUE (m.statusText.startsWith ("Claude + ZavoStudio: " + m.engine.projectName + "  -  "));
    EXPECT_TRUE (m.engine.projectName.endsWith (" (gabber)"));
    // The profile is set by a delayed call, so the message loop has to run; 3000 ms leaves ample
    // room for the 400.
    EXPECT_TRUE (ztest::pumpUntil ([&m] { return m.engine.masterSettings.profile == zdaw::masterProfileForGenre ("GABBER"); }, 3000));
    EXPECT_TRUE (m.engine.masterLive.load());
}

TEST_F (ShellTest, NewSynthAndDrumTracksAreNamedByTheirNumberAndSelected)
{
    auto& m = start();
    m.addSynthButton.onClick();
    ASSERT_EQ (m.engine.tracks.size(), 4u);
    EXPECT_EQ (m.engine.tracks[3]->name, "SYNTH 4");
    // The number in the name is the new track count, while the colour equals the index: the fourth
    // track is SYNTH 4 with colour 3.
    EXPECT_EQ (m.engine.tracks[3]->colour, 3);
    m.addDrumsButton.onClick();
    EXPECT_EQ (m.engine.tracks[4]->name, "DRUMS 5");
    EXPECT_EQ (m.engine.tracks[4]->kind, 1);
    EXPECT_EQ (m.engine.liveTrack.load(), 4);
}

TEST_F (ShellTest, SessionPadsNameTheirResolumeTargetOnlyWhileTheLinkIsOn)
{
    auto& m = start();
    EXPECT_TRUE (m.session.sectionTag (0).isEmpty());
    // This is a local copy, so a change has no effect until setConfig hands it back.
    auto config = m.resolume->getConfig();
    config.enabled = true;
    config.firstColumn = 3;
    config.host = "127.0.0.1";
    m.resolume->setConfig (config);
    // Sections count from 0 and are added to the first column: 3 + 2 = 5. In mode 1 the same sum
    // names a clip, so section 0 gives 3.
    EXPECT_EQ (m.session.sectionTag (2), "> kolom 5");
    config.mode = 1;
    m.resolume->setConfig (config);
    EXPECT_EQ (m.session.sectionTag (0), "> clip 3");
}

TEST_F (ShellTest, TheKeyFieldAndItsChangesGoThroughTheSettings)
{
    auto& m = start();
    m.ai.keyBox.setText ("  sk-test-123 ", true);
    // The text change is reported through the message loop, so the setting is not filled yet when
    // setText returns. The blanks around the key are dropped on the way.
    EXPECT_TRUE (ztest::pumpUntil ([&m] { return m.settings.aiKey.isNotEmpty(); }));
    EXPECT_EQ (m.settings.aiKey, "sk-test-123");
    EXPECT_EQ (m.ai.getKey(), "sk-test-123");
    // Tests reach no keyring: the key lives for this session only, and the status line says so.
    EXPECT_TRUE (m.statusText.isNotEmpty());
}

TEST_F (ShellTest, AClickOnAPageButtonSwitchesThePage)
{
    auto& m = start();
    for (const auto& [button, id] : m.pageButtons())
    {
        // A button without an area has no centre to hit, so the click below would prove nothing.
        ASSERT_FALSE (button->getBounds().isEmpty()) << button->text;
        ztest::click (*button, button->getLocalBounds().getCentre().toFloat());
        EXPECT_EQ (m.view, id) << button->text;
        // The help button toggles, so a second click leaves help and the next button starts from
        // an ordinary page.
        if (id == 7)
            ztest::click (*button, button->getLocalBounds().getCentre().toFloat());
    }
}

TEST_F (ShellTest, VideoNudgeMovesTheSelectedVideoClipsPictureByABeat)
{
    auto& m = start();
    auto* track = m.engine.addTrack (5, "VIDEO", 0);
    zdaw::Clip clip;
    // No such file is written: the nudge changes only the clip's offset and needs no readable
    // video.
    clip.file = home().getChildFile ("film.mp4").getFullPathName();
    track->clips.push_back (clip);
    m.engine.bpm.store (120.0);

    // Without a selected video clip nothing happens but the hint.
    m.video.button (zdaw::VideoPanel::forward).onClick();
    EXPECT_EQ (m.statusText, "Selecteer eerst een videoclip");
    EXPECT_DOUBLE_EQ (track->clips[0].offset, 0.0);

    m.selectTrack (3);
    m.arrange.selectedClip = 0;
    m.video.button (zdaw::VideoPanel::forward).onClick();
    // At 120 BPM a beat lasts 60 / 120 = 0.5 s.
    EXPECT_DOUBLE_EQ (track->clips[0].offset, 0.5);
    EXPECT_EQ (m.statusText, "Beeld 0.50 s in de video");
    m.video.button (zdaw::VideoPanel::back).onClick();
    m.video.button (zdaw::VideoPanel::back).onClick();
    // Two steps back from 0.5 would give -0.5; the offset stops at 0, the start of the video.
    EXPECT_DOUBLE_EQ (track->clips[0].offset, 0.0);
}

TEST_F (ShellTest, FitToVideoMakesTheClipAsLongAsItsVideoFromTheOffset)
{
    auto& m = start();
    const auto wav = home().getChildFile ("geluid.wav");
    {
        juce::WavAudioFormat format;
        // Five seconds of silence. The film gets its length from this sound, as writeMp4 is given
        // no other duration.
        juce::AudioBuffer<float> silence (2, 48000 * 5);
        silence.clear();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }
    const auto mp4 = home().getChildFile ("film.mp4");
    // The WAV must be closed before it is read here, which the block above sees to. The empty
    // images and the small frame suffice, since only the length matters.
    ASSERT_TRUE (zdaw::VideoReader::writeMp4 (mp4, wav, 160, 90, 25, [] (double) { return juce::Image(); }, {}))
        << zdaw::VideoReader::lastError();

    auto* track = m.engine.addTrack (5, "VIDEO", 0);
    zdaw::Clip clip;
    clip.file = mp4.getFullPathName();
    clip.len = 1;
    clip.offset = 1.0;
    track->clips.push_back (clip);
    m.engine.bpm.store (120.0);   // 2 s a bar: 4 s of video left after the offset is 2 bars
    m.selectTrack (3);
    m.arrange.selectedClip = 0;
    m.video.button (zdaw::VideoPanel::fit).onClick();
    // The clip began with a length of 1, so 2 can only come from the fit: (5 - 1) s / 2 s a bar.
    EXPECT_EQ (track->clips[0].len, 2);
}

TEST_F (ShellTest, AnExtraPluginFolderIsStoredOnceAndAskedToBeScanned)
{
    auto& m = start();
    const auto folder = home().getChildFile ("vst3");
    folder.createDirectory();
    m.addPluginFolder (folder);
    m.addPluginFolder (folder);
    EXPECT_EQ (m.settings.pluginFolders, juce::StringArray (folder.getFullPathName()));
    EXPECT_EQ (m.statusText, "VST3-map toegevoegd: " + folder.getFullPathName() + ". Druk SCAN.");
    zdaw::Settings stored;
    stored.load();
    // Read back from disk, so the check covers the saved list as well as the one in memory; the
    // second add must not have stored a duplicate.
    EXPECT_EQ (stored.pluginFolders.size(), 1);

    m.addSampleFolder (folder);
    EXPECT_EQ (m.rootBox.getText(), "vst3  |  " + folder.getFullPathName());
    EXPECT_EQ (m.dirList.getDirectory(), folder);
}

TEST_F (ShellTest, TheResolumeButtonSwitchesTheLinkAndShowsItsState)
{
    auto& m = start();
    // Checked before the link is switched on, so that the test addresses nothing but this machine.
    ASSERT_EQ (m.resolume->getConfig().host, "127.0.0.1");
    m.resolumeButton.onClick();
    EXPECT_TRUE (m.resolume->getConfig().enabled);
    // The text is compared with the link's own, because what it reports while on can depend on its
    // state at that moment.
    EXPECT_EQ (m.statusText, m.resolume->statusText());
    m.resolumeButton.onClick();
    EXPECT_FALSE (m.resolume->getConfig().enabled);
    EXPECT_EQ (m.statusText, "Resolume uit");
}
