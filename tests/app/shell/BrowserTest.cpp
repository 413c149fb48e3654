/*
 * Drives the browser through the main component's own methods and reads the results from the root
 * box, the menus, the status line, the preview in the engine, and the project's tracks and clips.
 * All but the first two tests write the fixture folder before start(). Decoding and folder listing
 * finish later than the call that begins them, so a test pumps messages until preview.busy() or
 * the list's loading flag clears before it reads their outcome. What a call does at once, such as
 * stopping the preview, is checked without pumping.
 */
#include "BrowserFixture.h"

#include "app/core/BrowserFiles.h"
#include "assistant/core/AIMemory.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"
#include "video/core/VideoMF.h"

using ztest::BrowserTest;

namespace
{
    // Flattens a menu to one string such as "2 text / --- / 5 text", so that a single comparison
    // covers ids, labels, separators and order. Sub-menus are not entered.
    std::string items (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            out.add (it.getItem().isSeparator ? juce::String ("---")
                                              : juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return out.joinIntoString (" / ").toStdString();
    }

    // Same form for a combo box: the item id, then its text. The id is written out because
    // selection goes by id, which counts from 1 here, while getItemText takes an index from 0.
    std::string rootTexts (juce::ComboBox& box)
    {
        juce::StringArray out;
        for (int i = 0; i < box.getNumItems(); ++i)
            out.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
        return out.joinIntoString (" / ").toStdString();
    }

    // Uses the separator of the two functions above, so an expected list can be compared with
    // their result.
    std::string joined (const juce::StringArray& a) { return a.joinIntoString (" / ").toStdString(); }
}

TEST_F (BrowserTest, TheTreeListsMediaOnItsOwnThreadInRowsOfTwentyTwoDraggedAsZdfile)
{
    auto& m = start();
    EXPECT_EQ (m.browserThread.getThreadName(), "ZavoStudio brow");
    EXPECT_TRUE (m.browserThread.isThreadRunning());
    EXPECT_EQ (m.fileTree.getItemHeight(), 22);
    EXPECT_EQ (m.fileTree.getDragAndDropDescription(), "zdfile");
    EXPECT_TRUE (m.mediaFilter.getDescription().startsWith ("Media"));
    // The paths under /x need not exist: the filter judges by the name. The upper-case a.AIFF
    // shows that case does not matter.
    for (const char* name : { "a.wav", "a.AIFF", "a.mp3", "a.ogg", "a.flac", "a.mid", "a.midi", "a.mp4", "a.mkv", "a.avi" })
        EXPECT_TRUE (m.mediaFilter.isFileSuitable (juce::File ("/x/" + juce::String (name)))) << name;
    for (const char* name : { "a.txt", "a.mts", "a.zavodaw" })
        EXPECT_FALSE (m.mediaFilter.isFileSuitable (juce::File ("/x/" + juce::String (name)))) << name;
}

TEST_F (BrowserTest, RootsListExtraFoldersThenTheFixedOnesThatExist)
{
    const auto samples = home().getChildFile ("Samples");
    samples.createDirectory();
    music().createDirectory();
    home().getChildFile ("Desktop").createDirectory();
    writeSettings ("sampleFolders=\"" + samples.getFullPathName() + "\"");
    auto& m = start();
    // Three extra roots, each probing one rule: Samples is an ordinary one, Music is also a fixed
    // root and must not come back further down, and "gone" does not exist and gets no row. The ids
    // still run from 1 to 4 without a hole.
    m.settings.sampleFolders = { samples.getFullPathName(), music().getFullPathName(), home().getChildFile ("gone").getFullPathName() };
    m.refreshRoots();
    // No Videos, Downloads or D:; the music folder listed once, as the extra root it also is.
    EXPECT_EQ (rootTexts (m.rootBox),
               joined (juce::StringArray { "1 Samples  |  " + samples.getFullPathName(), "2 Music  |  " + music().getFullPathName(),
                                    "3 ZavoStudio  |  " + settingsFolder().getFullPathName(),
                                    "4 Bureaublad  |  " + home().getChildFile ("Desktop").getFullPathName() }));
    // Rebuilding the box also selects its first entry and points the file list there, with no
    // click needed.
    EXPECT_EQ (m.rootBox.getSelectedId(), 1);
    EXPECT_EQ (m.dirList.getDirectory(), samples);

    // Choosing an entry points the tree at its trimmed path.
    m.settings.sampleFolders.clear();
    // With no extra roots left the fixed ones move up: ZavoStudio becomes 1 and the music folder
    // 2. It now carries its fixed label "Muziek"; as an extra root it went by its folder name.
    m.refreshRoots();
    // The synchronous notification runs the box's change handler inside this call, so the
    // directory can be checked straight after it.
    m.rootBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (m.rootBox.getText(), "Muziek  |  " + music().getFullPathName());
    EXPECT_EQ (m.dirList.getDirectory(), music());
}

TEST_F (BrowserTest, AddingARootFromTheMenuStoresItOnceAndSaysSo)
{
    writeFixture();
    auto& m = start();
    const auto drums = music().getChildFile ("Drums");
    m.fileMenuChosen (zdaw::browser::menuAddRoot, drums);
    // The second, identical choice must leave one entry in the list, both in memory and on disk.
    m.fileMenuChosen (zdaw::browser::menuAddRoot, drums);
    EXPECT_EQ (m.settings.sampleFolders, juce::StringArray (drums.getFullPathName()));
    EXPECT_EQ (m.shownStatus(), "Samplemap toegevoegd: Drums");
    // A fresh Settings object reads the stored file, which proves the folder was saved and not
    // merely added to the running component's list.
    zdaw::Settings stored;
    stored.load();
    EXPECT_EQ (stored.sampleFolders, juce::StringArray (drums.getFullPathName()));
    // The box shows it after its next rebuild.
    m.refreshRoots();
    EXPECT_EQ (m.rootBox.getItemText (0), "Drums  |  " + drums.getFullPathName());
}

TEST_F (BrowserTest, RightClickMenuPerKindOfFile)
{
    writeFixture();
    auto& m = start();
    // The ids stay tied to their action while the items vary: a sound offers listening (1) and the
    // reference (4), a MIDI file learning (3), a video neither, and a folder the root item (6) in
    // place of adding to the project. Stopping the preview (7) is offered for all four.
    EXPECT_EQ (items (m.fileMenu (music().getChildFile ("kick.wav"))),
               joined (juce::StringArray { "1 Beluisteren", "2 In het project (op de afspeelpositie)",
                                    "4 ZAVO MASTER: als referentie gebruiken", "---", "5 Tonen in Verkenner",
                                    "7 Stop beluisteren" }));
    EXPECT_EQ (items (m.fileMenu (music().getChildFile ("riff.mid"))),
               joined (juce::StringArray { "2 In het project (op de afspeelpositie)", "3 ZAVO AI hiervan laten leren", "---",
                                    "5 Tonen in Verkenner", "7 Stop beluisteren" }));
    EXPECT_EQ (items (m.fileMenu (music().getChildFile ("clip.mp4"))),
               joined (juce::StringArray { "2 In het project (op de afspeelpositie)", "---", "5 Tonen in Verkenner",
                                    "7 Stop beluisteren" }));
    EXPECT_EQ (items (m.fileMenu (music().getChildFile ("Drums"))),
               joined (juce::StringArray { "5 Tonen in Verkenner", "6 Deze map toevoegen aan de samplemappen",
                                    "7 Stop beluisteren" }));
}

TEST_F (BrowserTest, MenuItemsActOnTheFile)
{
    writeFixture();
    auto& m = start();
    m.stopTimer();   // its no-output warning would cover the status
    const auto kick = music().getChildFile ("kick.wav");

    m.fileMenuChosen (zdaw::browser::menuPreview, kick);
    // The status is set as soon as decoding is asked for; the engine holds the sound only once the
    // loader is no longer busy, hence the wait before the path is read.
    EXPECT_EQ (m.shownStatus(), "Beluisteren: kick.wav");
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    EXPECT_EQ (previewPath (m.engine), kick.getFullPathName());
    m.fileMenuChosen (zdaw::browser::menuStopPreview, kick);
    EXPECT_EQ (previewPath (m.engine), "");

    // "Tonen in Verkenner" opens the folder holding it through the platform's opener.
    m.fileMenuChosen (zdaw::browser::menuShow, kick);
    EXPECT_EQ (opened, juce::StringArray (music().getFullPathName()));

    m.fileMenuChosen (zdaw::browser::menuReference, kick);
    EXPECT_EQ (m.engine.masterSettings.ref, kick.getFullPathName());
    EXPECT_TRUE (m.engine.masterSettings.useRef);
    EXPECT_EQ (m.shownStatus(), "Referentie voor ZAVO MASTER: kick.wav. Druk daar ANALYSEER");
    // The file is read back from disk: choosing the reference must store it at once, without a
    // separate save.
    auto stored = juce::parseXML (settingsFolder().getChildFile ("master.xml"));
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->toString().contains ("kick.wav"));

    // Learning: the count from the taste memory of the assistant's style family, then saved.
    for (const char* name : { "riff.mid", "broken.wav" })
    {
        const auto file = music().getChildFile (name);
        // A separate AIMemory makes the same call first to work out the expected count and report,
        // so the test does not depend on how many pieces riff.mid yields. For broken.wav the count
        // must be below 1: the other branch of the expected text names riff.mid and would not
        // match.
        zdaw::AIMemory probe;
        juce::String report;
        const int n = probe.learnMidi (file, zdaw::AIMemory::family (m.ai.spec.style), report);
        m.fileMenuChosen (zdaw::browser::menuLearn, file);
        EXPECT_EQ (m.shownStatus(), n < 1 ? report : "ZAVO AI heeft " + juce::String (n) + " stukjes geleerd uit riff.mid")
            << name;
    }
    EXPECT_TRUE (zdaw::AIMemory::file().existsAsFile());

    const int tracks = (int) m.engine.tracks.size();
    m.fileMenuChosen (zdaw::browser::menuAddToProject, kick);
    EXPECT_EQ ((int) m.engine.tracks.size(), tracks + 1);
    // 99 is not an id of the menu, so it must fall through without adding a track.
    m.fileMenuChosen (99, kick);
    EXPECT_EQ ((int) m.engine.tracks.size(), tracks + 1);
}

TEST_F (BrowserTest, SelectingPreviewsAudioHintsAtMidiAndSilencesAnythingElse)
{
    writeFixture();
    auto& m = start();
    m.stopTimer();   // its no-output warning would cover the status
    const auto kick = music().getChildFile ("kick.wav");
    const auto loop = music().getChildFile ("loop.wav");

    m.browserFileSelected (kick);
    EXPECT_EQ (m.shownStatus(), "Beluisteren: kick.wav");
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    EXPECT_EQ (previewPath (m.engine), kick.getFullPathName());

    m.browserFileSelected (music().getChildFile ("riff.mid"));
    // No pumping comes before this check: selecting a MIDI file has to silence the playing kick
    // within the call itself.
    EXPECT_EQ (previewPath (m.engine), "");
    EXPECT_EQ (m.shownStatus(), "riff.mid: dubbelklik of sleep naar de tijdlijn");

    // A newer selection replaces one still decoding: only the last one plays.
    m.browserFileSelected (loop);
    m.browserFileSelected (kick);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    EXPECT_EQ (previewPath (m.engine), kick.getFullPathName());

    // A video (or a folder) selected while a sound decodes stops it, and it never starts.
    m.browserFileSelected (loop);
    m.browserFileSelected (music().getChildFile ("clip.mp4"));
    EXPECT_EQ (previewPath (m.engine), "");
    // The condition is never true, so this simply runs the message loop until the limit of 300 is
    // reached. A late decoding result gets its chance to arrive, and the path must still be empty
    // afterwards.
    ztest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (previewPath (m.engine), "");
    // Here the sound has finished decoding and sits in the engine before the folder is selected;
    // the video above interrupted one that was still on its way.
    m.browserFileSelected (kick);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    m.browserFileSelected (music().getChildFile ("Drums"));
    EXPECT_EQ (previewPath (m.engine), "");

    // A sound that cannot be decoded says so and plays nothing.
    m.browserFileSelected (music().getChildFile ("broken.wav"));
    // The failure is known only after the decoding attempt, so the error text has to be waited for
    // as well.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    EXPECT_EQ (previewPath (m.engine), "");
    EXPECT_EQ (m.shownStatus(), "Kon broken.wav niet openen");
}

TEST_F (BrowserTest, SelectingInTheTreeGoesThroughTheListener)
{
    writeFixture();
    auto& m = start();
    m.stopTimer();   // its no-output warning would cover the status
    m.setBrowserTab (1);
    m.settings.sampleFolders = { music().getFullPathName() };
    m.refreshRoots();
    // The list is filled on the browser thread and the tree builds its rows from it on the message
    // thread, so both are waited for. Seven rows are the six media files, the damaged one
    // included, plus the Drums folder.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.dirList.isStillLoading() && m.fileTree.getNumRowsInTree() >= 7; }));
    EXPECT_EQ (m.dirList.getNumFiles(), 7);   // notes.txt is left out
    const auto kick = music().getChildFile ("kick.wav");
    // Selecting in the tree is the only trigger here. The status and preview below show that the
    // listener passed the file on, and the arrange view must report the same selection to whatever
    // asks it for browser files.
    m.fileTree.setSelectedFile (kick);
    EXPECT_EQ (m.selectedBrowserFiles(), juce::StringArray (kick.getFullPathName()));
    EXPECT_EQ (m.shownStatus(), "Beluisteren: kick.wav");
    EXPECT_EQ (m.arrange.browserFiles(), juce::StringArray (kick.getFullPathName()));
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.preview.busy(); }));
    EXPECT_EQ (previewPath (m.engine), kick.getFullPathName());
}

TEST_F (BrowserTest, AddFileToProjectAtThePlayPositionsBar)
{
    writeFixture();
    auto& m = start();
    auto& e = m.engine;

    // One call of addFileToProject: the state before it, how many tracks it may add, and the exact
    // status it leaves. An empty status means that nothing is said and, with newTracks 0, no track
    // is added.
    struct Case
    {
        const char* name;
        const char* file;
        int selectedKind;        // kind of the selected track; -1: no tracks at all
        double beats;
        int newTracks;
        const char* status;
    };
    // Positions are in beats, four to a bar, and the status counts bars from 1: beat 9 lies in bar
    // index 2, shown as "maat 3", and beat 17 in index 4, shown as "maat 5".
    const Case cases[] = {
        { "a WAV with an audio track selected", "kick.wav", 2, 9.0, 0, "kick.wav op maat 3" },
        { "a WAV with a synth track selected", "kick.wav", 0, 0.0, 1, "kick.wav op maat 1" },
        { "a MIDI file without notes", "empty.mid", 0, 4.0, 0, "Geen noten in empty.mid" },
        { "a MIDI file with notes", "riff.mid", 0, 17.0, 0,
          "riff.mid: 1 spoor op maat 5 (dubbelklik de clip = piano roll)" },
        { "a MIDI file into an empty project", "riff.mid", -1, 0.0, 1,
          "riff.mid: 1 spoor op maat 1 (dubbelklik de clip = piano roll)" },
        { "a damaged WAV", "broken.wav", 2, 0.0, 0, "Kon broken.wav niet openen" },
        { "a file of no kind", "notes.txt", 2, 0.0, 0, "" },
    };
    for (const auto& c : cases)
    {
        // Project and history start afresh for each case, so a track or clip of an earlier one
        // cannot change the counts.
        e.clear();
        m.resetHistory();
        if (c.selectedKind >= 0)
        {
            // The synth becomes track 0 and the audio track 1, which is why selectedKind 2 maps to
            // index 1 below.
            e.addTrack (0, "SYNTH", 0);
            e.addTrack (2, "AUDIO", 6);
            m.selectTrack (c.selectedKind == 2 ? 1 : 0);
        }
        m.status ("");
        e.position.store (c.beats);
        const auto before = (int) e.tracks.size();
        m.addFileToProject (music().getChildFile (c.file));
        EXPECT_EQ (m.shownStatus(), c.status) << c.name;
        EXPECT_EQ ((int) e.tracks.size(), before + c.newTracks) << c.name;

        // Only the cases that place a clip have "op maat" in their status; the others are done
        // after the text and the track count.
        if (juce::String (c.status).contains ("op maat"))
        {
            const int t = e.liveTrack.load();
            ASSERT_GE (t, 0);
            const auto& track = *e.tracks[(size_t) t];
            ASSERT_FALSE (track.clips.empty()) << c.name;
            // The new clip is appended to its track and becomes the selected one, so its index is
            // the last.
            EXPECT_EQ (m.arrange.selectedClip, (int) track.clips.size() - 1) << c.name;
            EXPECT_EQ (track.clips.back().start, zdaw::browser::targetBar (c.beats)) << c.name;
            if (juce::String (c.file).endsWith (".wav"))
            {
                EXPECT_EQ (track.kind, 2) << c.name;
            }
            // A new track comes last and is selected: the WAV with a synth selected goes from two
            // tracks to three and lands on index 2. Without a new track the clip goes to the one
            // that was selected.
            EXPECT_EQ (t, c.newTracks > 0 ? (int) e.tracks.size() - 1 : (c.selectedKind == 2 ? 1 : 0)) << c.name;
            EXPECT_GT (m.snapshotDue, 0.0) << c.name;
        }
    }
}

TEST_F (BrowserTest, DoubleClickAddsFilesButNotFolders)
{
    writeFixture();
    auto& m = start();
    const auto before = m.engine.tracks.size();
    // A double-click on a folder reaches the same handler as one on a file, so the handler itself
    // must turn folders away.
    m.fileDoubleClicked (music().getChildFile ("Drums"));
    EXPECT_EQ (m.engine.tracks.size(), before);
    m.fileDoubleClicked (music().getChildFile ("loop.wav"));
    EXPECT_EQ (m.engine.tracks.size(), before + 1);
}

TEST_F (BrowserTest, SnapshotFilesTab)
{
    writeFixture();
    auto& m = start();
    m.settings.sampleFolders = { music().getFullPathName() };
    m.refreshRoots();
    m.setBrowserTab (1);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return ! m.dirList.isStillLoading() && m.dirList.getNumFiles() > 0; }));
    // The listing is complete by now; refreshing the tree and pumping briefly gives it time to
    // build its rows, so that loop.wav can be selected and shown in the picture.
    m.fileTree.refresh();
    ztest::pumpUntil ([] { return false; }, 100);
    m.fileTree.setSelectedFile (music().getChildFile ("loop.wav"));
    const auto image = ztest::saveSnapshot (m, "browser_files", 1600, 1000);
    ASSERT_TRUE (image.isValid());
    // The tree sits in the browser strip and shows rows there.
    const auto tree = m.fileTree.getBounds();
    // Higher than the fixture's seven rows of 22, 154 in all, so none of them has to be scrolled
    // into view.
    EXPECT_GT (tree.getHeight(), 22 * 7);
    EXPECT_LT (tree.getRight(), 400);
}

TEST_F (BrowserTest, AddFileToProjectPutsAVideoOnAVideoTrack)
{
    writeFixture();
    auto& m = start();
    auto& e = m.engine;
    // A 4-second MP4 (the sound of a 4-second WAV): two bars at 120 BPM.
    const auto wav = home().getChildFile ("geluid.wav");
    writeWav (wav, 44100 * 4);
    const auto mp4 = music().getChildFile ("film.mp4");
    // The picture callback returns a null image every time: this test looks at the clip's place
    // and length, not at what the film shows.
    ASSERT_TRUE (zdaw::VideoReader::writeMp4 (mp4, wav, 160, 90, 25, [] (double) { return juce::Image(); }, {}))
        << zdaw::VideoReader::lastError();

    e.clear();
    e.addTrack (2, "AUDIO", 6);
    m.selectTrack (0);
    // The tempo has to be set before the file is added, since the clip's length in bars follows
    // from it: 4 seconds at 120 BPM are 8 beats, or 2 bars. Beat 8 is the start of bar index 2,
    // hence "maat 3".
    e.bpm.store (120.0);
    e.position.store (8.0);
    m.addFileToProject (mp4);
    // The selected audio track cannot take a video, so a track of kind 5 is added behind it and
    // selected.
    ASSERT_EQ (e.tracks.size(), 2u);
    EXPECT_EQ (e.tracks[1]->kind, 5);
    EXPECT_EQ (e.liveTrack.load(), 1);
    ASSERT_EQ (e.tracks[1]->clips.size(), 1u);
    EXPECT_EQ (e.tracks[1]->clips[0].start, 2);
    EXPECT_EQ (e.tracks[1]->clips[0].len, 2);
    EXPECT_EQ (m.shownStatus(), "film.mp4 op maat 3");

    // One that does not read gets its clip too, and the status says why.
    m.addFileToProject (music().getChildFile ("clip.mp4"));
    EXPECT_EQ (e.tracks[1]->clips.size(), 2u);
    EXPECT_TRUE (m.shownStatus().startsWith ("Kon de video niet lezen: ")) << m.shownStatus();
}
