/*
 * Exercises the memory of rated leads, acid riffs and song structures, from filling and capping
 * its lists through the JSON file on disk to the choices drawn from them. Tests that save do so
 * through the process-wide memory and then load a separate AIMemory, so what they compare must
 * have passed through the file. Tests of examples, structures and kicks fill a local object and
 * need no file. Loading replaces the lists in memory, which the fixture uses to start and leave
 * each test with an empty process-wide memory.
 */
#include "assistant/core/AIMemory.h"
#include "app/core/Settings.h"
#include "platform/TextInput.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    using zdaw::AIMemory;
    using zdaw::Motif;
    using zdaw::Note;
    using zdaw::StructMem;

    // Takes the rating before the source, unlike Motif itself, so that the source can have a
    // default.
    Motif motif (const juce::String& family, int rating, std::vector<Note> notes, const juce::String& source = "goed")
    {
        return Motif { family, source, rating, std::move (notes) };
    }

    class AIMemoryTest : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override { zdaw::aiMemory().load(); }   // the process-wide memory, empty in this HOME
        void TearDown() override { zdaw::aiMemory().load(); }

        // Writes past the memory object, whose lists do not change until the next load. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        void writeFile (const juce::String& text) { ASSERT_TRUE (AIMemory::file().replaceWithText (text)); }
    };
}

TEST_F (AIMemoryTest, FamiliesAndSectionKinds)
{
    // HARD inside a name does not decide the family: HARDSTYLE is STYLE and HARD TRANCE is TRANCE.
    // Names that match none of the other families, the empty one included, fall to HARD.
    const char* const expected[][2] = {
        { "RAWSTYLE", "STYLE" }, { "HARDSTYLE", "STYLE" }, { "HARD TRANCE", "TRANCE" }, { "HARDTECHNO", "TECHNO" },
        { "SCHRANZ", "TECHNO" }, { "TECHNO", "TECHNO" },  { "RUMBLE TECHNO", "TECHNO" }, { "ACID TECHNO", "TECHNO" },
        { "UPTEMPO", "HARD" },   { "FRENCHCORE", "HARD" }, { "TERRORCORE", "HARD" },    { "GABBER", "HARD" },
        { "HARDCORE", "HARD" },  { "EARLY TERROR", "HARD" }, { "MILLENNIUM", "HARD" },  { "INDUSTRIAL", "HARD" },
        { "", "HARD" },
    };
    for (const auto& row : expected)
        EXPECT_EQ (AIMemory::family (row[0]), row[1]) << row[0];

    EXPECT_EQ (AIMemory::sectionKind ("INTRO"), 0);
    EXPECT_EQ (AIMemory::sectionKind ("BUILD 2"), 1);
    EXPECT_EQ (AIMemory::sectionKind ("DROP 2"), 2);
    EXPECT_EQ (AIMemory::sectionKind ("BREAKDOWN"), 3);
    EXPECT_EQ (AIMemory::sectionKind ("OUTRO"), 4);
    // Matching is case-sensitive, and 4 is also the answer for names that match nothing, not just
    // for OUTRO.
    EXPECT_EQ (AIMemory::sectionKind ("drop"), 4);
}

TEST_F (AIMemoryTest, CapsDropTheOldestOfOneListOnly)
{
    AIMemory m;
    // One more than the cap. The source carries the index, so the check below can tell which motif
    // was dropped: the first, "0".
    for (int i = 0; i < 401; ++i)
        m.add (true, motif ("HARD", 1, { { 0.0, 1.0, i % 100, 100 } }, juce::String (i)));
    m.add (false, motif ("HARD", 1, { { 0.0, 1.0, 0, 100 } }));
    // Here the rating carries the index, so 201 structures leave the one rated 1 at the front.
    for (int i = 0; i < 201; ++i)
        m.addStruct (StructMem { "HARD", i, {}, {} });
    ASSERT_EQ (m.leads.size(), 400u);
    EXPECT_EQ (m.leads.front().source, "1");
    EXPECT_EQ (m.leads.back().source, "400");
    EXPECT_EQ (m.acids.size(), 1u);
    ASSERT_EQ (m.structs.size(), 200u);
    EXPECT_EQ (m.structs.front().rating, 1);
}

TEST_F (AIMemoryTest, SavesTheLayoutAndReadsItBack)
{
    auto& m = zdaw::aiMemory();
    // Times chosen for the rounding to three decimals: 0.12345 becomes 0.123 and 1.0005 becomes
    // 1.001. The negative pitch shows that signs survive.
    m.add (true, motif ("HARD", 1, { { 0.12345, 0.5, 0, 110 }, { 1.0005, 0.25, -3, 96 } }));
    m.add (false, motif ("TECHNO", -1, { { 0.25, 0.18, 12, 127 } }, "niet"));
    // Kick kinds are given as 4, 0, 2 on purpose; the file must list them in ascending order.
    StructMem s { "STYLE", 1, { { "INTRO", 16 }, { "DROP 2", 32 } }, { { 4, 8 }, { 0, 1 }, { 2, 3 } } };
    m.addStruct (s);
    m.save();

    const auto text = AIMemory::file().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));   // every line end is CR LF
    EXPECT_TRUE (text.contains ("0.123"));
    EXPECT_FALSE (text.contains ("0.1234"));
    EXPECT_TRUE (text.contains ("1.001"));   // half away from zero at three decimals
    // The position of each key's first occurrence stands for the order of the members in the file.
    EXPECT_LT (text.indexOf ("\"version\""), text.indexOf ("\"leads\""));
    EXPECT_LT (text.indexOf ("\"leads\""), text.indexOf ("\"acids\""));
    EXPECT_LT (text.indexOf ("\"acids\""), text.indexOf ("\"structs\""));
    EXPECT_LT (text.indexOf ("\"0\""), text.indexOf ("\"2\""));   // kick kinds ascending
    EXPECT_LT (text.indexOf ("\"2\""), text.indexOf ("\"4\""));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (AIMemory::file().loadFileAsData (bytes));
    EXPECT_EQ (bytes[0], '{');   // no byte-order mark
    // Written through a temporary sibling, of which nothing is left.
    EXPECT_EQ (zdaw::Settings::folder().findChildFiles (juce::File::findFiles, false).size(), 1);

    // A fresh object, so nothing can match merely because it was still in memory.
    AIMemory back;
    back.load();
    ASSERT_EQ (back.leads.size(), 1u);
    ASSERT_EQ (back.leads[0].notes.size(), 2u);
    EXPECT_EQ (back.leads[0].family, "HARD");
    EXPECT_EQ (back.leads[0].source, "goed");
    EXPECT_EQ (back.leads[0].rating, 1);
    EXPECT_DOUBLE_EQ (back.leads[0].notes[0].start, 0.123);
    EXPECT_DOUBLE_EQ (back.leads[0].notes[1].start, 1.001);
    EXPECT_EQ (back.leads[0].notes[1].pitch, -3);
    EXPECT_EQ (back.leads[0].notes[1].vel, 96);
    ASSERT_EQ (back.acids.size(), 1u);
    EXPECT_EQ (back.acids[0].rating, -1);
    EXPECT_EQ (back.acids[0].source, "niet");
    EXPECT_DOUBLE_EQ (back.acids[0].notes[0].len, 0.18);
    ASSERT_EQ (back.structs.size(), 1u);
    EXPECT_EQ (back.structs[0].sections, s.sections);
    EXPECT_EQ (back.structs[0].kick, s.kick);
    EXPECT_EQ (back.structs[0].family, "STYLE");

    m.clear();
    juce::var cleared;
    // Parsed directly instead of through load(), which accepts missing lists as empty and so could
    // not show that clear() writes all three arrays and the version.
    ASSERT_TRUE (zplat::parseJsonFile (AIMemory::file(), zplat::textLimits::general, cleared));
    EXPECT_EQ ((int) cleared["version"], 1);
    for (auto* list : { "leads", "acids", "structs" })
    {
        ASSERT_TRUE (cleared[list].isArray()) << list;
        EXPECT_EQ (cleared[list].size(), 0) << list;
    }
}

TEST_F (AIMemoryTest, LoadingCases)
{
    struct Case
    {
        const char* text;
        size_t leads, acids, structs;
        int firstVelocity;   // of the first lead's first note, or -1
    };
    // Rules behind the counts: a list of the wrong type counts as empty, and members that are not
    // objects are skipped. A note needs start, length and pitch; a missing velocity becomes 100,
    // others are clamped to 1..127. Pitches 200 and -128 and the infinite start drop their notes,
    // so in that case the first note left is the one with velocity 300, read as 127. A motif
    // without notes is dropped, an empty structure is kept, and version 99 does not stop the load.
    const Case cases[] = {
        { "", 0, 0, 0, -1 },
        { "{}", 0, 0, 0, -1 },
        { "{\"leads\": {}, \"acids\": 3, \"structs\": \"x\"}", 0, 0, 0, -1 },
        { "{\"leads\": [{\"notes\": [[1.5, 0.25, 3]]}]}", 1, 0, 0, 100 },
        { "{\"leads\": [{\"notes\": [[1.5, 0.25]]}]}", 0, 0, 0, -1 },   // every note skipped: motif dropped
        { "{\"leads\": [{\"notes\": [[0, 1, 200, 100], [0, 1, -128, 100], [1e999, 1, 0, 100], [0, 1, 0, 300]]}]}", 1, 0, 0, 127 },
        { "{\"leads\": [{\"notes\": [[0, 1, 5, -4], \"x\", [0, 1, 5, 0]]}]}", 1, 0, 0, 1 },
        { "{\"acids\": [{\"notes\": [[0, 1, 0]]}, 7, {\"notes\": []}], \"version\": 99}", 0, 1, 0, -1 },
        { "{\"structs\": [{}, {\"family\": \"HARD\", \"kick\": {\"2\": 3, \"2x\": 5}}]}", 0, 0, 2, -1 },
        { "[1, 2]", 0, 0, 0, -1 },
        { "{\"leads\": [", 0, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        writeFile (c.text);
        AIMemory m;
        m.load();
        EXPECT_EQ (m.leads.size(), c.leads) << c.text;
        EXPECT_EQ (m.acids.size(), c.acids) << c.text;
        EXPECT_EQ (m.structs.size(), c.structs) << c.text;
        // EXPECT_EQ does not end the test, so an unexpectedly empty list has to be caught before
        // indexing.
        if (c.firstVelocity >= 0 && ! m.leads.empty())
        {
            EXPECT_EQ (m.leads[0].notes[0].vel, c.firstVelocity) << c.text;
        }
    }

    // A later kick member of the same kind replaces the earlier; huge ratings saturate.
    writeFile ("{\"structs\": [{\"rating\": 1e30, \"kick\": {\"2\": 3, \"2x\": 5}}]}");
    AIMemory m;
    m.load();
    ASSERT_EQ (m.structs.size(), 1u);
    // "2x" is read as kind 2 and comes second, so its 5 replaces the 3.
    EXPECT_EQ (m.structs[0].kick.at (2), 5);
    EXPECT_EQ (m.structs[0].rating, std::numeric_limits<int32_t>::max());

    // Loading applies no cap; the next add does.
    juce::String many ("{\"leads\": [");
    for (int i = 0; i < 500; ++i)
        many << (i > 0 ? "," : "") << "{\"family\": \"HARD\", \"rating\": 1, \"notes\": [[0, 1, 0, 100]]}";
    writeFile (many + "]}");
    m.load();
    EXPECT_EQ (m.leads.size(), 500u);
    // One add trims the whole excess: 501 motifs become 400, rather than one leaving for one
    // arriving.
    m.add (true, motif ("HARD", 1, { { 0.0, 1.0, 0, 100 } }));
    EXPECT_EQ (m.leads.size(), 400u);
}

TEST_F (AIMemoryTest, AnUnreadableFileIsKeptBeforeTheNextSave)
{
    const juce::String broken ("{\"leads\": [{\"notes\": [[0, 1, 0]]}");   // cut off
    // Forty nested arrays are well-formed JSON, yet they are expected to be treated as unreadable,
    // just like the cut-off text.
    for (const auto& text : { broken, juce::String ("not json"), juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40) })
    {
        writeFile (text);
        // Removes the backup of the previous round, so that the one found below must come from
        // this text.
        AIMemory::backupFile().deleteFile();
        auto& m = zdaw::aiMemory();
        // The order matters: load() finds the file unreadable, and the next save() must then keep
        // a copy before it overwrites the file.
        m.load();
        EXPECT_TRUE (m.leads.empty());
        m.add (true, motif ("HARD", 1, { { 0.0, 1.0, 0, 100 } }));
        m.save();
        EXPECT_EQ (AIMemory::backupFile().loadFileAsString(), text);
        AIMemory back;
        back.load();
        EXPECT_EQ (back.leads.size(), 1u);

        // Only once: the saved file is the memory's own.
        AIMemory::backupFile().deleteFile();
        // A second backup here would replace the user's original text with the memory's own
        // output.
        m.save();
        EXPECT_FALSE (AIMemory::backupFile().exists());
    }

    // Not UTF-8, and past the size cap.
    juce::MemoryBlock notUtf8 ("{\"leads\": [\"\xff\xfe\"]}", 16);
    ASSERT_TRUE (AIMemory::file().replaceWithData (notUtf8.getData(), notUtf8.getSize()));
    zdaw::aiMemory().load();
    zdaw::aiMemory().save();
    EXPECT_EQ (AIMemory::backupFile().getSize(), 16);

    {
        juce::FileOutputStream out (AIMemory::file());
        ASSERT_TRUE (out.openedOk());
        // FileOutputStream opens an existing file at its end, so without rewinding and truncating
        // the new text would follow the old.
        out.setPosition (0);
        out.truncate();
        out << "{\"leads\": [], \"pad\": \"";
        const juce::String filler = juce::String::repeatedString ("x", 1 << 20);
        // 17 MiB of padding in otherwise valid JSON, so it is the size alone that makes the file
        // unreadable. The enclosing block closes the stream before the load.
        for (int i = 0; i < 17; ++i)
            out << filler;
        out << "\"}";
    }
    zdaw::aiMemory().load();
    zdaw::aiMemory().save();
    EXPECT_GT (AIMemory::backupFile().getSize(), AIMemory::maxFileBytes);
    // The file just written holds only the empty lists, while the oversized one is kept whole as
    // the backup.
    EXPECT_LT (AIMemory::file().getSize(), 1000);
}

TEST_F (AIMemoryTest, TheProcessWideMemoryReadsItsFileOnFirstUse)
{
    // Every other test has loaded it already; the flag is what makes later uses skip the file.
    auto& m = zdaw::aiMemory();
    EXPECT_TRUE (m.loaded);
    writeFile ("{\"leads\": [{\"family\": \"HARD\", \"rating\": 1, \"notes\": [[0, 1, 0]]}]}");
    EXPECT_TRUE (zdaw::aiMemory().leads.empty());   // not read again
    // An explicit load() reads the file even though the flag is already set. The check goes
    // through aiMemory() again to show that it returns the same object.
    m.load();
    EXPECT_EQ (zdaw::aiMemory().leads.size(), 1u);
}

TEST_F (AIMemoryTest, ExamplesForGivesTheThreeNewestLikedLeadsOfTheFamily)
{
    AIMemory m;
    std::vector<Note> many;
    // More notes than the 25 an example may show, so the text has to stop early.
    for (int i = 0; i < 30; ++i)
        many.push_back ({ i * 0.5, 0.25, i % 5, 100 });
    m.add (true, motif ("HARD", 1, { { 0.0, 1.0, 1, 100 } }));   // oldest liked: left out
    m.add (true, motif ("HARD", 1, many));
    m.add (true, motif ("HARD", 1, { { 1.0, 0.5, 7, 100 } }));
    m.add (true, motif ("HARD", -1, { { 2.0, 0.5, 9, 100 } }));
    m.add (true, motif ("TECHNO", 1, { { 3.0, 0.5, 11, 100 } }));
    m.add (true, motif ("HARD", 1, { { 4.126, 1.0, -2, 100 } }));

    const auto text = m.examplesFor ("HARD");
    const juce::String intro ("\nVoorbeeld-lead die de gebruiker goed vindt (beat, noot, lengte): ");
    // Newest first, each lead with its own introduction, times to two decimals: 4.126 becomes
    // 4.13. The disliked and the TECHNO motif are passed over without using up one of the three
    // places.
    juce::String expected = intro + "[4.13,-2,1.00]" + intro + "[1.00,7,0.50]" + intro;
    for (int i = 0; i < 25; ++i)
        expected << "[" << juce::String (i * 0.5, 2) << "," << (i % 5) << ",0.25]";
    EXPECT_EQ (text, expected);
    EXPECT_EQ (m.examplesFor ("TRANCE"), "");
}

TEST_F (AIMemoryTest, LikedStructureIsScaledToTheSongLength)
{
    AIMemory m;
    m.addStruct ({ "HARD", 1, { { "INTRO", 16 }, { "DROP", 32 }, { "OUTRO", 16 } }, {} });
    m.addStruct ({ "HARD", -1, { { "A", 4 }, { "B", 4 }, { "C", 4 } }, {} });   // disliked
    m.addStruct ({ "HARD", 1, { { "A", 4 }, { "B", 4 } }, {} });                // two sections
    m.addStruct ({ "TECHNO", 1, { { "A", 4 }, { "B", 4 }, { "C", 4 } }, {} });

    juce::Random random (5);
    // The remembered song has 16 + 32 + 16 = 64 bars, so 96 scales by 1.5 to 24, 48 and 24. For 8
    // bars the factor is 0.125, giving 2, 4 and 2; the minimum of 4 raises the outer ones, and the
    // sum of 12 then exceeds the length asked for.
    const std::vector<std::pair<juce::String, int32_t>> at96 { { "INTRO", 24 }, { "DROP", 48 }, { "OUTRO", 24 } };
    const std::vector<std::pair<juce::String, int32_t>> at8 { { "INTRO", 4 }, { "DROP", 4 }, { "OUTRO", 4 } };
    EXPECT_EQ (m.likedStructure ("HARD", 96, random), at96);
    EXPECT_EQ (m.likedStructure ("HARD", 8, random), at8);
    EXPECT_TRUE (m.likedStructure ("STYLE", 96, random).empty());

    // One draw picks among the candidates.
    m.addStruct ({ "HARD", 1, { { "X", 1 }, { "Y", 1 }, { "Z", 2 } }, {} });
    juce::Random a (9), b (9);
    const auto picked = m.likedStructure ("HARD", 64, a);
    // Two candidates remain, in the order they were added; the disliked, the two-section and the
    // TECHNO structures are not counted.
    const int index = b.nextInt (2);
    EXPECT_EQ (picked.front().first, index == 0 ? "INTRO" : "X");
    EXPECT_EQ (a.nextInt (1000), b.nextInt (1000));

    // Sections with absurd bar counts still give at least 4 bars and no overflow.
    AIMemory odd;
    // The largest int32 times 1 << 30 does not fit in 32 bits, and the negative and zero counts
    // must not produce sections below the minimum.
    odd.addStruct ({ "HARD", 1, { { "A", std::numeric_limits<int32_t>::max() }, { "B", -50 }, { "C", 0 } }, {} });
    for (const auto& [name, bars] : odd.likedStructure ("HARD", 1 << 30, random))
        EXPECT_GE (bars, 4) << name;
}

TEST_F (AIMemoryTest, KickForFollowsTheRatings)
{
    AIMemory m;
    juce::Random random (1);
    EXPECT_EQ (m.kickFor ("HARD", 2, 4, random), 4);   // nothing remembered

    // Ratings add up per kick within the family: 3 reaches 2, 1 ends at -1, and the TECHNO vote
    // for 7 does not count.
    m.addStruct ({ "HARD", 1, {}, { { 2, 3 } } });
    m.addStruct ({ "HARD", 1, {}, { { 2, 3 } } });
    m.addStruct ({ "HARD", -1, {}, { { 2, 1 } } });
    m.addStruct ({ "TECHNO", 5, {}, { { 2, 7 } } });
    int best = 0, fallback = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The default 5 differs from the winner 3, so each result tells which way the draw went.
        const int p = m.kickFor ("HARD", 2, 5, random);
        ASSERT_TRUE (p == 3 || p == 5) << p;
        (p == 3 ? best : fallback)++;
    }
    // The best kick is taken four times in five. Over 2000 draws the standard deviation is about
    // 0.009, so 0.04 leaves ample room.
    EXPECT_NEAR (best / 2000.0, 0.8, 0.04);
    EXPECT_EQ (m.kickFor ("HARD", 0, 6, random), 6);   // no vote for this kind

    // The draw is taken only when the best total is above zero.
    AIMemory down;
    down.addStruct ({ "HARD", -1, {}, { { 2, 1 } } });
    down.addStruct ({ "HARD", -1, {}, { { 2, 4 } } });
    juce::Random r1 (3), r2 (3);
    // 1 and 4 both stand at -1, so the search passes them and stops at 2, which has no votes.
    EXPECT_EQ (down.kickFor ("HARD", 2, 1, r1), 2);    // default 1 voted down: first of 1, 4, 2, 3, 8 not voted down
    EXPECT_EQ (down.kickFor ("HARD", 2, 6, r1), 6);    // default not voted down
    // r2 was never used, so equality shows that neither call above took a draw.
    EXPECT_EQ (r1.nextInt (100000), r2.nextInt (100000));

    AIMemory all;
    for (int p : { 1, 4, 2, 3, 8 })
        all.addStruct ({ "HARD", -1, {}, { { 1, p } } });
    // With all five alternatives voted down, the default is returned although it is voted down
    // itself.
    EXPECT_EQ (all.kickFor ("HARD", 1, 8, r1), 8);
}

TEST_F (AIMemoryTest, AFullMemoryOfTheLongestRecordsReadsBackWhole)
{
    // Every list at its cap, every record past the per-record caps, the longest numbers and names.
    const auto longName = juce::String::repeatedString ("W", AIMemory::maxNameLength + 30);
    auto longMotif = [&] (int salt)
    {
        std::vector<Note> notes;
        // The salt shifts the pitches, so neighbouring motifs differ; the formula covers -127 to
        // 127, the range that loading accepts.
        for (int i = 0; i < AIMemory::maxNotesPerMotif + 250; ++i)
            notes.push_back ({ -99999.123 + 0.001 * (i % 7), 99999.877, -127 + (salt + i) % 255, 127 });
        notes.push_back ({ 1.0e9, 1.0, 0, 100 });   // beyond any motif: dropped
        return motif (longName, -2147483647, std::move (notes), longName);
    };
    auto& m = zdaw::aiMemory();
    for (int i = 0; i < AIMemory::maxMotifs; ++i)
    {
        m.add (true, longMotif (i));
        m.add (false, longMotif (i + 1));
    }
    for (int i = 0; i < AIMemory::maxStructs; ++i)
    {
        StructMem s { longName, -2147483647, {}, {} };
        for (int k = 0; k < AIMemory::maxSectionsPerStruct + 10; ++k)
            s.sections.emplace_back (longName + juce::String (k), -2147483647);
        // Kinds 0 to 4 are the results sectionKind() can give in the tests above.
        for (int kind = 0; kind < 5; ++kind)
            s.kick[kind] = -2147483647;
        m.addStruct (s);
    }
    // The caps already apply when a record is added, so the lists in memory can be compared
    // directly with what comes back from the file.
    ASSERT_EQ (m.leads.front().notes.size(), (size_t) AIMemory::maxNotesPerMotif);
    EXPECT_EQ (m.leads.front().family.length(), AIMemory::maxNameLength);
    ASSERT_EQ (m.structs.front().sections.size(), (size_t) AIMemory::maxSectionsPerStruct);
    m.save();

    const auto size = AIMemory::file().getSize();
    EXPECT_GT (size, AIMemory::maxFileBytes / 4);   // the case is near the limit, not far below it
    // A file larger than this would be refused by the next load, so the caps on records and lists
    // together have to keep even the largest memory below the limit.
    EXPECT_LE (size, AIMemory::maxFileBytes);

    AIMemory back;
    back.load();
    // Equal sizes are asserted first, because the loop indexes both lists with the same i.
    ASSERT_EQ (back.leads.size(), m.leads.size());
    ASSERT_EQ (back.acids.size(), m.acids.size());
    ASSERT_EQ (back.structs.size(), m.structs.size());
    // A sample keeps the test short: steps of 57 through 400 motifs reach 0, 57 and so on up to
    // 399, both ends included.
    for (size_t i = 0; i < m.leads.size(); i += 57)
    {
        const auto& a = m.leads[i];
        const auto& b = back.leads[i];
        EXPECT_EQ (b.family, a.family);
        EXPECT_EQ (b.source, a.source);
        EXPECT_EQ (b.rating, a.rating);
        ASSERT_EQ (b.notes.size(), a.notes.size());
        for (size_t k = 0; k < a.notes.size(); ++k)
        {
            // Three decimals are enough for these times, so they survive the rounding in the file;
            // the comparison allows only the last few bits of a double to differ.
            EXPECT_DOUBLE_EQ (b.notes[k].start, a.notes[k].start);
            EXPECT_DOUBLE_EQ (b.notes[k].len, a.notes[k].len);
            EXPECT_EQ (b.notes[k].pitch, a.notes[k].pitch);
            EXPECT_EQ (b.notes[k].vel, a.notes[k].vel);
        }
    }
    EXPECT_EQ (back.structs.back().sections, m.structs.back().sections);
    EXPECT_EQ (back.structs.back().kick, m.structs.back().kick);

    // A file over the caps that came from elsewhere is written back within them.
    juce::String many ("{\"leads\": [");
    for (int i = 0; i < AIMemory::maxMotifs + 100; ++i)
        many << (i > 0 ? "," : "") << "{\"family\": \"HARD\", \"rating\": 1, \"notes\": [[0, 1, 0, 100]]}";
    writeFile (many + "]}");
    m.load();
    // No add() runs between load and save, so save() itself has to apply the cap to the 100 motifs
    // too many.
    m.save();
    back.load();
    EXPECT_EQ (back.leads.size(), (size_t) AIMemory::maxMotifs);
}
