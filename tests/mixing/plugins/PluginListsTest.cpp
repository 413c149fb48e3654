/*
 * Checks how known plugins are sorted, labelled and grouped for display, and how plugin folders
 * are stored and found. The descriptions are made by hand, so the sorting and grouping need no
 * real plugin. Only the last test touches the disk, inside a temporary home.
 */
#include "mixing/plugins/PluginLists.h"
#include "tests/support/TempHome.h"

namespace
{
    using zdaw::PluginLists;

    juce::PluginDescription describe (const char* name, bool instrument, const char* vendor)
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = vendor;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = juce::String ("/nowhere/") + name + ".vst3";
        d.isInstrument = instrument;
        return d;
    }

    // Joins the names into one string, so a failed check shows the whole order at once.
    juce::String names (const juce::Array<juce::PluginDescription>& types)
    {
        juce::StringArray out;
        for (const auto& t : types)
            out.add (t.name);
        return out.joinIntoString ("|");
    }

    TEST (PluginLists, InstrumentsComeFirstThenEffectsEachByNameIgnoringCase)
    {
        // The upper and lower case are mixed on purpose: by character code "Comp" would come
        // before "alpha verb", while ignoring case puts it after.
        const juce::Array<juce::PluginDescription> known { describe ("Comp", false, "Acme"), describe ("b-synth", true, "zeta"),
                                                           describe ("alpha verb", false, ""), describe ("Alpha", true, "Acme") };
        EXPECT_EQ (names (PluginLists::listOrder (known)), "Alpha|b-synth|alpha verb|Comp");
        // The instrument menu's order mixes both, so an effect keeps its place among the ids.
        EXPECT_EQ (names (PluginLists::nameOrder (known)), "Alpha|alpha verb|b-synth|Comp");
        // The maker follows two spaces, and those spaces remain when there is no maker.
        EXPECT_EQ (PluginLists::kindLine (known[1]), "INSTRUMENT  zeta");
        EXPECT_EQ (PluginLists::kindLine (known[2]), "EFFECT  ");
    }

    TEST (PluginLists, EffectGroupsAreVendorsInCharacterCodeOrderWithOverigForNone)
    {
        const juce::Array<juce::PluginDescription> known { describe ("Z1", false, "zeta"), describe ("Synth", true, "Acme"),
                                                           describe ("A1", false, "Acme"), describe ("N1", false, ""),
                                                           describe ("A2", false, "Acme"), describe ("B1", false, "Overig") };
        // A group holds positions in the known list rather than descriptions. Here Acme gets 2 and
        // 4, and Overig gets 3 and 5.
        const auto groups = PluginLists::effectGroups (known);
        juce::StringArray order;
        for (const auto& [group, positions] : groups)
        {
            juce::StringArray members;
            for (int p : positions)
                members.add (known[p].name);
            order.add (group + ":" + members.joinIntoString (","));
        }
        // Upper case before lower case; a vendor called "Overig" shares the group of no vendor;
        // within a group the known list's order stays and instruments are left out.
        EXPECT_EQ (order.joinIntoString ("|"), "Acme:A1,A2|Overig:N1,B1|zeta:Z1");
        // With instruments alone there is no group at all, not even an empty Overig.
        EXPECT_TRUE (PluginLists::effectGroups ({ describe ("Only", true, "x") }).empty());
    }

    TEST (PluginLists, AnExtraFolderIsStoredOnceWithLetterCaseCounting)
    {
        juce::StringArray folders;
        // The result tells whether the list grew, so a repeated or empty path gives false and adds
        // nothing.
        EXPECT_TRUE (PluginLists::addFolder (folders, "/home/u/Plugins"));
        EXPECT_FALSE (PluginLists::addFolder (folders, "/home/u/Plugins"));
        // Differs from the first path only in the case of one letter, which can be another folder
        // on a case-sensitive file system.
        EXPECT_TRUE (PluginLists::addFolder (folders, "/home/u/plugins"));
        EXPECT_FALSE (PluginLists::addFolder (folders, ""));
        EXPECT_EQ (folders, juce::StringArray ("/home/u/Plugins", "/home/u/plugins"));
    }

    TEST (PluginLists, TheUsersVst3FolderIsDotVst3ElseHome)
    {
        // Must exist before the first call, or the lookup would see the real home of whoever runs
        // the tests.
        ztest::TempHome home;
        EXPECT_EQ (PluginLists::userVst3Folder(), home.home());
        // The answer changes once the folder exists, so it has to be looked up on each call and
        // not remembered from the first.
        home.home().getChildFile (".vst3").createDirectory();
        EXPECT_EQ (PluginLists::userVst3Folder(), home.home().getChildFile (".vst3"));
    }
}
