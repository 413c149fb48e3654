#include "ShellFixture.h"

#include "app/core/Settings.h"
#include "project/MidiFiles.h"

using ztest::ShellTest;

namespace
{
    // The main component with its file chooser answered by the test: the request is kept, and
    // the answer is the files the test names (none: cancelled).
    class MidiCommandsTest : public ShellTest
    {
    protected:
        zdaw::MainComponent& startAnswering()
        {
            auto& m = start();
            m.stopTimer();
            m.chooseFiles = [this] (const zdaw::MainComponent::FileRequest& request, zdaw::MainComponent::FilesChosen chosen) {
                requests.push_back (request);
                chosen (answer);
            };
            return m;
        }

        // A type-1 file of one named track, 480 ticks per quarter: notes (beat, pitch, channel).
        juce::File midiFile (const juce::String& fileName, const juce::String& trackName,
                             std::initializer_list<std::tuple<double, int, int>> notes)
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::textMetaEvent (3, trackName), 0.0);
            for (const auto& [beat, pitch, channel] : notes)
            {
                track.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 100), beat * 480.0);
                track.addEvent (juce::MidiMessage::noteOff (channel, pitch), beat * 480.0 + 240.0);
            }
            track.updateMatchedPairs();
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (480);
            midi.addTrack (track);
            const auto file = home().getChildFile (fileName);
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk() && midi.writeTo (out, 1));
            return file;
        }

        // An independent reader's view of a MIDI file (mido): type, resolution, then per track
        // its name, the channels of its notes (1..16), its note-on count and the tempo events in
        // BPM, markers as text.
        juce::var readWithMido (const juce::File& file)
        {
            const char* script = R"(
import json, sys, mido
m = mido.MidiFile(sys.argv[1])
tracks = []
for t in m.tracks:
    tick = 0
    info = {"name": "", "channels": [], "notes": 0, "tempi": [], "markers": [], "lastTick": 0}
    for e in t:
        tick += e.time
        if e.type == "track_name" and not info["name"]:
            info["name"] = e.name
        elif e.type == "set_tempo":
            info["tempi"].append([tick, round(mido.tempo2bpm(e.tempo), 3)])
        elif e.type == "marker":
            info["markers"].append([tick, e.text])
        elif e.type == "note_on" and e.velocity > 0:
            info["notes"] += 1
            if e.channel + 1 not in info["channels"]:
                info["channels"].append(e.channel + 1)
        info["lastTick"] = tick
    tracks.append(info)
print(json.dumps({"type": m.type, "ticks": m.ticks_per_beat, "tracks": tracks}))
)";
            // Debian's interpreter, which python3-mido installs into, before the one the build found.
            const juce::File debian ("/usr/bin/python3");
            const auto interpreter = debian.existsAsFile() ? debian.getFullPathName() : juce::String (ZTEST_PYTHON);
            juce::ChildProcess python;
            if (! python.start (juce::StringArray { interpreter, "-c", script, file.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
                return {};
            const auto output = python.readAllProcessOutput();
            python.waitForProcessToFinish (30000);
            EXPECT_EQ (python.getExitCode(), 0u) << output;
            return juce::JSON::parse (output);
        }

        std::vector<zdaw::MainComponent::FileRequest> requests;
        juce::Array<juce::File> answer;
    };
}

// "Hele project als MIDI-bestand...": the demo (two synth tracks of pattern clips and a drum
// track) as a type-1 file of four tracks in the Export folder, with its status text and the
// folder shown; the next exports take "-2" and "-3" after the same name. Read back by mido.
TEST_F (MidiCommandsTest, TheWholeProjectExportWritesATypeOneFileAndSaysSo)
{
    auto& m = startAnswering();
    ASSERT_EQ (m.engine.projectName, "Acid Night");
    m.engine.addTrack (zdaw::Track::audioKind, "ZANG", 1);   // audio tracks are not exported
    m.menuItemSelected (119, 0);

    const auto file = zdaw::Settings::exportFolder().getChildFile ("Acid Night x01.mid");
    ASSERT_TRUE (file.existsAsFile()) << m.statusText;
    EXPECT_EQ (m.statusText, "MIDI: Acid Night x01.mid (3 sporen, met tempo en secties)");
    EXPECT_EQ (opened, juce::StringArray (zdaw::Settings::exportFolder().getFullPathName()));
    EXPECT_TRUE (requests.empty());   // no dialog

    const auto read = readWithMido (file);
    ASSERT_TRUE (read.isObject()) << "python3-mido is missing: scripts/setup installs it";
    EXPECT_EQ ((int) read["type"], 1);
    EXPECT_EQ ((int) read["ticks"], 960);
    const auto* tracks = read["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 4);

    const auto& conductor = tracks->getReference (0);
    ASSERT_GE (conductor["tempi"].size(), 1);
    EXPECT_EQ ((int) conductor["tempi"][0][0], 0);
    EXPECT_DOUBLE_EQ ((double) conductor["tempi"][0][1], 150.0);
    ASSERT_EQ (conductor["markers"].size(), 6);   // one per section, at its bar
    EXPECT_EQ (conductor["markers"][2][1].toString(), "DROP");
    EXPECT_EQ ((int) conductor["markers"][2][0], 16 * 4 * 960);

    const std::tuple<const char*, int> expected[] = { { "ACID 303", 1 }, { "ACID LEAD", 1 }, { "DRUMS 909", 10 } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& track = tracks->getReference (i + 1);
        const auto& [name, channel] = expected[i];
        EXPECT_EQ (track["name"].toString(), name);
        EXPECT_GT ((int) track["notes"], 0) << name;   // the pattern clips as the notes they play
        ASSERT_EQ (track["channels"].size(), 1) << name;
        EXPECT_EQ ((int) track["channels"][0], channel) << name;
        EXPECT_LE ((int) track["lastTick"], 64 * 4 * 960) << name;
    }

    // Every export a name of its own beside the first, never over it.
    juce::MemoryBlock first;
    ASSERT_TRUE (file.loadFileAsData (first));
    m.menuItemSelected (119, 0);
    EXPECT_EQ (m.statusText, "MIDI: Acid Night x01-2.mid (3 sporen, met tempo en secties)");
    m.exportProjectMidi();
    EXPECT_TRUE (zdaw::Settings::exportFolder().getChildFile ("Acid Night x01-3.mid").existsAsFile());
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, first);
}

// An Export folder that cannot be written: "MIDI-export mislukt", nothing shown.
TEST_F (MidiCommandsTest, AnExportThatCannotBeWrittenSaysSo)
{
    auto& m = startAnswering();
    const auto folder = zdaw::Settings::exportFolder();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("een bestand, geen map"));
    m.exportProjectMidi();
    EXPECT_EQ (m.statusText, "MIDI-export mislukt");
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (folder.loadFileAsString(), "een bestand, geen map");
}

// "MIDI-bestand importeren...": the dialog in the Music folder for one or more .mid/.midi files;
// each chosen file is added at the play position's bar as the browser adds it, a cancelled
// dialog changes nothing.
TEST_F (MidiCommandsTest, TheImportDialogAddsEachChosenFile)
{
    auto& m = startAnswering();
    const auto tracksBefore = m.engine.tracks.size();

    answer = {};
    m.menuItemSelected (116, 0);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "MIDI-bestand importeren");
    EXPECT_EQ (requests[0].start, juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (requests[0].filters, "*.mid;*.midi");
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectMultipleItems);
    EXPECT_EQ (m.engine.tracks.size(), tracksBefore);

    // Two files at the bar of the play position (beat 9: bar 3), each of two channels and so
    // on new tracks, in the order chosen.
    m.engine.position.store (9.0);
    answer = { midiFile ("bas.mid", "Bas", { { 0.0, 36, 1 }, { 1.0, 38, 1 }, { 0.0, 36, 10 } }),
               midiFile ("lead.midi", "Lead", { { 0.0, 72, 1 }, { 0.5, 74, 2 }, { 1.0, 76, 2 } }) };
    m.menuItemSelected (116, 0);
    ASSERT_EQ (requests.size(), 2u);
    ASSERT_EQ (m.engine.tracks.size(), tracksBefore + 4);
    const std::tuple<const char*, int, size_t> added[] = {
        { "BAS 1", zdaw::Track::instrumentKind, 2 }, { "BAS", zdaw::Track::drumsKind, 1 },
        { "LEAD 1", zdaw::Track::instrumentKind, 1 }, { "LEAD 2", zdaw::Track::instrumentKind, 2 } };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& track = *m.engine.tracks[tracksBefore + i];
        const auto& [name, kind, notes] = added[i];
        EXPECT_EQ (track.name, name);
        EXPECT_EQ (track.kind, kind) << name;
        ASSERT_EQ (track.clips.size(), 1u) << name;
        EXPECT_EQ (track.clips[0].start, 2) << name;
        EXPECT_TRUE (track.clips[0].noteClip) << name;
        EXPECT_EQ (track.clips[0].notes.size(), notes) << name;
    }
    EXPECT_EQ (m.statusText, "lead.midi: 2 sporen op maat 3 (dubbelklik de clip = piano roll)");

    // The answer after the component went: nothing happens.
    zdaw::MainComponent::FilesChosen late;
    m.chooseFiles = [&late] (const zdaw::MainComponent::FileRequest&, zdaw::MainComponent::FilesChosen chosen) {
        late = std::move (chosen);
    };
    m.importMidiDialog();
    ASSERT_TRUE (late != nullptr);
    mc.reset();
    late (answer);
}
