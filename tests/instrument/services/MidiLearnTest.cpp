#include "instrument/services/MidiLearn.h"
#include "tests/instrument/InstrumentTreeHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
    struct MidiLearnTest : ztest::InstrumentTreeTest
    {
        ztest::TempHome home;
        zavo::MidiLearn::Map map;
        std::atomic<int32_t> target { -1 };
        std::atomic<bool> changed { false };
        zavo::MidiLearn learn { owner, map, target };
        const juce::File file = zavo::MidiLearn::defaultFile();

        MidiLearnTest()
        {
            for (auto& entry : map)
                entry = -1;
        }

        int index (const char* id) { return learn.findParameter (id); }

        // A controller message arriving on the audio thread; returns the parameter it moves.
        int controller (int cc)
        {
            return zavo::MidiLearn::bindController (map, target, changed, cc, owner.getParameters().size());
        }

        void bind (const char* id, int cc)
        {
            learn.startLearn (id);
            ASSERT_EQ (controller (cc), index (id));
        }

        int boundCount()
        {
            int n = 0;
            for (auto& entry : map)
                n += entry.load() >= 0 ? 1 : 0;
            return n;
        }
    };
}

TEST_F (MidiLearnTest, FileHoldsOneMapPerControllerInAscendingOrder)
{
    EXPECT_EQ (file, home.documents().getChildFile ("ZavoVST/midilearn.xml"));
    bind ("f_cutoff", 74);
    bind ("master", 7);
    EXPECT_TRUE (changed.load());
    learn.save (file);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoVSTMidiLearn");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("cc"), 7);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("param"), "master");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "map");
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("cc"), 74);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("param"), "f_cutoff");
}

TEST_F (MidiLearnTest, LoadingSkipsBadEntriesAndKeepsExistingBindings)
{
    bind ("master", 1);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<AnyRoot>"
                          "<map cc=\"128\" param=\"f_cutoff\"/>"
                          "<map cc=\"-1\" param=\"f_cutoff\"/>"
                          "<map param=\"f_cutoff\"/>"
                          "<map cc=\"abc\" param=\"f_reso\"/>"
                          "<map cc=\"12.5\" param=\"f_reso\"/>"
                          "<map cc=\"\" param=\"f_reso\"/>"
                          "<map cc=\"5\" param=\"no_such_param\"/>"
                          "<other cc=\"6\" param=\"f_cutoff\"/>"
                          "<map cc=\"7\" param=\"f_cutoff\"/>"
                          "<map cc=\"70\" param=\"f_cutoff\"/>"
                          "<map cc=\"9\" param=\"f_cutoff\"/>"
                          "<map cc=\"9\" param=\"master\"/>"
                          "</AnyRoot>");
    learn.load (file);

    EXPECT_EQ (boundCount(), 4);
    EXPECT_EQ (map[1].load(), index ("master"));
    EXPECT_EQ (map[7].load(), index ("f_cutoff"));
    EXPECT_EQ (map[70].load(), index ("f_cutoff"));
    EXPECT_EQ (map[9].load(), index ("master")); // the later element wins
    EXPECT_EQ (learn.ccForParam ("f_cutoff"), 7);
    EXPECT_EQ (learn.ccForParam ("master"), 1);
    EXPECT_EQ (learn.ccForParam ("no_such_param"), -1);
    EXPECT_EQ (learn.ccForParam ("f_reso"), -1); // no number, no binding (not controller 0 or 12)

    for (const char* broken : { "<AnyRoot><map cc=\"3\" param=\"master\"", "", "not xml at all" })
    {
        file.replaceWithText (broken);
        learn.load (file);
        EXPECT_EQ (boundCount(), 4) << broken;
    }
    learn.load (file.getSiblingFile ("missing.xml"));
    EXPECT_EQ (boundCount(), 4);
}

TEST_F (MidiLearnTest, LearningMovesAParameterToItsNewController)
{
    bind ("f_cutoff", 10);
    bind ("f_cutoff", 20);
    EXPECT_EQ (map[10].load(), -1);
    EXPECT_EQ (map[20].load(), index ("f_cutoff"));
    EXPECT_EQ (boundCount(), 1);
    EXPECT_EQ (target.load(), -1);

    // Unarmed messages only play; controller numbers are clamped.
    changed = false;
    EXPECT_EQ (controller (20), index ("f_cutoff"));
    EXPECT_EQ (controller (21), -1);
    EXPECT_FALSE (changed.load());
    learn.startLearn ("master");
    EXPECT_EQ (controller (300), index ("master"));
    EXPECT_EQ (map[127].load(), index ("master"));
}

TEST_F (MidiLearnTest, UnknownIdDisarmsAndForgettingSaves)
{
    learn.startLearn ("f_cutoff");
    EXPECT_EQ (target.load(), index ("f_cutoff"));
    learn.startLearn ("no_such_param");
    EXPECT_EQ (target.load(), -1);
    EXPECT_EQ (controller (3), -1);
    EXPECT_EQ (boundCount(), 0);

    bind ("f_cutoff", 74);
    bind ("master", 7);
    learn.forget ("f_cutoff", file);
    EXPECT_EQ (learn.ccForParam ("f_cutoff"), -1);
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), 1);

    learn.startLearn ("master");
    learn.forgetAll (file);
    EXPECT_EQ (boundCount(), 0);
    EXPECT_EQ (target.load(), index ("master")); // learning stays armed
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), 0);

    learn.forget ("no_such_param", file.getSiblingFile ("other.xml")); // still saves
    EXPECT_TRUE (file.getSiblingFile ("other.xml").existsAsFile());
}

TEST_F (MidiLearnTest, InstrumentsSharingTheFileKeepEachOthersBindings)
{
    // A second instrument, created before the first one learned anything.
    zavo::MidiLearn::Map otherMap;
    for (auto& entry : otherMap)
        entry = -1;
    std::atomic<int32_t> otherTarget { -1 };
    std::atomic<bool> otherChanged { false };
    zavo::MidiLearn other { owner, otherMap, otherTarget };
    const auto otherBinds = [&] (const char* id, int cc)
    {
        other.startLearn (id);
        zavo::MidiLearn::bindController (otherMap, otherTarget, otherChanged, cc, owner.getParameters().size());
        other.save (file);
    };

    bind ("f_cutoff", 74);
    bind ("master", 10);
    learn.save (file);
    otherBinds ("f_reso", 71);
    otherBinds ("master", 11); // moves master away from controller 10 for everyone

    const auto stored = [this]
    {
        std::map<int, juce::String> m;
        if (const auto xml = juce::parseXML (file))
            for (auto* child : xml->getChildIterator())
                m[child->getIntAttribute ("cc")] = child->getStringAttribute ("param");
        return m;
    };
    EXPECT_EQ (stored(), (std::map<int, juce::String> { { 11, "master" }, { 71, "f_reso" }, { 74, "f_cutoff" } }));

    other.forget ("f_cutoff", file); // forgotten for everyone, though the other one never had it
    EXPECT_EQ (stored(), (std::map<int, juce::String> { { 11, "master" }, { 71, "f_reso" } }));

    other.forgetAll (file);
    EXPECT_TRUE (stored().empty());
}

TEST_F (MidiLearnTest, BindingAllocatesNothing)
{
    learn.startLearn ("f_cutoff");
    ztest::AllocationCounter counter;
    for (int cc = 0; cc < 128; ++cc)
        controller (cc);
    EXPECT_EQ (counter.count(), 0);
}
