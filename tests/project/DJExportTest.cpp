/*
 * Runs the DJ export on a rendered master and reads back what it leaves in the DJ folder: the WAV,
 * its cue side file and the rekordbox collection. A project is first copied into an input by
 * djExportInput; engine.exportForDJ then works from that copy and returns the WAV, or an empty
 * File on failure, with the collection's path or an error message in text. Moves, copies and text
 * writes go through a shared table, fileOps, which tests replace to force failures. The last three
 * tests call the location, cue and merge functions directly, without a render.
 */
#include "engine/dj/DJCueFile.h"
#include "mixing/core/MixAnalysis.h"
#include "platform/FileOut.h"
#include "platform/Files.h"
#include "platform/TextInput.h"
#include "project/DJExport.h"
#include "tests/project/MasterFixture.h"

#include <gtest/gtest.h>

namespace
{
    class DJExport : public ztest::MasterExportTest
    {
    protected:
        void SetUp() override
        {
            MasterExportTest::SetUp();
            // At 150 BPM a beat lasts 0.4 s and a bar of four beats 1.6 s, the factor behind the
            // cue times this fixture's tests expect.
            engine.bpm = 150.0;   // the tempo the collection and the cues take
        }

        // Replacements put into the table may capture a test's locals by reference, as the move
        // counter below does. Left in place after the test returns, they would be called with
        // dangling references by the next export.
        void TearDown() override { zdaw::djexport::resetFileOps(); }

        juce::File dj() const { return studio().getChildFile ("DJ"); }
        juce::File collectionFile() const { return dj().getChildFile ("rekordbox.xml"); }

        // Runs the export as the command does: the input copied first, then the job.
        juce::File run (juce::String& text, std::function<void (float)> progress = {})
        {
            const auto input = zdaw::djExportInput (engine);
            return engine.exportForDJ (input, progress, text);
        }

        // Parses the file on disk anew at each call, so tests judge what was written and not
        // something held in memory. Element pointers taken from the result belong to it, which is
        // why callers keep the document in a local while they use them.
        std::unique_ptr<juce::XmlElement> collection() const
        {
            return zplat::parseXmlFile (collectionFile(), zplat::textLimits::general);
        }

        // Keys refer to tracks by TrackID. They are returned in document order with duplicates
        // kept, so comparing the joined string checks order and repetition too.
        static juce::StringArray keysOf (const juce::XmlElement& playlist)
        {
            juce::StringArray keys;
            for (auto* t : playlist.getChildWithTagNameIterator ("TRACK"))
                keys.add (t->getStringAttribute ("Key"));
            return keys;
        }

        // Looks one level below the root node, where the playlists sit, and needs both PLAYLISTS
        // and that root in the document. Null means no playlist has the name, which the merge test
        // uses to show that a rename took place.
        static juce::XmlElement* playlist (juce::XmlElement& doc, const juce::String& name)
        {
            auto* root = doc.getChildByName ("PLAYLISTS")->getChildByName ("NODE");
            for (auto* node : root->getChildWithTagNameIterator ("NODE"))
                if (node->getStringAttribute ("Name") == name)
                    return node;
            return nullptr;
        }
    };
}

// Ten sections meet eight cue slots, so the test separates what is capped from what is kept whole:
// the deck's reader and the hot cues stop at eight, while the side file's text and the memory cues
// hold ten.
TEST_F (DJExport, WritesClubMasterCuesAndANewCollection)
{
    // Section i starts at bar 8i, so section 1 falls at 8 x 4 x 0.4 = 12.8 s. Section 2, at 25.6
    // s, already lies past the end of the audio, so the counts below also show that cues are not
    // limited to the length of the song.
    for (int i = 0; i < 10; ++i)
        engine.sections.push_back ({ "Deel " + juce::String (i), i * 8, 8, i, 0.0, 0.0 });

    juce::String text;
    const auto wav = run (text);
    ASSERT_EQ (wav, dj().getChildFile ("Song master -9 LUFS x01.wav"));
    EXPECT_EQ (text, collectionFile().getFullPathName());
    // A WAV still here would mean the master was copied to the DJ folder without its source being
    // taken away.
    EXPECT_FALSE (zdaw::Settings::exportFolder().getChildFile ("Song master -9 LUFS x01.wav").exists());

    // The club master: -9 LUFS within the tolerance, peaks under -1 dBFS.
    double fileRate = 0.0;
    const auto written = readWav (wav, fileRate);
    EXPECT_NEAR (zdaw::integratedLoudness (written, fileRate), -9.0, 0.2);
    EXPECT_LE (peakOf (written), ceilingInFile());

    // The side file, read by the deck's own reader: tempo and the first eight cues.
    const auto cue = zdaw::DJCueFile::read (wav);
    ASSERT_TRUE (cue.valid);
    EXPECT_EQ (cue.bpm, 150.0);
    EXPECT_EQ (cue.firstBeat, 0.0);
    ASSERT_EQ (cue.numCues, 8);
    EXPECT_DOUBLE_EQ (cue.cues[1], 12.8);   // bar 8 at 150 BPM
    EXPECT_EQ (cue.cueNames[7], "Deel 7");
    // The raw text is read as well, because the reader above stops at eight cues and would hide
    // both the line endings and the last two sections.
    juce::String sideText;
    ASSERT_TRUE (zplat::readTextFile (zdaw::DJCueFile::fileFor (wav), zplat::textLimits::cue, sideText));
    EXPECT_TRUE (sideText.contains ("\r\n"));
    EXPECT_TRUE (sideText.contains ("Deel 9"));   // every section is in the file

    const auto doc = collection();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getStringAttribute ("Version"), "1.0.0");
    EXPECT_EQ (doc->getChildByName ("PRODUCT")->getStringAttribute ("Company"), "ZavoStudio");
    auto* col = doc->getChildByName ("COLLECTION");
    EXPECT_EQ (col->getIntAttribute ("Entries"), 1);
    auto* track = col->getChildByName ("TRACK");
    ASSERT_NE (track, nullptr);

    // The attributes are compared by index, so their order counts and not just their presence. The
    // total is checked first: an extra attribute at the end would otherwise pass unnoticed.
    const char* order[] = { "TrackID", "Name", "Artist", "Album", "Genre", "Kind", "Size", "TotalTime", "AverageBpm",
                            "DateAdded", "BitRate", "SampleRate", "Location", "Comments" };
    ASSERT_EQ (track->getNumAttributes(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (track->getAttributeName (i), order[i]);
    EXPECT_EQ (track->getStringAttribute ("TrackID"), "1");
    EXPECT_EQ (track->getStringAttribute ("Name"), "Song");
    EXPECT_EQ (track->getStringAttribute ("Kind"), "WAV File");
    EXPECT_EQ (track->getIntAttribute ("Size"), (int) wav.getSize());
    // 34 beats of 0.4 s make 13.6 s, so 14 shows the length is rounded and not cut to 13.
    EXPECT_EQ (track->getIntAttribute ("TotalTime"), 14);   // 8 bars and the two-beat tail at 150 BPM
    EXPECT_EQ (track->getStringAttribute ("AverageBpm"), "150.00");
    EXPECT_EQ (track->getStringAttribute ("DateAdded"), juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    // In kilobits per second: 48000 frames x 2 channels x 24 bits = 2,304,000 bits.
    EXPECT_EQ (track->getStringAttribute ("BitRate"), "2304");
    EXPECT_EQ (track->getStringAttribute ("SampleRate"), "48000");
    // This only shows that the shared encoder was used on the final path; the encoding itself is
    // checked in the location test further down.
    EXPECT_EQ (track->getStringAttribute ("Location"), zdaw::djexport::rekordboxLocation (wav));
    EXPECT_EQ (track->getStringAttribute ("Comments"), "ZavoStudio -9 LUFS");

    // The tempo entry stands ahead of the marks and starts the beat grid at zero. Comparing text
    // instead of numbers also fixes the decimals: two for the tempo, three for the time.
    auto* tempo = track->getChildElement (0);
    EXPECT_TRUE (tempo->hasTagName ("TEMPO"));
    EXPECT_EQ (tempo->getStringAttribute ("Bpm"), "150.00");
    EXPECT_EQ (tempo->getStringAttribute ("Inizio"), "0.000");

    // Eight hot cues (Num 0..7, coloured by the section colour) and ten memory cues (Num -1).
    int hot = 0, memory = 0;
    for (auto* mark : track->getChildWithTagNameIterator ("POSITION_MARK"))
        (mark->getIntAttribute ("Num") < 0 ? memory : hot)++;
    EXPECT_EQ (hot, 8);
    EXPECT_EQ (memory, 10);
    auto* second = track->getChildElement (3);   // TEMPO, hot 0, memory 0, hot 1
    EXPECT_EQ (second->getStringAttribute ("Start"), "12.800");
    EXPECT_EQ (second->getIntAttribute ("Num"), 1);
    EXPECT_EQ (second->getIntAttribute ("Red"), 76);
    EXPECT_EQ (second->getIntAttribute ("Green"), 217);
    EXPECT_EQ (second->getIntAttribute ("Blue"), 100);

    // The playlist names the track by the id it was just given. The root's Count counts playlists,
    // not tracks, so it is 1 here for a different reason than Entries.
    auto* list = playlist (*doc, "ZavoStudio");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (keysOf (*list).joinIntoString (","), "1");
    EXPECT_EQ (list->getIntAttribute ("Entries"), 1);
    EXPECT_EQ (doc->getChildByName ("PLAYLISTS")->getChildByName ("NODE")->getIntAttribute ("Count"), 1);
}

// The same project is exported twice. The taken name gets a suffix instead of being written over,
// and the second track takes the id after the highest one in the collection.
TEST_F (DJExport, ASecondExportGetsTheNextNameAndId)
{
    juce::String text;
    ASSERT_NE (run (text), juce::File());
    const auto second = run (text);
    EXPECT_EQ (second.getFileName(), "Song master -9 LUFS x01 (2).wav");
    // The side file is named after its WAV, so the second export gets its own and leaves the cues
    // of the first alone.
    EXPECT_TRUE (zdaw::DJCueFile::fileFor (second).existsAsFile());

    const auto doc = collection();
    EXPECT_EQ (doc->getChildByName ("COLLECTION")->getIntAttribute ("Entries"), 2);
    EXPECT_EQ (keysOf (*playlist (*doc, "ZavoStudio")).joinIntoString (","), "1,2");

    // Without sections: an empty cue list and a track holding only its tempo.
    auto* track = doc->getChildByName ("COLLECTION")->getChildElement (1);
    EXPECT_EQ (track->getNumChildElements(), 1);
    EXPECT_EQ (zdaw::DJCueFile::read (second).numCues, 0);
}

TEST_F (DJExport, MergesIntoAnExistingCollection)
{
    // Track 12 in the text below points at the file this export is about to write. That file does
    // not exist on disk yet, so its name is free even though the collection already mentions it.
    const auto destination = dj().getChildFile ("Song master -9 LUFS x01.wav");
    dj().createDirectory();
    const juce::String existing =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<DJ_PLAYLISTS Version=\"1.0.0\"><PRODUCT Name=\"rekordbox\" Version=\"6.0.0\" Company=\"ZavoStudio\"/>"
        "<COLLECTION Entries=\"2\">"
        "<TRACK TrackID=\"57\" Name=\"Ander\" Location=\"file://localhost/muziek/ander.wav\"/>"
        "<TRACK TrackID=\"12\" Name=\"Oud\" Location=\"" + zdaw::djexport::rekordboxLocation (destination) + "\"/>"
        "</COLLECTION>"
        "<PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\" Count=\"2\">"
        "<NODE Name=\"Eigen\" Type=\"1\" KeyType=\"0\" Entries=\"1\"><TRACK Key=\"99\"/></NODE>"
        "<NODE Name=\"ZavoDAW\" Type=\"1\" KeyType=\"0\" Entries=\"3\"><TRACK Key=\"57\"/><TRACK Key=\"12\"/><TRACK Key=\"99\"/></NODE>"
        "</NODE></PLAYLISTS></DJ_PLAYLISTS>";
    ASSERT_TRUE (collectionFile().replaceWithText (existing));

    juce::String text;
    ASSERT_EQ (run (text), destination);

    const auto doc = collection();
    auto* col = doc->getChildByName ("COLLECTION");
    ASSERT_EQ (col->getNumChildElements(), 2);   // the old entry of this file is replaced
    EXPECT_EQ (col->getIntAttribute ("Entries"), 2);
    // Track 57 keeps its id and place. The entry with id 12 goes, and the new one is appended with
    // 57 + 1 = 58 instead of taking over the old id.
    EXPECT_EQ (col->getChildElement (0)->getStringAttribute ("TrackID"), "57");
    EXPECT_EQ (col->getChildElement (1)->getStringAttribute ("TrackID"), "58");

    // The former playlist is renamed; keys naming no track any more are dropped there only.
    EXPECT_EQ (playlist (*doc, "ZavoDAW"), nullptr);
    auto* list = playlist (*doc, "ZavoStudio");
    ASSERT_NE (list, nullptr);
    // From 57,12,99 the list loses 12, whose entry was replaced, and 99, which named no track to
    // begin with; 58 is then added at the end.
    EXPECT_EQ (keysOf (*list).joinIntoString (","), "57,58");
    EXPECT_EQ (list->getIntAttribute ("Entries"), 2);
    EXPECT_EQ (keysOf (*playlist (*doc, "Eigen")).joinIntoString (","), "99");
    // A backup is for a collection that cannot be read; this one was merged, so nothing had to be
    // set aside.
    EXPECT_FALSE (dj().getChildFile ("rekordbox.xml.bak").exists());
}

TEST_F (DJExport, AnUnreadableCollectionIsKeptAsBackup)
{
    dj().createDirectory();
    // Three kinds of damage: text broken off inside a tag, a well-formed document with another
    // root element, and two hundred nested elements that are never closed.
    for (const juce::String& damaged : { juce::String ("<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"3\""), juce::String ("<iets_anders/>"),
                                        juce::String::repeatedString ("<a>", 200) })
    {
        ASSERT_TRUE (collectionFile().replaceWithText (damaged));
        const auto before = filesUnder (dj());

        juce::String text;
        const auto wav = run (text);
        ASSERT_NE (wav, juce::File());

        // The new collection holds only this track; the old text is kept whole beside it.
        const auto doc = collection();
        ASSERT_NE (doc, nullptr);
        EXPECT_EQ (doc->getChildByName ("COLLECTION")->getNumChildElements(), 1);
        // Numbering starts again at 1: the id 3 that can still be seen in the first damaged text
        // is not salvaged.
        EXPECT_EQ (doc->getChildByName ("COLLECTION")->getChildElement (0)->getStringAttribute ("TrackID"), "1");

        const auto after = filesUnder (dj());
        // The rounds share one folder, so earlier backups pile up. Accepting only a name that was
        // absent before also proves that a new backup does not overwrite an older one. If none is
        // found, backup stays an empty File and the assertion fails.
        juce::File backup;
        for (const auto& name : after)
            if (! before.contains (name) && name.contains (".bak"))
                backup = dj().getChildFile (name);
        ASSERT_TRUE (backup.existsAsFile()) << after.joinIntoString (",");
        EXPECT_EQ (backup.loadFileAsString(), damaged);
    }
}

// The replaced move reports failure without touching a file. One call shows that the move is not
// tried again; the WAV must then arrive by copy, with its source removed from the export folder.
TEST_F (DJExport, AFailedMoveIsRetriedAsACopy)
{
    int moves = 0;
    zdaw::djexport::fileOps().move = [&] (const juce::File&, const juce::File&) { ++moves; return false; };

    juce::String text;
    const auto wav = run (text);
    EXPECT_EQ (moves, 1);
    ASSERT_EQ (wav, dj().getChildFile ("Song master -9 LUFS x01.wav"));
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_FALSE (zdaw::Settings::exportFolder().getChildFile ("Song master -9 LUFS x01.wav").exists());
    // Existence alone would not reveal a copy cut short or filled with something else, so the
    // samples are measured again. The lambda merely gives readWav's second argument somewhere to
    // go.
    EXPECT_NEAR (zdaw::integratedLoudness ([&] { double r; return readWav (wav, r); }(), rate), -9.0, 0.2);
}

TEST_F (DJExport, FailuresTakeBackEverythingThisExportWrote)
{
    // An earlier export whose collection must come out of every failure unchanged.
    juce::String text;
    ASSERT_NE (run (text), juce::File());
    const auto collectionBefore = collectionFile().loadFileAsString();
    const auto filesBefore = filesUnder (dj());
    const auto fail = [] (const juce::File&, const juce::File&) { return false; };

    // This reference is used across several resets, so resetFileOps has to restore the defaults
    // inside the same object.
    auto& ops = zdaw::djexport::fileOps();
    // The faults hit the WAV's transfer, the cue file and the collection in turn. The second one
    // claims success for other text files without writing them; the third writes them for real, so
    // that there is something on disk to take back.
    const std::function<void()> breakers[] = {
        [&] { ops.move = fail; ops.copy = fail; },                                                 // move and copy
        [&] { ops.writeText = [] (const juce::File& f, const juce::String&) { return f.getFileExtension() != ".zavocue"; }; },
        [&] { ops.writeText = [] (const juce::File& f, const juce::String& t) {
                  return f.getFileName() != "rekordbox.xml" && zplat::replaceFileAtomically (f, t); }; },
    };
    for (size_t i = 0; i < std::size (breakers); ++i)
    {
        // Clears the previous round's fault first, so that each failure comes from one breaker
        // alone.
        zdaw::djexport::resetFileOps();
        breakers[i]();
        EXPECT_EQ (run (text), juce::File()) << i;
        EXPECT_EQ (text, "DJ-export mislukt") << i;
        // Equal listings prove both directions: nothing new stayed behind, and nothing of the
        // earlier export was removed along with it.
        EXPECT_EQ (filesUnder (dj()).joinIntoString (","), filesBefore.joinIntoString (",")) << i;
        EXPECT_EQ (collectionFile().loadFileAsString(), collectionBefore) << i;
        EXPECT_EQ (filesUnder (zdaw::Settings::exportFolder()).size(), 0) << i;
        EXPECT_TRUE (filesUnder (zplat::privateTempFolder()).isEmpty()) << i;
    }

    // A damaged collection whose backup cannot be made is left as it was.
    zdaw::djexport::resetFileOps();
    // Damaging the collection in place keeps the file names the same, so filesBefore still serves
    // for the last comparison. With copying refused, the export must give up before it replaces a
    // text it could not save.
    ASSERT_TRUE (collectionFile().replaceWithText ("<kapot"));
    ops.copy = fail;
    EXPECT_EQ (run (text), juce::File());
    EXPECT_EQ (collectionFile().loadFileAsString(), "<kapot");
    EXPECT_EQ (filesUnder (dj()).joinIntoString (","), filesBefore.joinIntoString (","));
}

TEST_F (DJExport, TheJobUsesTheProjectAsItWasWhenTheCommandStarted)
{
    engine.projectName = "Voor";
    engine.sections.push_back ({ "Intro", 0, 4, 0, 0.0, 0.0 });
    engine.sections.push_back ({ "Drop", 4, 4, 3, 0.0, 0.0 });
    const auto input = zdaw::djExportInput (engine);

    // The user edits while the master renders.
    bool edited = false;
    juce::String text;
    const auto wav = engine.exportForDJ (input, [&] (float)
    {
        // Progress may be reported many times, but the edit happens once. The flag is asserted
        // afterwards, since a render that reported nothing would let the test pass without any
        // edit.
        if (! edited)
        {
            edited = true;
            engine.projectName = "Na";
            engine.sections.clear();
            engine.sections.push_back ({ "Nieuw", 2, 4, 1, 0.0, 0.0 });
            engine.bpm = 90.0;
        }
    }, text);
    ASSERT_TRUE (edited);
    ASSERT_EQ (wav.getFileName(), "Voor master -9 LUFS x01.wav");

    const auto cue = zdaw::DJCueFile::read (wav);
    EXPECT_EQ (cue.bpm, 150.0);
    ASSERT_EQ (cue.numCues, 2);
    EXPECT_EQ (cue.cueNames[1], "Drop");
    // Bar 4 at the copied tempo: 16 beats x 0.4 s = 6.4 s. At the edited 90 BPM it would be about
    // 10.7 s.
    EXPECT_DOUBLE_EQ (cue.cues[1], 6.4);
    const auto doc = collection();
    auto* track = doc->getChildByName ("COLLECTION")->getChildByName ("TRACK");
    EXPECT_EQ (track->getStringAttribute ("Name"), "Voor");
    EXPECT_EQ (track->getStringAttribute ("AverageBpm"), "150.00");
}

TEST (DJExportLocation, EveryReservedCharacterIsPercentEncoded)
{
    using zdaw::djexport::rekordboxLocation;
    // The percent sign is encoded too, as %25, so a name that holds one cannot be misread as an
    // escape. Slashes stay, since they separate the folders.
    EXPECT_EQ (rekordboxLocation (juce::File ("/muziek/My Song #1 (100%).wav")),
               "file://localhost/muziek/My%20Song%20%231%20%28100%25%29.wav");
    EXPECT_EQ (rekordboxLocation (juce::File ("/a/b?c&d=e+f;g,h@i!j'k[l]m$n.wav")),
               "file://localhost/a/b%3Fc%26d%3De%2Bf%3Bg%2Ch%40i%21j%27k%5Bl%5Dm%24n.wav");
    // Letters outside ASCII go as their UTF-8 bytes; the kept marks stay.
    EXPECT_EQ (rekordboxLocation (juce::File (juce::CharPointer_UTF8 ("/m\xc3\xbaziek/caf\xc3\xa9-1_2.~x.wav"))),
               "file://localhost/m%C3%BAziek/caf%C3%A9-1_2.~x.wav");
}

// The floor of 20 BPM gives 60 / 20 = 3 s a beat, so bar 2, eight beats in, lands at 24 s and a
// tempo of zero never becomes a divisor. The floor shapes the positions only: the tempo itself is
// written as it was.
TEST (DJExportCues, PositionsUseTheTempoFloor)
{
    zdaw::DJExportInput input;
    input.bpm = 0.0;   // below 20: 3 seconds a beat
    input.sections.push_back ({ "A", 2, 4, 0, 0.0, 0.0 });
    const auto cue = zdaw::DJCueFile::parse (zdaw::djexport::cueJson (input));
    ASSERT_TRUE (cue.valid);
    EXPECT_DOUBLE_EQ (cue.cues[0], 24.0);
    EXPECT_EQ (cue.bpm, 0.0);   // the deck then detects the tempo itself
}

TEST (DJExportCollection, ACollectionWithoutItsCollectionElementGetsOne)
{
    auto doc = zplat::parseXmlText (juce::String ("<DJ_PLAYLISTS Version=\"1.0.0\"><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">"
                                                  "<NODE Name=\"ZavoStudio\" Type=\"1\" KeyType=\"0\"><TRACK Key=\"4\"/></NODE>"
                                                  "</NODE></PLAYLISTS></DJ_PLAYLISTS>"),
                                    zplat::textLimits::general);
    // A missing COLLECTION does not make the document a foreign one. It is accepted and completed
    // in place, unlike the other root element in the backup test.
    ASSERT_TRUE (zdaw::djexport::isCollection (doc.get()));

    zdaw::RekordboxTrack track;
    track.name = "Song";
    track.location = "file://localhost/dj/song.wav";
    // The first id is 1 although the playlist mentions key 4: ids are counted from tracks, not
    // from playlist keys.
    EXPECT_EQ (zdaw::djexport::mergeTrack (*doc, track), 1);

    // Ahead of the playlists, as rekordbox writes it; the stale key goes.
    ASSERT_EQ (doc->getChildElement (0)->getTagName(), "COLLECTION");
    EXPECT_EQ (doc->getChildElement (0)->getIntAttribute ("Entries"), 1);
    auto* list = doc->getChildByName ("PLAYLISTS")->getChildByName ("NODE")->getChildByName ("NODE");
    ASSERT_EQ (list->getNumChildElements(), 1);
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("Key"), "1");

    // Ids that are not whole numbers, or absurdly large, are not counted.
    auto* col = doc->getChildByName ("COLLECTION");
    col->createNewChildElement ("TRACK")->setAttribute ("TrackID", "abc");
    col->createNewChildElement ("TRACK")->setAttribute ("TrackID", "99999999999999999999999");
    // Another location makes this a new track instead of a replacement. The highest id that counts
    // is still 1, so the result is 2.
    track.location = "file://localhost/dj/other.wav";
    EXPECT_EQ (zdaw::djexport::mergeTrack (*doc, track), 2);
}
