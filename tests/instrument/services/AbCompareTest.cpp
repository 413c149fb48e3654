/*
 * Checks switching between two stored states, A in slot 0 and B in slot 1. The fixture passes in a
 * capture and an apply callback that move one number in and out of XML and count their calls. A
 * slot stays null until something is stored in it.
 */
#include "instrument/services/AbCompare.h"

#include <gtest/gtest.h>

namespace
{
    // A stand-in instrument whose whole state is one number.
    struct AbCompareTest : ::testing::Test
    {
        int value = 1;
        int captures = 0, applies = 0;
        juce::UndoManager undo;
        zavo::AbCompare::States abState;
        int32_t abCurrent = 0;
        // Declared last because it is built from references to the members above.
        zavo::AbCompare ab { abState, abCurrent,
                             [this]
                             {
                                 ++captures;
                                 auto xml = std::make_unique<juce::XmlElement> ("ZavoVST");
                                 xml->setAttribute ("v", value);
                                 return xml;
                             },
                             [this] (const juce::XmlElement& xml)
                             {
                                 ++applies;
                                 value = xml.getIntAttribute ("v");
                             },
                             undo };

        int stored (int slot) { return abState[static_cast<size_t> (slot)]->getIntAttribute ("v"); }
    };
}

TEST_F (AbCompareTest, FirstVisitKeepsTheSoundAndSwitchingBackRestores)
{
    EXPECT_EQ (abState[0], nullptr);
    EXPECT_EQ (abState[1], nullptr);

    // B is empty, so both slots are filled from the current sound: two captures and no apply.
    ab.select (1);
    EXPECT_EQ (abCurrent, 1);
    EXPECT_EQ (value, 1);
    EXPECT_EQ (applies, 0);
    EXPECT_EQ (stored (0), 1);
    EXPECT_EQ (stored (1), 1);

    // A number above or below the two slots acts as the nearest one, so this changes nothing.
    ab.select (5); // already B
    EXPECT_EQ (captures, 2);

    value = 2; // edit B
    ab.select (0);
    EXPECT_EQ (value, 1);
    EXPECT_EQ (stored (1), 2);
    ab.select (-3); // already A
    EXPECT_EQ (applies, 1);

    value = 3; // edit A
    ab.select (1);
    EXPECT_EQ (value, 2);
    EXPECT_EQ (stored (0), 3);
}

TEST_F (AbCompareTest, CopyFillsTheOtherSlot)
{
    value = 7;
    ab.copyToOther();
    EXPECT_EQ (abState[0], nullptr);
    EXPECT_EQ (stored (1), 7);

    value = 8;
    // Leaving A stores 8 there first; copying from B then replaces it with 7.
    ab.select (1); // B holds the copy now
    EXPECT_EQ (value, 7);
    ab.copyToOther();
    EXPECT_EQ (stored (0), 7);
}
