/*
 * Each test starts from one well-formed sample, has ztest::Mutations damage it in many ways, and
 * hands the results one by one to a reader of the assistant. The memory and MIDI tests go through
 * a file in the temporary home, the reply and prompt tests pass bytes or text straight in.
 * Returned motifs go through one shared note check, and the remaining results are held to limits
 * written in the test itself. Tests that could pass because nothing was readable also count their
 * successes and require at least one.
 */
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AIMemory.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>

// Seeded malformed memory files, plan replies, prompts and MIDI files: nothing crashes, and
// whatever is read stays within the ranges the rest of the assistant relies on.
namespace
{
    using zdaw::AIGenerator;
    using zdaw::AIMemory;
    using zdaw::AISpec;

    // Semitones above the root of the natural minor scale.
    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };

    // aiMemory() is shared by the whole process, so it is reloaded around each test; otherwise
    // motifs from a previous test could reach this one.
    class AssistantMalformedInput : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override { zdaw::aiMemory().load(); }
        void TearDown() override { zdaw::aiMemory().load(); }
    };

    // A failed ASSERT here leaves only this helper, so the calling loop goes on to the next input.
    // The text in what identifies the input that failed.
    void expectSaneNotes (const std::vector<zdaw::Note>& notes, const juce::String& what)
    {
        for (const auto& n : notes)
        {
            ASSERT_TRUE (std::isfinite (n.start) && std::isfinite (n.len)) << what;
            // Pitches may be negative because a motif can go below its root, as the -5 in the
            // memory sample does.
            ASSERT_TRUE (n.pitch >= -127 && n.pitch <= 127) << what << " pitch " << n.pitch;
            ASSERT_TRUE (n.vel >= 1 && n.vel <= 127) << what << " velocity " << n.vel;
        }
    }
}

TEST_F (AssistantMalformedInput, BrokenMemoryFilesLoadSaneMotifs)
{
    // Covers a liked and a disliked motif, a note of three values without a velocity, and a
    // structure with kick choices.
    const juce::String sample (
        "{\r\n  \"version\": 1,\r\n  \"leads\": [{\"family\": \"HARD\", \"source\": \"goed\", \"rating\": 1, \"notes\": "
        "[[0.0, 0.5, 0, 110], [1.5, 0.25, 3, 96], [2.0, 1.0, -5, 100], [3.25, 0.5, 7, 90]]}],\r\n"
        "  \"acids\": [{\"family\": \"HARD\", \"source\": \"niet\", \"rating\": -1, \"notes\": [[0.25, 0.18, 12, 127], [0.5, 0.32, 0]]}],\r\n"
        "  \"structs\": [{\"family\": \"HARD\", \"rating\": 1, \"sections\": [{\"n\": \"INTRO\", \"b\": 16}, {\"n\": \"DROP\", \"b\": 32}, "
        "{\"n\": \"OUTRO\", \"b\": 16}], \"kick\": {\"0\": 1, \"2\": 3}}]\r\n}");
    auto& memory = zdaw::aiMemory();
    AISpec spec;
    for (const auto& text : ztest::Mutations::ofText (sample, 29, 300))
    {
        ASSERT_TRUE (AIMemory::file().replaceWithText (text));
        memory.load();
        for (const auto* list : { &memory.leads, &memory.acids })
            for (const auto& m : *list)
            {
                ASSERT_FALSE (m.notes.empty());
                expectSaneNotes (m.notes, text.substring (0, 80));
            }

        // Everything that reads the memory copes with what came in.
        juce::Random random (3);
        // These results are dropped: the calls only have to return. The generator is made anew
        // with the same seed for each text, so a failing text fails again on its own.
        memory.likedStructure ("HARD", 96, random);
        memory.kickFor ("HARD", 2, 1, random);
        memory.examplesFor ("HARD");
        expectSaneNotes (AIGenerator::leadMotif (spec, minor, 0, random), text.substring (0, 80));
        expectSaneNotes (AIGenerator::acidLearned (spec, minor, 0, random), text.substring (0, 80));
        // Saving and loading into a second object must keep the counts, so what load() accepted
        // has to survive its own file format.
        memory.save();
        AIMemory again;
        again.load();
        ASSERT_EQ (again.leads.size(), memory.leads.size());
        ASSERT_EQ (again.structs.size(), memory.structs.size());
    }
}

TEST_F (AssistantMalformedInput, BrokenRepliesEndInAPlanOrAnErrorText)
{
    const juce::String plan ("{\"title\": \"Nacht\", \"bpm\": 150, \"sections\": [{\"name\": \"INTRO\", \"bars\": 16}], "
                             "\"acidRiff\": [{\"step\": 0, \"note\": 12, \"len\": 2, \"accent\": true, \"slide\": false}], "
                             "\"leadRiff\": [{\"beat\": 0.5, \"note\": 7, \"len\": 1.5}], \"kickPattern\": {\"DROP\": 3}}");
    // The var takes shared ownership of the object, so the raw pointer stays usable while partVar
    // lives.
    auto* part = new juce::DynamicObject();
    juce::var partVar (part);
    part->setProperty ("type", "text");
    part->setProperty ("text", plan);
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("content", juce::Array<juce::var> { partVar });
    // The plan sits in the reply as a string, its quotes escaped, so damage can hit the outer
    // JSON, the inner plan or both.
    const auto reply = juce::JSON::toString (rootVar, true);

    const juce::StringArray errors { AIGenerator::unreadablePlanError, AIGenerator::noPlanError };
    int plans = 0;
    for (const auto& text : ztest::Mutations::ofText (reply, 31, 400))
    {
        // The size is taken in UTF-8 bytes, as a character count would cut off text with
        // multi-byte characters.
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        juce::String error;
        const auto result = AIGenerator::readPlanReply (200, bytes, "sk-x", error);
        if (result.getDynamicObject() == nullptr)
        {
            ASSERT_TRUE (errors.contains (error)) << error << " for " << text.substring (0, 80);
            continue;
        }
        ++plans;
        ASSERT_EQ (error, "");
        // Damage may have removed or renamed either riff; the lookup then gives a void var, and an
        // empty list passes the checks below.
        const auto acid = AIGenerator::riffFromPlan (result["acidRiff"], 45);
        const auto lead = AIGenerator::leadFromPlan (result["leadRiff"], 57);
        expectSaneNotes (acid, text.substring (0, 80));
        expectSaneNotes (lead, text.substring (0, 80));
        // 3.75 beats is the start of the last sixteenth in a four-beat bar: 15 x 0.25.
        for (const auto& n : acid)
            ASSERT_TRUE (n.start >= 0.0 && n.start <= 3.75 && n.len > 0.0 && n.len <= 1.3);
        for (const auto& n : lead)
            ASSERT_TRUE (n.start >= 0.0 && n.start <= 31.0 && n.len >= 0.25 && n.len <= 8.0);
    }
    EXPECT_GT (plans, 0);

    for (const auto& bytes : ztest::Mutations::ofBytes (juce::MemoryBlock (reply.toRawUTF8(), reply.getNumBytesAsUTF8()), 37, 300))
    {
        juce::String error;
        AIGenerator::readPlanReply (200, bytes, "sk-x", error);
        AIGenerator::readPlanReply (500, bytes, "sk-x", error);
        ASSERT_TRUE (error.startsWith ("Claude gaf fout 500: "));
        // 21 is the length of the prefix checked above, which leaves at most 200 characters for
        // the reply's own text.
        ASSERT_LE (error.length(), 21 + 200);
    }
}

TEST_F (AssistantMalformedInput, BrokenPromptsKeepTheRequestInRange)
{
    const juce::String sample ("uptempo van 205 bpm in f mineur, donker en keihard, met acid, drie leads, twee pads, 3 minuten, geen break");
    for (const auto& text : ztest::Mutations::ofText (sample, 41, 400))
    {
        // A new spec for each text, so nothing parsed from the previous prompt carries over.
        AISpec s;
        s.parsePrompt (text);
        ASSERT_TRUE (AISpec::genres().contains (s.style)) << text;
        ASSERT_TRUE (s.bpm >= 60.0 && s.bpm <= 320.0) << text;
        ASSERT_TRUE (s.key >= 0 && s.key <= 11);
        ASSERT_TRUE (s.scale >= 0 && s.scale <= 2);
        ASSERT_TRUE (s.length >= 32 && s.length <= 320) << text;
        for (int v : { s.hardness, s.energy, s.acidity, s.complexity, s.darkness })
            ASSERT_TRUE (v >= 1 && v <= 5);
        // Kick, drum, acid and lead keep at least one track whatever the prompt says; bass, pad
        // and fx may drop to zero.
        ASSERT_TRUE (s.kickTracks >= 1 && s.kickTracks <= 3 && s.drumTracks >= 1 && s.drumTracks <= 3);
        ASSERT_TRUE (s.acidTracks >= 1 && s.acidTracks <= 4 && s.leadTracks >= 1 && s.leadTracks <= 4);
        ASSERT_TRUE (s.bassTracks >= 0 && s.bassTracks <= 3 && s.padTracks >= 0 && s.padTracks <= 2 && s.fxTracks >= 0 && s.fxTracks <= 2);
        ASSERT_EQ (s.prompt, text);
    }
}

TEST_F (AssistantMalformedInput, BrokenMidiFilesLearnOrSayGeenMidi)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    for (int t = 0; t < 2; ++t)
    {
        juce::MidiMessageSequence seq;
        for (int i = 0; i < 40; ++i)
        {
            const int channel = t == 0 ? 1 : 10;
            // Since 5 and 24 share no factor, the pitches run through all of 48 to 71 before
            // repeating: 48, 53, 58, 63, 68, then 49.
            seq.addEvent (juce::MidiMessage::noteOn (channel, 48 + (i * 5) % 24, (juce::uint8) 100), i * 96.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, 48 + (i * 5) % 24), i * 96.0 + 60.0);
            if (i % 8 == 0)
                seq.addEvent (juce::MidiMessage::controllerEvent (channel, 7, 90), i * 96.0);
        }
        seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        seq.sort();
        midi.addTrack (seq);
    }
    juce::MemoryOutputStream out;
    ASSERT_TRUE (midi.writeTo (out, 1));
    const auto sample = out.getMemoryBlock();

    const auto file = tempHome.home().getChildFile ("x.mid");
    int learnedSome = 0;
    for (const auto& bytes : ztest::Mutations::ofBytes (sample, 43, 400))
    {
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        AIMemory m;
        juce::String report;
        const int learned = m.learnMidi (file, "HARD", report);
        ASSERT_TRUE (learned >= 0 && learned <= 24);
        // The lists of a fresh memory hold only what this file taught it, so their sizes must add
        // up to the returned count.
        ASSERT_EQ ((size_t) learned, m.leads.size() + m.acids.size());
        if (learned > 0)
            ++learnedSome;
        ASSERT_TRUE (report == "x.mid: geen MIDI" || report == "x.mid: " + juce::String (learned) + " stukjes geleerd") << report;
        for (const auto* list : { &m.leads, &m.acids })
            for (const auto& motif : *list)
                expectSaneNotes (motif.notes, "midi");
    }
    EXPECT_GT (learnedSome, 0);
}
