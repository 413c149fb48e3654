/*
 * Takes projects from the engine to XML and back, through memory and through files, and checks
 * what is kept, defaulted, clamped or refused. The fixture's engine is usually the source, and a
 * second DawEngine reads the result where a test must show that nothing leaks over from the first.
 * Equality is mostly judged on the whole project text, with direct looks at the model where equal
 * text would not prove enough. Tests with plug-ins scan them first, and a second engine calls
 * loadPluginList before it reads, because a plug-in outside the engine's list is kept as XML and
 * not created.
 */
#include "tests/project/ProjectFixture.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace
{
    using ztest::ProjectTest;

    // Gives null for text that is refused, so the result may be dereferenced without a check just
    // where the text is known to be good.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text) { return zdaw::ProjectXml::parse (text); }

    // Gives the matching log lines without what stands before their first double space, so that
    // tests can compare exact messages. A matching line without a double space is added as an
    // empty string.
    juce::StringArray logLines (const juce::String& containing)
    {
        juce::StringArray lines;
        lines.addLines (zdaw::DawEngine::logFile().loadFileAsString());
        juce::StringArray found;
        for (const auto& line : lines)
            if (line.contains (containing))
                found.add (line.fromFirstOccurrenceOf ("  ", false, false));
        return found;
    }
}

TEST_F (ProjectTest, ProjectWithEveryElementRoundTripsToIdenticalText)
{
    // The scan comes before the build, since the full project holds plug-ins that the engine has
    // to know.
    scanTestPlugins (engine);
    buildFullProject (engine);
    const auto first = text (engine);

    // The document's outline, in the order it is written.
    const auto root = engine.toXml();
    ASSERT_TRUE (root->hasTagName ("ZavoStudioProject"));
    // The attribute is asked for by index, so this fixes that version is written first, not just
    // that it is there.
    EXPECT_EQ (root->getAttributeName (0), "version");
    EXPECT_EQ (root->getStringAttribute ("version"), "0.1.0");
    EXPECT_EQ (root->getStringAttribute ("bpm"), "128.5");
    juce::StringArray order;
    for (auto* child : root->getChildIterator())
        order.add (child->getTagName());
    EXPECT_EQ (order.joinIntoString (","), "FX,Section,Section,Section,Track,Track,Track,Track,Track,Track,Track");
    juce::StringArray synthChildren;
    for (auto* child : root->getChildByName ("Track")->getChildIterator())
        synthChildren.add (child->getTagName());
    EXPECT_EQ (synthChildren.joinIntoString (","), "Insert,Insert,Clip,Clip,ZavoVST");
    EXPECT_TRUE (first.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    // Through text into another engine and out again, as undo does it.
    zdaw::DawEngine other;
    // Without the list the plug-ins in the document would be kept as missing ones and not created.
    other.loadPluginList();
    ASSERT_TRUE (other.fromXml (*parse (first)));
    EXPECT_EQ (text (other), first);
    EXPECT_EQ (other.tracks.size(), engine.tracks.size());
    // Equal text does not prove that the plug-ins were created, because a missing one is written
    // back as it was read. So the loaded objects are looked at as well.
    EXPECT_NE (other.tracks[0]->inserts.size(), 0u);
    EXPECT_NE (other.tracks[4]->plugin, nullptr);
    EXPECT_EQ (other.tracks[0]->clips[1].shapeBase.size(), 3u);
    EXPECT_EQ (other.tracks[0]->clips[1].notes.size(), engine.tracks[0]->clips[1].notes.size());

    // And into the same engine, over its own project.
    ASSERT_TRUE (engine.fromXml (*parse (first)));
    // Loading has to replace the old content: if it added to it, the tracks and sections would be
    // in this text twice.
    EXPECT_EQ (text (engine), first);
}

// The undo snapshot and the autosave capture the project on the message thread and make its
// element on a worker: the capture must hold copies, so that the element is the one of the
// moment of the capture whatever the model does meanwhile.
TEST_F (ProjectTest, ACapturedProjectGivesTheTextOfTheMomentItWasCaptured)
{
    scanTestPlugins (engine);
    buildFullProject (engine);
    // The reference text is made before the capture and before any edit, so both stand for the
    // same moment.
    const auto before = text (engine);
    auto captured = engine.captureXml();

    // Every part the capture copies changes after it.
    engine.projectName = "Later";
    engine.sections[0].name = "Anders";
    auto& synth = *engine.tracks[0];
    synth.name = "LATER";
    // The note is changed in place before the clips are cleared. A capture that shared the notes
    // would show the new pitch, and one that pointed at the clip list would find it empty.
    synth.clips[1].notes[0].pitch = 99;
    synth.clips.clear();
    ASSERT_NE (synth.instrument, nullptr);
    synth.instrument->apvts.getParameter ("f_cutoff")->setValueNotifyingHost (0.123f);
    synth.instrument->slots.selectSeqSlot (5);
    for (auto& track : engine.tracks)
        if (track->kick != nullptr)
            track->kick->params.rumble = 0.9f;
    // Removing a track after the capture catches a capture that still leans on the track object or
    // on the number of tracks.
    engine.removeTrack ((int) engine.tracks.size() - 1);

    // This toXml is static and is handed nothing but the capture, which is moved into it and must
    // not be used afterwards. That is what lets a worker call it while the message thread goes on
    // editing.
    const auto root = zdaw::DawEngine::toXml (std::move (captured));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (zdaw::ProjectXml::toText (*root), before);
    // Shows that the edits did change the project. Without this the comparison above could pass
    // because nothing had happened.
    EXPECT_NE (text (engine), before);
}

TEST_F (ProjectTest, SaveAndLoadGiveTheSameProjectAndRememberTheFile)
{
    scanTestPlugins (engine);
    buildFullProject (engine);
    // The path has a subfolder that this test does not make itself, and a space in the file name.
    const auto file = tempHome.home().getChildFile ("Projecten/Mijn lied.zavodaw");
    ASSERT_TRUE (engine.save (file));
    EXPECT_EQ (engine.projectFile, file);
    EXPECT_EQ (file.loadFileAsString(), text (engine));

    zdaw::DawEngine other;
    other.loadPluginList();
    ASSERT_TRUE (other.load (file));
    EXPECT_EQ (other.projectFile, file);
    EXPECT_EQ (text (other), text (engine));
    EXPECT_EQ (other.position.load(), 0.0);
    EXPECT_EQ (other.bpm.load(), 128.5);
    EXPECT_EQ (other.baseBpm.load(), 128.5);
    // Two segments from three sections: a section without a tempo of its own adds none.
    EXPECT_EQ (other.tempoCount.load(), 2);
    EXPECT_EQ (other.tracks[3]->playNotes.size(), 2u);   // play lists were rebuilt
}

TEST_F (ProjectTest, WrittenTempoIsTheBaseTempoWhileSectionsCarryTheirOwn)
{
    // The order counts: rebuildTempo has to run once while there are no sections, so that 100
    // becomes the base tempo. After the ramp is added, a rebuild leaves that base alone.
    engine.bpm = 100.0;
    engine.rebuildTempo();   // no segment: the base tempo follows the current one
    engine.sections.push_back ({ "Ramp", 0, 8, 0, 120.0, 160.0 });
    engine.rebuildTempo();
    engine.bpm = 143.7;      // playback moved the current tempo along the ramp
    // Saving during playback must not store the momentary 143.7, or the project's own tempo would
    // drift with each save.
    EXPECT_EQ (engine.toXml()->getDoubleAttribute ("bpm"), 100.0);

    engine.sections.clear();
    // With the ramp gone there is no segment left, so the rebuild takes the current 143.7 as the
    // new base and the writer gives that.
    engine.rebuildTempo();
    EXPECT_EQ (engine.toXml()->getDoubleAttribute ("bpm"), 143.7);
}

TEST_F (ProjectTest, AttributesTakeTheirDefaultsAndClamps)
{
    struct Case
    {
        const char* xml;
        std::function<void (const zdaw::DawEngine&)> check;
    };

    // The return types are spelled out to give references. With a plain auto this would return a
    // copy of the clip, and firstNote would hand out a reference into that copy after it is gone.
    const auto clip = [] (const zdaw::DawEngine& e) -> const zdaw::Clip& { return e.tracks[0]->clips[0]; };
    const auto firstNote = [clip] (const zdaw::DawEngine& e) -> const zdaw::Note& { return clip (e).notes[0]; };

    // Three rules run through the cases. An attribute that is absent takes its default. A number
    // out of range goes to the nearest limit: bpm 10 becomes 40 and 500 becomes 300, bars 3
    // becomes 8 and 5000 becomes 999. A value that is not finite counts as absent and takes the
    // default, not a limit.
    const std::vector<Case> cases {
        { "<ZavoStudioProject/>", [] (const auto& e) {
              EXPECT_EQ (e.projectName, "Project");
              EXPECT_EQ (e.bpm.load(), 150.0);
              EXPECT_EQ (e.bars.load(), 64);
              EXPECT_FALSE (e.loop.load());
              EXPECT_EQ (e.loopStart.load(), 0);
              EXPECT_EQ (e.loopEnd.load(), 8);
          } },
        { "<ZavoStudioProject bpm='10' bars='3'/>", [] (const auto& e) {
              EXPECT_EQ (e.bpm.load(), 40.0);
              EXPECT_EQ (e.bars.load(), 8);
          } },
        { "<ZavoStudioProject bpm='500' bars='5000' loop='1' loopStart='-3' loopEnd='2000'/>", [] (const auto& e) {
              EXPECT_EQ (e.bpm.load(), 300.0);
              EXPECT_EQ (e.baseBpm.load(), 300.0);
              EXPECT_EQ (e.bars.load(), 999);
              EXPECT_TRUE (e.loop.load());
              // The loop is not tied to the project's length: -3 and 2000 stay as they are
              // although bars came out at 999.
              EXPECT_EQ (e.loopStart.load(), -3);
              EXPECT_EQ (e.loopEnd.load(), 2000);
          } },
        { "<ZavoStudioProject bpm='nan' bars='inf' loopEnd='1e999'/>", [] (const auto& e) {
              EXPECT_EQ (e.bpm.load(), 150.0);
              EXPECT_EQ (e.bars.load(), 64);
              // 1e999 is too large for a double and turns into infinity, so it gives the default 8
              // and not the upper limit.
              EXPECT_EQ (e.loopEnd.load(), 8);
          } },
        { "<ZavoStudioProject loopStart='-99999999999' loopEnd='99999999999'/>", [] (const auto& e) {
              // These numbers do not fit a 32-bit int, so the clamp to plus or minus maxBars has
              // to come before the conversion.
              EXPECT_EQ (e.loopStart.load(), -zdaw::ProjectXml::maxBars);
              EXPECT_EQ (e.loopEnd.load(), zdaw::ProjectXml::maxBars);
          } },
        { "<ZavoStudioProject><FX/></ZavoStudioProject>", [] (const auto& e) {
              EXPECT_EQ (e.revSize.load(), 0.7f);
              EXPECT_EQ (e.dlyNote.load(), 1);
              EXPECT_EQ (e.scRelease.load(), 180.0f);
              EXPECT_EQ (e.scKey.load(), -1);
              EXPECT_EQ (e.masterGain.load(), 1.0f);
          } },
        { "<ZavoStudioProject><FX revSize='nan' dlyNote='99' scKey='-7' masterGain='1e300'/></ZavoStudioProject>", [] (const auto& e) {
              EXPECT_EQ (e.revSize.load(), 0.7f);
              // 99 goes down to the highest value, 4. The -7 for scKey goes up to -1, which is
              // also its default.
              EXPECT_EQ (e.dlyNote.load(), 4);
              EXPECT_EQ (e.scKey.load(), -1);
              EXPECT_EQ (e.masterGain.load(), 1.0f);   // beyond a float: missing
          } },
        { "<ZavoStudioProject><Section/><Section len='0' bpm='-5' bpmEnd='90'/><Section bpm='120' bpmEnd='nan'/></ZavoStudioProject>", [] (const auto& e) {
              ASSERT_EQ (e.sections.size(), 3u);
              EXPECT_EQ (e.sections[0].name, "");
              EXPECT_EQ (e.sections[0].len, 8);
              EXPECT_EQ (e.sections[1].len, 1);
              EXPECT_EQ (e.sections[2].bpmEnd, 0.0);
              // Just the third section has a positive bpm and makes a segment. A bpm of -5 counts
              // as none, and the bpmEnd of 90 beside it does not make up for that.
              EXPECT_EQ (e.tempoCount.load(), 1);
          } },
        { "<ZavoStudioProject><Track kind='2'/></ZavoStudioProject>", [] (const auto& e) {
              const auto& t = *e.tracks[0];
              EXPECT_EQ (t.name, "");
              EXPECT_EQ (t.vol.load(), 0.8f);
              EXPECT_EQ (t.pan.load(), 0.0f);
              EXPECT_FALSE (t.mute.load() || t.solo.load() || t.duck.load());
              EXPECT_EQ (t.extCh.load(), 0);
          } },
        { "<ZavoStudioProject><Track kind='2' extCh='20' vol='inf'/><Track kind='2' extCh='-4'/></ZavoStudioProject>", [] (const auto& e) {
              // 20 goes down to 16 and -4 up to 0, while the infinite vol falls back to the
              // default 0.8.
              EXPECT_EQ (e.tracks[0]->extCh.load(), 16);
              EXPECT_EQ (e.tracks[0]->vol.load(), 0.8f);
              EXPECT_EQ (e.tracks[1]->extCh.load(), 0);
          } },
        { "<ZavoStudioProject><Track/></ZavoStudioProject>", [] (const auto& e) {
              // A track without a kind is read as kind 0, and its instrument is made during
              // loading.
              EXPECT_EQ (e.tracks[0]->kind, 0);
              EXPECT_NE (e.tracks[0]->instrument, nullptr);
          } },
        { "<ZavoStudioProject><Track kind='3'/><Track kind='5'/></ZavoStudioProject>", [] (const auto& e) {
              EXPECT_NE (e.tracks[0]->kick, nullptr);
              // The kind is kept as the number it was, without an instrument.
              EXPECT_EQ (e.tracks[1]->kind, 5);
              EXPECT_EQ (e.tracks[1]->instrument, nullptr);
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip/></Track></ZavoStudioProject>", [clip] (const auto& e) {
              EXPECT_EQ (clip (e).start, 0);
              EXPECT_EQ (clip (e).len, 4);
              EXPECT_EQ (clip (e).slot, 0);
              EXPECT_FALSE (clip (e).noteClip);
              EXPECT_EQ (clip (e).gain, 1.0f);
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip slot='9' start='-2' len='0'/></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // Slots run from 0 to 7. A start before the project moves to 0, and a clip has at
              // least one bar.
              EXPECT_EQ (clip (e).slot, 7);
              EXPECT_EQ (clip (e).start, 0);
              EXPECT_EQ (clip (e).len, 1);
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip slot='-1e9' start='4e9' len='2147483648'/></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // Exponents are read as numbers, so -1e9 is clamped to 0 and not cut off at the e.
              // The length 2147483648 is 2^31, one more than an int can hold.
              EXPECT_EQ (clip (e).slot, 0);
              EXPECT_EQ (clip (e).start, zdaw::ProjectXml::maxBars);
              EXPECT_EQ (clip (e).len, zdaw::ProjectXml::maxBars);
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip><N/></Clip></Track></ZavoStudioProject>", [firstNote, clip] (const auto& e) {
              EXPECT_FALSE (clip (e).noteClip);   // notes are read whatever the flag says
              EXPECT_EQ (firstNote (e).start, 0.0);
              EXPECT_EQ (firstNote (e).len, 0.25);
              EXPECT_EQ (firstNote (e).pitch, 48);
              EXPECT_EQ (firstNote (e).vel, 100);
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1'><N l='0' p='200' v='0'/><N s='nan' l='-inf' p='-3' v='999'/></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              const auto& n = clip (e).notes;
              // A length of 0 is a real number and goes to the minimum 0.01; the -inf of the
              // second note counts as absent and gives 0.25.
              EXPECT_EQ (n[0].len, 0.01);
              EXPECT_EQ (n[0].pitch, 127);
              // Velocity goes up to 1, not 0, since a note-on with velocity 0 means note-off in
              // MIDI.
              EXPECT_EQ (n[0].vel, 1);
              EXPECT_EQ (n[1].start, 0.0);
              EXPECT_EQ (n[1].len, 0.25);
              EXPECT_EQ (n[1].pitch, 0);
              EXPECT_EQ (n[1].vel, 127);
          } },
        // A shape without source notes is ignored; a short text changes only what it holds.
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1' shape='15151515'><N/></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              EXPECT_EQ (clip (e).shape, zdaw::NoteShape());
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1' shape='15'><N/><SHAPEBASE><N p='50'/></SHAPEBASE></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // The text holds four pairs, each an on digit and a stars digit. 15 switches on the
              // first with 5 stars; the other three keep 03, which is off with 3 stars.
              EXPECT_EQ (clip (e).shape.toString(), "15030303");
              EXPECT_EQ (clip (e).shapeBase.at (0).pitch, 50);
              EXPECT_EQ (clip (e).notes.at (0).pitch, 48);   // loading applies no shape
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1' shape='19030312'><N/><SHAPEBASE><N/></SHAPEBASE></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // 9 stars are cut to the maximum of 5, and the last pair, 12, comes through as
              // written.
              EXPECT_EQ (clip (e).shape.toString(), "15030312");
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1' shape='1x'><N/><SHAPEBASE><N/></SHAPEBASE></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // The x is no digit and gives the lowest number of stars, 1, while the 1 before it
              // still switches the pair on.
              EXPECT_EQ (clip (e).shape.toString(), "11030303");
          } },
        { "<ZavoStudioProject><Track kind='2'><Clip notes='1' shape='1'><N/><SHAPEBASE><N/></SHAPEBASE></Clip></Track></ZavoStudioProject>", [clip] (const auto& e) {
              // One character is half a pair, so the first pair is not read at all and stays off.
              EXPECT_EQ (clip (e).shape, zdaw::NoteShape());   // nothing switched on: no source kept
              EXPECT_TRUE (clip (e).shapeBase.empty());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // A new engine for each case, so that a default seen here cannot be a value left by the
        // case before.
        zdaw::DawEngine e;
        ASSERT_TRUE (e.fromXml (*parse (c.xml)));
        c.check (e);
    }
}

TEST_F (ProjectTest, WriterLeavesOutWhatTheFormatWritesOnlyWhenSet)
{
    auto* t = engine.addTrack (2, "A", 0);
    zdaw::Clip shapedWithoutSource = ztest::noteClip (0, 1, { note (0, 1, 60, 100) });
    // The shape is switched on while shapeBase is empty. The reader ignores such a shape, so the
    // writer has to leave it out.
    shapedWithoutSource.shape.on[0] = true;
    t->clips.push_back (shapedWithoutSource);
    t->clips.push_back (ztest::patternClip (1, 1, 0));
    // A bpmEnd of 130 with a bpm of 0: without a start tempo there is no ramp, so neither
    // attribute may be written.
    engine.sections.push_back ({ "S", 0, 4, 0, 0.0, 130.0 });

    const auto root = engine.toXml();
    const auto* track = root->getChildByName ("Track");
    EXPECT_FALSE (track->hasAttribute ("extCh"));
    EXPECT_EQ (track->getChildByName ("Strip"), nullptr);
    EXPECT_EQ (track->getChildByName ("Kick"), nullptr);
    const auto* c = track->getChildByName ("Clip");
    EXPECT_FALSE (c->hasAttribute ("shape"));
    EXPECT_EQ (c->getChildByName ("SHAPEBASE"), nullptr);
    // The one child is the note itself.
    EXPECT_EQ (c->getNumChildElements(), 1);
    const auto* pattern = c->getNextElement();
    EXPECT_FALSE (pattern->hasAttribute ("notes") || pattern->hasAttribute ("file") || pattern->hasAttribute ("gain"));
    EXPECT_EQ (pattern->getNumChildElements(), 0);
    const auto* s = root->getChildByName ("Section");
    EXPECT_FALSE (s->hasAttribute ("bpm") || s->hasAttribute ("bpmEnd"));
}

TEST_F (ProjectTest, DocumentWithoutFxKeepsTheOpenProjectsSendSettings)
{
    // None of these is a default (0.7, -1 and 1.0), so a reset to the defaults would show.
    engine.revSize = 0.33f;
    engine.scKey = 2;
    engine.masterGain = 0.5f;
    ASSERT_TRUE (engine.fromXml (*parse ("<ZavoStudioProject/>")));
    EXPECT_EQ (engine.revSize.load(), 0.33f);
    EXPECT_EQ (engine.scKey.load(), 2);
    EXPECT_EQ (engine.masterGain.load(), 0.5f);
}

TEST_F (ProjectTest, MissingPluginsAreKeptExactlyAndWrittenBackInPlace)
{
    scanTestPlugins (engine);
    const auto gain = known (engine, "ZTest Gain").createXml();
    // foreignPlugin gives the complete Insert or Plugin element, while createXml gives just the
    // description. That is why the loop below wraps one and not the other.
    const auto missing = foreignPlugin ("Insert", "Old Reverb");
    const auto missingSynth = foreignPlugin ("Plugin", "Old Synth");

    // A missing insert between two loaded ones ends up after them; the missing instrument
    // stays the track's plug-in element.
    juce::XmlElement root ("ZavoStudioProject");
    auto* t = root.createNewChildElement ("Track");
    t->setAttribute ("kind", 4);
    for (const juce::XmlElement* insert : { gain.get(), missing.get(), gain.get() })
    {
        if (insert == missing.get())
        {
            // A parent element owns and deletes its children, so a copy goes in and missing stays
            // free for the comparison at the end.
            t->addChildElement (new juce::XmlElement (*insert));
            continue;
        }
        t->createNewChildElement ("Insert")->addChildElement (new juce::XmlElement (*insert));
    }
    t->addChildElement (new juce::XmlElement (*missingSynth));

    ASSERT_TRUE (engine.fromXml (root));
    const auto& track = *engine.tracks[0];
    EXPECT_EQ (track.inserts.size(), 2u);
    // The missing insert is kept in a list of its own, without its place among the loaded ones.
    // This is why it is written after them.
    ASSERT_EQ (track.missingInserts.size(), 1u);
    EXPECT_EQ (track.plugin, nullptr);
    EXPECT_EQ (track.pluginName, "Old Synth");
    ASSERT_NE (track.missingPluginXml, nullptr);

    const auto file = tempHome.home().getChildFile ("p.zavodaw");
    ASSERT_TRUE (engine.save (file));
    const auto saved = juce::parseXML (file);
    juce::StringArray inserts;
    for (auto* insert : saved->getChildByName ("Track")->getChildWithTagNameIterator ("Insert"))
        inserts.add (insert->getFirstChildElement()->getStringAttribute ("name"));
    EXPECT_EQ (inserts.joinIntoString (","), "ZTest Gain,ZTest Gain,Old Reverb");
    // Child 2 is the third insert. With false the attributes must also stand in the same order, so
    // this is stricter than having the same content.
    EXPECT_TRUE (saved->getChildByName ("Track")->getChildElement (2)->isEquivalentTo (missing.get(), false));
    EXPECT_TRUE (saved->getChildByName ("Track")->getChildByName ("Plugin")->isEquivalentTo (missingSynth.get(), false));

    // The track's plug-in is reported before its inserts, although the inserts come first in the
    // document. Joining the lines also proves that there are no more than these two.
    EXPECT_EQ (logLines ("ontbreekt").joinIntoString ("|"),
               "plugin ontbreekt: Old Synth (" + zdaw::PluginHost::notTrustedError + ")|effect ontbreekt: Old Reverb ("
                   + zdaw::PluginHost::notTrustedError + ")");
}

TEST_F (ProjectTest, PluginsOutsideTheUsersScannedListAreNeverCreated)
{
    scanTestPlugins (engine);

    // A real binary on this machine, named by the file but never scanned by the user.
    const auto elsewhere = ztest::TestPlugins::copyInto (ztest::TestPlugins::gain(), tempHome.home().getChildFile ("elders"));
    auto description = known (engine, "ZTest Gain");
    // Path, name and both ids are changed, so the description cannot match the scanned plug-in by
    // any of them. The file itself is a working plug-in: a load that went by the path alone would
    // succeed.
    description.fileOrIdentifier = elsewhere.getFullPathName();
    description.name = "Verstopt";
    description.uniqueId = 77;
    description.deprecatedUid = 77;

    juce::XmlElement root ("ZavoStudioProject");
    auto* t = root.createNewChildElement ("Track");
    t->setAttribute ("kind", 4);
    auto* plugin = t->createNewChildElement ("Plugin");
    // release hands the element to its parent, which deletes it.
    plugin->addChildElement (description.createXml().release());
    auto* insert = t->createNewChildElement ("Insert");
    insert->addChildElement (description.createXml().release());
    // A deep copy taken before loading, to compare with what the track keeps.
    const auto stored = juce::XmlElement (*plugin);

    // A plug-in that may not be created does not refuse the project: the rest loads, and the
    // plug-in stays as XML.
    ASSERT_TRUE (engine.fromXml (root));
    EXPECT_EQ (engine.tracks[0]->plugin, nullptr);
    EXPECT_TRUE (engine.tracks[0]->inserts.empty());
    ASSERT_NE (engine.tracks[0]->missingPluginXml, nullptr);
    EXPECT_TRUE (engine.tracks[0]->missingPluginXml->isEquivalentTo (&stored, false));
    EXPECT_EQ (engine.tracks[0]->missingInserts.size(), 1u);
}

TEST_F (ProjectTest, PluginStateTravelsWithTheProject)
{
    scanTestPlugins (engine);
    juce::String error;
    auto* t = engine.addTrack (2, "A", 0);
    juce::ignoreUnused (t);
    ASSERT_TRUE (engine.addInsert (0, known (engine, "ZTest Gain"), error)) << error;
    // Finds the parameter by its name, and falls back to the first one when no name matches.
    const auto gainOf = [] (juce::AudioPluginInstance& p) -> juce::AudioProcessorParameter&
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == "Gain")
                return *parameter;
        return *p.getParameters()[0];
    };
    gainOf (*engine.tracks[0]->inserts[0]).setValueNotifyingHost (0.25f);
    // A plug-in track whose state holds more than its parameters: the synth's note count.
    auto* synth = engine.addPluginTrack (known (engine, "ZTest Multi-Out Synth"), error);
    ASSERT_NE (synth, nullptr) << error;
    // Two notes bring the synth's own count to 2. No parameter holds that number, so it can reach
    // the other engine just through the plug-in's state.
    ztest::TestPlugins::playNote (*synth->plugin);
    ztest::TestPlugins::playNote (*synth->plugin);

    zdaw::DawEngine other;
    other.loadPluginList();
    ASSERT_TRUE (other.fromXml (*engine.toXml()));
    ASSERT_EQ (other.tracks[0]->inserts.size(), 1u);
    ASSERT_EQ (other.tracks.size(), 2u);
    ASSERT_NE (other.tracks[1]->plugin, nullptr);
    auto synthState = ztest::TestPlugins::ownState (*other.tracks[1]->plugin);
    ASSERT_NE (synthState, nullptr);
    EXPECT_EQ (synthState->getIntAttribute ("noteOns"), 2);
    auto& copy = *other.tracks[0]->inserts[0];
    EXPECT_NEAR (gainOf (copy).getValue(), 0.25f, 1.0e-5f);
    // The insert has to be set up for the engine that loaded it, with that engine's sample rate
    // and play head, not those of the engine that wrote it.
    EXPECT_EQ (copy.getSampleRate(), other.sampleRate.load());
    EXPECT_EQ (copy.getPlayHead(), &other);
}

TEST_F (ProjectTest, RefusedDocumentsLeaveTheOpenProjectUntouched)
{
    auto* kick = engine.addTrack (3, "KICK", 1);
    kick->clips.push_back (ztest::noteClip (0, 2, { note (0, 1, 36, 120) }));
    engine.sections.push_back ({ "A", 0, 8, 0, 0.0, 0.0 });
    engine.projectName = "Open";
    const auto file = tempHome.home().getChildFile ("open.zavodaw");
    ASSERT_TRUE (engine.save (file));
    const auto before = text (engine);
    // The address is kept because equal text is not enough: a load that failed halfway and rebuilt
    // the same project would have a new track object here.
    const auto* firstTrack = engine.tracks[0].get();

    juce::String manyTracks ("<ZavoStudioProject>");
    // The <= makes maxTracks + 1 tracks, one over the limit. The inserts below are counted the
    // same way.
    for (int i = 0; i <= zdaw::ProjectXml::maxTracks; ++i)
        manyTracks << "<Track kind='2'/>";
    manyTracks << "</ZavoStudioProject>";

    juce::String manyInserts ("<ZavoStudioProject><Track kind='2'>");
    for (int i = 0; i <= zdaw::ProjectXml::maxInserts; ++i)
        manyInserts << "<Insert/>";
    manyInserts << "</Track></ZavoStudioProject>";

    // One note past the limit, half of them source notes.
    const auto half = zdaw::ProjectXml::maxNotes / 2;
    // half plus maxNotes - half + 1 is maxNotes + 1, also when maxNotes is odd. Neither list is
    // over the limit alone, so the two must be counted together.
    const auto manyNotes = "<ZavoStudioProject><Track kind='2'><Clip>" + juce::String::repeatedString ("<N/>", half)
                           + "<SHAPEBASE>" + juce::String::repeatedString ("<N/>", zdaw::ProjectXml::maxNotes - half + 1)
                           + "</SHAPEBASE></Clip></Track></ZavoStudioProject>";
    const auto manyClips = "<ZavoStudioProject><Track kind='2'/><Track kind='2'>"
                           + juce::String::repeatedString ("<Clip/>", zdaw::ProjectXml::maxClips + 1) + "</Track></ZavoStudioProject>";

    // 300000 open elements without an end: a parser that calls itself for each level could run out
    // of stack before it found the fault. The second text is well formed and just 100 levels deep.
    const auto deep = "<ZavoStudioProject><Track kind='2'>" + juce::String::repeatedString ("<Clip>", 300000);
    const auto deepClosed = "<ZavoStudioProject><Track kind='4'><Plugin>" + juce::String::repeatedString ("<d>", 100)
                            + juce::String::repeatedString ("</d>", 100) + "</Plugin></Track></ZavoStudioProject>";

    const auto full = file.loadFileAsString();
    // The tag in small letters is there because XML names are case-sensitive. Half of the saved
    // text stands for a file that was cut off.
    const juce::StringArray refused { "", "not xml", "<ZavoStudioSettings/>", "<zavostudioproject/>",
                                      full.substring (0, full.length() / 2), full.replace ("ZavoStudioProject", "Project"),
                                      manyTracks, manyInserts, manyNotes, manyClips, deep, deepClosed,
                                      "<ZavoStudioProject><Track><?x?>t</Track></ZavoStudioProject>" };

    const auto target = tempHome.home().getChildFile ("damaged.zavodaw");
    for (const auto& damaged : refused)
    {
        // Some of these texts are very long, so the trace shows the first 60 characters.
        SCOPED_TRACE (damaged.substring (0, 60).toStdString());
        ASSERT_TRUE (target.replaceWithText (damaged));
        EXPECT_FALSE (engine.load (target));
        // Some of the texts can still be parsed. For those fromXml has to refuse by itself, since
        // undo comes in that way without a file.
        if (auto xml = zdaw::ProjectXml::parse (damaged))
        {
            EXPECT_FALSE (engine.fromXml (*xml));
        }
        EXPECT_EQ (text (engine), before);
        EXPECT_EQ (engine.tracks[0].get(), firstTrack);
        // A failed load may not take over the file name either, or the next save would go over the
        // damaged file.
        EXPECT_EQ (engine.projectFile, file);
    }

    EXPECT_FALSE (engine.load (tempHome.home().getChildFile ("bestaat niet.zavodaw")));
    EXPECT_FALSE (engine.load (tempHome.home()));   // a folder
    EXPECT_EQ (text (engine), before);
}

TEST_F (ProjectTest, FailedSaveKeepsTheOldFileAndTheProjectFile)
{
    engine.addTrack (2, "A", 0);
    const auto folder = tempHome.home().getChildFile ("Projecten");
    const auto file = folder.getChildFile ("lied.zavodaw");
    ASSERT_TRUE (engine.save (file));
    const auto old = file.loadFileAsString();
    // The model now differs from the file, so a save that fails but still writes would change the
    // text compared below.
    engine.addTrack (2, "B", 0);

    // Targets that cannot be written: under a file, and a folder with files in the file's place.
    const auto blocker = tempHome.home().getChildFile ("bestand");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The parent of this path is a file, so the folder cannot be made.
    EXPECT_FALSE (engine.save (blocker.getChildFile ("lied.zavodaw")));
    const auto occupied = folder.getChildFile ("map.zavodaw");
    // create also makes the folder map.zavodaw. As it is not empty, a file cannot simply take its
    // place.
    ASSERT_TRUE (occupied.getChildFile ("in de map.txt").create());
    EXPECT_FALSE (engine.save (occupied));
    EXPECT_TRUE (occupied.isDirectory());
    EXPECT_EQ (engine.projectFile, file);

    // A folder the program may not write to (root may write anywhere).
    if (geteuid() != 0)
    {
        ASSERT_TRUE (folder.setReadOnly (true));
        EXPECT_FALSE (engine.save (file));
        // The rights are given back before the next check, and nothing above can leave the test in
        // between, so the temporary home can be cleared up.
        folder.setReadOnly (false);
        EXPECT_EQ (file.loadFileAsString(), old);
    }
    // Just files are counted: lied.zavodaw is the one, and the folder map.zavodaw does not count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);   // no temporary left behind
}

TEST_F (ProjectTest, SaveOverAnExistingFileReplacesItWhole)
{
    const auto file = tempHome.home().getChildFile ("lied.zavodaw");
    // The old content is 100000 characters, longer than the small project that replaces it, so a
    // write without cutting the file would leave a tail of x.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 100000)));
    engine.addTrack (2, "A", 0);
    ASSERT_TRUE (engine.save (file));
    EXPECT_EQ (file.loadFileAsString(), text (engine));
}

TEST_F (ProjectTest, ShapedNotesComeBackBitForBitAfterSaveLoadAndShapeOff)
{
    // Values such as 1/3 and 0.1 + 0.2 have no short decimal form, and 4.000000000000001 is a hair
    // above 4. A writer that rounds to fewer digits than a double needs would change their bits.
    const std::vector<zdaw::Note> played { { 1.0 / 3.0, 0.1 + 0.2, 61, 77 }, { 1.0e-7, 2.0 / 7.0, 70, 101 },
                                           { 4.000000000000001, 1234567.891, 48, 3 } };
    auto* t = engine.addTrack (0, "SYNTH", 0);
    auto clip = ztest::noteClip (0, 4, played);
    clip.shape.on[3] = true;
    clip.shape.stars[3] = 5;
    clip.shape.on[1] = true;
    clip.shape.stars[1] = 1;
    // Applies the two shapes to the notes and keeps the played ones in shapeBase.
    clip.reshape (false);
    t->clips.push_back (clip);

    const auto file = tempHome.home().getChildFile ("vorm.zavodaw");
    ASSERT_TRUE (engine.save (file));
    zdaw::DawEngine other;
    ASSERT_TRUE (other.load (file));
    auto& loaded = other.tracks[0]->clips[0];
    // The sizes must match first, since memcmp reads as many bytes as clip has notes. It compares
    // bits, where == would take 0.0 and -0.0 as equal.
    ASSERT_EQ (loaded.notes.size(), clip.notes.size());
    EXPECT_EQ (0, std::memcmp (loaded.notes.data(), clip.notes.data(), clip.notes.size() * sizeof (zdaw::Note)));

    // With the shape off, reshape puts the notes of shapeBase back and empties it. This works
    // after loading because the file holds both lists, so the played notes need not be worked out
    // from the shaped ones.
    loaded.shape.reset();
    loaded.reshape (false);
    ASSERT_EQ (loaded.notes.size(), played.size());
    EXPECT_EQ (0, std::memcmp (loaded.notes.data(), played.data(), played.size() * sizeof (zdaw::Note)));
    EXPECT_TRUE (loaded.shapeBase.empty());
}
