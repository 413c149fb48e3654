#include "instrument/params/Params.h"
#include "instrument/ui/PatternMidi.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using ztest::UiTest;
    using PatternMidi = UiTest;

    struct Note
    {
        int on, off, note, velocity;
    };

    // The file written and read back as a real reader sees it: tempo, end tick and the notes.
    struct ReadBack
    {
        int tempo = 0, endTick = -1, ticksPerBeat = 0;
        juce::String name;
        bool fourFour = false;
        std::vector<Note> notes;
    };

    ReadBack readBack (const juce::MidiFile& written)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (written.writeTo (out, 1));
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile file;
        int format = -1;
        EXPECT_TRUE (file.readFrom (in, true, &format));
        EXPECT_EQ (format, 1);
        ReadBack r;
        r.ticksPerBeat = file.getTimeFormat();
        EXPECT_EQ (file.getNumTracks(), 1);
        auto seq = *file.getTrack (0);
        seq.updateMatchedPairs();
        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto* e = seq.getEventPointer (i);
            const auto& m = e->message;
            if (m.isTempoMetaEvent())
                r.tempo = juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6);
            else if (m.isEndOfTrackMetaEvent())
                r.endTick = juce::roundToInt (m.getTimeStamp());
            else if (m.isTrackNameEvent())
                r.name = m.getTextFromTextMetaEvent();
            else if (m.isTimeSignatureMetaEvent())
            {
                int n = 0, d = 0;
                m.getTimeSignatureInfo (n, d);
                r.fourFour = n == 4 && d == 4;
            }
            else if (m.isNoteOn())
            {
                EXPECT_EQ (m.getChannel(), 1);
                r.notes.push_back ({juce::roundToInt (m.getTimeStamp()),
                                    e->noteOffObject != nullptr ? juce::roundToInt (e->noteOffObject->message.getTimeStamp()) : -1,
                                    m.getNoteNumber(), m.getVelocity()});
            }
        }
        return r;
    }

    zavo::MidiPattern allGates()
    {
        zavo::MidiPattern p;
        for (auto& s : p.steps)
            s.gate = 1.0f;
        return p;
    }

    TEST (PatternMidiExport, SixteenthsAtOneTwentyAndTheTempoFloor)
    {
        const auto r = readBack (zavo::patternToMidi (allGates(), 120.0));
        EXPECT_EQ (r.ticksPerBeat, 960);
        EXPECT_EQ (r.tempo, 500000);
        EXPECT_TRUE (r.fourFour);
        EXPECT_EQ (r.name, "ZavoVST");
        EXPECT_EQ (r.endTick, 3840);
        ASSERT_EQ (r.notes.size(), 16u);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (r.notes[(size_t) i].on, 240 * i);
            EXPECT_EQ (r.notes[(size_t) i].off, 240 * i + 120);
            EXPECT_EQ (r.notes[(size_t) i].velocity, 90);
        }

        for (double bpm : {10.0, std::nan (""), -5.0})
            EXPECT_EQ (readBack (zavo::patternToMidi (allGates(), bpm)).tempo, 3000000) << bpm;
    }

    TEST (PatternMidiExport, SwingGateSlideAndRangeCases)
    {
        auto swung = allGates();
        swung.swing = 1.0f;
        auto r = readBack (zavo::patternToMidi (swung, 120.0));
        EXPECT_EQ (r.notes[1].on, 360);
        EXPECT_EQ (r.notes[0].off - r.notes[0].on, 180); // 1.5 x the gated 120
        EXPECT_EQ (r.notes[1].off - r.notes[1].on, 60);  // 0.5 x
        EXPECT_EQ (r.endTick, 3840);

        // Gate exactly 0.5 sounds; a slide or a next gate of exactly 0.5 does not tie.
        zavo::MidiPattern p;
        p.length = 4;
        p.steps[0] = {0.5f, 0, 0, 0.5f};
        p.steps[1] = {1.0f, 0, 1.0f, 1.0f};
        p.steps[2] = {0.5f, 0, 0, 0};
        p.steps[3] = {1.0f, 0, 0, 1.0f}; // a slide on the last step: normal length
        r = readBack (zavo::patternToMidi (p, 120.0));
        ASSERT_EQ (r.notes.size(), 4u);
        EXPECT_EQ (r.notes[0].off, 120);
        EXPECT_EQ (r.notes[1].off, 360);
        EXPECT_EQ (r.notes[1].velocity, 127);
        EXPECT_EQ (r.notes[3].off, 720 + 120);
        EXPECT_EQ (r.endTick, 960);

        // A tie reaches 0.1 of a step into the next note.
        p.steps[1] = {1.0f, 0, 0, 1.0f};
        p.steps[2] = {0.6f, 5, 0, 0}; // another pitch, so the overlap is not cut at the next note-on
        r = readBack (zavo::patternToMidi (p, 120.0));
        EXPECT_EQ (r.notes[1].off, 480 + 24);

        // Gate fraction 0 gives 5 % of the step, at least 10 ticks.
        auto shortNotes = allGates();
        shortNotes.gateFraction = 0.0f;
        EXPECT_EQ (readBack (zavo::patternToMidi (shortNotes, 120.0)).notes[0].off, 12);
        shortNotes.rate = 2.0f; // 1/32: 5 % of 120 ticks is 6, held to 10
        EXPECT_EQ (readBack (zavo::patternToMidi (shortNotes, 120.0)).notes[0].off, 10);

        struct LengthCase
        {
            float length;
            size_t notes;
        };
        for (const auto c : {LengthCase {0.0f, 1}, {1.0f, 1}, {20.0f, 16}, {std::nanf (""), 1}})
        {
            auto q = allGates();
            q.length = c.length;
            EXPECT_EQ (readBack (zavo::patternToMidi (q, 120.0)).notes.size(), c.notes) << c.length;
        }

        auto high = allGates();
        high.length = 1;
        high.root = 24;
        high.steps[0].note = 120;
        EXPECT_EQ (readBack (zavo::patternToMidi (high, 120.0)).notes[0].note, 127);

        auto triplets = allGates();
        triplets.rate = 3.0f; // 1/8 triplet: 320 ticks a step
        triplets.length = 3;
        r = readBack (zavo::patternToMidi (triplets, 120.0));
        EXPECT_EQ (r.notes[2].on, 640);
        EXPECT_EQ (r.endTick, 960);
    }

    TEST_F (PatternMidi, TreeValuesNamesAndNumberedFilesNeverOverwritten)
    {
        setParam ("seq_len", 4);
        setParam ("seq_root", 40);
        setParam (zavo::stepId (2, "note"), 7);
        setParam (zavo::stepId (2, "acc"), 1);
        const auto r = readBack (zavo::patternToMidi (proc->apvts, 120.0));
        ASSERT_EQ (r.notes.size(), 4u);
        EXPECT_EQ (r.notes[2].note, 47);
        EXPECT_EQ (r.notes[2].velocity, 127);

        EXPECT_EQ (zavo::patternMidiBase ("Acid Line 1"), "ZavoVST_Acid_Line_1");
        EXPECT_EQ (zavo::patternMidiBase (""), "ZavoVST");
        EXPECT_EQ (zavo::patternMidiBase ("a/b:c"), "ZavoVST_abc");

        const auto folder = tempHome.documents().getChildFile ("ZavoVST/MIDI");
        const auto first = zavo::writePatternMidiFile (proc->apvts, 120.0, folder, "Acid Line 1");
        EXPECT_EQ (first, folder.getChildFile ("ZavoVST_Acid_Line_1_01.mid"));
        const auto second = zavo::writePatternMidiFile (proc->apvts, 120.0, folder, "Acid Line 1");
        EXPECT_EQ (second, folder.getChildFile ("ZavoVST_Acid_Line_1_02.mid"));

        // A file someone else put at 03 stays as it is; 100 follows 99 with three digits.
        const auto taken = folder.getChildFile ("ZavoVST_Acid_Line_1_03.mid");
        ASSERT_TRUE (taken.replaceWithText ("mine"));
        EXPECT_EQ (zavo::writePatternMidiFile (proc->apvts, 120.0, folder, "Acid Line 1").getFileName(),
                   "ZavoVST_Acid_Line_1_04.mid");
        EXPECT_EQ (taken.loadFileAsString(), "mine");
        for (int n = 5; n <= 99; ++n)
            ASSERT_TRUE (folder.getChildFile ("ZavoVST_Acid_Line_1_" + juce::String (n).paddedLeft ('0', 2) + ".mid")
                             .replaceWithText ("x"));
        EXPECT_EQ (zavo::writePatternMidiFile (proc->apvts, 120.0, folder, "Acid Line 1").getFileName(),
                   "ZavoVST_Acid_Line_1_100.mid");

        // A folder that cannot be made gives an empty file.
        const auto blocker = tempHome.home().getChildFile ("plain");
        ASSERT_TRUE (blocker.replaceWithText ("x"));
        EXPECT_EQ (zavo::writePatternMidiFile (proc->apvts, 120.0, blocker.getChildFile ("MIDI"), "x"), juce::File());
    }

    TEST_F (PatternMidi, DragOfSixPixelsDragsAFileAndAClickShowsOne)
    {
        MidiDragButton button;
        button.setBounds (0, 0, 76, 24);
        button.setVisible (true);
        const auto folder = tempHome.documents().getChildFile ("ZavoVST/MIDI");
        std::vector<juce::File> dragged, revealed;
        button.makeFile = [&] { return zavo::writePatternMidiFile (proc->apvts, 120.0, folder, "Drag"); };
        button.startDrag = [&] (const juce::File& f) { dragged.push_back (f); };
        button.reveal = [&] (const juce::File& f) { revealed.push_back (f); };

        // A press, a drag of the given distance and the click the framework sends when the
        // release lands on the button (under Xvfb the pointer is not over it, so the release
        // itself would not click after a drag).
        const auto press = [&] (float distance)
        {
            const juce::Point<float> from {20.0f, 12.0f}, to {20.0f + distance, 12.0f};
            button.mouseDown (ztest::mouseEvent (button, from, from));
            button.mouseDrag (ztest::mouseEvent (button, to, from, 1, true));
            button.clicked();
        };
        // A plain click through the framework's own press and release.
        ztest::click (button, {20.0f, 12.0f});
        ASSERT_EQ (revealed.size(), 1u);
        EXPECT_EQ (revealed[0].getFileName(), "ZavoVST_Drag_01.mid");
        revealed.clear();

        press (5.0f);
        EXPECT_TRUE (dragged.empty());
        ASSERT_EQ (revealed.size(), 1u);
        EXPECT_EQ (revealed[0].getFileName(), "ZavoVST_Drag_02.mid");

        press (6.0f);
        ASSERT_EQ (dragged.size(), 1u);
        EXPECT_EQ (dragged[0].getFileName(), "ZavoVST_Drag_03.mid");
        EXPECT_TRUE (dragged[0].existsAsFile());
        EXPECT_EQ (revealed.size(), 1u); // the release that ends a drag is no click

        // Without a file maker, or when the write fails, nothing is dragged or shown.
        button.makeFile = [] { return juce::File(); };
        press (0.0f);
        press (8.0f);
        EXPECT_EQ (dragged.size(), 1u);
        EXPECT_EQ (revealed.size(), 1u);
    }
} // namespace
