/*
 * Checks the default request settings, the table of styles and their tempos, and the reader that
 * turns a typed prompt into changes on those settings. The prompt table drives the largest test: a
 * row prepares a base, parsePrompt runs on one copy, the expected change runs on another, and a
 * field-by-field comparison follows, so settings left alone count as much as changed ones. Two
 * further tests cover the text being kept as typed and words that stand behind a very long
 * lead-in. No state passes between rows, as each builds its own objects.
 */
#include "assistant/core/AISpec.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using zdaw::AISpec;

    // One row of the prompt table. Both functions edit the spec in place: base runs before the
    // reading, expectChange runs on a second copy that the reader never sees.
    struct PromptCase
    {
        const char* text;
        std::function<void (AISpec&)> base;          // the caller's settings before reading
        std::function<void (AISpec&)> expectChange;  // what the text changes
    };

    // Stands for no edit in either column: as base it leaves the loop's common settings, as
    // expectChange it says that the text sets nothing.
    void same (AISpec&) {}

    // Every field compared, so a case fails when the reader touches anything it should not.
    void expectEqualSpecs (const AISpec& a, const AISpec& b, const char* text)
    {
        // Adds the prompt to the failure messages of this scope, which would otherwise point at a
        // line of this shared helper without telling which row failed.
        SCOPED_TRACE (text);
        // The prompt member is not among these comparisons, because parsePrompt stores the text
        // there and the expected copy never gets it; the caller checks it by itself.
        EXPECT_EQ (a.title, b.title);
        EXPECT_EQ (a.style, b.style);
        EXPECT_DOUBLE_EQ (a.bpm, b.bpm);
        EXPECT_EQ (a.key, b.key);
        EXPECT_EQ (a.scale, b.scale);
        EXPECT_EQ (a.length, b.length);
        EXPECT_EQ (a.useKick, b.useKick);
        EXPECT_EQ (a.useDrums, b.useDrums);
        EXPECT_EQ (a.useAcid, b.useAcid);
        EXPECT_EQ (a.useLead, b.useLead);
        EXPECT_EQ (a.useBreak, b.useBreak);
        EXPECT_EQ (a.useBuild, b.useBuild);
        EXPECT_EQ (a.useRumble, b.useRumble);
        EXPECT_EQ (a.useSidechain, b.useSidechain);
        EXPECT_EQ (a.useSends, b.useSends);
        EXPECT_EQ (a.hardness, b.hardness);
        EXPECT_EQ (a.energy, b.energy);
        EXPECT_EQ (a.acidity, b.acidity);
        EXPECT_EQ (a.complexity, b.complexity);
        EXPECT_EQ (a.darkness, b.darkness);
        EXPECT_TRUE (a.shape == b.shape);
        EXPECT_EQ (a.kickTracks, b.kickTracks);
        EXPECT_EQ (a.drumTracks, b.drumTracks);
        EXPECT_EQ (a.acidTracks, b.acidTracks);
        EXPECT_EQ (a.leadTracks, b.leadTracks);
        EXPECT_EQ (a.bassTracks, b.bassTracks);
        EXPECT_EQ (a.padTracks, b.padTracks);
        EXPECT_EQ (a.fxTracks, b.fxTracks);
        EXPECT_EQ (a.seed, b.seed);
        EXPECT_EQ (a.smart, b.smart);
    }
}

TEST (AISpec, DefaultsAndStyleTable)
{
    const AISpec s;
    EXPECT_EQ (s.style, "UPTEMPO");
    EXPECT_DOUBLE_EQ (s.bpm, 205.0);
    EXPECT_EQ (s.key, 9);
    EXPECT_EQ (s.length, 96);
    EXPECT_TRUE (s.useKick && s.useDrums && s.useAcid && s.useLead && s.useBreak && s.useBuild && s.useSidechain && s.useSends);
    EXPECT_FALSE (s.useRumble || s.smart || s.shape.isActive());
    // Five levels packed as decimal digits: 44334 reads as hardness 4, energy 4, acidity 3,
    // complexity 3, darkness 4. The reading holds while each level is a single digit.
    EXPECT_EQ (s.hardness * 10000 + s.energy * 1000 + s.acidity * 100 + s.complexity * 10 + s.darkness, 44334);
    EXPECT_EQ (s.kickTracks + s.drumTracks + s.acidTracks + s.leadTracks, 4);
    EXPECT_EQ (s.bassTracks + s.padTracks + s.fxTracks, 0);
    EXPECT_EQ (s.seed, 1);

    const juce::StringArray names { "UPTEMPO", "FRENCHCORE", "TERRORCORE", "GABBER", "HARDCORE", "EARLY TERROR",
                                    "MILLENNIUM", "INDUSTRIAL", "RAWSTYLE", "HARDSTYLE", "HARDTECHNO", "SCHRANZ",
                                    "TECHNO", "RUMBLE TECHNO", "ACID TECHNO", "HARD TRANCE" };
    // Paired with names by index, so 205 belongs to UPTEMPO and 145 to HARD TRANCE. A style added
    // to one list needs its entry at the same place in the other, or the loop compares the wrong
    // tempo or runs past this array.
    const double tempos[] = { 205, 200, 250, 185, 170, 185, 170, 175, 155, 150, 155, 152, 132, 135, 140, 145 };
    EXPECT_EQ (AISpec::genres(), names);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_DOUBLE_EQ (AISpec::defaultBpm (names[i]), tempos[i]) << names[i];
    // 150 is the answer for a name that is not in the table; HARDSTYLE has the same number as its
    // own entry.
    EXPECT_DOUBLE_EQ (AISpec::defaultBpm ("uptempo"), 150.0);   // exact names only
    EXPECT_DOUBLE_EQ (AISpec::defaultBpm (""), 150.0);
}

TEST (AISpec, ParsePromptCases)
{
    // Minutes become bars of four beats at the tempo in force: 3 minutes at 150 bpm are 112.5 bars
    // and give 112, 1 minute at 132 is 33 and gives 32, 2 minutes at 180 are 90 and give 88. 15
    // minutes at 250 would be 937 bars but stop at 320. Keys count semitones from c as 0, so f is
    // 5 and d# is 3; scale 1 is "mineur" and 2 "majeur". Tempos of 50 and 400 are not taken and
    // leave 205.
    const PromptCase cases[] = {
        { "uptempo van 205 bpm in f mineur, donker en keihard, met acid, lange break en een gallop-kick", same,
          [] (AISpec& s) { s.style = "UPTEMPO"; s.bpm = 205; s.key = 5; s.scale = 1; s.darkness = 5; s.hardness = 5; s.acidity = 5; } },
        { "in f, mineur", same, [] (AISpec& s) { s.key = 5; } },   // "in f" sets the key; the comma parts "mineur"
        { "trance f, mineur", same, [] (AISpec& s) { s.style = "HARD TRANCE"; s.bpm = 145; } },
        { "hardstyle 3 minuten", same, [] (AISpec& s) { s.style = "HARDSTYLE"; s.bpm = 150; s.length = 112; } },
        { "techno 1 min", same, [] (AISpec& s) { s.style = "TECHNO"; s.bpm = 132; s.length = 32; } },
        { "terror 15 min", same, [] (AISpec& s) { s.style = "TERRORCORE"; s.bpm = 250; s.length = 320; } },
        { "400 bpm", same, same },
        { "50 bpm", same, same },
        { "205bpm", [] (AISpec& s) { s.bpm = 150; }, [] (AISpec& s) { s.bpm = 205; } },
        { "tempo 180 bpm 2 min", same, [] (AISpec& s) { s.bpm = 180; s.length = 88; } },   // minutes at the new tempo
        { "geen kick", same, [] (AISpec& s) { s.useKick = false; } },
        { "drie acid-lijnen", same, [] (AISpec& s) { s.acidTracks = 3; s.acidity = 5; } },
        { "vijf leads", same, same },
        { "twee pads en drie fx", same, [] (AISpec& s) { s.padTracks = 2; s.fxTracks = 2; } },
        { "geen acid", same, [] (AISpec& s) { s.useAcid = false; } },
        { "0 lead", same, [] (AISpec& s) { s.useLead = false; } },                 // count 0 keeps 1 track
        { "twee zware kicks", same, [] (AISpec& s) { s.kickTracks = 2; } },      // part word after the next
        { "met een bas en met sfeer", same, [] (AISpec& s) { s.bassTracks = 1; s.padTracks = 1; } },
        { "met fx", [] (AISpec& s) { s.fxTracks = 2; }, same },                  // at least 1: 2 stays
        { "donker en vrolijk", same, [] (AISpec& s) { s.darkness = 1; s.scale = 2; } },
        { "geen break maar een lange break", same, same },
        { "zonder break, zonder build, zonder sidechain", same,
          [] (AISpec& s) { s.useBreak = false; s.useBuild = false; s.useSidechain = false; } },
        { "early terror", same, [] (AISpec& s) { s.style = "TERRORCORE"; s.bpm = 250; } },
        { "uptempo hardcore", same, [] (AISpec& s) { s.style = "UPTEMPO"; s.bpm = 205; } },
        { "rumble", same, [] (AISpec& s) { s.style = "RUMBLE TECHNO"; s.bpm = 135; s.useRumble = true; } },
        { "acid techno", same, [] (AISpec& s) { s.style = "ACID TECHNO"; s.bpm = 140; s.acidity = 5; } },
        { "lengte", same, [] (AISpec& s) { s.darkness = 5; s.scale = 1; } },   // "eng" inside a word
        { "nearly", same, [] (AISpec& s) { s.style = "EARLY TERROR"; s.bpm = 185; } },
        { "kort", same, [] (AISpec& s) { s.length = 64; } },
        { "kortom", same, same },
        { "korte", same, [] (AISpec& s) { s.length = 64; } },
        { "lang", same, [] (AISpec& s) { s.length = 160; } },
        { "extended", [] (AISpec& s) { s.length = 200; }, same },
        { "a raw one", same, [] (AISpec& s) { s.style = "RAWSTYLE"; s.bpm = 155; } },
        { "hard", [] (AISpec& s) { s.hardness = 2; }, [] (AISpec& s) { s.hardness = 4; } },
        { "zacht en chill", same, [] (AISpec& s) { s.hardness = 2; s.energy = 2; } },
        { "beuken, complex", same, [] (AISpec& s) { s.energy = 5; s.complexity = 5; } },
        { "minimal", same, [] (AISpec& s) { s.complexity = 1; } },
        { "d# majeur", same, [] (AISpec& s) { s.key = 3; s.scale = 2; } },
        { "in g", [] (AISpec& s) { s.scale = 1; }, [] (AISpec& s) { s.key = 7; } },
        { "acid", [] (AISpec& s) { s.acidity = 7; }, same },   // a value above 5 stays
        { "hoi", same, same },
        // Digits far past any integer neither overflow nor set anything.
        { "99999999999999999999999 bpm 99999999999999999999 min", same, same },
        { "1 min", [] (AISpec& s) { s.bpm = std::numeric_limits<double>::quiet_NaN(); }, [] (AISpec& s) { s.length = 32; } },
        { "15 min", [] (AISpec& s) { s.bpm = 1.0e300; }, [] (AISpec& s) { s.length = 320; } },
    };

    for (const auto& c : cases)
    {
        AISpec base;
        // Seed, smart and useSends are set away from their defaults, 77 against 1 for the seed, so
        // a reader that resets a field shows up in the comparison.
        base.title = "Titel";
        base.seed = 77;
        base.smart = true;
        base.useSends = false;
        base.shape.on[1] = true;
        // Runs after the common settings, so a row can override them, and before the two copies
        // are taken, so both start from it.
        c.base (base);

        AISpec parsed = base;
        parsed.parsePrompt (c.text);
        EXPECT_EQ (parsed.prompt, juce::String (c.text));

        AISpec expected = base;
        c.expectChange (expected);
        // NaN is unequal even to itself, so the row that starts from a NaN tempo could never pass
        // the comparison. Both tempos are zeroed only when both are NaN; had the reader replaced
        // it, the row would still fail.
        if (std::isnan (expected.bpm) && std::isnan (parsed.bpm))
            expected.bpm = parsed.bpm = 0;
        expectEqualSpecs (parsed, expected, c.text);
    }
}

TEST (AISpec, ParsePromptKeepsTheTextAsTyped)
{
    AISpec s;
    // Upper and lower case are read alike while prompt keeps them; a# is semitone 10 counted from
    // c.
    s.parsePrompt ("Hardstyle in A# MAJEUR");
    EXPECT_EQ (s.prompt, "Hardstyle in A# MAJEUR");
    EXPECT_EQ (s.style, "HARDSTYLE");
    EXPECT_EQ (s.key, 10);
    EXPECT_EQ (s.scale, 2);
}

// Words are read wherever they stand in a long text, blanks, multi-byte letters and all: the
// reader splits the text in one pass.
TEST (AISpec, ALongTextIsReadToItsEnd)
{
    // The plain const char* constructor of juce::String is meant for ASCII, so the bytes are
    // wrapped as UTF-8. One repeat is 11 characters in 13 bytes with a double blank inside, which
    // puts 220000 characters before the first word that sets anything.
    const auto filler = juce::String::repeatedString (juce::CharPointer_UTF8 ("z\xc3\xa9\xc3\xa9r  mooi "), 20000);
    AISpec spec;
    spec.parsePrompt (filler + "hardstyle van 158 bpm in a mineur");
    EXPECT_EQ (spec.style, "HARDSTYLE");
    EXPECT_EQ (spec.bpm, 158.0);
    EXPECT_EQ (spec.key, 9);
    // The tail is 33 characters long; length() counts characters, not bytes.
    EXPECT_EQ (spec.prompt.length(), filler.length() + 33);
}
