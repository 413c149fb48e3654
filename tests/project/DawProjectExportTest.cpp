/*
 * Exports projects as DAWproject archives, zip files with WAV stems followed by project.xml and
 * metadata.xml, and checks them down to ids and attribute order. In a full export, prepare copies
 * the project into a job and run renders the stems and writes the archive on a worker thread.
 * Other tests build a job by hand and call writeArchive or projectXml directly, which avoids
 * rendering. Archives are read in two ways: a small header reader shows entry order and
 * compression, and JUCE's ZipFile gives the contents. The failure tests also check that no
 * temporary folder or partial archive stays behind.
 */
#include "tests/project/ExportFixture.h"

#include "app/core/Settings.h"
#include "platform/FileOut.h"
#include "project/DawProjectExport.h"

#include <thread>
#include <unistd.h>

using zdaw::DawProjectExport;
using zdaw::DawProjectJob;
using ztest::ExportTest;
using ztest::RefusingFolder;

namespace
{
    // Theme 0's track colours.
    const DawProjectExport::TrackColours colours { juce::Colour (0xffff8a3d), juce::Colour (0xffc6ff3d),
                                                   juce::Colour (0xff3dd8ff), juce::Colour (0xffffe14d),
                                                   juce::Colour (0xffff3da8), juce::Colour (0xffb48cff),
                                                   juce::Colour (0xffffd23d), juce::Colour (0xffff3d3d) };

    // One entry as its local header gives it, in the order of the archive.
    struct RawEntry
    {
        juce::String name;
        int method = -1;   // 0 stored, 8 deflated
        // The header holds these as unsigned 32-bit numbers, which a plain int could not represent
        // in full.
        juce::int64 packed = 0, size = 0;
    };

    // Walks the local headers from the first byte instead of using the central directory, because
    // the physical order of the entries is under test. It relies on each header carrying its real
    // packed size; an entry that gave its size only after the data would throw the walk off.
    std::vector<RawEntry> rawEntries (const juce::File& archive)
    {
        juce::MemoryBlock data;
        archive.loadFileAsData (data);
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        const auto u16 = [bytes] (size_t at) { return (int) (bytes[at] | (bytes[at + 1] << 8)); };
        // The bytes are put together by hand because the format is little-endian and its fields
        // need not be aligned. Widening to uint32_t before the shift keeps a high top byte out of
        // the sign bit.
        const auto u32 = [bytes] (size_t at)
        {
            return (juce::int64) ((uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8)
                                  | ((uint32_t) bytes[at + 2] << 16) | ((uint32_t) bytes[at + 3] << 24));
        };

        std::vector<RawEntry> entries;
        size_t at = 0;
        // The fixed part of a local header is 30 bytes, so a shorter rest cannot hold one. The
        // central directory after the last entry has a different signature, which ends the loop.
        while (at + 30 <= data.getSize() && u32 (at) == 0x04034b50)
        {
            RawEntry e;
            e.method = u16 (at + 8);
            e.packed = u32 (at + 18);
            e.size = u32 (at + 22);
            const auto nameLength = (size_t) u16 (at + 26);
            const auto extra = (size_t) u16 (at + 28);
            e.name = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + at + 30), (int) nameLength);
            entries.push_back (e);
            // The next header follows the name, the extra field and the packed data. For "audio/01
            // DRUMS.wav", 18 bytes long, with no extra field, the data starts 48 bytes in and the
            // next header comes packed bytes after that.
            at += 30 + nameLength + extra + (size_t) e.packed;
        }
        return entries;
    }

    juce::StringArray namesOf (const std::vector<RawEntry>& entries)
    {
        juce::StringArray names;
        for (const auto& e : entries)
            names.add (e.name);
        return names;
    }

    // An entry's content through the framework's reader.
    juce::String entryText (const juce::File& archive, const juce::String& name)
    {
        juce::ZipFile zip (archive);
        const int index = zip.getIndexOfFileName (name);
        // An entry that is missing and one that cannot be opened both give an empty string, so
        // callers see a failed comparison or a null document instead of a crash.
        if (index < 0)
            return {};
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        return in != nullptr ? in->readEntireStreamAsString() : juce::String();
    }

    // Null covers a missing entry as well as malformed XML, so one assertion on the result is
    // enough for both.
    std::unique_ptr<juce::XmlElement> entryXml (const juce::File& archive, const juce::String& name)
    {
        return juce::parseXML (entryText (archive, name));
    }

    // Names come in the order in which they stand in the element. Comparing the whole list
    // therefore checks order, omissions and extras at once.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    // The element of that tag whose id is given, anywhere below root.
    const juce::XmlElement* byId (const juce::XmlElement& root, const juce::String& id)
    {
        // The search goes depth first, with the element itself before its children, and the first
        // match wins. References such as a lane's track attribute are not matched, since only id
        // is compared.
        if (root.getStringAttribute ("id") == id)
            return &root;
        for (const auto* child : root.getChildIterator())
            if (const auto* found = byId (*child, id))
                return found;
        return nullptr;
    }

    // A null parent gives an empty list, so the result of getChildByName can be passed in
    // unchecked and the size assertion catches the gap. Only direct children count, which keeps
    // the outer Lanes element apart from the Lanes inside it.
    std::vector<const juce::XmlElement*> children (const juce::XmlElement* parent, const char* tag)
    {
        std::vector<const juce::XmlElement*> list;
        if (parent != nullptr)
            for (const auto* child : parent->getChildWithTagNameIterator (tag))
                list.push_back (child);
        return list;
    }

    // Goes by the prefix because the private temp folder may hold other things as well.
    bool leftoverTempFolder()
    {
        for (const auto& f : zplat::privateTempFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            if (f.getFileName().startsWith ("zavostudio_dawproject_"))
                return true;
        return false;
    }

    // A short stereo 24-bit WAV of `frames` frames.
    void writeStem (const juce::File& file, int frames, double rate = 44100.0)
    {
        // A new AudioBuffer holds undefined samples. Silence will do here, since the tests that
        // use these stems look at their length and not at their sound.
        juce::AudioBuffer<float> buffer (2, frames);
        buffer.clear();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the stream and completes the WAV header when it is
        // destroyed, so the file is whole only once this function has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        // A fatal assertion in a helper leaves just the helper and needs a void return type; the
        // calling test carries on.
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    // A job of audio tracks named T1, T2, ... as prepare would copy them.
    DawProjectJob audioJob (int count)
    {
        // Tracks and parts run in parallel here because no track is left out. Position is the
        // zero-based track index from which the stem's number is made, so T1 has position 0 and
        // file number 01.
        DawProjectJob job;
        job.projectName = "Song";
        job.tempo = 120.0;
        for (int i = 0; i < count; ++i)
        {
            zdaw::ExportJob::TrackInfo info;
            info.kind = zdaw::Track::audioKind;
            info.name = "T" + juce::String (i + 1);
            job.stems.tracks.push_back (info);

            DawProjectJob::Part part;
            part.position = i;
            part.name = info.name;
            // There are eight colours, so the low three bits pick one and the ninth track starts
            // again with the first.
            part.colour = colours[(size_t) (i & 7)];
            job.parts.push_back (part);
        }
        return job;
    }

    class DawProjectTest : public ExportTest
    {
    protected:
        // prepare, then run on a thread of its own as the export job does.
        DawProjectExport::Outcome exportNow()
        {
            DawProjectJob job;
            juce::String text;
            // EXPECT is used because ASSERT cannot appear in a function that returns a value.
            EXPECT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::ready);
            EXPECT_EQ (text, "DAWproject maken: stems renderen...");
            DawProjectExport::Outcome outcome;
            // The lambda holds references to the local job and outcome. Joining before the return
            // keeps them valid and makes the outcome visible to this thread.
            std::thread worker ([&] { outcome = DawProjectExport::run (engine, job); });
            worker.join();
            return outcome;
        }
    };
}

//==============================================================================
// A drum track with one clip of notes, a muted audio track and one section: the stems stored,
// then the two documents deflated; ids, attributes and values as other workstations read them.
TEST_F (DawProjectTest, SmallProjectArchive)
{
    auto* drums = engine.addTrack (zdaw::Track::drumsKind, "DRUMS", 0);
    drums->clips.push_back (ztest::noteClip (0, 4, { { 0.0, 0.25, 36, 127 },
                                                     { 2.0, 0.25, 38, 64 },
                                                     { 15.5, 2.0, 42, 100 },    // runs past the end: 0.5
                                                     { 16.0, 1.0, 36, 100 } })); // at the end: left out
    engine.syncTrack (0);
    // This track carries the values that must travel as attributes: hard left, muted, louder than
    // unity. Although it is muted, its stem must contain sound, which is checked on the unzipped
    // file below.
    auto* bass = sineTrack ("Bas", sineFile ("bas", 220.0, 0.3f, 44100.0), 0, 4, 1.5f);
    bass->pan = -1.0f;
    bass->mute = true;
    bass->colour = 2;
    engine.sections.push_back ({ "Refrein", 2, 2, 0, 0.0, 0.0 });

    const auto outcome = exportNow();
    ASSERT_TRUE (outcome.ok);
    EXPECT_EQ (outcome.archive, zdaw::Settings::exportFolder().getChildFile ("Song x01.dawproject"));
    EXPECT_EQ (DawProjectExport::resultText (outcome),
               "Klaar: Song x01.dawproject - open hem in Bitwig, Studio One of Cubase (stems + MIDI + secties)");
    EXPECT_FALSE (leftoverTempFolder());
    // The mute has to be set again afterwards, whatever the render did to make the track sound.
    EXPECT_TRUE (bass->mute.load());

    // Entries in order; stems stored whole, the documents deflated.
    const auto entries = rawEntries (outcome.archive);
    EXPECT_EQ (namesOf (entries),
               juce::StringArray ({ "audio/01 DRUMS.wav", "audio/02 Bas.wav", "project.xml", "metadata.xml" }));
    ASSERT_EQ (entries.size(), 4u);
    // 18 beats are the 16 of the clips plus a two-beat tail: 9 s at 120 BPM, or about 396,900
    // frames at 44.1 kHz.
    const auto stemFrames = ztest::renderFrames (18.0, 120.0, 44100.0, 256);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (entries[i].method, 0) << entries[i].name;
        EXPECT_EQ (entries[i].packed, entries[i].size);
        // A stereo 24-bit frame takes 6 bytes; the WAV header on top makes the file strictly
        // larger than its samples.
        EXPECT_GT (entries[i].size, stemFrames * 6);
    }
    for (size_t i = 2; i < 4; ++i)
    {
        EXPECT_EQ (entries[i].method, 8) << entries[i].name;
        EXPECT_LT (entries[i].packed, entries[i].size);
    }
    EXPECT_TRUE (entryText (outcome.archive, "project.xml").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // The stem of the audio track reads back as audio with its track's sound.
    {
        juce::ZipFile zip (outcome.archive);
        const auto temp = tempHome.home().getChildFile ("unzipped");
        ASSERT_TRUE (zip.uncompressTo (temp, true).wasOk());
        const auto stem = ztest::readAudio (temp.getChildFile ("audio/02 Bas.wav"));
        EXPECT_EQ (stem.frames, stemFrames);
        EXPECT_GT (stem.rms (20000, 60000), 0.05);
    }

    const auto project = entryXml (outcome.archive, "project.xml");
    ASSERT_NE (project, nullptr);
    EXPECT_EQ (project->getTagName(), "Project");
    EXPECT_EQ (project->getStringAttribute ("version"), "1.0");
    const auto* app = project->getChildByName ("Application");
    ASSERT_NE (app, nullptr);
    EXPECT_EQ (app->getStringAttribute ("name"), "ZavoStudio");
    EXPECT_EQ (app->getStringAttribute ("version"), "0.99.9");

    // Ids come from one running count: 0 to 3 for the tempo, the time signature, the arrangement
    // and its outer lanes, then eight for each track. Within a track they go to the track,
    // channel, mute, pan, volume, lane, clips and content, so three tracks start at 4, 12 and 20,
    // and the markers get 28.
    const auto* tempo = byId (*project, "id0");
    ASSERT_NE (tempo, nullptr);
    EXPECT_EQ (tempo->getTagName(), "Tempo");
    EXPECT_EQ (attributeNames (*tempo), juce::StringArray ({ "max", "min", "unit", "value", "id" }));
    EXPECT_EQ (tempo->getStringAttribute ("max"), "666.0");
    EXPECT_EQ (tempo->getStringAttribute ("min"), "20.0");
    EXPECT_EQ (tempo->getStringAttribute ("unit"), "bpm");
    EXPECT_DOUBLE_EQ (tempo->getDoubleAttribute ("value"), 120.0);
    const auto* signature = byId (*project, "id1");
    ASSERT_NE (signature, nullptr);
    EXPECT_EQ (signature->getTagName(), "TimeSignature");
    EXPECT_EQ (signature->getStringAttribute ("denominator"), "4");
    EXPECT_EQ (signature->getStringAttribute ("numerator"), "4");

    // Tracks in the structure; each with its channel, mute, pan and volume.
    const auto tracks = children (project->getChildByName ("Structure"), "Track");
    // Two project tracks give three here, because the drums are written both as a stem and as a
    // separate track of notes.
    ASSERT_EQ (tracks.size(), 3u);
    struct Expected
    {
        const char* id;
        const char* contentType;
        const char* name;
        const char* colour;
        const char* mute;
        double pan, volume;
    };
    // The notes track is muted so that it does not double the stem of the same drums. Pan is
    // mapped from -1..1 to 0..1: the centre becomes 0.5 and hard left 0.0.
    const Expected expected[] = {
        { "id4", "audio", "DRUMS", "#FF8A3D", "false", 0.5, 0.8 },
        { "id12", "notes", "DRUMS (MIDI)", "#FF8A3D", "true", 0.5, 0.8 },
        { "id20", "audio", "Bas", "#3DD8FF", "true", 0.0, 1.5 },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        const auto& track = *tracks[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (attributeNames (track), juce::StringArray ({ "contentType", "loaded", "id", "name", "color" }));
        EXPECT_EQ (track.getStringAttribute ("id"), e.id);
        EXPECT_EQ (track.getStringAttribute ("contentType"), e.contentType);
        EXPECT_EQ (track.getStringAttribute ("loaded"), "true");
        EXPECT_EQ (track.getStringAttribute ("name"), e.name);
        EXPECT_EQ (track.getStringAttribute ("color"), e.colour);

        // Turns "id12" into 12, from which the ids of the channel and its controls follow as 13 to
        // 16.
        const int base = juce::String (e.id).substring (2).getIntValue();
        const auto* channel = track.getChildByName ("Channel");
        ASSERT_NE (channel, nullptr);
        EXPECT_EQ (attributeNames (*channel), juce::StringArray ({ "audioChannels", "role", "solo", "id" }));
        EXPECT_EQ (channel->getStringAttribute ("audioChannels"), "2");
        EXPECT_EQ (channel->getStringAttribute ("role"), "regular");
        EXPECT_EQ (channel->getStringAttribute ("solo"), "false");
        EXPECT_EQ (channel->getStringAttribute ("id"), "id" + juce::String (base + 1));

        const auto* mute = channel->getChildByName ("Mute");
        const auto* pan = channel->getChildByName ("Pan");
        const auto* volume = channel->getChildByName ("Volume");
        ASSERT_TRUE (mute != nullptr && pan != nullptr && volume != nullptr);
        EXPECT_EQ (mute->getStringAttribute ("value"), e.mute);
        EXPECT_EQ (mute->getStringAttribute ("id"), "id" + juce::String (base + 2));
        EXPECT_EQ (attributeNames (*pan), juce::StringArray ({ "max", "min", "unit", "value", "id" }));
        EXPECT_EQ (pan->getStringAttribute ("max"), "1");
        EXPECT_EQ (pan->getStringAttribute ("min"), "0");
        EXPECT_EQ (pan->getStringAttribute ("unit"), "normalized");
        // The tolerance is there because pan and volume start out as floats: 0.8 stored as a float
        // is not exactly 0.8 as a double.
        EXPECT_NEAR (pan->getDoubleAttribute ("value"), e.pan, 1.0e-6);
        EXPECT_EQ (pan->getStringAttribute ("id"), "id" + juce::String (base + 3));
        EXPECT_EQ (attributeNames (*volume), juce::StringArray ({ "max", "min", "unit", "value", "id" }));
        EXPECT_EQ (volume->getStringAttribute ("max"), "2");
        EXPECT_EQ (volume->getStringAttribute ("unit"), "linear");
        EXPECT_NEAR (volume->getDoubleAttribute ("value"), e.volume, 1.0e-6);
        EXPECT_EQ (volume->getStringAttribute ("id"), "id" + juce::String (base + 4));
    }

    // The arrangement: a lane per track, then the markers.
    const auto* arrangement = project->getChildByName ("Arrangement");
    ASSERT_NE (arrangement, nullptr);
    EXPECT_EQ (arrangement->getStringAttribute ("id"), "id2");
    const auto* lanes = arrangement->getChildByName ("Lanes");
    ASSERT_NE (lanes, nullptr);
    EXPECT_EQ (lanes->getStringAttribute ("timeUnit"), "beats");
    EXPECT_EQ (lanes->getStringAttribute ("id"), "id3");
    const auto trackLanes = children (lanes, "Lanes");
    ASSERT_EQ (trackLanes.size(), 3u);
    // The columns are the track the lane refers to, then the ids of the lane, its clips and the
    // content inside. They continue the track's own block: for id4 the lane is 4 + 5 = 9.
    const char* laneIds[3][4] = { { "id4", "id9", "id10", "id11" }, { "id12", "id17", "id18", "id19" },
                                  { "id20", "id25", "id26", "id27" } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (attributeNames (*trackLanes[i]), juce::StringArray ({ "track", "id" }));
        EXPECT_EQ (trackLanes[i]->getStringAttribute ("track"), laneIds[i][0]);
        EXPECT_EQ (trackLanes[i]->getStringAttribute ("id"), laneIds[i][1]);
        const auto* clips = trackLanes[i]->getChildByName ("Clips");
        ASSERT_NE (clips, nullptr);
        EXPECT_EQ (clips->getStringAttribute ("id"), laneIds[i][2]);
        // A clip has no id of its own, so the search goes through it to the audio or notes below.
        const auto* inner = byId (*clips, laneIds[i][3]);
        ASSERT_NE (inner, nullptr);
        EXPECT_EQ (inner->getTagName(), i == 1 ? "Notes" : "Audio");
    }

    // The clip is measured in beats but the audio inside it in seconds. At 120 BPM the beats are
    // twice the seconds, so both numbers can be derived from the same frame count.
    const double seconds = (double) stemFrames / 44100.0;
    // Tracks 0 and 2 hold the stems; track 1 holds the notes and is checked separately below.
    for (size_t i : { (size_t) 0, (size_t) 2 })
    {
        const auto* clip = trackLanes[i]->getChildByName ("Clips")->getChildByName ("Clip");
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (attributeNames (*clip), juce::StringArray ({ "time", "duration", "playStart" }));
        EXPECT_EQ (clip->getStringAttribute ("time"), "0");
        EXPECT_NEAR (clip->getDoubleAttribute ("duration"), 120.0 * seconds / 60.0, 1.0e-9);
        EXPECT_EQ (clip->getStringAttribute ("playStart"), "0");
        const auto* audio = clip->getChildByName ("Audio");
        ASSERT_NE (audio, nullptr);
        EXPECT_EQ (attributeNames (*audio),
                   juce::StringArray ({ "channels", "duration", "sampleRate", "algorithm", "id" }));
        EXPECT_EQ (audio->getStringAttribute ("channels"), "2");
        EXPECT_NEAR (audio->getDoubleAttribute ("duration"), seconds, 1.0e-9);
        EXPECT_EQ (audio->getStringAttribute ("sampleRate"), "44100");
        EXPECT_EQ (audio->getStringAttribute ("algorithm"), "raw");
        const auto* file = audio->getChildByName ("File");
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (file->getStringAttribute ("path"), i == 0 ? "audio/01 DRUMS.wav" : "audio/02 Bas.wav");
    }

    // The drum notes: velocity / 127, release 0.5, the note past the end cut, the one at the
    // end left out.
    const auto noteClips = children (trackLanes[1]->getChildByName ("Clips"), "Clip");
    ASSERT_EQ (noteClips.size(), 1u);
    EXPECT_DOUBLE_EQ (noteClips[0]->getDoubleAttribute ("time"), 0.0);
    EXPECT_DOUBLE_EQ (noteClips[0]->getDoubleAttribute ("duration"), 16.0);
    const auto notes = children (noteClips[0]->getChildByName ("Notes"), "Note");
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (attributeNames (*notes[0]), juce::StringArray ({ "time", "duration", "channel", "key", "vel", "rel" }));
    // The columns are time, duration, key and velocity. The key shares the table of doubles and is
    // turned back into an int before it is compared as text.
    const double expectedNotes[3][4] = { { 0.0, 0.25, 36, 1.0 },
                                         { 2.0, 0.25, 38, 64.0 / 127.0 },
                                         { 15.5, 0.5, 42, 100.0 / 127.0 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ (notes[i]->getDoubleAttribute ("time"), expectedNotes[i][0]);
        EXPECT_DOUBLE_EQ (notes[i]->getDoubleAttribute ("duration"), expectedNotes[i][1]);
        EXPECT_EQ (notes[i]->getStringAttribute ("channel"), "0");
        EXPECT_EQ (notes[i]->getStringAttribute ("key"), juce::String ((int) expectedNotes[i][2]));
        EXPECT_DOUBLE_EQ (notes[i]->getDoubleAttribute ("vel"), expectedNotes[i][3]);
        EXPECT_DOUBLE_EQ (notes[i]->getDoubleAttribute ("rel"), 0.5);
    }

    const auto* markers = arrangement->getChildByName ("Markers");
    ASSERT_NE (markers, nullptr);
    EXPECT_EQ (markers->getStringAttribute ("id"), "id28");
    const auto markerList = children (markers, "Marker");
    ASSERT_EQ (markerList.size(), 1u);
    EXPECT_EQ (attributeNames (*markerList[0]), juce::StringArray ({ "time", "name" }));
    // Markers are placed in beats: bar 2 x 4 = beat 8.
    EXPECT_DOUBLE_EQ (markerList[0]->getDoubleAttribute ("time"), 8.0);
    EXPECT_EQ (markerList[0]->getStringAttribute ("name"), "Refrein");
    // The markers take the last id. Finding a 29 would mean that something else had been numbered,
    // shifting the ids that the checks above depend on.
    EXPECT_EQ (byId (*project, "id29"), nullptr);

    const auto meta = entryXml (outcome.archive, "metadata.xml");
    ASSERT_NE (meta, nullptr);
    EXPECT_EQ (meta->getTagName(), "MetaData");
    ASSERT_EQ (meta->getNumChildElements(), 2);
    EXPECT_EQ (meta->getChildElement (0)->getTagName(), "Title");
    EXPECT_EQ (meta->getChildElement (0)->getAllSubText(), "Song");
    EXPECT_EQ (meta->getChildElement (1)->getTagName(), "Comment");
    EXPECT_EQ (meta->getChildElement (1)->getAllSubText(), "Gemaakt met ZavoStudio 0.99.9");
}

// The start: nothing while another export runs, a message for an empty project; the copy
// leaves out video tracks but keeps every stem's number, and turns pattern clips of note
// tracks into notes without touching the project's clips.
TEST_F (DawProjectTest, PrepareCopiesTheProjectAndRefusesWhatCannotStart)
{
    DawProjectJob job;
    juce::String text;
    EXPECT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::empty);
    EXPECT_EQ (text, "Er staan nog geen clips in het project");

    auto* synth = engine.addTrack (zdaw::Track::instrumentKind, "SYNTH", 9);
    synth->clips.push_back (ztest::patternClip (0, 2, 0));
    // The video track gets a clip and a file, so it can only be left out because of its kind and
    // not because it is empty.
    auto* video = engine.addTrack (zdaw::Track::videoKind, "Video", 7);
    video->clips.push_back (ztest::patternClip (0, 2, 0));
    video->clips.back().file = "/films/clip.mp4";
    sineTrack ("Bas", sineFile ("bas", 220.0, 0.3f, 44100.0), 0, 2);
    engine.tempoCount = 1;
    // The base tempo differs from the 140 in the section, so the value that arrives in the job
    // shows which one was taken.
    engine.baseBpm = 128.0;
    engine.sections.push_back ({ "Intro", 0, 2, 0, 140.0, 0.0 });

    // The project has clips by now, so being empty cannot be the reason for the refusal. The
    // marker text shows that a busy start leaves the caller's message alone.
    engine.offline = true;
    text = "unchanged";
    EXPECT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::busy);
    EXPECT_EQ (text, "unchanged");
    engine.offline = false;

    ASSERT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::ready);
    // The stem list still includes the video track while the parts do not. The bass therefore has
    // position 2, not 1, and its stem keeps the number it has in the project.
    EXPECT_EQ (job.stems.tracks.size(), 3u);
    ASSERT_EQ (job.parts.size(), 2u);
    EXPECT_EQ (job.parts[0].position, 0);
    EXPECT_TRUE (job.parts[0].notes);
    EXPECT_EQ (job.parts[0].colour, colours[1]);   // index 9: its low three bits
    ASSERT_EQ (job.parts[0].clips.size(), 1u);
    EXPECT_TRUE (job.parts[0].clips[0].noteClip);
    EXPECT_FALSE (synth->clips[0].noteClip);
    EXPECT_TRUE (synth->clips[0].notes.empty());
    EXPECT_EQ (job.parts[1].position, 2);
    EXPECT_FALSE (job.parts[1].notes);
    EXPECT_DOUBLE_EQ (job.tempo, 128.0);   // the base tempo, as the project file stores it
    ASSERT_EQ (job.sections.size(), 1u);
    EXPECT_EQ (job.sections[0].name, "Intro");
    EXPECT_EQ (job.projectName, "Song");
}

// A stem whose render fails (its track was removed while the job ran) costs only its own
// track: every other track keeps its own stem, found by its name, not by its place in a list.
TEST_F (DawProjectTest, StemThatFailsCostsOnlyItsOwnTrack)
{
    sineTrack ("A", sineFile ("a", 220.0, 0.3f, 44100.0), 0, 1);
    engine.addTrack (zdaw::Track::videoKind, "Video", 7)->clips.push_back (ztest::patternClip (0, 1, 0));
    sineTrack ("B", sineFile ("b", 330.0, 0.3f, 44100.0), 0, 1);
    sineTrack ("C", sineFile ("c", 440.0, 0.3f, 44100.0), 0, 1);

    DawProjectJob job;
    juce::String text;
    ASSERT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::ready);
    // After the removal C moves to index 2 in the engine, while in the job it still has position
    // 3. Its stem must follow the job and be called "04 C.wav"; going by the live index or the
    // place in the list would give it another number.
    engine.removeTrack (2);   // B, after the copy was taken

    DawProjectExport::Outcome outcome;
    std::thread worker ([&] { outcome = DawProjectExport::run (engine, job); });
    worker.join();
    ASSERT_TRUE (outcome.ok);
    EXPECT_FALSE (leftoverTempFolder());

    EXPECT_EQ (namesOf (rawEntries (outcome.archive)),
               juce::StringArray ({ "audio/01 A.wav", "audio/04 C.wav", "project.xml", "metadata.xml" }));
    const auto project = entryXml (outcome.archive, "project.xml");
    ASSERT_NE (project, nullptr);
    const auto tracks = children (project->getChildByName ("Structure"), "Track");
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0]->getStringAttribute ("name"), "A");
    EXPECT_EQ (tracks[1]->getStringAttribute ("name"), "C");
    const auto lanes = children (project->getChildByName ("Arrangement")->getChildByName ("Lanes"), "Lanes");
    ASSERT_EQ (lanes.size(), 2u);
    // The lane points to its track by id, so the gap left by B must not shift the link between the
    // two lists.
    EXPECT_EQ (lanes[1]->getStringAttribute ("track"), tracks[1]->getStringAttribute ("id"));
    const auto* clip = lanes[1]->getChildByName ("Clips")->getChildByName ("Clip");
    ASSERT_NE (clip, nullptr);
    const auto* file = clip->getChildByName ("Audio")->getChildByName ("File");
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getStringAttribute ("path"), "audio/04 C.wav");
}

// Over 99 tracks the stems stay in track order (a sorted listing would put "100" before "11");
// a missing stem, one that is not audio and a stray file each touch only themselves.
TEST_F (DawProjectTest, StemsAreMatchedByTheirNamesPastNinetyNineTracks)
{
    auto job = audioJob (101);
    // Both copies of the name change together, because file names here are built from the stem's
    // entry while the XML name is compared with the part. The slash disappears from the file name
    // but stays in the project.
    job.parts[49].name = job.stems.tracks[49].name = "Bas/Lead";   // its legal name: "BasLead"
    const auto folder = tempHome.home().getChildFile ("stems");
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < 101; ++i)
    {
        const auto name = zdaw::ExportNames::stemFileName (i, job.stems.tracks[(size_t) i].name);
        // The length serves as a fingerprint: stem i has 100 + i frames, so a stem that ended up
        // with the wrong track shows in its duration.
        writeStem (folder.getChildFile (name), 100 + i);
    }
    ASSERT_TRUE (folder.getChildFile ("50 BasLead.wav").existsAsFile());
    // Three disturbances follow: track 7 has no file, track 12 has one that is not audio, and two
    // valid WAVs carry numbers outside 1 to 101.
    ASSERT_TRUE (folder.getChildFile ("07 T7.wav").deleteFile());
    ASSERT_TRUE (folder.getChildFile ("12 T12.wav").replaceWithText ("not audio"));
    writeStem (folder.getChildFile ("102 Stray.wav"), 10);
    writeStem (folder.getChildFile ("00 Early.wav"), 10);

    const auto destination = tempHome.home().getChildFile ("Song x01.dawproject");
    ASSERT_TRUE (DawProjectExport::writeArchive (job, folder, destination));

    juce::StringArray expected;
    // Indices 6 and 11 are tracks 7 and 12. The list is built in track order, so "100 T100.wav"
    // has to come after number 99.
    for (int i = 0; i < 101; ++i)
        if (i != 6 && i != 11)
            expected.add ("audio/" + zdaw::ExportNames::stemFileName (i, job.stems.tracks[(size_t) i].name));
    expected.add ("project.xml");
    expected.add ("metadata.xml");
    EXPECT_EQ (namesOf (rawEntries (destination)), expected);

    const auto project = entryXml (destination, "project.xml");
    ASSERT_NE (project, nullptr);
    const auto tracks = children (project->getChildByName ("Structure"), "Track");
    const auto lanes = children (project->getChildByName ("Arrangement")->getChildByName ("Lanes"), "Lanes");
    ASSERT_EQ (tracks.size(), 99u);
    ASSERT_EQ (lanes.size(), 99u);
    // i runs over the job and k over the tracks that were written. They drift apart by one after
    // track 7 and by two after track 12, which leaves 99.
    size_t k = 0;
    for (int i = 0; i < 101; ++i)
    {
        if (i == 6 || i == 11)
            continue;
        SCOPED_TRACE (i);
        EXPECT_EQ (tracks[k]->getStringAttribute ("name"), job.parts[(size_t) i].name);
        const auto* audio = lanes[k]->getChildByName ("Clips")->getChildByName ("Clip")->getChildByName ("Audio");
        ASSERT_NE (audio, nullptr);
        // One frame is about 0.0000227 s, far above the tolerance, so neighbouring stems cannot be
        // mistaken for each other.
        EXPECT_NEAR (audio->getDoubleAttribute ("duration"), (100 + i) / 44100.0, 1.0e-12);
        ++k;
    }
}

// Notes as they play: a clip from bar 2 starts at beat 8; starts before the clip, at or past
// its end or not finite are left out, lengths are cut at the end (and a length that is no
// number becomes 0); a note track whose clips play no note gives only its stem, an audio track
// only its stem however many clips it has.
TEST_F (DawProjectTest, NotesAreClippedToTheirClip)
{
    auto job = audioJob (3);
    job.parts[0].notes = true;
    // One bar gives the clip four beats. Of the five notes the first survives with its length cut
    // from 2.0 to 0.5, and the last with its length set to 0; the other three have starts that
    // cannot be used.
    job.parts[0].clips.push_back (ztest::noteClip (2, 1, { { 3.5, 2.0, 60, 127 },
                                                           { 4.0, 1.0, 61, 100 },
                                                           { -0.5, 1.0, 62, 100 },
                                                           { std::nan (""), 1.0, 63, 100 },
                                                           { 1.0, std::nan (""), 64, 0 } }));
    job.parts[0].clips.push_back (ztest::noteClip (3, 1, {}));
    job.parts[1].notes = true;
    // The note starts at beat 4, exactly where its one-bar clip ends, so the clip plays nothing
    // and the track gets no notes track at all.
    job.parts[1].clips.push_back (ztest::noteClip (0, 1, { { 4.0, 1.0, 60, 100 } }));
    // This part is not marked as a note track, so its clips are ignored even though their notes
    // are valid.
    job.parts[2].clips.push_back (ztest::noteClip (0, 1, { { 0.0, 1.0, 60, 100 } }));
    job.parts[2].clips.push_back (ztest::noteClip (1, 1, { { 0.0, 1.0, 60, 100 } }));

    // One default entry for each part stands for stems that could not be used. No audio track is
    // written then, and what remains comes from the notes alone.
    const std::vector<DawProjectExport::Stem> noStems (3);
    const auto project = DawProjectExport::projectXml (job, noStems);
    const auto tracks = children (project->getChildByName ("Structure"), "Track");
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_EQ (tracks[0]->getStringAttribute ("name"), "T1 (MIDI)");
    // Ids go to tracks that are written: without the stem's track, the notes track is the first
    // and starts at 4.
    EXPECT_EQ (tracks[0]->getStringAttribute ("id"), "id4");

    const auto lanes = children (project->getChildByName ("Arrangement")->getChildByName ("Lanes"), "Lanes");
    ASSERT_EQ (lanes.size(), 1u);
    const auto clips = children (lanes[0]->getChildByName ("Clips"), "Clip");
    ASSERT_EQ (clips.size(), 1u);   // the empty clip is left out
    EXPECT_DOUBLE_EQ (clips[0]->getDoubleAttribute ("time"), 8.0);
    EXPECT_DOUBLE_EQ (clips[0]->getDoubleAttribute ("duration"), 4.0);
    const auto notes = children (clips[0]->getChildByName ("Notes"), "Note");
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0]->getDoubleAttribute ("time"), 3.5);
    EXPECT_DOUBLE_EQ (notes[0]->getDoubleAttribute ("duration"), 0.5);
    EXPECT_DOUBLE_EQ (notes[0]->getDoubleAttribute ("vel"), 1.0);
    EXPECT_DOUBLE_EQ (notes[1]->getDoubleAttribute ("time"), 1.0);
    EXPECT_DOUBLE_EQ (notes[1]->getDoubleAttribute ("duration"), 0.0);
    EXPECT_DOUBLE_EQ (notes[1]->getDoubleAttribute ("vel"), 0.0);
    // One track used up eight ids, so the markers follow at 4 + 8 = 12.
    EXPECT_EQ (project->getChildByName ("Arrangement")->getChildByName ("Markers")->getStringAttribute ("id"), "id12");
}

// Export names: the first free WAV export name with the archive's extension, then "-2", "-3"
// after it while that is taken; a destination that is taken is never written over.
TEST_F (DawProjectTest, ArchiveNames)
{
    const auto folder = zdaw::Settings::exportFolder();
    EXPECT_EQ (DawProjectExport::archiveFileFor ("Song"), folder.getChildFile ("Song x01.dawproject"));
    // An existing archive does not raise the x number; it only adds the suffix, which goes up by
    // one for each name already in use.
    ASSERT_TRUE (folder.getChildFile ("Song x01.dawproject").replaceWithText ("first"));
    EXPECT_EQ (DawProjectExport::archiveFileFor ("Song"), folder.getChildFile ("Song x01-2.dawproject"));
    ASSERT_TRUE (folder.getChildFile ("Song x01-2.dawproject").replaceWithText ("second"));
    EXPECT_EQ (DawProjectExport::archiveFileFor ("Song"), folder.getChildFile ("Song x01-3.dawproject"));
    // A WAV does take up the number, so "Song" moves on to x02, where no archive exists and the
    // suffix falls away. "Song/Mix" becomes "SongMix", a different name with a count of its own,
    // and stays at x01.
    ASSERT_TRUE (folder.getChildFile ("Song x01.wav").replaceWithText ("wav"));
    EXPECT_EQ (DawProjectExport::archiveFileFor ("Song/Mix"), folder.getChildFile ("SongMix x01.dawproject"));
    EXPECT_EQ (DawProjectExport::archiveFileFor ("Song"), folder.getChildFile ("Song x02.dawproject"));

    const auto stems = tempHome.home().getChildFile ("stems");
    ASSERT_TRUE (stems.createDirectory());
    EXPECT_FALSE (DawProjectExport::writeArchive (audioJob (1), stems, folder.getChildFile ("Song x01.dawproject")));
    // A false result alone would not show that the old archive survived, so its content is
    // compared too.
    EXPECT_EQ (folder.getChildFile ("Song x01.dawproject").loadFileAsString(), "first");
}

// A job whose archive cannot be made reports the failure and leaves no temporary folder.
TEST_F (DawProjectTest, FailedJobLeavesNoTemporaryFolder)
{
    sineTrack ("A", sineFile ("a", 220.0, 0.3f, 44100.0), 0, 1);
    const auto exportFolder = zdaw::Settings::exportFolder();
    ASSERT_TRUE (exportFolder.deleteRecursively());
    // A plain file where the folder belongs blocks the export whatever rights the process has,
    // which a read-only folder would not do for root.
    ASSERT_TRUE (exportFolder.replaceWithText ("a file where the folder belongs"));

    DawProjectJob job;
    juce::String text;
    // The start still succeeds: the unusable destination comes to light in run, after the
    // temporary folder has come into play.
    ASSERT_EQ (DawProjectExport::prepare (engine, colours, job, text), DawProjectExport::Start::ready);
    DawProjectExport::Outcome outcome;
    std::thread worker ([&] { outcome = DawProjectExport::run (engine, job); });
    worker.join();

    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (DawProjectExport::resultText (outcome), "DAWproject maken mislukt");
    EXPECT_FALSE (leftoverTempFolder());
    EXPECT_EQ (exportFolder.loadFileAsString(), "a file where the folder belongs");
}

// An archive whose stems would pass the format's 4 GiB is refused before anything is written.
TEST_F (DawProjectTest, ArchiveBeyondTheFormatsSizeIsRefused)
{
    auto job = audioJob (1);
    const auto folder = tempHome.home().getChildFile ("stems");
    ASSERT_TRUE (folder.createDirectory());
    const auto stem = folder.getChildFile ("01 T1.wav");
    // A real WAV is written before it is stretched. A file that is not audio would be left out as
    // a stem, and its size might then not count.
    writeStem (stem, 1000);
    // Sparse: the file claims more bytes than the disk holds.
    ASSERT_EQ (::truncate (stem.getFullPathName().toRawUTF8(), (off_t) DawProjectExport::maxArchiveBytes + 1), 0);

    // The destination gets an empty folder of its own, so a partly written file under another name
    // would show up in the listing as well.
    const auto out = tempHome.home().getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    EXPECT_FALSE (DawProjectExport::writeArchive (job, folder, out.getChildFile ("Song x01.dawproject")));
    // The log line ties the refusal to the size; a false result could have come from another
    // failure.
    EXPECT_TRUE (logText().contains ("dawproject: archief te groot"));
    EXPECT_TRUE (out.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

//==============================================================================
// A write that fails part way (a full disk, a file size limit) leaves neither an archive nor
// the file it was being written into.
class DawProjectWriteFailure : public DawProjectTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (DawProjectWriteFailure, LeavesNoPartialArchive)
{
    auto job = audioJob (2);
    const auto stems = tempHome.home().getChildFile ("stems");
    ASSERT_TRUE (stems.createDirectory());
    writeStem (stems.getChildFile ("01 T1.wav"), 44100);   // 260 KB each
    writeStem (stems.getChildFile ("02 T2.wav"), 44100);

    const auto full = tempHome.home().getChildFile ("full");
    // Starts as true so that the expectation below can only be met by a result from writeArchive.
    bool written = true;
    juce::Array<juce::File> left;
    {
        // The block limits how long the refusal lasts. The listing is taken inside it, because
        // files on a mounted tmpfs can no longer be seen once it is unmounted. The expectations
        // wait until after it, where their own output is not held back by a limit.
        RefusingFolder refusing (full, GetParam());
        // Whether a process may mount or set a limit depends on where the tests run. Skipping
        // returns from the test at once, and the destructor of refusing still runs.
        if (! refusing.ready)
            GTEST_SKIP() << (GetParam() ? "this process may not mount a tmpfs" : "no file size limit");
        written = DawProjectExport::writeArchive (job, stems, full.getChildFile ("Song x01.dawproject"));
        left = full.findChildFiles (juce::File::findFilesAndDirectories, false);   // hidden ones too
    }
    EXPECT_FALSE (written);
    // Indexing an empty juce::Array gives a default File, so the message can refer to the first
    // element without a check.
    EXPECT_TRUE (left.isEmpty()) << left[0].getFullPathName();
}

// The generated names become part of the test names, where GoogleTest accepts just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (FileSystems, DawProjectWriteFailure, ::testing::Values (true, false),
                          [] (const auto& param) { return param.param ? "FullTmpfs" : "FileSizeLimit"; });
