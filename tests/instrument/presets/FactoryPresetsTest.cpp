/*
 * Checks the factory preset table against the name table and the designer, then checks what
 * applying a program does to a parameter tree. The plain tests read the tables only; the fixture
 * tests write parameters through the tree and read them back. A program is identified by its
 * index, which is also its row in the name table, so lookups by name go through findFactoryPreset
 * first. A program's pairs are ordered and a later pair with the same id wins, so the tests treat
 * their order as part of the data.
 */
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/FactoryPresets.h"
#include "instrument/presets/PresetDesigner.h"
#include "instrument/presets/ProgramList.h"
#include "tests/instrument/InstrumentTreeHost.h"

#include <map>
#include <set>

using zavo::factoryPresets;
using zavo::pdesign::Branch;

namespace
{
    // Adds lookups by program name and whole-state reads to the host fixture, whose tree and owner
    // these helpers use.
    class FactoryPrograms : public ztest::InstrumentTreeTest
    {
    protected:
        // An unknown name records a failure but does not stop the test: -1 is still returned, and
        // applying -1 changes nothing.
        int indexOf (const char* name)
        {
            const int index = zavo::findFactoryPreset (name);
            EXPECT_GE (index, 0) << name;
            return index;
        }

        void apply (const char* name) { zavo::applyFactoryPreset (tree, indexOf (name)); }

        // The default is stored normalised, from 0 to 1, so it is converted back to the units that
        // get() and set() use in these tests. The id must name an existing parameter.
        float plainDefault (const juce::String& id)
        {
            auto* p = tree.getParameter (id);
            return p->convertFrom0to1 (p->getDefaultValue());
        }

        // Every parameter value, in index order.
        std::vector<float> snapshot()
        {
            std::vector<float> values;

            // Takes the normalised values of the whole processor, not just the synth sound, so
            // comparing two snapshots exactly also catches a stray write elsewhere.
            for (auto* p : owner.getParameters())
                values.push_back (p->getValue());

            return values;
        }
    };

    // Decides by elimination: a program counts as designed when it is neither a hand row nor the
    // acid template. With 343 programs, 15 hand rows and that one template, 327 remain.
    bool isDesigned (const zavo::FactoryPreset& program)
    {
        // This template is not among the hand rows, so the loop below would not catch it.
        if (program.name == "Init Acid Seq")
            return false;

        for (const auto& hand : zavo::handPresets())
            if (program.name == hand.name)
                return false;

        return true;
    }
}

TEST (FactoryTable, CategoriesInOrderWithTheirCounts)
{
    // The counts add up to 343, the table size checked further down. Adding a preset means
    // changing its category here, the total, and the counts by branch and pattern source.
    const std::vector<std::pair<const char*, int>> expected {
        { "Acid Bass", 24 }, { "Acid Lead", 12 }, { "Bass", 14 }, { "Lead", 12 }, { "Arp", 11 },
        { "Sequence", 11 }, { "Rave", 10 }, { "Pad", 9 }, { "FX", 10 }, { "Drums", 10 }, { "Techno", 11 },
        { "House", 10 }, { "Hard Techno Old", 9 }, { "Hard Techno New", 10 }, { "Hardstyle", 10 },
        { "Rawstyle", 9 }, { "Hardcore", 10 }, { "Uptempo", 8 }, { "Timeline 1990s", 19 },
        { "Timeline 2000s", 10 }, { "Timeline 2010s", 10 }, { "Timeline 2020s", 7 }, { "80s", 30 },
        { "90s", 30 }, { "Foute Muziek", 35 }, { "Templates", 2 } };

    // Runs of one category, in table order (so each category is contiguous).
    std::vector<std::pair<juce::String, int>> runs;
    std::set<juce::String> names;
    int withPattern = 0;

    for (const auto& row : zavo::presetNames())
    {
        // A new run opens whenever the category differs from the row before. A category split into
        // two places would therefore give an extra run and fail the size check, even if its total
        // were right.
        if (runs.empty() || runs.back().first != row.category)
            runs.emplace_back (row.category, 0);

        ++runs.back().second;
        // insert() reports false for a name already seen. Names must be unique because programs
        // are looked up by name.
        EXPECT_TRUE (names.insert (row.name).second) << "duplicate " << row.name;

        if (juce::String (row.pattern).isNotEmpty())
            ++withPattern;
    }

    // Must be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ (runs.size(), expected.size());

    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ (runs[i].first, expected[i].first);
        EXPECT_EQ (runs[i].second, expected[i].second) << expected[i].first;
    }

    EXPECT_EQ (zavo::presetNames().size(), 343u);
    EXPECT_EQ (withPattern, 52);
    EXPECT_EQ (zavo::handPresets().size(), 15u);

    for (const auto& hand : zavo::handPresets())
        EXPECT_EQ (names.count (hand.name), 1u) << hand.name;
}

TEST (FactoryTable, ProgramsFollowTheNameTable)
{
    const auto& programs = factoryPresets();
    // Fatal, because the fixed indices up to 342 are read next.
    ASSERT_EQ (programs.size(), 343u);
    EXPECT_EQ (programs[0].name, "Squelch Machine");
    EXPECT_EQ (programs[341].name, "Init");
    EXPECT_EQ (programs[342].name, "Init Acid Seq");
    EXPECT_EQ (programs[11].name, "Rubber Squelch");

    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& program = programs[i];
        EXPECT_EQ (program.name, zavo::presetNames()[i].name);
        EXPECT_EQ (program.category, zavo::presetNames()[i].category);

        // One token per step. The split keeps empty tokens, so a doubled space would give 17 and
        // fail here.
        juce::StringArray tokens;
        tokens.addTokens (program.pattern, " ", "");
        EXPECT_EQ (tokens.size(), 16) << program.name;

        // "__pattern" is the designer's marker for the off-beat pattern, not a parameter, so it
        // has to be gone before the pairs are applied.
        for (const auto& pair : program.params)
            EXPECT_NE (pair.first, "__pattern") << program.name;
    }
}

TEST_F (FactoryPrograms, EveryPairNamesAParameterAndFitsItsRange)
{
    for (const auto& program : factoryPresets())
    {
        for (const auto& [id, value] : program.params)
        {
            auto* p = tree.getParameter (id);
            ASSERT_NE (p, nullptr) << program.name << ": " << id;
            // Values in the table are in plain units such as 300 for f_cutoff, so they are
            // compared with the range's own ends and not with 0 and 1.
            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start) << program.name << ": " << id;
            EXPECT_LE (value, range.end) << program.name << ": " << id;
        }
    }
}

TEST (FactoryTable, DesignedProgramsByBranchAndPatternSource)
{
    // Indexing the map creates a missing branch at 0, so the first increment gives 1 and a branch
    // that never occurs would read as 0.
    std::map<Branch, int> branches;
    int drumHat = 0, drumSnareClap = 0, drumTom = 0, drumOther = 0;
    int fromRow = 0, offBeat = 0, fromDesigner = 0, designed = 0;

    for (size_t i = 0; i < factoryPresets().size(); ++i)
    {
        const auto& program = factoryPresets()[i];

        if (! isDesigned (program))
            continue;

        ++designed;
        const auto branch = zavo::pdesign::chooseBranch (program.category, program.name);
        ++branches[branch];

        if (branch == Branch::drum)
        {
            using zavo::pdesign::has;
            // The first matching group wins, so a name containing both "Hat" and "Snare" would
            // count as a hat.
            if (has (program.name, { "Hat" }))                 ++drumHat;
            else if (has (program.name, { "Snare", "Clap" }))  ++drumSnareClap;
            else if (has (program.name, { "Tom", "Pew" }))     ++drumTom;
            else                                               ++drumOther;
        }

        // A program's pattern has three possible sources, tried in this order: the one written in
        // its name-table row, the fixed off-beat pattern for stabs, and the designer's default for
        // the rest.
        if (juce::String (zavo::presetNames()[i].pattern).isNotEmpty())
            ++fromRow;
        else if (branch == Branch::stab)
        {
            ++offBeat;
            EXPECT_EQ (program.pattern, ". . 0 . . . 0 . . . 0 . . . 0 .") << program.name;
        }
        else
        {
            ++fromDesigner;
            // The hash is signed and the seed unsigned, so negative hashes wrap: "Saw Bass" hashes
            // to -2043601674 and gives seed 2251365622.
            const auto seed = static_cast<unsigned int> (program.name.hashCode());
            EXPECT_EQ (program.pattern, zavo::pdesign::defaultPattern (program.category, program.name, seed));
        }
    }

    // The nine branch counts add up to this number, and so do the three pattern sources: 52 + 38 +
    // 237 = 327. The four drum groups add up to the 14 drums.
    EXPECT_EQ (designed, 327);
    EXPECT_EQ (branches[Branch::lead], 78);
    EXPECT_EQ (branches[Branch::bass], 76);
    EXPECT_EQ (branches[Branch::stab], 42);
    EXPECT_EQ (branches[Branch::acid], 31);
    EXPECT_EQ (branches[Branch::kick], 24);
    EXPECT_EQ (branches[Branch::pad], 24);
    EXPECT_EQ (branches[Branch::effect], 23);
    EXPECT_EQ (branches[Branch::arp], 15);
    EXPECT_EQ (branches[Branch::drum], 14);
    EXPECT_EQ (drumHat, 2);
    EXPECT_EQ (drumSnareClap, 4);
    EXPECT_EQ (drumTom, 4);
    EXPECT_EQ (drumOther, 4);
    EXPECT_EQ (fromRow, 52);
    // Four fewer than the 42 stabs, because four of them have a pattern in their own row and that
    // takes precedence.
    EXPECT_EQ (offBeat, 38);
    EXPECT_EQ (fromDesigner, 237);
}

TEST (FactoryTable, NamedProgramsAndTheirPatterns)
{
    const auto& programs = factoryPresets();
    // The name must be in the table: the -1 for an unknown name would become a huge index after
    // the cast.
    auto byName = [&programs] (const char* name) -> const zavo::FactoryPreset&
    {
        return programs[static_cast<size_t> (zavo::findFactoryPreset (name))];
    };

    EXPECT_EQ (byName ("Rubber Squelch").pattern, "0 12s 0 12s 0 12a 0 . 3 15s 3 15 3 15a 3 .");
    EXPECT_EQ (byName ("Dub Chord Seq").pattern, ". . 0 . . . 0 . . . 0 . . . 0 .");
    EXPECT_EQ (byName ("Pure Sub").pattern, "0 5 12 5 0 3 10a 12a 7 . 12a 7s 7s 5a 7 7");
    EXPECT_EQ (byName ("Saw Bass").pattern, "3 12a 0 7 . 0 . 0 15 . 0 . 5 12s 3 5");
    // The 15th step is 12a here, while defaultPattern gives 0a at that place for the same category
    // and name, so this pattern does not come from the designer.
    EXPECT_EQ (byName ("Uptempo Kick Roll").pattern, "0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 0a 0 12a 0");

    // Hand rows keep their own values in order.
    const auto& squelch = byName ("Squelch Machine");
    EXPECT_EQ (squelch.pattern, "0 0a 12 0 . 0s 3 0 0a 15 0 10s 12 . 0 7a");
    ASSERT_EQ (squelch.params.size(), 10u);
    EXPECT_EQ (squelch.params.front(), std::make_pair (juce::String ("f_cutoff"), 260.0f));
    EXPECT_EQ (squelch.params.back(), std::make_pair (juce::String ("l1_rate"), 0.08f));

    const auto& acidSeq = byName ("Init Acid Seq");
    ASSERT_EQ (acidSeq.params.size(), 1u);
    EXPECT_EQ (acidSeq.params[0], std::make_pair (juce::String ("play_mode"), 1.0f));

    EXPECT_EQ (zavo::findFactoryPreset ("No Such Program"), -1);
}

TEST (FactoryTable, DigestOfEveryProgramIsUnchanged)
{
    // Category, name, pattern and every pair with the exact bits of its value, FNV-1a 64.
    uint64_t hash = 14695981039346656037ull;
    auto feed = [&hash] (const juce::String& text)
    {
        // Works on the UTF-8 bytes and not on characters. The XOR has to come before the
        // multiplication; the other order is a different hash, FNV-1.
        for (auto c = text.toRawUTF8(); *c != 0; ++c)
        {
            hash ^= static_cast<uint8_t> (*c);
            hash *= 1099511628211ull;
        }
    };

    for (const auto& program : factoryPresets())
    {
        // The separators keep neighbouring fields apart, so moving a letter from the end of one
        // field to the start of the next changes the digest.
        feed (program.category + "|" + program.name + "|" + program.pattern);

        for (const auto& [id, value] : program.params)
        {
            // Hashing the bit pattern avoids rounding in number formatting: 1.0f is fed as
            // 3f800000, and a change in the last bit of a value shows.
            uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof (bits));
            feed ("|" + id + "=" + juce::String::toHexString (static_cast<int> (bits)));
        }

        feed ("\n");
    }

    // A deliberate change to a name, pattern, value or order needs a new digest here. The digest
    // only tells that something changed; the other tests help to find what.
    EXPECT_EQ (juce::String::toHexString (static_cast<juce::int64> (hash)), "dbb26882d0f99ade");
}

TEST_F (FactoryPrograms, InitResetsTheSoundAndTheSteps)
{
    // Moves parameters inside and outside the synth sound away from their usual values, so the
    // checks below can tell a reset from a value that was never touched.
    set ("f_cutoff", 5000);
    set ("seq_len", 3);
    set ("master", -20);
    set ("comp_thr", -30);
    set ("dk0_level", 0.2f);
    set ("mx1_level", 0.1f);
    set ("os_quality", 1);
    setStep (4, 12, false, true, true);

    apply ("Init");

    for (auto* p : owner.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& id = ranged->getParameterID();

        // Step parameters have ids of "s" followed by a digit. They are left out because the
        // program's pattern writes them; captureSlot checks them below. An id such as seq_len has
        // a letter in second place and is still compared.
        const bool isStep = id[0] == 's' && juce::CharacterFunctions::isDigit (id[1]);

        if (zavo::isSynthParam (id) && ! isStep)
        {
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << id;
        }
    }

    EXPECT_EQ (get ("play_mode"), 0.0f);
    // The captured text ends in the sequence length, so L16 also shows that the length of 3 set
    // above is gone.
    EXPECT_EQ (zavo::captureSlot (tree), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 L16");

    // Outside the synth sound nothing is reset.
    EXPECT_FLOAT_EQ (get ("dk0_level"), 0.2f);
    EXPECT_FLOAT_EQ (get ("mx1_level"), 0.1f);
    EXPECT_EQ (get ("os_quality"), 1.0f);

    apply ("Init Acid Seq");
    EXPECT_EQ (get ("play_mode"), 1.0f);
}

TEST_F (FactoryPrograms, LaterPairsWinAndPatternsOverwriteTheSteps)
{
    apply ("Pure Sub");
    // The designer first draws about 257 for this id and then appends 300, so reading 300 shows
    // that the later pair won.
    EXPECT_FLOAT_EQ (get ("f_cutoff"), 300.0f);
    EXPECT_FLOAT_EQ (get ("sub_level"), 0.8f);
    EXPECT_EQ (zavo::capturePattern (tree), "0 5 12 5 0 3 10a 12a 7 . 12a 7s 7s 5a 7 7");
    EXPECT_EQ (note (9), 0);   // a rest gets note 0 and its gate off
    EXPECT_FALSE (gate (9));

    // Leaves a length of 12 behind, which the next program must not inherit.
    apply ("Deep Hypnotic");
    EXPECT_EQ (get ("seq_len"), 12.0f);
    apply ("Rubber Squelch");
    EXPECT_EQ (get ("seq_len"), 16.0f);   // a synth parameter: reset
    EXPECT_EQ (zavo::capturePattern (tree), "0 12s 0 12s 0 12a 0 . 3 15s 3 15 3 15a 3 .");
}

TEST_F (FactoryPrograms, LiveLockKeepsTheMasterSection)
{
    // These three values differ from those Noise Snap brings (1, 9 and -24), so a write that slips
    // past the lock is visible.
    set ("comp_on", 0);
    set ("comp_makeup", 2);
    set ("comp_thr", -10);
    set ("live_lock", 1);

    apply ("Noise Snap");
    EXPECT_EQ (get ("comp_on"), 0.0f);
    EXPECT_FLOAT_EQ (get ("comp_makeup"), 2.0f);
    EXPECT_FLOAT_EQ (get ("comp_thr"), -10.0f);
    EXPECT_FLOAT_EQ (get ("f_cutoff"), 900.0f);

    apply ("Distorted Warehouse");
    EXPECT_FLOAT_EQ (get ("master"), -8.0f);   // not a master-section parameter

    // With the lock off, the same programs write the compressor again: Init returns the threshold
    // to its default, then Noise Snap sets its own values.
    set ("live_lock", 0);
    set ("comp_thr", -10);
    apply ("Init");
    EXPECT_FLOAT_EQ (get ("comp_thr"), plainDefault ("comp_thr"));
    apply ("Noise Snap");
    EXPECT_EQ (get ("comp_on"), 1.0f);
    EXPECT_FLOAT_EQ (get ("comp_makeup"), 9.0f);
    EXPECT_FLOAT_EQ (get ("comp_thr"), -24.0f);
    apply ("Distorted Warehouse");
    EXPECT_FLOAT_EQ (get ("master"), -8.0f);
}

TEST_F (FactoryPrograms, ApplyingIsRepeatableAndOutOfRangeDoesNothing)
{
    set ("f_cutoff", 1234);
    const auto before = snapshot();
    // 343 is one past the last index, and -1 is what a failed name lookup returns.
    zavo::applyFactoryPreset (tree, 343);
    zavo::applyFactoryPreset (tree, -1);
    EXPECT_EQ (snapshot(), before);

    apply ("Hardstyle Screech");
    const auto once = snapshot();
    // Going through Init in between shows that the result depends on the program alone and not on
    // the sound before it. The comparison is exact, so fresh random draws on a second apply would
    // fail it.
    apply ("Init");
    apply ("Hardstyle Screech");
    EXPECT_EQ (snapshot(), once);
}

TEST_F (FactoryPrograms, ProgramListSelectsByIndex)
{
    zavo::ProgramList programs;
    // A new list already reports Init as current although no tree has been passed to it yet.
    EXPECT_EQ (programs.getNumPrograms(), 343);
    EXPECT_EQ (programs.getCurrentProgram(), 341);
    EXPECT_EQ (programs.presetName, "Init");
    EXPECT_EQ (programs.getProgramName (0), "Squelch Machine");
    EXPECT_EQ (programs.getProgramName (341), "Init");
    EXPECT_EQ (programs.getProgramName (342), "Init Acid Seq");
    EXPECT_TRUE (programs.getProgramName (343).isEmpty());
    EXPECT_TRUE (programs.getProgramName (-1).isEmpty());

    programs.setCurrentProgram (tree, 1);
    EXPECT_EQ (programs.getCurrentProgram(), 1);
    EXPECT_EQ (programs.presetName, "Square Acid");
    EXPECT_EQ (get ("o1_shape"), 3.0f);

    // A bad index must leave the selection, the shown name and the parameters as they were, so the
    // three are checked together.
    const auto before = snapshot();
    programs.setCurrentProgram (tree, 343);
    programs.setCurrentProgram (tree, -1);
    EXPECT_EQ (programs.getCurrentProgram(), 1);
    EXPECT_EQ (programs.presetName, "Square Acid");
    EXPECT_EQ (snapshot(), before);

    programs.applyInitProgram (tree);
    EXPECT_EQ (programs.getCurrentProgram(), 341);
    EXPECT_EQ (programs.presetName, "Init");
    EXPECT_EQ (zavo::capturePattern (tree), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
}
