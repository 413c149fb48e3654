/*
 * Sends damaged files down the path a real map takes: written to the map's file, loaded, then
 * probed with messages whose actions are dispatched. One map object serves all variants, so each
 * load must also clear what the previous one left. The second test damages the file that names the
 * last used map.
 */
#include "app/core/MidiMap.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <cmath>

// Controller map files fed seeded malformed variants of a valid map: loading never crashes,
// and whatever bindings were read, incoming messages only ever produce known, finite actions.
namespace
{
    class MidiMapMalformedInput : public ztest::TempHomeTest
    {
    protected:
        zdaw::MidiMap map;
    };
}

TEST_F (MidiMapMalformedInput, BrokenMapFilesGiveOnlySaneActions)
{
    const juce::String sample ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZavoStudioMidiMap name=\"Kapot\">\n"
                               "  <B t=\"1\" c=\"1\" n=\"8\" a=\"3\"/>\n  <B t=\"0\" c=\"16\" n=\"60\" a=\"12\"/>\n"
                               "  <B t=\"1\" c=\"2\" n=\"127\" a=\"0\"/>\n</ZavoStudioMidiMap>\n");
    // The name decides the path that file() gives, so it is set first and matches the one passed
    // to load.
    map.name = "Kapot";
    const auto file = map.file();

    bool finite = true;
    // Only remembers the outcome; the ASSERT after each dispatch can then print the text that
    // caused it.
    map.actionCallback = [&] (int, float value, bool, int)
    {
        finite = finite && std::isfinite (value) && value >= 0.0f && value <= 1.0f;
    };

    std::vector<juce::MidiMessage> probes;
    // These channels and numbers include the three bindings of the undamaged sample.
    for (int ch : { 1, 2, 16 })
        for (int n : { 0, 8, 60, 127 })
        {
            probes.push_back (juce::MidiMessage::controllerEvent (ch, n, 64));
            probes.push_back (juce::MidiMessage::noteOn (ch, n, (juce::uint8) 100));
            probes.push_back (juce::MidiMessage::noteOff (ch, n));
        }

    for (const auto& text : ztest::Mutations::ofText (sample, 61, 300))
    {
        ASSERT_TRUE (file.replaceWithText (text));
        const bool parsed = map.load ("Kapot");
        ASSERT_EQ (map.name, "Kapot");
        if (! parsed)
        {
            ASSERT_TRUE (map.getBindings().empty()) << text.substring (0, 80).quoted();
        }

        for (const auto& m : probes)
            map.handle (m);
        // handle only queues; without this call no action would reach the check.
        map.dispatchPending();
        ASSERT_TRUE (finite) << text.substring (0, 80).quoted();
    }
}

TEST_F (MidiMapMalformedInput, ALastMapNameThatIsNotUtf8FallsBackToTheFirstStartMap)
{
    const auto last = zdaw::MidiMap::folder().getChildFile ("laatste.txt");
    for (const char* bad : { "Mijn\xc3", "\xf0\x9f", "\xff\xfe" })
    {
        // Written as raw bytes: the first two names break off inside a character, and 0xff occurs
        // nowhere in UTF-8.
        ASSERT_TRUE (last.replaceWithData (bad, std::strlen (bad)));
        map.loadLast();
        EXPECT_EQ (map.name, "Denon SC LIVE") << bad;
    }
    ASSERT_TRUE (last.replaceWithText ("Mijn controller\n"));
    map.loadLast();
    EXPECT_EQ (map.name, "Mijn controller");
}
