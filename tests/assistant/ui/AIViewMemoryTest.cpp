#include "tests/assistant/ui/AIViewFixture.h"

namespace
{
    using ztest::AIViewTest;
    using zdaw::Note;

    std::vector<Note> line (std::initializer_list<double> starts, int pitch)
    {
        std::vector<Note> notes;
        for (const double s : starts)
            notes.push_back ({ s, 0.5, pitch, 100 });
        return notes;
    }

    void addSections (zdaw::DawEngine& engine, int count)
    {
        const char* names[] = { "INTRO", "BUILD", "DROP", "BREAK" };
        for (int i = 0; i < count; ++i)
            engine.sections.push_back ({ names[i % 4], i * 8, 8, i, 0.0, 0.0 });
    }
}

// A liked LEAD and ACID are kept relative to the key (pitch 69 in A is 0 for a lead, 45 for
// an acid), only their first 32 or 4 beats, and no song follows.
TEST_F (AIViewTest, LikingStoresLeadAndAcidRelativeToTheKey)
{
    noteTrack ("LEAD", line ({ 0.0, 4.0, 31.5, 32.0, 40.0 }, 69));
    noteTrack ("ACID", line ({ 0.0, 1.0, 2.0, 3.75, 4.0 }, 45));
    noteTrack ("LEAD 2", line ({ 0.0, 1.0, 2.0 }, 70));   // not exactly "LEAD"
    page->spec.key = 9;
    page->spec.style = "TECHNO";

    page->goodButton.onClick();
    auto& memory = zdaw::aiMemory();
    ASSERT_EQ (memory.leads.size(), 1u);
    ASSERT_EQ (memory.acids.size(), 1u);
    EXPECT_TRUE (memory.structs.empty());   // no sections
    const auto& lead = memory.leads[0];
    EXPECT_EQ (lead.family, zdaw::AIMemory::family ("TECHNO"));
    EXPECT_EQ (lead.source, "goed");
    EXPECT_EQ (lead.rating, 1);
    ASSERT_EQ (lead.notes.size(), 3u);
    for (const auto& n : lead.notes)
        EXPECT_EQ (n.pitch, 0);
    EXPECT_EQ (lead.notes[2].start, 31.5);
    ASSERT_EQ (memory.acids[0].notes.size(), 4u);
    EXPECT_EQ (memory.acids[0].notes[0].pitch, 0);

    EXPECT_TRUE (made.empty());
    EXPECT_EQ (statuses[statuses.size() - 1], "Onthouden: dit soort melodie / acid vind je goed (" + lead.family
                                                  + "). Volgende tracks gaan meer deze kant op");
    EXPECT_TRUE (zdaw::AIMemory::file().existsAsFile());
    EXPECT_TRUE (page->memoryText().startsWith ("geheugen: 2 goed, 0 niet, 0 uit MIDI, 0 opbouw/kick  -  kiest nu naar jouw smaak voor "))
        << page->memoryText();
}

// Two notes teach nothing; with nothing to rate the memory file is left alone.
TEST_F (AIViewTest, NothingToRateLeavesTheFileAlone)
{
    noteTrack ("LEAD", line ({ 0.0, 8.0, 32.0, 33.0 }, 72));   // two below beat 32
    noteTrack ("ACID", {});
    addSections (engine, 2);
    page->rate (1);
    page->rate (-1);
    EXPECT_TRUE (zdaw::aiMemory().leads.empty());
    EXPECT_FALSE (zdaw::AIMemory::file().exists());
    EXPECT_TRUE (made.empty());
    ASSERT_EQ (statuses.size(), 2);
    EXPECT_EQ (statuses[1], "Maak eerst een track met ZAVO AI, dan kan ik leren wat je ervan vindt");
}

// Three sections alone store the structure; a dislike then builds a new song with the next seed.
TEST_F (AIViewTest, DislikingAStructureMakesANewSong)
{
    add (3, "KICK");
    addSections (engine, 3);
    page->spec.seed = 41;
    page->badButton.onClick();
    auto& memory = zdaw::aiMemory();
    ASSERT_EQ (memory.structs.size(), 1u);
    EXPECT_EQ (memory.structs[0].rating, -1);
    EXPECT_EQ (memory.structs[0].sections.size(), 3u);
    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0].request.seed, 42);
    EXPECT_EQ (statuses[0], "Onthouden: dit niet meer. Ik maak een nieuwe...");
    EXPECT_TRUE (page->memoryText().startsWith ("geheugen: 0 goed, 0 niet, 0 uit MIDI, 1 opbouw/kick"));

    noteTrack ("LEAD", line ({ 0.0, 1.0, 2.0 }, 60));
    page->rate (-1);
    ASSERT_EQ (memory.leads.size(), 1u);
    EXPECT_EQ (memory.leads[0].source, "niet");
    EXPECT_EQ (memory.leads[0].rating, -1);
    EXPECT_EQ (made.size(), 2u);
    EXPECT_TRUE (page->memoryText().startsWith ("geheugen: 0 goed, 1 niet, 0 uit MIDI, 2 opbouw/kick"));
}

TEST_F (AIViewTest, LearningFromMidiFiles)
{
    std::vector<MidiNote> melody;
    const int tune[] = { 69, 72, 76, 74, 69, 67, 69, 72 };
    for (int b = 0; b < 33; ++b)
        melody.push_back ({ (double) b, 0.75, tune[b % 8] });
    const auto good = writeMidi ("melodie.mid", melody);
    const auto tiny = writeMidi ("kort.mid", { { 0.0, 1.0, 60 }, { 1.0, 1.0, 62 } });
    const auto junk = tempHome.home().getChildFile ("kapot.mid");
    ASSERT_TRUE (junk.replaceWithText ("geen midi"));

    // A cancelled chooser: nothing at all.
    page->applyMidiFiles ({});
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_FALSE (zdaw::AIMemory::file().exists());

    page->spec.style = "HARDSTYLE";
    const auto family = zdaw::AIMemory::family ("HARDSTYLE");
    page->applyMidiFiles ({ good, junk });
    ASSERT_EQ (statuses.size(), 1);
    const int learnt = (int) (zdaw::aiMemory().leads.size() + zdaw::aiMemory().acids.size());
    EXPECT_GT (learnt, 0);
    EXPECT_EQ (statuses[0], "Geleerd uit 2 MIDI-bestand(en): " + juce::String (learnt) + " stukjes voor " + family);
    EXPECT_TRUE (zdaw::AIMemory::file().existsAsFile());
    EXPECT_TRUE (page->memoryText().contains (juce::String (learnt) + " uit MIDI"));

    // Nothing usable: said with the reason, and the file is still written.
    zdaw::AIMemory::file().deleteFile();
    page->applyMidiFiles ({ tiny });
    ASSERT_EQ (statuses.size(), 2);
    EXPECT_TRUE (statuses[1].startsWith ("Geen bruikbare melodie gevonden (kort.mid")) << statuses[1];
    EXPECT_TRUE (statuses[1].endsWith (")"));
    EXPECT_TRUE (zdaw::AIMemory::file().existsAsFile());
}

// The box asks first; "Wissen" clears the memory, "Annuleren" leaves it.
TEST_F (AIViewTest, ForgettingAsksFirst)
{
    noteTrack ("LEAD", line ({ 0.0, 1.0, 2.0 }, 69));
    page->rate (1);
    ASSERT_EQ (zdaw::aiMemory().leads.size(), 1u);
    statuses.clear();

    const auto answer = [&] (int button) {
        page->forgetButton.onClick();
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        auto* box = dynamic_cast<juce::AlertWindow*> (modal);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "ZAVO AI vergeten");
        box->exitModalState (button);
        pump (50);
    };

    answer (0);
    EXPECT_EQ (zdaw::aiMemory().leads.size(), 1u);
    EXPECT_TRUE (statuses.isEmpty());

    answer (1);
    EXPECT_TRUE (zdaw::aiMemory().leads.empty());
    EXPECT_EQ (statuses.joinIntoString ("|"), "ZAVO AI is alles vergeten en begint opnieuw");
    zdaw::AIMemory onDisk;
    onDisk.load();
    EXPECT_TRUE (onDisk.leads.empty());
    EXPECT_EQ (page->memoryText(), "geheugen: 0 goed, 0 niet, 0 uit MIDI, 0 opbouw/kick");
}
