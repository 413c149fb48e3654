#include "tests/app/shell/PluginFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::PluginShellTest;

    TEST_F (PluginShellTest, TheListShowsInstrumentsThenEffectsAndBothMenusKeepTheirIds)
    {
        auto& m = start();
        m.engine.knownPlugins.clear();
        m.engine.knownPlugins.addType (describe ("Comp", false, "Acme"));
        m.engine.knownPlugins.addType (describe ("b-synth", true, "zeta"));
        m.engine.knownPlugins.addType (describe ("Alpha", true, "Acme"));
        m.engine.knownPlugins.addType (describe ("Zap", false, "zeta"));
        m.engine.knownPlugins.addType (describe ("Hum", false, ""));
        m.refreshPlugins();
        juce::StringArray rows;
        for (const auto& t : m.plugModel.types)
            rows.add (t.name);
        EXPECT_EQ (rows.joinIntoString ("|"), "Alpha|b-synth|Comp|Hum|Zap");
        EXPECT_EQ (m.plugModel.getNumRows(), 5);
        EXPECT_EQ (m.plugList.getRowHeight(), 34);

        // Instrument menu: positions of the name-sorted copy (Alpha, b-synth, Comp, Hum, Zap).
        EXPECT_EQ (items (zdaw::MainComponent::buildPluginMenu (m.pluginMenuTypes())),
                   "[VST3-INSTRUMENTEN]|100 Alpha   (Acme)|101 b-synth   (zeta)|--|2 VST3-plugins scannen (" + home().getFullPathName()
                       + ")");
        // Effect menu: a sub-menu per vendor by character code, ids by position in the known list.
        const auto knownOrder = m.engine.knownPlugins.getTypes();
        const auto id = [&knownOrder] (const char* name) {
            for (int i = 0; i < knownOrder.size(); ++i)
                if (knownOrder[i].name == name)
                    return juce::String (i + 1);
            return juce::String ("?");
        };
        EXPECT_EQ (items (zdaw::MainComponent::buildEffectMenu (knownOrder)),
                   "Acme{" + id ("Comp") + " Comp}|Overig{" + id ("Hum") + " Hum}|zeta{" + id ("Zap") + " Zap}");

        // Only instruments: no effect; only effects: the header without the empty-list line.
        EXPECT_EQ (items (zdaw::MainComponent::buildEffectMenu ({ describe ("Alpha", true, "Acme") })),
                   "-1 (off) Nog geen effecten gevonden: Opties > VST3-plugins scannen");
        EXPECT_EQ (items (zdaw::MainComponent::buildPluginMenu ({ describe ("Comp", false, "Acme") })),
                   "[VST3-INSTRUMENTEN]|--|2 VST3-plugins scannen (" + home().getFullPathName() + ")");

        // The scan item names the user's own VST3 folder once there is one, and is translated.
        home().getChildFile (".vst3").createDirectory();
        zdaw::uiLang() = zdaw::langEnglish;
        EXPECT_TRUE (items (zdaw::MainComponent::buildPluginMenu ({})).endsWith (
            "|2 Scan VST3 plugins (" + home().getChildFile (".vst3").getFullPathName() + ")"));
    }

    TEST_F (PluginShellTest, ListRowsDrawNameAndKindWithTheSelectedRowLit)
    {
        auto& m = start();
        m.engine.knownPlugins.clear();
        m.engine.knownPlugins.addType (describe ("Alpha", true, "Acme"));
        m.engine.knownPlugins.addType (describe ("Comp", false, "zeta"));
        m.refreshPlugins();
        const auto& pal = zdaw::look().pal;
        juce::Image plain (juce::Image::ARGB, 200, 34, true), lit (juce::Image::ARGB, 200, 34, true);
        {
            juce::Graphics g (plain);
            m.plugModel.paintListBoxItem (0, g, 200, 34, false);
            juce::Graphics h (lit);
            m.plugModel.paintListBoxItem (0, h, 200, 34, true);
        }
        EXPECT_EQ (plain.getPixelAt (150, 31).getAlpha(), 0);   // outside the texts: nothing
        EXPECT_GT (lit.getPixelAt (150, 31).getAlpha(), 0);
        // Some pixel of the second line carries the instrument accent.
        bool accent = false;
        for (int x = 8; x < 120 && ! accent; ++x)
            for (int y = 18; y < 29 && ! accent; ++y)
                accent = plain.getPixelAt (x, y).getAlpha() > 200 && plain.getPixelAt (x, y).withAlpha (1.0f) == pal.slot (7);
        EXPECT_TRUE (accent);
        juce::Image none (juce::Image::ARGB, 200, 34, true);
        juce::Graphics g (none);
        m.plugModel.paintListBoxItem (5, g, 200, 34, true);   // no such row: nothing drawn
        EXPECT_EQ (none.getPixelAt (100, 17).getAlpha(), 0);
    }

    TEST_F (PluginShellTest, AScanIsAnnouncedPostedAndReportsWhatItFound)
    {
        auto& m = start();
        for (const auto* binary : { ztest::TestPlugins::gain(), ztest::TestPlugins::synth() })
            ztest::TestPlugins::copyInto (binary, pluginFolder());
        m.settings.pluginFolders = juce::StringArray (pluginFolder().getFullPathName());
        m.stopTimer();   // its no-output warning could cover the outcome
        m.scanPlugins();
        // Nothing scanned yet: the status line paints first.
        EXPECT_EQ (m.statusText, "VST3-plugins scannen... (even geduld)");
        EXPECT_EQ (m.engine.knownPlugins.getNumTypes(), 0);
        ASSERT_TRUE (pumpFor ([&m] { return m.statusText.contains ("gevonden"); })) << m.statusText;
        EXPECT_EQ (m.statusText, "2 plugins gevonden, waarvan 1 instrumenten. Klik VST3 plugin om er een te laden");
        // The list follows the scan, and "plugins.xml" holds it for the next start.
        ASSERT_EQ (m.plugModel.types.size(), 2);
        EXPECT_EQ (m.plugModel.types[0].name, "ZTest Multi-Out Synth");
        EXPECT_TRUE (settingsFolder().getChildFile ("plugins.xml").existsAsFile());
        zdaw::DawEngine other;
        other.loadPluginList();
        EXPECT_EQ (other.knownPlugins.getNumTypes(), 2);
    }

    TEST_F (PluginShellTest, ADoubleClickedPluginBecomesATrackOrAnInsertOnTheSelectedTrack)
    {
        auto& m = start();
        scanTestPlugins (m, { ztest::TestPlugins::gain(), ztest::TestPlugins::synth() });
        const auto tracks = m.engine.tracks.size();
        const auto row = [&m] (const juce::String& name) {
            for (int i = 0; i < m.plugModel.types.size(); ++i)
                if (m.plugModel.types[i].name == name)
                    return i;
            return -1;
        };

        // An effect with no valid selected track: the failure text with nothing after it.
        m.engine.liveTrack.store (99);
        m.plugModel.listBoxItemDoubleClicked (row ("ZTest Gain"), ztest::mouseEvent (m.plugList, {}, {}, 2));
        EXPECT_EQ (m.statusText, "Kon ZTest Gain niet laden: ");
        for (const auto& t : m.engine.tracks)
            EXPECT_TRUE (t->inserts.empty());

        // On the selected track: the insert, its text and the channel window.
        m.selectTrack (1);
        m.plugModel.listBoxItemDoubleClicked (row ("ZTest Gain"), ztest::mouseEvent (m.plugList, {}, {}, 2));
        EXPECT_EQ (m.engine.tracks[1]->inserts.size(), 1u);
        EXPECT_EQ (m.statusText, "ZTest Gain op " + m.engine.tracks[1]->name + " (rechtsklik op het spoor > Kanaal om het te openen)");
        ASSERT_NE (m.stripEditor, nullptr);
        EXPECT_EQ (m.stripEditor->track, m.engine.tracks[1].get());
        EXPECT_GT (m.snapshotDue, 0.0);

        // An instrument: a plug-in track at the end, selected, with its window open.
        m.plugModel.listBoxItemDoubleClicked (row ("ZTest Multi-Out Synth"), ztest::mouseEvent (m.plugList, {}, {}, 2));
        ASSERT_EQ (m.engine.tracks.size(), tracks + 1);
        EXPECT_EQ (m.engine.tracks.back()->kind, zdaw::Track::pluginKind);
        EXPECT_EQ (m.engine.liveTrack.load(), (int) tracks);
        EXPECT_EQ (m.edWindows.count (m.engine.tracks.back().get()), 1u);

        // One that cannot be loaded (not in the user's scanned list): the reason, and no track.
        m.addListedPlugin (describe ("Ghost", true, "Nobody"));
        EXPECT_EQ (m.engine.tracks.size(), tracks + 1);
        EXPECT_TRUE (m.statusText.startsWith ("Kon Ghost niet laden: ")) << m.statusText;
        EXPECT_GT (m.statusText.length(), juce::String ("Kon Ghost niet laden: ").length());
    }

    TEST_F (PluginShellTest, AnEffectChosenFromTheMenuGoesToTheTrackItWasAskedFor)
    {
        auto& m = start();
        scanTestPlugins (m, { ztest::TestPlugins::gain() });
        const auto types = m.engine.knownPlugins.getTypes();
        auto* asked = m.engine.tracks[2].get();

        // The track moved while the menu was open: the insert still lands on it.
        m.engine.moveTrack (2, -1);
        m.effectChosen (asked->uid, 1, types);
        EXPECT_EQ (asked->inserts.size(), 1u);
        EXPECT_TRUE (m.engine.tracks[2]->inserts.empty());
        EXPECT_EQ (m.statusText, "ZTest Gain toegevoegd");
        EXPECT_EQ (m.fxWindows.count (asked->inserts[0].get()), 1u);

        // Gone meanwhile: nothing anywhere. Ids outside the list do nothing.
        const auto uid = asked->uid;
        m.engine.removeTrack (1);
        m.status ("");
        for (int id : { 0, 2, -1 })
            m.effectChosen (m.engine.tracks[0]->uid, id, types);
        EXPECT_TRUE (m.statusText.isEmpty());
        m.effectChosen (uid, 1, types);
        EXPECT_EQ (m.statusText, "Kon ZTest Gain niet laden: geen spoor");
        for (const auto& t : m.engine.tracks)
            EXPECT_TRUE (t->inserts.empty());
    }

    TEST_F (PluginShellTest, PluginListSnapshot)
    {
        auto& m = start();
        m.engine.knownPlugins.clear();
        for (const auto& d : { describe ("Alpha Keys", true, "Acme Audio"), describe ("b-synth", true, "zeta"),
                               describe ("Comp", false, "Acme Audio"), describe ("Space Verb", false, "") })
            m.engine.knownPlugins.addType (d);
        m.refreshPlugins();
        m.plugList.selectRow (1);
        const auto image = snapshotOnBackground (m.plugList, "PluginList", 220, 4 * 34 + 20);
        EXPECT_TRUE (image.isValid());
    }

    TEST_F (PluginShellTest, VstMapOpensTheFolderChooserFromTheButtonAndTheMenu)
    {
        auto& m = start();
        m.addVstFolderButton.onClick();
        ASSERT_NE (m.chooser, nullptr);
        const auto* first = m.chooser.get();
        m.menuItemSelected (605, 0);
        EXPECT_EQ (m.browserTab, 2);
        EXPECT_NE (m.chooser.get(), first);
        m.chooser.reset();

        // What a chosen folder does: stored once (letter case counts), and the next scan finds it.
        const auto folder = home().getChildFile ("Mijn VST3");
        ztest::TestPlugins::copyInto (ztest::TestPlugins::gain(), folder);
        m.addPluginFolder (folder);
        m.addPluginFolder (folder);
        m.addPluginFolder (home().getChildFile ("mijn vst3"));
        EXPECT_EQ (m.settings.pluginFolders.size(), 2);
        EXPECT_EQ (m.statusText, "VST3-map toegevoegd: " + home().getChildFile ("mijn vst3").getFullPathName() + ". Druk SCAN.");
        runScanToTheEnd (m);
        EXPECT_EQ (m.engine.knownPlugins.getNumTypes(), 1);
        EXPECT_EQ (m.plugModel.types.size(), 1);
    }

    // The scan runs in the scanner process: a plug-in that crashes it is named, the others are
    // listed and kept, and the workstation stays up; the next scan passes it over.
    TEST_F (PluginShellTest, APluginThatCrashesTheScanIsNamedWhileTheWorkstationStaysUp)
    {
        auto& m = start();
        m.stopTimer();   // its no-output warning could cover the outcome
        for (const auto* binary : { ztest::TestPlugins::gain(), ztest::TestPlugins::synth() })
            ztest::TestPlugins::copyInto (binary, pluginFolder());
        const auto crasher = ztest::TestPlugins::copyInto (ztest::TestPlugins::crash(), pluginFolder());
        m.settings.pluginFolders = juce::StringArray (pluginFolder().getFullPathName());

        runScanToTheEnd (m);
        EXPECT_EQ (m.statusText, "2 plugins gevonden, waarvan 1 instrumenten. Klik VST3 plugin om er een te laden. "
                                 "Vastgelopen bij het scannen, overgeslagen: " + crasher.getFileName());
        EXPECT_EQ (m.engine.knownPlugins.getNumTypes(), 2);
        EXPECT_TRUE (m.engine.knownPlugins.getBlacklistedFiles().contains (crasher.getFullPathName()));
        EXPECT_EQ (m.plugModel.types.size(), 2);

        runScanToTheEnd (m);
        EXPECT_EQ (m.statusText, "2 plugins gevonden, waarvan 1 instrumenten. Klik VST3 plugin om er een te laden");
    }

    // A scanner that hangs on a file is stopped, the file named, and the scan goes on; one that
    // cannot be started says so.
    TEST_F (PluginShellTest, AHangingScannerIsStoppedAndAMissingOneReported)
    {
        const auto marker = home().getChildFile ("hung-once");
        const auto script = home().getChildFile ("hanging-scanner");
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                             "if [ -e '" + marker.getFullPathName() + "' ]; then echo 'types: 0'; exit 0; fi\n"
                                             "touch '" + marker.getFullPathName() + "'\n"
                                             "echo 'scan: Hanger.vst3'\n"
                                             "exec sleep 30\n",
                                             false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
        zdaw::PluginScanRun::program() = script;

        zdaw::PluginScanRun run;
        run.hangTimeoutMs = 300;
        juce::StringArray files, failedFiles;
        bool done = false, complete = false;
        run.onFile = [&] (const juce::String& f) { files.add (f); };
        run.onDone = [&] (const juce::StringArray& failed, bool all) {
            done = true;
            complete = all;
            failedFiles = failed;
        };
        ASSERT_TRUE (run.start ({}));
        EXPECT_FALSE (run.start ({}));   // one at a time
        ASSERT_TRUE (ztest::pumpUntil ([&done] { return done; }, 10000));
        EXPECT_TRUE (complete);
        EXPECT_EQ (files, juce::StringArray ("Hanger.vst3"));
        EXPECT_EQ (failedFiles, juce::StringArray ("Hanger.vst3"));

        zdaw::PluginScanRun::program() = home().getChildFile ("no-such-scanner");
        auto& m = start();
        m.runScan();
        EXPECT_TRUE (m.statusText.startsWith ("Kon de plugin-scan niet starten")) << m.statusText;
    }
}
