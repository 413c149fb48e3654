/*
 * Exercises the eight synth and eight drum pattern slots and how they relate to what is being
 * edited. The live drum pattern is held by the slots object, while the live synth steps are
 * parameters in the tree. Switching a slot first stores the live content in the slot being left
 * and then loads the chosen one, so edits survive. Restoring from a state tree replaces only the
 * stored synth texts and the index and leaves the live steps alone.
 */
#include "instrument/patterns/PatternSlots.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/DrumPresets.h"
#include "tests/instrument/InstrumentTreeHost.h"

namespace
{
    class PatternSlotsTest : public ztest::InstrumentTreeTest
    {
    protected:
        // Works on the fixture's own tree, which the base class has already built by the time this
        // member is initialised.
        zavo::PatternSlots slots { tree };

        zavo::DrumPattern preset (size_t i) { return zavo::patternFromPreset (zavo::drumPresets()[i]); }
    };
}

TEST_F (PatternSlotsTest, StartsWithEmptySynthSlotsAndTheFirstEightDrumPresets)
{
    EXPECT_EQ (slots.seqSlot, 0);
    EXPECT_EQ (slots.drumSlot, 0);

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (slots.seqSlots[i].isEmpty());
        EXPECT_EQ (slots.drumSlots[i], preset (i)) << i;
    }

    EXPECT_EQ (slots.getLivePattern(), preset (0));
}

TEST_F (PatternSlotsTest, LivePatternIsSeparateFromTheSlotArray)
{
    zavo::DrumPattern edited;
    edited.rows[2] = 0x0f0f;
    slots.setLivePattern (edited);

    EXPECT_EQ (slots.getLivePattern(), edited);
    // An edit stays out of the slot array until a switch or captureCurrentSlots writes it back.
    EXPECT_EQ (slots.drumSlots[0], preset (0));
}

TEST_F (PatternSlotsTest, DrumSlotSwitchKeepsEdits)
{
    zavo::DrumPattern edited;
    edited.rows[8] = 0x00ff;
    slots.setLivePattern (edited);

    slots.selectSlot (3);
    EXPECT_EQ (slots.drumSlot, 3);
    EXPECT_EQ (slots.getLivePattern(), preset (3));
    // The edit reached slot 0 only now, as the slot was left.
    EXPECT_EQ (slots.drumSlots[0], edited);

    slots.selectSlot (0);
    EXPECT_EQ (slots.getLivePattern(), edited);

    // Slot numbers are clamped to 0 to 7, so 9 selects 7 and -3 selects 0.
    slots.selectSlot (9);
    EXPECT_EQ (slots.drumSlot, 7);
    slots.selectSlot (-3);
    EXPECT_EQ (slots.drumSlot, 0);
    EXPECT_EQ (slots.getLivePattern(), edited);
}

TEST_F (PatternSlotsTest, SynthSlotSwitchCapturesAndRestoresStepsAndLength)
{
    zavo::applyPattern (tree, "0a . 12s 3 0 0 0 0 0 0 0 0 0 0 0 7");
    set ("seq_len", 6);

    // Into an empty slot: the steps stay, and the slot becomes a copy of them.
    slots.selectSeqSlot (2);
    EXPECT_EQ (slots.seqSlot, 2);
    // A stored synth text ends with the sequence length, which capturePattern leaves out and
    // captureSlot includes.
    EXPECT_EQ (slots.seqSlots[0], "0a . 12s 3 0 0 0 0 0 0 0 0 0 0 0 7 L6");
    EXPECT_EQ (slots.seqSlots[2], slots.seqSlots[0]);
    EXPECT_EQ (zavo::capturePattern (tree), "0a . 12s 3 0 0 0 0 0 0 0 0 0 0 0 7");

    // Edit slot 2, switch back and forth.
    zavo::applyPattern (tree, ". . . . 5 5 5 5 . . . . 1 1 1 1");
    set ("seq_len", 12);
    slots.selectSeqSlot (0);
    EXPECT_EQ (zavo::captureSlot (tree), "0a . 12s 3 0 0 0 0 0 0 0 0 0 0 0 7 L6");
    slots.selectSeqSlot (2);
    EXPECT_EQ (zavo::captureSlot (tree), ". . . . 5 5 5 5 . . . . 1 1 1 1 L12");

    // Reselecting the current slot captures and applies the same text.
    slots.selectSeqSlot (2);
    EXPECT_EQ (zavo::captureSlot (tree), ". . . . 5 5 5 5 . . . . 1 1 1 1 L12");

    slots.selectSeqSlot (42);
    EXPECT_EQ (slots.seqSlot, 7);
}

TEST_F (PatternSlotsTest, RestoreSeqSlotsFromAStateTree)
{
    zavo::applyPattern (tree, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    slots.seqSlots[5] = "keep";
    slots.seqSlot = 5;

    juce::ValueTree state ("ZavoVST");
    slots.restoreSeqSlots (state);   // no "seqSlots": nothing changes
    EXPECT_EQ (slots.seqSlots[5], "keep");
    EXPECT_EQ (slots.seqSlot, 5);

    // Split at semicolons, this gives nine texts. The first is trimmed, the second is empty and
    // stays an empty slot, v lands in slot 7 and the ninth is ignored.
    state.setProperty ("seqSlots", " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 L4 ;;. . . . . . . . . . . . . . . . L16;x;y;z;w;v;extra", nullptr);
    state.setProperty ("seqSlot", "12", nullptr);
    slots.restoreSeqSlots (state);

    EXPECT_EQ (slots.seqSlots[0], "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 L4");
    EXPECT_TRUE (slots.seqSlots[1].isEmpty());
    EXPECT_EQ (slots.seqSlots[7], "v");
    // The index arrives as text and is clamped, so 12 becomes 7.
    EXPECT_EQ (slots.seqSlot, 7);
    EXPECT_EQ (zavo::capturePattern (tree), "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");

    // Fewer than eight texts clear the missing slots; a missing index means slot 0.
    state.setProperty ("seqSlots", "a;b", nullptr);
    state.removeProperty ("seqSlot", nullptr);
    slots.restoreSeqSlots (state);
    EXPECT_EQ (slots.seqSlots[1], "b");
    EXPECT_TRUE (slots.seqSlots[2].isEmpty() && slots.seqSlots[7].isEmpty());
    EXPECT_EQ (slots.seqSlot, 0);

    state.setProperty ("seqSlots", "a", nullptr);
    // A number too large for an integer must still end up inside the valid slot range.
    state.setProperty ("seqSlot", "-99999999999999999999", nullptr);
    slots.restoreSeqSlots (state);
    EXPECT_EQ (slots.seqSlot, 0);
}

TEST_F (PatternSlotsTest, CaptureCurrentSlotsRefreshesFromTheLiveSources)
{
    slots.selectSlot (1);
    slots.selectSeqSlot (1);
    zavo::DrumPattern edited;
    edited.rows[0] = 1;
    slots.setLivePattern (edited);
    zavo::applyPattern (tree, "3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3");

    // Stores both live patterns without changing the selection. L16 is the untouched default
    // length.
    slots.captureCurrentSlots();
    EXPECT_EQ (slots.drumSlots[1], edited);
    EXPECT_EQ (slots.seqSlots[1], "3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 L16");
}
