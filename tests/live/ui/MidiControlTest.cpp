/*
 * Checks how a MIDI control turns incoming messages into numbered actions, measures a MIDI clock,
 * learns and saves bindings, and lights lamps on an output. Messages enter through
 * handleIncomingMidiMessage, either straight from the test or through a fake or virtual input.
 * Clock and start callbacks run at once, while button and fader actions wait until
 * handleAsyncUpdate or the polling message loop hands them to onAction. Bindings, device ids and
 * learning are public state of the control, and its constructor reads them from the settings file,
 * so a test that writes that file must build the control again.
 */
#include "MidiFakes.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

using namespace ztest;
using svx::zavo::MidiControl;
using Binding = MidiControl::Binding;

namespace
{
    // A MIDI control on fake devices and the test's clock, with every delivered action recorded.
    struct MidiControlTest : TempHomeTest
    {
        std::shared_ptr<FakeMidiDevices> devices = std::make_shared<FakeMidiDevices>();
        // Atomic because the control reads the time inside whichever thread delivers a clock tick.
        std::atomic<double> nowMs { 1000.0 };
        std::unique_ptr<MidiControl> midi;
        std::vector<std::pair<int, float>> delivered;

        void SetUp() override { make(); }

        // Builds a fresh control, which loads the settings file and opens the devices named there.
        // Devices must therefore be listed and the file written before the call. Only onAction is
        // connected again; a test that needs onClock or onStart sets it on the new control.
        void make()
        {
            midi = std::make_unique<MidiControl> (devices, [this] { return nowMs.load(); });
            midi->onAction = [this] (int a, float v) { delivered.emplace_back (a, v); };
        }

        // Calls the input callback on the test's own thread, so the effects of the callback are
        // complete on return, but actions still wait for handleAsyncUpdate.
        void feed (std::initializer_list<juce::MidiMessage> list)
        {
            for (const auto& m : list)
                midi->handleIncomingMidiMessage (nullptr, m);
        }

        // Moves the time first and then sends the tick, so advanceMs is exactly the interval the
        // control measures.
        void tick (double advanceMs)
        {
            nowMs = nowMs.load() + advanceMs;
            feed ({ juce::MidiMessage::midiClock() });
        }

        juce::String file() const { return MidiControl::file().loadFileAsString(); }
    };
}

TEST_F (MidiControlTest, ClockSettlesAtItsTempoAndIgnoresTheFirstTickAndIntervalsOutsideTwoTo200Ms)
{
    // Counts callbacks, not measured intervals: a tick whose interval is ignored for the tempo may
    // still be passed on.
    int clocks = 0;
    midi->onClock = [&clocks] { ++clocks; };

    tick (0.0);   // the first tick only records the time
    EXPECT_EQ (midi->clockBpm.load(), 0.0f);
    EXPECT_EQ (clocks, 1);
    // MIDI clock runs at 24 ticks per quarter note, so 120 BPM means 60000 / 2880 = 20.833 ms per
    // tick. An average that started at zero would still read about 140 BPM after 48 ticks.
    for (int i = 0; i < 48; ++i)
        tick (60000.0 / (120.0 * 24.0));
    EXPECT_NEAR (midi->clockBpm.load(), 120.0f, 0.01f);
    EXPECT_EQ (clocks, 49);

    // Exactly 2 ms and exactly 200 ms change nothing; a pause's first interval neither.
    nowMs = 100000.0;
    // The jump to 100000 makes this interval about 98000 ms, which must be dropped like the ones
    // below.
    tick (0.0);
    for (double d : { 2.0, 200.0, 1.0, 5000.0 })
    {
        // An ignored tick still becomes the starting point of the next interval. Without that, the
        // 10 ms tick after this loop would be measured from before the 5000 ms pause and be
        // dropped as well.
        tick (d);
        EXPECT_NEAR (midi->clockBpm.load(), 120.0f, 0.01f) << d;
    }
    // A new tempo is followed smoothly (0.96 of the old interval, 0.04 of the new).
    tick (10.0);
    // 0.96 * 20.833 + 0.04 * 10 = 20.4 ms, which is about 122.5 BPM.
    const double interval = 0.96 * (60000.0 / 2880.0) + 0.04 * 10.0;
    EXPECT_NEAR (midi->clockBpm.load(), 60000.0 / (interval * 24.0), 0.01);

    int starts = 0;
    midi->onStart = [&starts] { ++starts; };
    // Of these three transport messages, one may call onStart; stop and continue must not count as
    // a start.
    feed ({ juce::MidiMessage::midiStart(), juce::MidiMessage::midiStop(), juce::MidiMessage::midiContinue() });
    EXPECT_EQ (starts, 1);
    midi->handleAsyncUpdate();
    // Clock and transport messages queue no action and leave the text of the last message alone,
    // so a running clock cannot push out the note or controller shown there.
    EXPECT_TRUE (delivered.empty());
    EXPECT_EQ (midi->getLastMessage(), "Nog niets ontvangen");
}

TEST_F (MidiControlTest, TicksFromTwoInputThreadsAreMeasuredInTheOrderTheyArrive)
{
    // Each read of the clock moves it 10 ms on: ticks measured under one lock see only 10 ms steps.
    std::atomic<int> reads { 0 };
    // If the time were read outside the lock, two threads could apply their readings in swapped
    // order, giving a 20 ms or a negative step.
    midi = std::make_unique<MidiControl> (devices, [&reads] { return 1000.0 + 10.0 * reads.fetch_add (1); });
    std::atomic<int> clocks { 0 };
    midi->onClock = [&clocks] { ++clocks; };
    std::vector<std::unique_ptr<FakeMidiDevices::Input>> ins;
    for (int i = 0; i < 2; ++i)
    {
        ins.push_back (std::make_unique<FakeMidiDevices::Input> (*midi, *devices));
        ins.back()->messages.assign (2000, juce::MidiMessage::midiClock());
    }
    for (auto& in : ins)
        in->startThread();
    // Both threads must have ended before the totals are compared; the wait is at most 10 s for
    // each.
    for (auto& in : ins)
        in->stopThread (10000);
    EXPECT_EQ (clocks.load(), 4000);
    // 60000 / (10 * 24) = 250. A single 20 ms step would move the average to 10.4 ms, about 240
    // BPM, and a few thousand further ticks would hide it, so a swap shows here when it falls near
    // the end.
    EXPECT_FLOAT_EQ (midi->clockBpm.load(), 250.0f);
}

TEST_F (MidiControlTest, ButtonsFireOnPressOnlyAndFadersAlsoAtZero)
{
    // A binding holds kind, channel and number, in that order. Kind 0 is a note and kind 1 a
    // controller; channel 0 matches every channel.
    midi->setBinding (0, { 0, 0, 36 });    // CUT on note 36, any channel
    midi->setBinding (5, { 1, 2, 20 });    // LOGO on CC 20, channel 2
    midi->setBinding (44, { 1, 0, 20 });   // Audio fader 1 on CC 20, any channel

    // A note on with velocity 0 is a release by MIDI convention, so one press comes out of these
    // three messages. The last message text still follows the release, before anything is
    // delivered.
    feed ({ noteOn (10, 36), noteOff (10, 36), noteOn (3, 36, 0) });
    EXPECT_EQ (midi->getLastMessage(), "Noot 36  kanaal 3  waarde 0");
    midi->handleAsyncUpdate();
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0], std::make_pair (0, 1.0f));

    delivered.clear();
    // CC 20 on channel 2 matches both action 5 and action 44. Value 0 is no press for the button,
    // but it is a real position for the fader.
    feed ({ cc (2, 20, 0) });
    midi->handleAsyncUpdate();
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0], std::make_pair (44, 0.0f));

    delivered.clear();
    feed ({ cc (1, 20, 64) });   // channel 1: the fader only
    EXPECT_EQ (midi->getLastMessage(), "CC 20  kanaal 1  waarde 64");
    midi->handleAsyncUpdate();
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].first, 44);
    // Controller values are scaled by 127, so 64 gives about 0.504 and 127 gives exactly 1.
    EXPECT_FLOAT_EQ (delivered[0].second, 64.0f / 127.0f);

    // Pitch bend, aftertouch and program changes are not received.
    delivered.clear();
    // The program change and the aftertouch carry number 36, to which action 0 is bound, so
    // matching on the number alone would fire it.
    feed ({ juce::MidiMessage::pitchWheel (1, 100), juce::MidiMessage::programChange (1, 36),
            juce::MidiMessage::aftertouchChange (1, 36, 20) });
    midi->handleAsyncUpdate();
    EXPECT_TRUE (delivered.empty());
    EXPECT_EQ (midi->getLastMessage(), "CC 20  kanaal 1  waarde 64");
}

TEST_F (MidiControlTest, ABatchDeliversAFadersNewestValueOnlyAndEveryButtonPressWithoutAllocating)
{
    devices->inputList.add ({ "Pads", "pads-id" });
    midi->inputDeviceIds.add ("pads-id");
    // Changing the id list opens nothing by itself; reopen applies it to the devices present.
    midi->reopen();
    ASSERT_EQ (midi->openInputCount(), 1);
    ASSERT_TRUE (devices->opened["pads-id"]->started.load());
    midi->setBinding (42, { 1, 0, 7 });
    midi->setBinding (0, { 0, 0, 36 });

    std::vector<juce::MidiMessage> batch;
    // Ten fader values from 10 to 100, with a press after 30 and another after 80.
    for (int v = 10; v < 110; v += 10)
    {
        batch.push_back (cc (1, 7, v));
        if (v == 30 || v == 80)
            batch.push_back (noteOn (1, 36));
    }
    devices->opened["pads-id"]->deliver (batch);
    ASSERT_TRUE (pumpUntil ([this] { return delivered.size() >= 3; }, 2000));   // the poll delivers
    ASSERT_EQ (delivered.size(), 3u);
    // Both presses come before the fader, although fader moves arrived ahead of them. The nine
    // older fader values are gone and 100 / 127 remains.
    EXPECT_EQ (delivered[0].first, 0);
    EXPECT_EQ (delivered[1].first, 0);
    EXPECT_EQ (delivered[2].first, 42);
    EXPECT_FLOAT_EQ (delivered[2].second, 100.0f / 127.0f);

    // The input callback allocates nothing, also when learning.
    const auto note = noteOn (1, 36), clock = juce::MidiMessage::midiClock(), fader = cc (1, 7, 5);
    int allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            for (const auto* m : { &note, &clock, &fader })
                midi->handleIncomingMidiMessage (nullptr, *m);
        midi->learnIndex = 9;
        midi->handleIncomingMidiMessage (nullptr, note);
        // Read inside the scope and checked after it, so that whatever the test framework
        // allocates is not counted.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    // Learning stores the channel the note came in on, not 0 for any.
    EXPECT_EQ (midi->getBinding (9), (Binding { 0, 1, 36 }));
}

TEST_F (MidiControlTest, LearningReplacesAConflictingBindingAndIsSavedOnTheMessageThread)
{
    midi->setBinding (1, { 0, 0, 36 });
    midi->learnIndex = 3;

    auto in = std::make_unique<FakeMidiDevices::Input> (*midi, *devices);
    in->deliver ({ noteOff (10, 36) });   // a note off never teaches
    EXPECT_EQ (midi->learnIndex.load(), 3);
    in->deliver ({ noteOn (10, 36) });
    EXPECT_EQ (midi->learnIndex.load(), -1);
    // The old binding took note 36 on any channel, so it overlaps channel 10. Left in place, one
    // press would trigger both actions.
    EXPECT_EQ (midi->getBinding (1), Binding {});
    EXPECT_EQ (midi->getBinding (3), (Binding { 0, 10, 36 }));
    EXPECT_FALSE (MidiControl::file().exists());   // not written on the input thread

    midi->handleAsyncUpdate();
    EXPECT_TRUE (delivered.empty());   // the learning press triggers nothing
    // The element name carries the action id, so a3 is action 3. Unbound actions are not written,
    // which is why a1 is missing.
    EXPECT_TRUE (file().contains ("<a3 t=\"0\" c=\"10\" n=\"36\"/>")) << file();
    EXPECT_FALSE (file().contains ("<a1 "));

    // A controller teaches too; learning that was stopped meanwhile teaches nothing.
    midi->learnIndex = 43;
    // Value 0 teaches here, unlike a note release, since a fader may well rest at the bottom.
    feed ({ cc (4, 7, 0) });
    EXPECT_EQ (midi->getBinding (43), (Binding { 1, 4, 7 }));
    // 99 lies past the last action. The message ends the learning and must not store a binding
    // anywhere.
    midi->learnIndex = 99;
    feed ({ cc (4, 8, 9) });
    EXPECT_EQ (midi->learnIndex.load(), -1);
    for (int i = 0; i < MidiControl::actionCount; ++i)
        EXPECT_NE (midi->getBinding (i).number, 8) << i;
}

TEST_F (MidiControlTest, MidiXmlLoadsSavesAndSurvivesDamage)
{
    MidiControl::file().getParentDirectory().createDirectory();
    // The root name is not checked, the empty id between the two bars is skipped, and a9 with an
    // unknown kind and a60 past the last action are dropped.
    ASSERT_TRUE (MidiControl::file().replaceWithText (
        "<Other inputs=\"in-a||in-b\" output=\"out-a\"><a7 t=\"1\" c=\"0\" n=\"20\"/><a9 t=\"5\" n=\"3\"/><a60 t=\"0\"/></Other>"));
    devices->inputList.add ({ "A", "in-a" });
    devices->outputList.add ({ "Lamps", "out-a" });
    make();
    EXPECT_EQ (midi->inputDeviceIds, (juce::StringArray { "in-a", "in-b" }));
    EXPECT_EQ (midi->outputDeviceId, "out-a");
    EXPECT_EQ (midi->openInputCount(), 1);   // in-b is not present, and is kept
    EXPECT_TRUE (midi->outputOpen());
    EXPECT_EQ (MidiControl::bindingText (midi->getBinding (7)), "CC 20");
    EXPECT_EQ (midi->getBinding (9), Binding {});   // no such kind

    // Stored channel 0 must also match the highest channel, 16.
    feed ({ cc (16, 20, 127) });
    midi->handleAsyncUpdate();
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].first, 7);
    EXPECT_EQ (MidiControl::actionName (delivered[0].first), "ATEM STREAM");

    midi->save();
    // Saving writes its own root name and just the entries that survived loading. Line endings are
    // made equal first, so the comparison does not depend on how the file was written.
    EXPECT_EQ (file().replace ("\r\n", "\n").trimEnd(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                       "<SorvantixMidi inputs=\"in-a|in-b\" output=\"out-a\">\n  <a7 t=\"1\" c=\"0\" n=\"20\"/>\n</SorvantixMidi>");

    ASSERT_TRUE (MidiControl::file().replaceWithText ("not <xml"));
    make();
    // An unreadable file gives an empty control. The devices are still listed, but without an id
    // nothing is opened.
    EXPECT_TRUE (midi->inputDeviceIds.isEmpty());
    EXPECT_FALSE (midi->outputOpen());
    EXPECT_EQ (midi->getBinding (7), Binding {});
}

// Bindings no message could ever match are dropped: channels 0 (any) to 16, numbers 0 to 127.
// The file goes through the guarded reader, so a processing instruction inside the root (on
// which the framework's parser loops for ever) or deep nesting reads as a damaged file.
TEST_F (MidiControlTest, MidiXmlOutsideItsRangesOrHostileBindsNothing)
{
    MidiControl::file().getParentDirectory().createDirectory();
    // a1 to a4 each step just past one limit, such as channel 17 or number 128, and a0 passes two.
    // a5 and a6 sit on the limits and must load.
    ASSERT_TRUE (MidiControl::file().replaceWithText (
        "<SorvantixMidi><a0 t=\"0\" c=\"99\" n=\"500\"/><a1 t=\"1\" c=\"17\" n=\"5\"/><a2 t=\"0\" c=\"-1\" n=\"5\"/>"
        "<a3 t=\"1\" c=\"3\" n=\"128\"/><a4 t=\"0\" c=\"1\" n=\"-1\"/>"
        "<a5 t=\"0\" c=\"16\" n=\"127\"/><a6 t=\"1\" c=\"0\" n=\"0\"/></SorvantixMidi>"));
    make();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (midi->getBinding (i), Binding {}) << i;
    EXPECT_EQ (midi->getBinding (5), (Binding { 0, 16, 127 }));
    EXPECT_EQ (midi->getBinding (6), (Binding { 1, 0, 0 }));

    // Both texts hold a usable output id and a usable a7, so a reader that kept the part before or
    // after the damage would show up in the checks below. The second also never closes its
    // elements.
    const juce::String hostile[] = {
        "<SorvantixMidi output=\"out-a\"><?p?>x<a7 t=\"1\" c=\"0\" n=\"20\"/></SorvantixMidi>",
        "<SorvantixMidi output=\"out-a\">" + juce::String::repeatedString ("<d>", 200000) + "<a7 t=\"1\" c=\"0\" n=\"20\"/>",
    };
    for (const auto& text : hostile)
    {
        ASSERT_TRUE (MidiControl::file().replaceWithText (text));
        make();
        EXPECT_TRUE (midi->outputDeviceId.isEmpty());
        EXPECT_EQ (midi->getBinding (7), Binding {});
    }
}

TEST_F (MidiControlTest, NamesAndBindingTexts)
{
    // The ids are mostly the ends of numbered runs, so a shifted run shows at once: 25 to 33 is
    // CAM 1 to 9. Saved files use the same ids, so renumbering actions would move existing
    // bindings. Ids outside 0 to 51 give an empty name.
    const std::pair<int, const char*> names[] = { { 0, "CUT" }, { 3, "AUTO BEAT aan/uit" }, { 8, "Resolve PLAY/STOP" },
                                                  { 9, "Program 1" }, { 24, "Preview 8" }, { 25, "Resolve CAM 1" },
                                                  { 33, "Resolve CAM 9" }, { 41, "Macro 8" }, { 42, "T-bar (CC)" },
                                                  { 43, "Master fader (CC)" }, { 51, "Audio fader 8" }, { 52, "" }, { -1, "" } };
    for (const auto& [id, name] : names)
        EXPECT_EQ (MidiControl::actionName (id), name) << id;

    // The channel is shown only when it is not 0, and number 0 is a valid note, distinct from the
    // empty binding.
    const std::pair<Binding, const char*> texts[] = { { {}, "-" }, { { 0, 0, 36 }, "Noot 36" }, { { 1, 1, 7 }, "CC 7  kan. 1" },
                                                      { { 0, 16, 0 }, "Noot 0  kan. 16" }, { { 1, 0, 127 }, "CC 127" } };
    for (const auto& [b, text] : texts)
        EXPECT_EQ (MidiControl::bindingText (b), text);
}

TEST_F (MidiControlTest, LampsGoOutOnChangeOnlyOnTheBindingsChannel)
{
    devices->outputList.add ({ "Lamps", "out-a" });
    midi->setBinding (5, { 0, 0, 40 });
    midi->setBinding (6, { 1, 3, 21 });
    // Were this call recorded, the same call after reopen would look unchanged and the lamp would
    // stay dark.
    midi->setLed (5, true);   // no output yet: nothing, nothing recorded
    midi->outputDeviceId = "out-a";
    midi->reopen();
    ASSERT_TRUE (midi->outputOpen());

    midi->setLed (5, true);
    midi->setLed (5, true);
    midi->setLed (6, true);
    midi->setLed (7, true);    // no binding
    midi->setLed (60, true);
    midi->setLed (5, false);
    // Three messages remain: 5 on, 6 on, 5 off. The repeated call, the unbound action 7 and id 60
    // add none.
    ASSERT_EQ (devices->sent.size(), 3u);
    EXPECT_TRUE (devices->sent[0].isNoteOn());
    // A message needs a real channel, so a binding on any channel sends on channel 1.
    EXPECT_EQ (devices->sent[0].getChannel(), 1);
    EXPECT_EQ (devices->sent[0].getNoteNumber(), 40);
    EXPECT_EQ (devices->sent[0].getVelocity(), 127);
    EXPECT_TRUE (devices->sent[1].isControllerOfType (21));
    EXPECT_EQ (devices->sent[1].getChannel(), 3);
    EXPECT_EQ (devices->sent[1].getControllerValue(), 127);
    // The raw status byte is checked because isNoteOn does not by default count velocity 0 as a
    // note on. 0x90 is note on for channel 1, where a note off would be 0x80.
    EXPECT_EQ (devices->sent[2].getRawData()[0], 0x90);   // note on, velocity 0
    EXPECT_EQ (devices->sent[2].getVelocity(), 0);

    // A new output is not sent what is recorded as on already.
    midi->reopen();
    midi->setLed (6, true);
    EXPECT_EQ (devices->sent.size(), 3u);
    EXPECT_EQ (devices->outputOpens.size(), 2);

    // An output that cannot be opened leaves the lamps dark.
    devices->unopenable.add ("out-a");
    midi->reopen();
    EXPECT_FALSE (midi->outputOpen());
    // Lamp 6 is recorded as on, so this is a real change; nothing goes out because no output is
    // open.
    midi->setLed (6, false);
    EXPECT_EQ (devices->sent.size(), 3u);
}

TEST_F (MidiControlTest, APlatformVirtualPortReachesTheControlWhereTheSequencerExists)
{
    // Without the sequencer device the framework is not asked (its failed port would be lost).
    if (! juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "no MIDI sequencer on this machine";
    auto virtualOut = juce::MidiOutput::createNewDevice ("Sorvantix test pads");
    if (virtualOut == nullptr)
        GTEST_SKIP() << "no MIDI sequencer on this machine";
    // The default constructor uses the platform's devices instead of the fakes. It replaces the
    // fixture's control, so onAction has to be connected again.
    midi = std::make_unique<MidiControl>();
    midi->onAction = [this] (int a, float v) { delivered.emplace_back (a, v); };
    // The identifier is given by the system, so the port is found by part of its name.
    for (const auto& info : juce::MidiInput::getAvailableDevices())
        if (info.name.contains ("Sorvantix test pads"))
            midi->inputDeviceIds.add (info.identifier);
    ASSERT_FALSE (midi->inputDeviceIds.isEmpty());
    midi->reopen();
    midi->setBinding (0, { 0, 0, 36 });
    virtualOut->sendMessageNow (noteOn (1, 36));
    // The note travels through the sequencer and arrives asynchronously, so the message loop is
    // run for up to 3 s until the action is delivered.
    EXPECT_TRUE (pumpUntil ([this] { return ! delivered.empty(); }, 3000));
}
