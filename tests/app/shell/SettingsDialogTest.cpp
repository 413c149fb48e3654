/*
 * Drives the settings panel against a running main component and checks each change in three
 * places: the pads and editors on the panel, the live object behind them, and the XML or text file
 * on disk. Look choices go to the settings, the VJ link fields to the Resolume config, and
 * controller bindings to the engine's MIDI map. Most cases build the panel directly on the stack,
 * and one goes through the dialog window. Editor texts and learned bindings arrive through the
 * message loop, so those checks pump the loop before they read a result. A fake OSC receiver and a
 * private JACK server stand in for the outside world.
 */
#include "ShellFixture.h"

#include "app/SettingsDialog.h"
#include "tests/engine/JackServer.h"
#include "tests/support/OscSink.h"
#include "tests/support/Snapshot.h"

#include <juce_osc/juce_osc.h>

#include <thread>

using ztest::ShellTest;

namespace
{
    // Parses the file anew on every call and returns null when it is missing or is not XML. An
    // element read earlier does not follow later saves, so a test must read again after each click
    // it wants to check.
    std::unique_ptr<juce::XmlElement> readXml (const juce::File& file) { return juce::parseXML (file); }

    // Looks at the component's own visible flag. isShowing() would be false for all of them,
    // because a panel built on the stack is never put on the desktop.
    bool shows (juce::Component& c) { return c.isVisible(); }

    using ztest::OscSink;
}

// A plain TEST without the shell fixture: the correction is a function from a config and eight
// strings to a new config, so no main component has to start.
TEST (ResolumeFieldsTest, TypedFieldsAreCorrectedIntoTheirRanges)
{
    struct Case
    {
        // The typed strings come in the order host, port, lead, layer, first column, then the
        // section, beat and bar lines. The expected numbers below stand in another order, with the
        // lead last.
        zdaw::ResolumeFields fields;
        juce::String host;
        int port, layer, firstColumn, leadMs;
    };
    // In the third row port 99999 is cut to 65535, lead 250 stays, layer 120 becomes 99 and column
    // 5000 becomes 999. A port of 0 or one that is no number falls back to 7000, while a negative
    // lead such as -4 becomes 0.
    const Case cases[] = {
        { { "", "", "", "", "", "", "", "" }, "127.0.0.1", 7000, 1, 1, 0 },
        { { "  10.0.0.7 ", "0", "999", "0", "0", "", "", "" }, "10.0.0.7", 7000, 1, 1, 500 },
        { { "host", "99999", "250", "120", "5000", "", "", "" }, "host", 65535, 99, 999, 250 },
        { { "h", "abc", "-4", "7", "12", "", "", "" }, "h", 7000, 7, 12, 0 },
        { { "h", "7001", "3", "1", "1", "", "", "" }, "h", 7001, 1, 1, 3 },
    };
    for (const auto& c : cases)
    {
        zdaw::ResolumeConfig base;
        // These two have no typed field. They are set here so that the check at the end of the
        // loop can tell a kept value from a reset one.
        base.enabled = true;
        base.mode = 1;
        const auto r = zdaw::applyResolumeFields (base, c.fields);
        EXPECT_EQ (r.host, c.host) << c.fields.host;
        EXPECT_EQ (r.port, c.port) << c.fields.port;
        EXPECT_EQ (r.layer, c.layer) << c.fields.layer;
        EXPECT_EQ (r.firstColumn, c.firstColumn) << c.fields.firstColumn;
        EXPECT_EQ (r.leadMs, c.leadMs) << c.fields.leadMs;
        EXPECT_TRUE (r.enabled && r.mode == 1) << "the other fields stay";
    }
    // The section text keeps its spaces and line end exactly as typed, while the single beat and
    // bar messages are trimmed at both ends.
    const auto lines = zdaw::applyResolumeFields ({}, { "h", "1", "0", "1", "1", " DROP = /a 1\n", "  /b 1 ", "\t/c 1\n" });
    EXPECT_EQ (lines.sectionOsc, " DROP = /a 1\n");
    EXPECT_EQ (lines.beatOsc, "/b 1");
    EXPECT_EQ (lines.barOsc, "/c 1");
}

TEST_F (ShellTest, SettingsDialogOpensAtTheChosenTabOrTheLook)
{
    auto& m = start();
    // Pairs of the tab asked for and the tab shown: -1 stands for no choice and ends at tab 1, the
    // look.
    for (const auto& [asked, shown] : { std::pair { 4, 4 }, std::pair { -1, 1 }, std::pair { 5, 5 } })
    {
        auto* panel = zdaw::showSettingsDialog (m, asked);
        ASSERT_NE (panel, nullptr);
        auto* window = panel->findParentComponentOfClass<juce::DialogWindow>();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "ZavoStudio - instellingen");
        EXPECT_EQ (panel->tab, shown);
        EXPECT_EQ (window->getContentComponent(), panel) << "the window owns the panel";
        // The panel goes with its window, so the panel pointer is dead after this line and the
        // next round starts without this dialog.
        delete window;
    }

    // The header's settings pad opens it at the look.
    m.settingsButton.onClick();
    auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getActiveTopLevelWindow());
    // The active window can be null or another window, for instance when the test has no keyboard
    // focus. Then all top-level windows are searched until a dialog turns up.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0 && window == nullptr;)
        window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
    ASSERT_NE (window, nullptr);
    auto* panel = dynamic_cast<zdaw::SettingsPanel*> (window->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->tab, 1);
    delete window;
}

TEST_F (ShellTest, SettingsPanelShowsOnlyTheControlsOfItsTab)
{
    auto& m = start();
    zdaw::SettingsPanel p (m);
    EXPECT_EQ (p.tab, 1);
    EXPECT_EQ (p.getLocalBounds(), juce::Rectangle<int> (0, 0, 900, 720));
    EXPECT_TRUE (p.tabLook.lit);
    EXPECT_TRUE (shows (*p.themeButtons[0]) && shows (p.glowButton));
    EXPECT_FALSE (shows (p.hostEditor) || shows (p.actionList) || shows (*p.devices) || shows (p.projectFolderButton));
    // The tab with id 4 is the fourth pad in the row: 250 + 3 * 106 = 568. The width of 102 in a
    // step of 106 leaves a gap of 4.
    EXPECT_EQ (p.tabResolume.getBounds(), juce::Rectangle<int> (250 + 3 * 106, 10, 102, 36));

    p.tabResolume.onClick();
    EXPECT_EQ (p.tab, 4);
    EXPECT_TRUE (p.tabResolume.lit && ! p.tabLook.lit);
    EXPECT_TRUE (shows (p.hostEditor) && shows (*p.sectionButtons[7]) && shows (p.barOscEditor));
    EXPECT_FALSE (shows (*p.themeButtons[0]));

    p.tabAudio.onClick();
    EXPECT_TRUE (shows (*p.devices));
    // Setting the height to 0 takes it out of the comparison. Only the position and the width
    // count: 900 less a margin of 16 on both sides is 868.
    EXPECT_EQ (p.devices->getBounds().withHeight (0), juce::Rectangle<int> (16, 72, 868, 0));
    p.tabController.onClick();
    EXPECT_TRUE (shows (p.actionList) && shows (p.learnButton) && ! shows (*p.devices));
    EXPECT_EQ (p.actModel.getNumRows(), 93);
}

TEST_F (ShellTest, DeviceTabSelectsOutputsOfTheEnginesDeviceManager)
{
    // The process id in the name keeps test runs at the same time on servers of their own. The
    // variable has to be set before start(), because the engine's device is looked up there.
    const auto name = "zavo-dlg-" + juce::String (getpid());
    const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", name);
    const auto serverLog = home().getChildFile ("jackd.log");
    ztest::JackServer jack (name, serverLog);
    ASSERT_TRUE (jack.failure().isEmpty()) << jack.failure();
    // A server that failed has already stopped the test above. Not started and no failure means
    // that there is no jackd, which skips the test instead of failing it.
    if (! jack.started())
        GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE (ztest::JackServer::waitUntilReady()) << serverLog.loadFileAsString();

    auto& m = start();
    auto* device = m.engine.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    {
        zdaw::SettingsPanel p (m);
        p.selectTab (0);
        ASSERT_TRUE (p.devices->isVisible());
        // The selector lists the engine's device: one of its choosers shows the open device.
        juce::StringArray shown;
        // Collects the text of every combo box at any depth. It is a std::function because the
        // lambda calls itself by name, which a plain auto lambda cannot do.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                shown.add (box->getText());
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*p.devices);
        EXPECT_TRUE (shown.contains (device->getName())) << shown.joinIntoString (" | ");
        EXPECT_TRUE (shown.contains ("JACK")) << shown.joinIntoString (" | ");
        ztest::saveSnapshot (p, "SettingsDialog_audio_jack", 900, 720);
    }
    // The local jack object ends with this test body, before the fixture lets go of the main
    // component. Closing the device here ends the engine's connection while the server still runs.
    m.engine.deviceManager.closeAudioDevice();
}

TEST_F (ShellTest, LookPadsLightFromTheSettingsAndSaveEveryClick)
{
    auto& m = start();
    zdaw::SettingsPanel p (m);
    // Joins the texts of all lit pads, so two lit at once would show as "A,B" and none as an empty
    // string. One comparison thus also proves that no other pad is lit.
    auto litAlpha = [&] {
        juce::StringArray lit;
        for (auto* b : p.alphaButtons)
            if (b->lit)
                lit.add (b->text);
        return lit.joinIntoString (",");
    };
    // A value written straight into the settings needs update() before the pads follow. 0.725
    // still lights MEDIUM, but 0.74 is too far from any pad's value and lights none.
    m.settings.panelAlpha = 0.725f;
    p.update();
    EXPECT_EQ (litAlpha(), "MEDIUM");
    m.settings.panelAlpha = 0.74f;
    p.update();
    EXPECT_EQ (litAlpha(), "");

    p.themeButtons[0]->onClick();
    p.alphaButtons[3]->onClick();
    p.dimButtons[1]->onClick();
    // The starting state is read rather than assumed, so the checks only ask that the click turned
    // it round.
    const bool glowBefore = m.settings.glow;
    p.glowButton.onClick();
    EXPECT_EQ (zdaw::look().theme, 0) << "the look is applied at once";
    EXPECT_EQ (litAlpha(), "STERK");
    EXPECT_TRUE (p.themeButtons[0]->lit && ! p.themeButtons[3]->lit);
    EXPECT_TRUE (p.dimButtons[1]->lit);
    EXPECT_EQ (p.glowButton.lit, ! glowBefore);
    auto xml = readXml (zdaw::Settings::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("theme"), 0);
    EXPECT_NEAR (xml->getDoubleAttribute ("panelAlpha"), 0.55, 1e-6);
    EXPECT_NEAR (xml->getDoubleAttribute ("photoDim"), 0.15, 1e-6);
    EXPECT_EQ (xml->getIntAttribute ("glow") != 0, ! glowBefore);

    // Photos: a built-in one at once; the own photo only for a file that exists.
    p.photoButtons[0]->onClick();
    EXPECT_EQ (m.settings.photoMode, 0);
    EXPECT_TRUE (p.photoButtons[0]->lit);
    EXPECT_EQ (readXml (zdaw::Settings::file())->getIntAttribute ("photoMode"), 0);
    // Neither an empty File nor a path without a file may change anything: the mode must still be
    // the 0 that the click above set.
    p.photoChosen ({});   // the chooser cancelled
    p.photoChosen (home().getChildFile ("gone.png"));
    EXPECT_EQ (m.settings.photoMode, 0);
    const auto photo = home().getChildFile ("mine.png");
    {
        // The inner block closes the buffered stream, so the whole PNG is on disk before the panel
        // is given the file.
        juce::Image img (juce::Image::RGB, 8, 8, true);
        juce::FileOutputStream out (photo);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (img, out));
    }
    p.photoChosen (photo);
    EXPECT_EQ (m.settings.photoMode, 3);
    EXPECT_EQ (m.settings.photoPath, photo.getFullPathName());
    EXPECT_TRUE (p.photoButtons[3]->lit);
    EXPECT_EQ (readXml (zdaw::Settings::file())->getStringAttribute ("photoPath"), photo.getFullPathName());
}

TEST_F (ShellTest, FolderPadsOpenTheirFoldersThroughThePlatformOpener)
{
    auto& m = start();
    zdaw::SettingsPanel p (m);
    p.tabFiles.onClick();
    // Removed first, so that the last of the three pads has to create its folder before opening
    // it.
    zdaw::Settings::backupFolder().deleteRecursively();
    p.projectFolderButton.onClick();
    p.exportFolderButton.onClick();
    p.backupFolderButton.onClick();
    juce::StringArray expected;
    for (const auto& f : { zdaw::Settings::projectFolder(), zdaw::Settings::exportFolder(), zdaw::Settings::backupFolder() })
        expected.add (f.getFullPathName());
    // The whole list is compared, so the order of the clicks and the number of opened folders
    // count too.
    EXPECT_EQ (opened, expected);
    EXPECT_TRUE (zdaw::Settings::backupFolder().isDirectory()) << "a missing folder is made first";
}

TEST_F (ShellTest, ResolumeTabEditsTheLinkAndWritesResolumeXml)
{
    auto& m = start();
    // This copy also serves at the end of the test: it still holds the blackOnStop value from
    // before the toggle.
    auto config = m.resolume->getConfig();
    config.firstColumn = 5;
    config.port = 7123;
    config.enabled = false;
    m.resolume->setConfig (config);
    zdaw::SettingsPanel p (m);
    p.selectTab (4);
    EXPECT_EQ (p.portEditor.getText(), "7123");
    EXPECT_EQ (p.firstColumnEditor.getText(), "5");
    EXPECT_EQ (p.resolumeOn.text, "RESOLUME UIT");
    EXPECT_FALSE (p.layerEditor.isEnabled()) << "the layer only counts for clips";

    // Three sections, first column 5.
    auto& e = m.engine;
    e.sections.clear();
    // All three sections get the same numbers, so the labels can only differ by name and by place
    // in the list.
    for (auto name : { "Intro", "Build", "Drop" })
        e.sections.push_back ({ name, 0, 8, 0, 0.0, 0.0 });
    // The column is the first column plus the index: 5 + 2 = 7 for Drop. Pads without a section
    // show "-" but keep counting, up to 5 + 7 = 12.
    EXPECT_EQ (p.sectionLabel (0), "Intro  > 5");
    EXPECT_EQ (p.sectionLabel (2), "Drop  > 7");
    EXPECT_EQ (p.sectionLabel (3), "-  > 8");
    EXPECT_EQ (p.sectionLabel (7), "-  > 12");

    // Typing takes effect at once, corrected; the editor keeps what was typed.
    p.portEditor.setText ("99999", true);
    p.leadEditor.setText ("999", true);
    // Blanks alone trim to nothing, which gives the default host.
    p.hostEditor.setText ("   ", true);
    // The editors announce their changes through the message loop.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.resolume->getConfig().leadMs == 500; }));
    EXPECT_EQ (m.resolume->getConfig().port, 65535);
    EXPECT_EQ (m.resolume->getConfig().leadMs, 500);
    EXPECT_EQ (m.resolume->getConfig().host, "127.0.0.1");
    EXPECT_EQ (p.portEditor.getText(), "99999");
    auto xml = readXml (zdaw::ResolumeConfig::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("port"), 65535);

    // Toggles.
    p.clipsButton.onClick();
    EXPECT_TRUE (p.clipsButton.lit && ! p.columnsButton.lit && p.layerEditor.isEnabled());
    const bool tempoBefore = m.resolume->getConfig().tempo;
    p.tempoToggle.onClick();
    p.blackOnStopToggle.onClick();
    // Read again, because the element from above still holds the file as it was before these
    // clicks.
    xml = readXml (zdaw::ResolumeConfig::file());
    EXPECT_EQ (xml->getIntAttribute ("mode"), 1);
    EXPECT_EQ (xml->getIntAttribute ("tempo") != 0, ! tempoBefore);
    EXPECT_EQ (xml->getIntAttribute ("blackOnStop") != 0, ! config.blackOnStop);
    EXPECT_EQ (p.tempoToggle.lit, ! tempoBefore);
}

TEST_F (ShellTest, ResolumeTestSwitchesTheLinkOnAndSendsToTheVjPc)
{
    auto& m = start();
    OscSink sink;
    ASSERT_GT (sink.port, 0);
    zdaw::SettingsPanel p (m);
    p.selectTab (4);
    p.hostEditor.setText ("127.0.0.1", true);
    p.portEditor.setText (juce::String (sink.port), true);
    // The port must have reached the link before the click below, or the test message would go to
    // the former port.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return m.resolume->getConfig().port == sink.port; }));
    const int sentBefore = m.resolume->sent.load();

    p.testButton.onClick();
    EXPECT_TRUE (m.resolume->getConfig().enabled);
    EXPECT_EQ (p.resolumeOn.text, "RESOLUME AAN");
    EXPECT_EQ (readXml (zdaw::ResolumeConfig::file())->getIntAttribute ("enabled"), 1);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return sink.addresses.size() > 0; }));
    EXPECT_GT (m.resolume->sent.load(), sentBefore);

    // A section pad launches its column and lights while it is the current one.
    int before = sink.addresses.size();
    // Pad index 1 belongs to the second column, the first column plus 1, whether or not a section
    // exists there.
    p.sectionButtons[1]->onClick();
    EXPECT_EQ (m.resolume->currentTarget(), m.resolume->getConfig().firstColumn + 1);
    EXPECT_TRUE (p.sectionButtons[1]->lit && ! p.sectionButtons[0]->lit);
    ASSERT_TRUE (ztest::pumpUntil ([&] { return sink.addresses.size() > before; }));

    // Counted again, so that messages from the section pad cannot pass for the one that the blank
    // pad sends.
    before = sink.addresses.size();
    p.blankButton.onClick();
    ASSERT_TRUE (ztest::pumpUntil ([&] { return sink.addresses.size() > before; }));
}

TEST_F (ShellTest, LearnBindsTheSelectedActionAndMovesToTheNextRow)
{
    auto& m = start();
    auto& map = m.engine.midiMap;
    zdaw::SettingsPanel p (m);
    p.selectTab (5);
    // Hands the message to the map from a second thread, as a MIDI input would. The join comes
    // before the return, so the map has handled the message when the test goes on, and the
    // captured reference stays valid.
    auto feed = [&] (const juce::MidiMessage& message) {
        std::thread midi ([&] { map.handle (message); });
        midi.join();
    };

    p.learnButton.onClick();
    EXPECT_EQ (p.message, "Kies eerst links een functie");
    // -1 means that no action is waiting for a control. Without a selected row the pad only shows
    // its hint and leaves it so.
    EXPECT_EQ (map.learnTarget.load(), -1);

    p.actionList.selectRow (0);
    p.learnButton.onClick();
    EXPECT_EQ (map.learnTarget.load(), 0);
    EXPECT_TRUE (p.learnButton.lit);
    EXPECT_TRUE (p.message.endsWith ("Deck A PLAY"));
    feed (juce::MidiMessage::controllerEvent (1, 30, 127));
    // The binding is made on the other thread, but the panel moves its selection on the message
    // thread, so the row only changes once the loop runs.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return p.actionList.getSelectedRow() == 1; }));
    EXPECT_EQ (p.message, "Gekoppeld. Kies de volgende functie en druk LEREN.");
    EXPECT_EQ (map.bindingText (0), "CC 30  kan. 1");
    EXPECT_FALSE (p.learnButton.lit);

    const int last = p.actModel.getNumRows() - 1;
    p.actionList.selectRow (last);
    p.learnButton.onClick();
    // Row numbers and action ids are not the same: the list has 93 rows, and its last, row 92,
    // stands for action 165.
    EXPECT_EQ (map.learnTarget.load(), 165);
    feed (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 100));
    ASSERT_TRUE (ztest::pumpUntil ([&] { return map.bindingText (165).isNotEmpty(); }));
    // The binding can be there before the panel has reacted to it. A little more loop time gives a
    // wrong jump to another row the chance to show.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (p.actionList.getSelectedRow(), last) << "the last row stays chosen";

    // Only the selected action loses its control; the binding learned first, for action 0, has to
    // survive.
    p.unbindButton.onClick();
    EXPECT_TRUE (map.bindingText (165).isEmpty());
    EXPECT_FALSE (map.bindingText (0).isEmpty());

    // The notification outlives the panel and then does nothing.
    auto panel = std::make_unique<zdaw::SettingsPanel> (m);
    panel.reset();
    map.learnedCallback();
}

TEST_F (ShellTest, NewMapKeepsTheBindingsAndRefusesAnEmptyName)
{
    auto& m = start();
    auto& map = m.engine.midiMap;
    // Without a panel the target is set by hand, and dispatchPending() takes the place of the
    // message loop before the binding is read.
    map.learnTarget = 100;
    std::thread midi ([&] { map.handle (juce::MidiMessage::controllerEvent (1, 8, 10)); });
    midi.join();
    map.dispatchPending();
    ASSERT_FALSE (map.bindingText (100).isEmpty());
    zdaw::SettingsPanel p (m);
    const auto lastFile = zdaw::MidiMap::folder().getChildFile ("laatste.txt");
    // Kept as text, so that a refused name can be shown to leave the remembered last map alone.
    const auto lastBefore = lastFile.loadFileAsString();

    p.newMapNamed ("   ");
    // The file that a name of blanks would give after trimming.
    EXPECT_FALSE (zdaw::MidiMap::folder().getChildFile (".xml").exists());
    EXPECT_EQ (lastFile.loadFileAsString(), lastBefore);
    EXPECT_NE (map.name, "");

    p.newMapNamed ("  Mijn Box ");
    EXPECT_EQ (map.name, "Mijn Box");
    EXPECT_TRUE (zdaw::MidiMap::folder().getChildFile ("Mijn Box.xml").existsAsFile());
    EXPECT_EQ (map.bindingText (100), "CC 8  kan. 1");
    EXPECT_EQ (p.mapBox.getText(), "Mijn Box");
    EXPECT_TRUE (p.mapBox.getNumItems() >= 1);
}

TEST_F (ShellTest, MapChooserLoadsTheChosenMapAndMakesItTheLastOne)
{
    auto& m = start();
    auto& map = m.engine.midiMap;
    // Alpha is saved before anything is bound to action 104. That binding is made under the name
    // Beta, so its absence after the switch shows that the bindings were replaced and not merged.
    map.name = "Alpha";
    ASSERT_TRUE (map.save());
    map.name = "Beta";
    map.learnTarget = 104;
    std::thread midi ([&] { map.handle (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)); });
    midi.join();
    map.dispatchPending();
    ASSERT_TRUE (map.bindingText (104).isNotEmpty());

    zdaw::SettingsPanel p (m);
    ASSERT_EQ (p.mapBox.getNumItems(), 2);
    EXPECT_EQ (p.mapBox.getItemText (0), "Alpha");
    EXPECT_EQ (p.mapBox.getText(), "Beta");
    // Item ids start at 1, since 0 means no selection in a ComboBox, so Alpha at index 0 has id 1.
    // The synchronous notification loads the map inside this call, and no pumping is needed.
    p.mapBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (map.name, "Alpha");
    EXPECT_TRUE (map.bindingText (104).isEmpty());
    EXPECT_EQ (zdaw::MidiMap::folder().getChildFile ("laatste.txt").loadFileAsString().trim(), "Alpha");
}

TEST_F (ShellTest, SettingsDialogSnapshots)
{
    auto& m = start();
    m.engine.newDefaultProject();
    auto& map = m.engine.midiMap;
    // Four learned controls, so that the picture of the controller tab shows bound rows beside
    // unbound ones.
    for (const auto& [action, cc] : { std::pair { 0, 20 }, std::pair { 3, 21 }, std::pair { 100, 22 }, std::pair { 101, 23 } })
    {
        map.learnTarget = action;
        // A structured binding cannot be captured by reference in C++17, so cc = cc makes an
        // ordinary copy for the thread.
        std::thread midi ([&, cc = cc] { map.handle (juce::MidiMessage::controllerEvent (1, cc, 100)); });
        midi.join();
        map.dispatchPending();
    }
    zdaw::SettingsPanel p (m);
    p.actionList.selectRow (2);
    // The tab ids run 0, 1, 3, 4, 5 without a 2, so they are listed here instead of counted in a
    // loop.
    const std::pair<int, const char*> tabs[] = { { 0, "audio" }, { 1, "look" }, { 3, "files" }, { 4, "resolume" },
                                                 { 5, "controller" } };
    for (const auto& [id, name] : tabs)
    {
        p.selectTab (id);
        const auto img = ztest::saveSnapshot (p, juce::String ("SettingsDialog_") + name, 900, 720);
        ASSERT_TRUE (img.isValid());
        EXPECT_EQ (img.getWidth(), 900);
    }
}
