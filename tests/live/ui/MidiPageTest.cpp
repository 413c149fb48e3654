/*
 * Drives the MIDI page and the module's MIDI wiring with fake devices, so no MIDI hardware takes
 * part. One fixture builds the page alone on a container and compares its rows, toggles, labels
 * and saved settings with the control's state. The other builds the whole main component and
 * follows a message from the control's queue to the simulator, or a switcher state to a lamp
 * message. Tests hand incoming messages straight to the control and empty its queue by calling
 * handleAsyncUpdate(), which fixes the order of events without a message loop.
 */
#include "MidiFakes.h"
#include "PageFixture.h"

#include "live/ui/SvxLook.h"
#include "live/ui/SvxMidiPage.h"
#include "tests/support/Snapshot.h"

using namespace ztest;
using svx::zavo::MidiControl;
using Binding = MidiControl::Binding;

namespace
{
    // The MIDI page on a container of its own, its MIDI control on fake devices.
    struct MidiPageTest : LivePageTest
    {
        std::shared_ptr<FakeMidiDevices> devices = std::make_shared<FakeMidiDevices>();
        svx::zui::Look look;
        std::unique_ptr<svx::MidiPage> page;

        void SetUp() override { makeCtx(); }

        // Kept out of SetUp() so that a test can fill the fake device lists first; see the toggles
        // test, which adds two inputs and an output before calling this.
        void makePage()
        {
            // The fakes go in before the page is built, so its first refresh() already lists them.
            ctx->midi.setDevices (devices);
            page = std::make_unique<svx::MidiPage> (*ctx);
            page->setLookAndFeel (&look);
            page->setSize (1340, 724);
            page->refresh();
        }

        void TearDown() override
        {
            // The look is a member of this fixture, so the page lets go of it before anything is
            // destroyed. The page then goes before the container it was built on.
            if (page != nullptr)
                page->setLookAndFeel (nullptr);
            page.reset();
            ctx.reset();
        }

        // A click as the user makes it (delivered through the message loop).
        static void click (juce::Button& b)
        {
            // triggerClick() posts a message instead of running the handler at once. The condition
            // never holds, so the loop is pumped for the full 30 ms and the click has been handled
            // on return.
            b.triggerClick();
            pumpUntil ([] { return false; }, 30);
        }

        static juce::StringArray items (juce::ComboBox& box)
        {
            juce::StringArray list;
            for (int i = 0; i < box.getNumItems(); ++i)
                list.add (box.getItemText (i));
            return list;
        }
    };
}

// Row and action share one index: learning on row 7 fills binding 7 and is saved as element a7.
// Arming a second row disarms the first, so one row waits at a time.
TEST_F (MidiPageTest, LeerMovesBetweenRowsAndTheNextNoteBindsTheArmedRow)
{
    makePage();
    ASSERT_EQ (page->rows.size(), 52);
    EXPECT_EQ (page->rows[42]->name.getText(), "T-bar (CC)");
    EXPECT_EQ (page->rows[5]->binding.getText(), "-");

    click (page->rows[5]->learnButton);
    page->refresh();
    EXPECT_EQ (page->rows[5]->learnButton.getButtonText(), "DRUK NU...");
    EXPECT_TRUE (page->rows[5]->learnButton.getToggleState());
    click (page->rows[7]->learnButton);
    page->refresh();
    EXPECT_EQ (page->rows[5]->learnButton.getButtonText(), "LEER");
    EXPECT_FALSE (page->rows[5]->learnButton.getToggleState());
    EXPECT_EQ (page->rows[7]->learnButton.getButtonText(), "DRUK NU...");

    ctx->midi.handleIncomingMidiMessage (nullptr, noteOff (1, 36));   // ignored: still waiting
    page->refresh();
    EXPECT_EQ (page->rows[7]->learnButton.getButtonText(), "DRUK NU...");
    // Sent with velocity 100, yet the label below reads 127: the page shows a pressed note as full
    // value, not its velocity.
    ctx->midi.handleIncomingMidiMessage (nullptr, noteOn (2, 36));
    // Runs the queued work here and now; the binding, the label and the file are checked without
    // pumping the loop.
    ctx->midi.handleAsyncUpdate();
    page->refresh();
    EXPECT_EQ (page->rows[7]->learnButton.getButtonText(), "LEER");
    EXPECT_EQ (page->rows[7]->binding.getText(), "Noot 36  kan. 2");
    EXPECT_EQ (page->rows[5]->binding.getText(), "-");
    EXPECT_EQ (page->lastLabel.getText(), "Laatst ontvangen:  Noot 36  kanaal 2  waarde 127");
    EXPECT_TRUE (MidiControl::file().loadFileAsString().contains ("<a7 t=\"0\" c=\"2\" n=\"36\"/>"));

    // The same LEER twice stops learning; WIS clears and saves.
    click (page->rows[9]->learnButton);
    click (page->rows[9]->learnButton);
    // -1 means that no row is learning.
    EXPECT_EQ (ctx->midi.learnIndex.load(), -1);
    click (page->rows[7]->clearButton);
    page->refresh();
    EXPECT_EQ (page->rows[7]->binding.getText(), "-");
    EXPECT_FALSE (MidiControl::file().loadFileAsString().contains ("<a7"));

    // Layout: two panels, rows 32 px apart with WIS, LEER and the binding from the right.
    ASSERT_EQ (page->panels.size(), 2u);
    EXPECT_EQ (page->panels[0].first, juce::Rectangle<int> (4, 4, 559, 716));
    EXPECT_EQ (page->panels[0].second, "MIDI-APPARATEN");
    EXPECT_EQ (page->panels[1].second, "FUNCTIES  (MIDI LEREN)");
    // Row 3 starts at 2 + 96 = 98. The holder's height is 52 * 32 = 1664, so a change in the
    // number of actions shows up here as well as in the row count.
    EXPECT_EQ (page->rows[3]->name.getY(), 2 + 32 * 3);
    EXPECT_EQ (page->rows[3]->clearButton.getRight(), page->rowHolder.getWidth());
    EXPECT_EQ (page->rows[3]->clearButton.getWidth(), 60);
    // Counted from the right edge: 60 for WIS, a gap of 6 and 110 for LEER, so LEER begins 176 px
    // in.
    EXPECT_EQ (page->rows[3]->learnButton.getRight(), page->rows[3]->clearButton.getX() - 6);
    EXPECT_EQ (page->rows[3]->learnButton.getWidth(), 110);
    EXPECT_EQ (page->rows[3]->binding.getWidth(), 150);
    EXPECT_EQ (page->rowHolder.getHeight(), 52 * 32);
}

TEST_F (MidiPageTest, WithoutDevicesOnePlaceholderAndOnlyGeen)
{
    makePage();
    ASSERT_EQ (page->inputToggles.size(), 1);
    EXPECT_EQ (page->inputToggles[0]->getButtonText(), "Geen MIDI-ingangen gevonden");
    EXPECT_FALSE (page->inputToggles[0]->isEnabled());
    // The placeholder has an entry in toggleIds too, which keeps that list as long as the toggles.
    EXPECT_EQ (page->toggleIds, juce::StringArray { "" });
    EXPECT_EQ (items (page->outputBox), juce::StringArray { "(geen)" });
    // Item ids start at 1 with "(geen)", since a ComboBox uses 0 for no selection. The first real
    // device therefore has id 2, the value the next test selects.
    EXPECT_EQ (page->outputBox.getSelectedId(), 1);
    EXPECT_EQ (page->lastLabel.getText(), "Laatst ontvangen:  Nog niets ontvangen");
    EXPECT_EQ (page->helpLabel.getText(), svx::MidiPage::helpText());
}

TEST_F (MidiPageTest, InputTogglesAndTheOutputChoiceOpenAndCloseDevices)
{
    devices->inputList.add ({ "Pads", "in-pads" });
    devices->inputList.add ({ "Faders", "in-faders" });
    devices->outputList.add ({ "Lamps", "out-lamps" });
    makePage();
    ASSERT_EQ (page->inputToggles.size(), 2);
    EXPECT_EQ (page->inputToggles[1]->getButtonText(), "Faders");
    EXPECT_EQ (items (page->outputBox), (juce::StringArray { "(geen)", "Lamps" }));

    // Clicking a toggle does three things at once: the id joins the control's list, the port is
    // opened and the choice is saved.
    click (*page->inputToggles[1]);
    EXPECT_EQ (ctx->midi.inputDeviceIds, juce::StringArray { "in-faders" });
    EXPECT_EQ (ctx->midi.openInputCount(), 1);
    EXPECT_TRUE (MidiControl::file().loadFileAsString().contains ("inputs=\"in-faders\""));

    // A synchronous notification runs the page's change handler inside this call, so the output is
    // open by the next line.
    page->outputBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (ctx->midi.outputDeviceId, "out-lamps");
    ASSERT_TRUE (ctx->midi.outputOpen());
    ctx->midi.setBinding (3, { 0, 0, 50 });
    ctx->midi.setLed (3, true);
    ASSERT_EQ (devices->sent.size(), 1u);

    // "(geen)" closes the output; back to the device, the lamp already on is not sent again.
    page->outputBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (ctx->midi.outputOpen());
    EXPECT_EQ (ctx->midi.outputDeviceId, "");
    // This opens a new fake output, but both outputs record into the same list, so the count
    // carries on from 1. It stays there because the control remembers the lamp's state while the
    // output is closed.
    page->outputBox.setSelectedId (2, juce::sendNotificationSync);
    ctx->midi.setLed (3, true);
    EXPECT_EQ (devices->sent.size(), 1u);

    // A device plugged in later shows after OPNIEUW ZOEKEN, with the choice kept.
    devices->inputList.add ({ "Later", "in-later" });
    // The second click on the same toggle switches that input off again.
    click (*page->inputToggles[1]);
    // Forces the toggle on without telling the control, so the two disagree; refresh() must put it
    // back to off.
    page->inputToggles[1]->setToggleState (true, juce::dontSendNotification);
    page->refresh();
    EXPECT_FALSE (page->inputToggles[1]->getToggleState());   // refresh follows the control
    click (page->rescanButton);
    ASSERT_EQ (page->inputToggles.size(), 3);
    EXPECT_EQ (page->outputBox.getSelectedId(), 2);
}

TEST_F (MidiPageTest, ClockReadOutShowsTheTempoWhileTheClockIsFresh)
{
    makePage();
    ctx->midi.clockBpm = 120.04f;
    // The beat clock stands still at the test's value, so the last tick is exactly 999 ms old.
    // Moving the clock on by 2 ms makes it 1001 ms old, which puts the limit for a fresh clock
    // between the two.
    atem().extBeatTime = beatMs.load() - 999.0;
    page->refresh();
    EXPECT_EQ (page->clockLabel.getText(), "MIDI clock:  120.0 BPM");
    beatMs = beatMs.load() + 2.0;
    page->refresh();
    EXPECT_EQ (page->clockLabel.getText(), "MIDI clock:  geen signaal");
}

TEST_F (MidiPageTest, SnapshotWithBindingsAndOneRowLearning)
{
    makePage();
    // A binding is type, channel, number: type 0 is a note and 1 a controller. Row 9 gets note 40
    // on channel 10, row 42 controller 7 on channel 1.
    ctx->midi.setBinding (0, { 0, 0, 36 });
    ctx->midi.setBinding (9, { 0, 10, 40 });
    ctx->midi.setBinding (42, { 1, 1, 7 });
    ctx->midi.learnIndex = 3;
    // A note-off does not end learning, so row 3 is still armed in the picture; a note-on would
    // have bound it.
    ctx->midi.handleIncomingMidiMessage (nullptr, noteOff (10, 36));
    ctx->midi.clockBpm = 128.0f;
    // Gives the last tick an age of 0 ms, so the tempo is shown.
    atem().extBeatTime = beatMs.load();
    page->refresh();
    EXPECT_EQ (page->rows[3]->learnButton.getButtonText(), "DRUK NU...");
    const auto shot = saveSnapshot (*page, "LiveMidiPage", 1340, 724);
    EXPECT_EQ (shot.getWidth(), 1340);
}

//==============================================================================
namespace
{
    // The module's MIDI wiring: actions read at the simulator, lamps at a fake output.
    struct MidiActionsTest : LivePageTest
    {
        std::shared_ptr<FakeMidiDevices> devices = std::make_shared<FakeMidiDevices>();
        std::unique_ptr<svx::MainComponent> m;
        juce::StringArray keys;

        void SetUp() override
        {
            m = make();
            // Key presses are collected in the test's list and reported as successful instead of
            // being sent on.
            auto& resolve = m->ctx.resolve;
            resolve.onSendKey = [this] (const juce::String& k) {
                keys.add (k);
                return true;
            };
            // The version from ModuleTest is named because LivePageTest hides it with one that
            // drives ctx. This fixture never calls makeCtx(), so ctx is null here and the
            // inherited atem(), report() and connect() must not be used; client() and apply() take
            // their place.
            ASSERT_TRUE (ModuleTest::passUntil (*m, [this] { return client().connected.load() && client().sessionReady.load(); }));
            // Drops what the handshake sent, so that later checks see just the commands a test
            // causes.
            sim.clear();
        }
        // Destroyed here rather than with the members: keys is declared after m and would go
        // first, while the key callback still refers to it.
        void TearDown() override { m.reset(); }

        svx::zatem::AtemClient& client() { return m->ctx.atem; }
        void apply (const Sim::Record& r) { client().handleCommand (r.code.toRawUTF8(), r.payload.data(), (int) r.payload.size()); }

        // Runs the action through the control's queue, as a press or a fader move would.
        void act (int action, int ccValue = 127)
        {
            // The controller number equals the action's index, so actions do not collide. Channel
            // 0 in the binding accepts the message on channel 1. The binding stays in place
            // afterwards and replaces any note the test had bound to this action.
            m->ctx.midi.setBinding (action, { 1, 0, action });
            m->ctx.midi.handleIncomingMidiMessage (nullptr, cc (1, action, ccValue));
            m->ctx.midi.handleAsyncUpdate();
        }

        // Waits for a command with this code and returns the last match seen. Clearing the
        // simulator afterwards keeps the same command from satisfying the next call, and lets
        // nothingSent() start from an empty record.
        Sim::Record sentOne (const juce::String& code)
        {
            Sim::Record found;
            EXPECT_TRUE (sim.waitFor ([&] (const std::vector<Sim::Datagram>& ds) {
                for (const auto& d : ds)
                    if (d.isCommand())
                        for (const auto& r : d.records)
                            if (r.code == code)
                                found = r;
                return found.code == code;
            })) << code;
            sim.clear();
            return found;
        }
        static int s32 (const Bytes& b, size_t at)
        {
            // Most significant byte first. The bytes are joined as unsigned and then cast, so FF
            // FF D8 F0 becomes -10000.
            return (int) (((juce::uint32) b[at] << 24) | ((juce::uint32) b[at + 1] << 16) | ((juce::uint32) b[at + 2] << 8) | b[at + 3]);
        }
    };
}

TEST_F (MidiActionsTest, DispatchSendsTheSwitchersCommands)
{
    for (auto [action, code] : { std::pair<int, const char*> { 0, "DCut" }, { 1, "DAut" }, { 2, "FtbA" }, { 6, "RcTM" },
                                 { 7, "StrR" }, { 35, "MAct" } })
    {
        act (action);
        const auto r = sentOne (code);
        if (action == 6 || action == 7)
        {
            EXPECT_EQ (r.payload[0], 1) << code;   // on, as nothing was reported on
        }
        if (action == 35)
        {
            EXPECT_EQ (r.payload[1], 1);
        }
    }

    // The T-bar at 64, the master fader law at 127, 64, 1 and 0.
    act (42, 64);
    // 64 / 127 * 10000 = 5039.4, sent as 5039.
    EXPECT_EQ (u16 (sentOne ("CTPs").payload, 2), 5039);
    // The levels fit -6000 + 7000 * v^0.6 with v = value / 127: 64 gives -1360 and 1 gives -5617.
    // Zero stands apart at -10000 instead of the curve's end at -6000.
    for (auto [value, level] : { std::pair<int, int> { 127, 1000 }, { 64, -1360 }, { 1, -5617 }, { 0, -10000 } })
    {
        act (43, value);
        EXPECT_EQ (s32 (sentOne ("CFMP").payload, 12), level) << value;
    }
    // Exactly one half cannot be reached by a controller, whose nearest values are 63 / 127 and 64
    // / 127, so the law is called directly.
    EXPECT_EQ (svx::MainComponent::faderLevel (0.5f), -1382);

    // Program 3 and 5 with inputs 1, 2, 5 and 6 named both select 5; Program 6 falls back to 6.
    for (int id : { 1, 2, 5, 6 })
        apply (inputName (id, "CAM " + juce::String (id)));
    // Program 1 is action 9. The number counts through the named inputs, so Program 3 takes the
    // third, which is 5. Beyond the fourth there is none left to count, and the number itself is
    // used: 5 for Program 5, 6 for Program 6.
    for (auto [action, source] : { std::pair<int, int> { 11, 5 }, { 13, 5 }, { 14, 6 }, { 9, 1 } })
    {
        act (action);
        EXPECT_EQ (u16 (sentOne ("CPgI").payload, 2), source) << action;
    }
    // Preview 3 follows the same rule, with Preview 1 at action 17.
    act (19);
    EXPECT_EQ (u16 (sentOne ("CPvI").payload, 2), 5);

    // Audio faders past the sources the switcher reported send nothing.
    const auto r = Sim::sourceReport ({ 2, -65280 });
    client().handleCommand ("FASP", r.payload.data(), (int) r.payload.size());
    act (44, 127);
    const auto fader = sentOne ("CFSP");
    EXPECT_EQ (s32 (fader.payload, 40), 1000);
    act (45, 127);
    EXPECT_TRUE (nothingSent());

    // AUTO BEAT and Resolve act in the module.
    act (3);
    EXPECT_TRUE (client().autoSwitch.load());
    act (28);
    EXPECT_EQ (m->ctx.resolve.currentCam.load(), 4);
    act (8);
    // Choosing the camera already sent one key, so the key of action 8 is the second.
    EXPECT_EQ (keys.size(), 2);
    EXPECT_EQ (keys[1], m->ctx.resolve.keys[9]);
}

TEST_F (MidiActionsTest, LampsFollowTheSwitcherInOrderAndTapFlashesOnTheBeat)
{
    auto& midi = m->ctx.midi;
    midi.setDevices (devices);
    devices->outputList.add ({ "Lamps", "out" });
    midi.outputDeviceId = "out";
    // Opens the output named just before; the id and the device list must be set by then.
    midi.reopen();
    // Each action gets the note of its own index, so a recorded note number names the lamp.
    for (int a = 0; a < MidiControl::actionCount; ++a)
        midi.setBinding (a, { 0, 0, a });

    apply (programInput (1));
    apply (previewInput (2));
    apply (dskState (0, true));
    apply (fadeState (true, false));
    client().recording = true;
    client().autoSwitch = true;
    client().streaming = true;
    client().inTransition = true;
    client().currentBeat = 4.1;
    m->ctx.resolve.currentCam = 3;
    m->tick();

    juce::Array<int> notes;
    for (const auto& msg : devices->sent)
        notes.add (msg.getVelocity() > 0 ? msg.getNoteNumber() : -msg.getNoteNumber());
    // In order: program 1, preview 2, Resolve camera 3, AUTO BEAT, the keyer, recording,
    // streaming, fade to black, the transition, TAP. A lamp switched off would show as a negative
    // number, so the list also proves that dark lamps are not sent on the first tick.
    EXPECT_EQ (notes, (juce::Array<int> { 9, 18, 27, 3, 5, 6, 7, 2, 1, 4 }));

    devices->sent.clear();
    // With nothing changed, a tick sends nothing: lamps go out on a change of state.
    m->tick();
    EXPECT_TRUE (devices->sent.empty());

    // TAP is lit 0.1 into the beat and dark at 0.3.
    client().currentBeat = 4.3;
    m->tick();
    ASSERT_EQ (devices->sent.size(), 1u);
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 4);
    EXPECT_EQ (devices->sent[0].getVelocity(), 0);

    client().autoSwitch = false;
    client().currentBeat = 5.1;
    devices->sent.clear();
    m->tick();
    ASSERT_EQ (devices->sent.size(), 1u);   // AUTO BEAT off, TAP stays dark
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 3);

    // A camera chosen by MIDI moves the Resolve lamps.
    devices->sent.clear();
    act (31);
    m->tick();
    ASSERT_EQ (devices->sent.size(), 2u);
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 27);
    EXPECT_EQ (devices->sent[0].getVelocity(), 0);
    // act() has rebound action 31 to controller 31. getNoteNumber() reads the first data byte of
    // either kind of message, so the check holds for a controller too.
    EXPECT_EQ (devices->sent[1].getNoteNumber(), 31);
}

TEST_F (MidiActionsTest, ClockTicksAdvanceAutoBeatsClockAndStartRestartsIt)
{
    auto& midi = m->ctx.midi;
    // Values away from their reset state, so that the effect of the start message can be seen.
    client().extBeat = 10.0;
    client().nextCutBeat = 12.0;
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiStart());
    EXPECT_EQ (client().extBeat.load(), 0.0);
    EXPECT_EQ (client().nextCutBeat.load(), -1.0);
    for (int i = 0; i < 48; ++i)
        midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock());
    // MIDI clock runs at 24 ticks per quarter note, so 48 ticks are 2 beats. No
    // handleAsyncUpdate() is needed: ticks are counted as they arrive.
    EXPECT_NEAR (client().extBeat.load(), 2.0, 1e-9);
    // This module runs without the test's beat clock, hence the wide tolerance.
    EXPECT_NEAR (client().extBeatTime.load(), client().beatNow(), 1000.0);
}

TEST_F (MidiActionsTest, AResolveCameraFromMidiLightsItsLampAndButtonAndTheMiniPanelMovesBoth)
{
    auto& midi = m->ctx.midi;
    midi.setDevices (devices);
    devices->outputList.add ({ "Lamps", "out" });
    midi.outputDeviceId = "out";
    midi.reopen();
    // Just the nine camera actions are bound, so the message counts below concern camera lamps
    // alone.
    for (int a = 25; a <= 33; ++a)
        midi.setBinding (a, { 0, 0, a });
    m->showPage (5);
    auto& page = dynamic_cast<svx::ResolvePage&> (*m->pages[5]);

    act (28);   // Resolve CAM 4
    m->tick();
    ASSERT_EQ (devices->sent.size(), 1u);
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 28);
    // camButtons counts from 0: index 3 is CAM 4, whose lamp is note 25 + 3 = 28.
    EXPECT_TRUE (page.buttons.camButtons[3]->getToggleState());

    m->ctx.openMiniPanel();
    ASSERT_NE (m->miniPanel, nullptr);
    devices->sent.clear();
    m->miniPanel->buttons.camButtons[5]->triggerClick();
    // The click arrives through the message loop, so the camera changes some time after
    // triggerClick() returns.
    ASSERT_TRUE (pumpUntil ([this] { return m->ctx.resolve.currentCam.load() == 6; }, 2000));
    m->tick();
    ASSERT_EQ (devices->sent.size(), 2u);
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 28);
    EXPECT_EQ (devices->sent[0].getVelocity(), 0);
    EXPECT_EQ (devices->sent[1].getNoteNumber(), 30);
    EXPECT_TRUE (page.buttons.camButtons[5]->getToggleState());
    EXPECT_FALSE (page.buttons.camButtons[3]->getToggleState());
}
