/*
 * Checks the master profile list from disk to lookup: profiles are saved as JSON, loaded back
 * behind six built-in entries, copied by index and chosen from a genre text. The list is shared
 * state handed out by reference, so saving alone does not show in it; each test calls
 * loadCustomProfiles() again before looking at what it wrote. The fixture works in a temporary
 * home and cuts the list back afterwards, which keeps the tests independent of their order. The
 * genre test touches neither list nor folder and runs without the fixture.
 */
#include "mixing/core/MasterProfile.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using zdaw::masterProfiles;

namespace
{
    class MasterProfiles : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override { zdaw::loadCustomProfiles(); }
        // The list outlives the fixture object, so entries loaded by one test would otherwise
        // still be there for the next.
        void TearDown() override { masterProfiles().resize ((size_t) zdaw::numBuiltInMasterProfiles); }

        juce::File folder() const { return zdaw::masterProfileFolder(); }

        void write (const juce::String& file, const juce::String& text) const
        {
            // A failed ASSERT in a helper returns from the helper only: the calling test runs on,
            // though it is marked as failed.
            ASSERT_TRUE (folder().getChildFile (file).replaceWithText (text));
        }
    };
}

TEST_F (MasterProfiles, EmptyFolderLeavesTheSixBuiltIns)
{
    EXPECT_EQ (folder(), tempHome.documents().getChildFile ("ZavoStudio/Profielen"));
    EXPECT_TRUE (folder().isDirectory());
    ASSERT_EQ (masterProfiles().size(), 6u);
    EXPECT_EQ (masterProfiles()[0].name, "HARDCORE / UPTEMPO");
    EXPECT_EQ (masterProfiles()[5].lufs, -14.0);
}

TEST_F (MasterProfiles, SavedProfileRoundTrips)
{
    const std::array<float, 6> curve { 14.123f, 15.5f, 7.0f, 0.0f, -8.456f, -0.1f };
    ASSERT_TRUE (zdaw::saveCustomProfile ("Mijn Club: Mix?", -8.34, curve));

    // Named after the legal file name, pretty-printed UTF-8 with Windows line ends and no
    // byte-order mark, lufs to one decimal, curve to two decimals in single precision.
    const auto file = folder().getChildFile (juce::File::createLegalFileName ("Mijn Club: Mix?") + ".json");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // 0xEF is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE ((unsigned char) bytes[0], 0xEF);
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CR LF pair taken out, a remaining LF would be a bare line end.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    EXPECT_TRUE (text.contains ("\"lufs\": -8.3"));
    EXPECT_LT (text.indexOf ("\"name\""), text.indexOf ("\"lufs\""));
    EXPECT_LT (text.indexOf ("\"lufs\""), text.indexOf ("\"curve\""));

    zdaw::loadCustomProfiles();
    ASSERT_EQ (masterProfiles().size(), 7u);
    const auto& p = masterProfiles()[6];
    // The colon and question mark survive because the name comes from the JSON text, not from the
    // file name; loading turns it into upper case.
    EXPECT_EQ (p.name, "MIJN CLUB: MIX?");
    EXPECT_DOUBLE_EQ (p.lufs, -8.3);
    const float rounded[] = { 14.12f, 15.5f, 7.0f, 0.0f, -8.46f, -0.1f };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (p.curve[i], rounded[i]) << i;

    // Saving under the same name replaces the file.
    ASSERT_TRUE (zdaw::saveCustomProfile ("Mijn Club: Mix?", -10.0, curve));
    zdaw::loadCustomProfiles();
    ASSERT_EQ (masterProfiles().size(), 7u);
    EXPECT_DOUBLE_EQ (masterProfiles()[6].lufs, -10.0);

    // Nothing to name the file after, or values that are not numbers: refused, nothing written.
    EXPECT_FALSE (zdaw::saveCustomProfile ("  ", -8.0, curve));
    EXPECT_FALSE (zdaw::saveCustomProfile ("Nan", std::nan (""), curve));
    // Two saves under one name and two refusals leave a single file.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (MasterProfiles, DamagedOrWrongFilesAreSkipped)
{
    const juce::String good = "{\"name\": \"goed\", \"lufs\": -30, \"curve\": [1, 2, 3, 0, 5, 6]}";
    write ("a.json", "{\"name\": \"kort\", \"lufs\": -9, \"curve\": [1, 2, 3]}");
    write ("b.json", "{\"name\": \"kapot\", \"lufs\": -9, \"curve\": [1, 2, 3, 0, 5, 6]");
    write ("c.json", "[1, 2, 3, 0, 5, 6]");
    // No lufs here or in the next file, yet h.json loads without one, so it is the curve that gets
    // these two rejected.
    write ("d.json", "{\"name\": \"tekst\", \"curve\": [1, \"twee\", 3, 0, 5, 6]}");
    // 1e999 is beyond the range of a double.
    write ("e.json", "{\"name\": \"oneindig\", \"curve\": [1e999, 2, 3, 0, 5, 6]}");
    // Nesting this deep could exhaust the stack of a parser that recurses without a limit.
    write ("f.json", juce::String::repeatedString ("[", 100000));
    write ("g.json", good);
    write ("h.json", "{\"curve\": [0, 0, 0, 0, 0, 0]}");
    write ("i.txt", good);
    folder().getChildFile ("sub").createDirectory();
    folder().getChildFile ("sub/j.json").replaceWithText (good);

    zdaw::loadCustomProfiles();
    // Six built-ins plus g.json and h.json; the .txt file and the one in the subfolder are not
    // picked up.
    ASSERT_EQ (masterProfiles().size(), 8u);
    EXPECT_EQ (masterProfiles()[6].name, "GOED");
    EXPECT_EQ (masterProfiles()[6].lufs, -16.0);   // clamped
    EXPECT_EQ (masterProfiles()[7].name, "");
    EXPECT_EQ (masterProfiles()[7].lufs, -4.0);    // missing: 0, clamped
}

TEST_F (MasterProfiles, AtMostSixOwnProfilesInSortedOrder)
{
    const std::array<float, 6> curve {};
    // Eight names in mixed case and out of order: sorting without regard to case keeps a to F and
    // drops G and h, while plain character order would put B, D, F and G first.
    for (const char* name : { "h", "B", "a", "G", "c", "F", "e", "D" })
        ASSERT_TRUE (zdaw::saveCustomProfile (name, -9.0, curve));
    zdaw::loadCustomProfiles();
    ASSERT_EQ (masterProfiles().size(), 12u);
    const char* expected[] = { "A", "B", "C", "D", "E", "F" };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (masterProfiles()[6 + i].name, expected[i]);

    // Jobs take copies, clamped to the list.
    EXPECT_EQ (zdaw::masterProfileCopy (-3).name, "HARDCORE / UPTEMPO");
    // Index 11 is the last of the twelve entries, so 99 ends up on the same one.
    EXPECT_EQ (zdaw::masterProfileCopy (11).name, "F");
    EXPECT_EQ (zdaw::masterProfileCopy (99).name, "F");

    // Reloading cuts the own part back first.
    folder().deleteRecursively();
    zdaw::loadCustomProfiles();
    EXPECT_EQ (masterProfiles().size(), 6u);
}

TEST (MasterProfileForGenre, FirstMatchingWordDecides)
{
    // Several styles share a word but not a result: TECHNO goes to 4, 3 or 0 depending on the word
    // before it. Texts without a known word, such as POP or the empty one, fall back to 1.
    const std::pair<const char*, int> cases[] = {
        { "ACID TECHNO", 4 }, { "RUMBLE TECHNO", 3 }, { "HARD TRANCE", 4 }, { "RAWSTYLE", 1 }, { "FRENCHCORE", 0 },
        { "UPTEMPO HARDSTYLE", 0 }, { "HARDTECHNO", 2 }, { "SCHRANZ", 2 }, { "INDUSTRIAL TECHNO", 0 },
        { "MILLENNIUM", 0 }, { "GABBER", 0 }, { "TERROR", 0 }, { "", 1 }, { "techno", 1 }, { "POP", 1 },
    };
    for (const auto& [style, profile] : cases)
        EXPECT_EQ (zdaw::masterProfileForGenre (style), profile) << style;
}
