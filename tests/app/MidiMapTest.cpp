/*
 * Tests MidiMap from learning a control to matching, saving and loading. A message enters through
 * handle on a second thread, which answers at once whether the map uses it and queues the
 * resulting action or learned control. The message thread later empties that queue and calls
 * actionCallback or learnedCallback, so the tests run the message loop before they look at actions
 * or at learned bindings. A binding also goes to a file in the temporary home, which a second map
 * then reads back.
 */
#include "app/core/MidiMap.h"
#include "platform/Files.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace
{
    // One call of actionCallback, with its arguments in the same order.
    struct Action
    {
        int id;
        float value;
        bool pressed;
        int delta;
    };

    using juce::MidiMessage;

    // A controller map in a temporary HOME, fed from a second thread as the MIDI input is.
    class MidiMapTest : public ztest::TempHomeTest
    {
    protected:
        MidiMapTest()
        {
            map.actionCallback = [this] (int id, float value, bool pressed, int delta)
            {
                // handle runs on the MIDI thread, but its actions must arrive on the message
                // thread. That is also why actions and learned need no lock.
                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                actions.push_back ({ id, value, pressed, delta });
            };
            map.learnedCallback = [this] { ++learned; };
        }

        // Hands each message to the map on a MIDI thread and returns what handle() answered.
        std::vector<bool> send (std::vector<MidiMessage> messages)
        {
            std::vector<bool> used;
            std::thread midi ([&]
            {
                for (const auto& m : messages)
                    used.push_back (map.handle (m));
            });
            // The thread writes to used by reference, so it must have ended before the list is
            // returned. The actions themselves are merely queued at this point.
            midi.join();
            return used;
        }

        bool send1 (const MidiMessage& m) { return send ({ m }).front(); }

        // Arms learning, sends one message and waits until the message thread has made the
        // binding. It compares with the count from before, so a test can call it several times. A
        // failing ASSERT leaves just this helper, and the test itself goes on.
        void learn (int action, const MidiMessage& m)
        {
            const int before = learned;
            map.learnTarget = action;
            ASSERT_TRUE (send1 (m));
            ASSERT_TRUE (ztest::pumpUntil ([&] { return learned > before; }));
        }

        // The count is the total since the test began, not the number of new actions: after three
        // actions, waiting for the next one takes pumpActions (4).
        void pumpActions (size_t count)
        {
            ASSERT_TRUE (ztest::pumpUntil ([&] { return actions.size() >= count; }));
        }

        zdaw::MidiMap map;
        std::vector<Action> actions;
        int learned = 0;
    };
}

TEST_F (MidiMapTest, LearnedFaderDeliversItsValuesAndNoLongerReachesInstruments)
{
    learn (100, MidiMessage::controllerEvent (2, 8, 10));

    // One message ends learning, and -1 means that no action is waiting for a control.
    EXPECT_EQ (map.learnTarget.load(), -1);
    EXPECT_TRUE (actions.empty()) << "the learning message triggers no action";
    ASSERT_EQ (map.getBindings().size(), 1u);
    // The fields are kind (1 for a controller, 0 for a note), channel, number and action; the
    // attributes t, c, n and a in the file follow the same order.
    EXPECT_EQ (map.getBindings()[0], (zdaw::MidiBinding { 1, 2, 8, 100 }));
    EXPECT_TRUE (map.file().existsAsFile()) << "a learned binding is saved at once";
    EXPECT_EQ (map.bindingText (100), "CC 8  kan. 2");

    std::vector<MidiMessage> sweep;
    for (int v = 0; v < 128; ++v)
        sweep.push_back (MidiMessage::controllerEvent (2, 8, v));
    for (bool used : send (sweep))
        EXPECT_TRUE (used);
    // Nothing was dispatched during the sweep, so the queue must have room for all 128 actions.
    pumpActions (128);

    for (int v = 0; v < 128; ++v)
    {
        EXPECT_EQ (actions[(size_t) v].id, 100);
        EXPECT_FLOAT_EQ (actions[(size_t) v].value, (float) v / 127.0f);
        // The upper half of the range counts as pressed: 63 is a release, 64 a press.
        EXPECT_EQ (actions[(size_t) v].pressed, v >= 64);
    }

    // Another controller, channel or message kind on the same number passes through.
    EXPECT_EQ (send ({ MidiMessage::controllerEvent (2, 9, 1), MidiMessage::controllerEvent (3, 8, 1),
                       MidiMessage::noteOn (2, 8, (juce::uint8) 100) }),
               (std::vector<bool> { false, false, false }));
}

TEST_F (MidiMapTest, LearningKeepsOneSourcePerActionAndOneActionPerSource)
{
    learn (101, MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    learn (101, MidiMessage::controllerEvent (1, 5, 127));
    // The controller replaces note 60 as the source of action 101. Below, the same controller is
    // learned for action 102, which takes it away from 101 and leaves that action without a
    // source.
    EXPECT_EQ (map.getBindings(), (std::vector<zdaw::MidiBinding> { { 1, 1, 5, 101 } }));
    EXPECT_FALSE (send1 (MidiMessage::noteOn (1, 60, (juce::uint8) 100))) << "the old source is free again";

    learn (102, MidiMessage::controllerEvent (1, 5, 0));
    EXPECT_EQ (map.getBindings(), (std::vector<zdaw::MidiBinding> { { 1, 1, 5, 102 } }));
    EXPECT_EQ (map.bindingText (101), "");

    ASSERT_TRUE (send1 (MidiMessage::controllerEvent (1, 5, 127)));
    pumpActions (1);
    EXPECT_EQ (actions[0].id, 102);

    // What was learned is what the file holds.
    zdaw::MidiMap reloaded;
    // There is no save before this: learning has written the file itself.
    EXPECT_TRUE (reloaded.load (map.name));
    EXPECT_EQ (reloaded.getBindings(), map.getBindings());
}

TEST_F (MidiMapTest, NotesDeliverPressAndReleaseAndNoteOffDoesNotEndLearning)
{
    learn (101, MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    // Note 60 is called C3 here, so the octaves start at -2: 60 / 12 - 2 = 3.
    EXPECT_EQ (map.bindingText (101), "noot C3  kan. 1");

    EXPECT_EQ (send ({ MidiMessage::noteOn (1, 60, (juce::uint8) 127), MidiMessage::noteOff (1, 60),
                       MidiMessage::noteOn (1, 60, (juce::uint8) 0) }),
               (std::vector<bool> { true, true, true }));
    pumpActions (3);
    EXPECT_TRUE (actions[0].pressed);
    EXPECT_FLOAT_EQ (actions[0].value, 1.0f);
    EXPECT_FALSE (actions[1].pressed);
    EXPECT_EQ (actions[1].value, 0.0f);
    EXPECT_FALSE (actions[2].pressed) << "a note-on with velocity 0 is a release";

    // While learning another action, releasing the bound key is matched as usual.
    map.learnTarget = 104;
    // The release of a key that was pressed earlier must not be learned as a new control, and it
    // must still reach its own action, which would otherwise stay pressed.
    EXPECT_TRUE (send1 (MidiMessage::noteOff (1, 60)));
    EXPECT_EQ (map.learnTarget.load(), 104);
    pumpActions (4);
    EXPECT_EQ (actions[3].id, 101);
    EXPECT_FALSE (send1 (MidiMessage::noteOff (1, 61))) << "an unbound note-off while learning passes through";
    EXPECT_EQ (map.learnTarget.load(), 104);
}

TEST_F (MidiMapTest, RelativeEncodersGiveTwosComplementSteps)
{
    learn (10, MidiMessage::controllerEvent (1, 20, 1));
    // The seven-bit value is read as two's complement: up to 63 it stands for itself, from 64 on
    // 128 is subtracted, so 127 gives -1, 64 gives -64 and 65 gives -63. The learning message gave
    // no action, so the first entry belongs to 127.
    send ({ MidiMessage::controllerEvent (1, 20, 127), MidiMessage::controllerEvent (1, 20, 1),
            MidiMessage::controllerEvent (1, 20, 63), MidiMessage::controllerEvent (1, 20, 64),
            MidiMessage::controllerEvent (1, 20, 65) });
    pumpActions (5);
    const int expected[] = { -1, 1, 63, -64, -63 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (actions[i].delta, expected[i]);
}

TEST_F (MidiMapTest, OtherMessagesNeverMatchNorLearn)
{
    map.learnTarget = 100;
    // Learning is armed here, so each of these messages could be taken for a control by mistake;
    // all must pass through and leave it armed.
    EXPECT_EQ (send ({ MidiMessage::pitchWheel (1, 9000), MidiMessage::aftertouchChange (1, 60, 40),
                       MidiMessage::channelPressureChange (1, 30), MidiMessage::programChange (1, 3),
                       MidiMessage::midiClock(), MidiMessage::midiStart() }),
               (std::vector<bool> (6, false)));
    EXPECT_EQ (map.learnTarget.load(), 100);
    EXPECT_TRUE (map.getBindings().empty());
}

TEST_F (MidiMapTest, ClearRemovesEveryBindingOfTheActionAndSaves)
{
    const auto f = map.folder().getChildFile ("Mijn controller.xml");
    // Action 140 has two sources here. Learning keeps one source per action, so such a map has to
    // be written by hand.
    f.replaceWithText ("<ZavoStudioMidiMap><B t=\"1\" c=\"1\" n=\"7\" a=\"140\"/>"
                       "<B t=\"0\" c=\"1\" n=\"36\" a=\"140\"/><B t=\"1\" c=\"1\" n=\"8\" a=\"100\"/></ZavoStudioMidiMap>");
    ASSERT_TRUE (map.load ("Mijn controller"));
    ASSERT_EQ (map.getBindings().size(), 3u);

    map.clear (140);
    EXPECT_EQ (map.getBindings(), (std::vector<zdaw::MidiBinding> { { 1, 1, 8, 100 } }));
    // Checks that the matching in handle follows the change too, and not just the list from
    // getBindings.
    EXPECT_FALSE (send1 (MidiMessage::controllerEvent (1, 7, 100)));
    EXPECT_TRUE (send1 (MidiMessage::controllerEvent (1, 8, 100)));

    zdaw::MidiMap reloaded;
    // clear has saved the map itself, so a fresh load shows the same bindings.
    reloaded.load ("Mijn controller");
    EXPECT_EQ (reloaded.getBindings(), map.getBindings());
}

TEST_F (MidiMapTest, MapFilesReadAsWrittenWithDefaultsAndFirstBindingWins)
{
    const auto f = map.folder().getChildFile ("Box.xml");
    f.replaceWithText ("<?xml version=\"1.0\"?><Anything name=\"ignored\">"
                       "<B t=\"1\" c=\"3\" n=\"4\" a=\"-1\"/>"     // binds CC 4 on channel 3 to nothing
                       "<B t=\"1\" c=\"3\" n=\"4\" a=\"100\"/>"    // shadowed by the first
                       "<Other/><B/>"                              // defaults: note 0, channel 1, action 0
                       "<B t=\"7\" c=\"99\" n=\"500\" a=\"12345\"/>" // kept, never matches
                       "</Anything>");
    ASSERT_TRUE (map.load ("Box"));
    // The name comes from the argument of load; the name attribute in the file and its root tag
    // play no part.
    EXPECT_EQ (map.name, "Box");
    EXPECT_EQ (map.getBindings(), (std::vector<zdaw::MidiBinding> {
                                      { 1, 3, 4, -1 }, { 1, 3, 4, 100 }, { 0, 1, 0, 0 }, { 7, 99, 500, 12345 } }));

    // The first binding for this controller leads to action -1, so the message passes through and
    // the second one, with action 100, is not reached.
    EXPECT_FALSE (send1 (MidiMessage::controllerEvent (3, 4, 50)));
    // Matches the empty B element, whose defaults are note 0 on channel 1.
    EXPECT_TRUE (send1 (MidiMessage::noteOn (1, 0, (juce::uint8) 50)));
    pumpActions (1);
    EXPECT_EQ (actions[0].id, 0);

    // Saving keeps every binding, including the ones that cannot match, and names the map.
    ASSERT_TRUE (map.save());
    auto xml = juce::parseXML (map.file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoStudioMidiMap");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Box");
    EXPECT_TRUE (map.file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    zdaw::MidiMap reloaded;
    reloaded.load ("Box");
    EXPECT_EQ (reloaded.getBindings(), map.getBindings());
}

TEST_F (MidiMapTest, MissingBrokenOrSpecialFilesGiveAnEmptyMap)
{
    learn (100, MidiMessage::controllerEvent (1, 1, 1));

    // A failed load still takes over the new name and drops the old bindings, so a control learned
    // next is saved under the new name.
    EXPECT_FALSE (map.load ("Nieuw"));
    EXPECT_EQ (map.name, "Nieuw");
    EXPECT_TRUE (map.getBindings().empty());
    EXPECT_FALSE (send1 (MidiMessage::controllerEvent (1, 1, 1))) << "the old map's routes are gone";
    EXPECT_FALSE (map.presets().contains ("Nieuw")) << "listed only once saved";

    map.folder().getChildFile ("Kapot.xml").replaceWithText ("<ZavoStudioMidiMap><B t=\"1\"");
    EXPECT_FALSE (map.load ("Kapot"));
    EXPECT_TRUE (map.getBindings().empty());

    // A FIFO under a map's name must not hang the message thread.
    const auto fifo = map.folder().getChildFile ("Pijp.xml");
    // Nothing writes to this pipe, and an ordinary open for reading waits for a writer, so load
    // would not return.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (map.load ("Pijp"));

    // A name is only ever a file name inside the Controllers folder.
    map.name = "../../buiten";
    // Taken literally, the two steps up lead from ZavoStudio/Controllers to the documents folder,
    // which is where the last check looks for a stray buiten.xml.
    EXPECT_EQ (map.file().getParentDirectory(), zdaw::MidiMap::folder());
    EXPECT_TRUE (map.save());
    EXPECT_FALSE (tempHome.documents().getChildFile ("buiten.xml").exists());
}

TEST_F (MidiMapTest, LastMapIsRememberedAndPresetsAreListed)
{
    const auto last = zdaw::MidiMap::folder().getChildFile ("laatste.txt");
    EXPECT_EQ (zdaw::MidiMap::folder(), tempHome.documents().getChildFile ("ZavoStudio/Controllers"));

    map.loadLast();
    // Without a remembered name the map takes its start name. There is no file for it yet, so it
    // has no bindings.
    EXPECT_EQ (map.name, "Denon SC LIVE");
    EXPECT_TRUE (map.getBindings().empty());
    EXPECT_FALSE (last.exists()) << "loading writes nothing";

    learn (100, MidiMessage::controllerEvent (1, 8, 0));
    // Learning saves the map, and saving records its name, without a line break after it.
    EXPECT_EQ (last.loadFileAsString(), "Denon SC LIVE");

    // Saving under another name writes the current bindings to a second file. That is why beta
    // holds controller 8 further on.
    map.name = "beta";
    map.save();
    map.name = "Alpha";
    map.save();
    // Sorted without regard to case: in byte order "Denon SC LIVE" would come before "beta". The
    // text file with the last name is not listed.
    EXPECT_EQ (map.presets(), (juce::StringArray { "Alpha", "beta", "Denon SC LIVE" }));

    // Blanks and line ends around the name are trimmed. A name of blanks alone counts as none and
    // gives the start name again, as the end of this test shows.
    last.replaceWithText ("  beta \r\n");
    zdaw::MidiMap other;
    other.loadLast();
    EXPECT_EQ (other.name, "beta");
    EXPECT_EQ (other.getBindings(), (std::vector<zdaw::MidiBinding> { { 1, 1, 8, 100 } }));

    last.replaceWithText ("   ");
    other.loadLast();
    EXPECT_EQ (other.name, "Denon SC LIVE");
}

TEST_F (MidiMapTest, MidiThreadMakesNoAllocations)
{
    learn (100, MidiMessage::controllerEvent (1, 8, 0));
    std::vector<MidiMessage> messages;
    for (int i = 0; i < 300; ++i)
    {
        messages.push_back (MidiMessage::controllerEvent (1, 8, i % 128)); // bound
        messages.push_back (MidiMessage::controllerEvent (1, 9, i % 128)); // unbound
        messages.push_back (MidiMessage::pitchWheel (1, i));
    }

    // Starts at a value no count gives, so the check fails if the thread did not store its result.
    int allocations = -1;
    std::thread midi ([&]
    {
        // Allocations are counted per thread, so the counter has to live on this one. The messages
        // were built beforehand, which leaves the calls of handle to be measured.
        const ztest::AllocationCounter counter;
        for (const auto& m : messages)
            map.handle (m);
        // The learning path is measured too. The thread just passes the control on; the binding is
        // made on the message thread, during the pump at the end of this test.
        map.learnTarget = 110;
        map.handle (MidiMessage::controllerEvent (1, 30, 5));
        allocations = counter.count();
    });
    midi.join();
    EXPECT_EQ (allocations, 0);

    const ztest::AllocationCounter check; // the counter does see this thread's allocations
    juce::MemoryBlock block (1000);
    juce::String text = juce::String::repeatedString ("x", 100);
    EXPECT_GE (check.count(), 2);
    // Two, because action 100 was learned at the start of this test and action 110 on the thread.
    ASSERT_TRUE (ztest::pumpUntil ([&] { return learned == 2; }));
    EXPECT_EQ (map.bindingText (110), "CC 30  kan. 1");
}

TEST_F (MidiMapTest, FullQueueDropsActionsButStillConsumesTheMessages)
{
    learn (100, MidiMessage::controllerEvent (1, 8, 0));
    // The message loop does not run during the burst, so the queue fills up. It holds queueSize -
    // 1 entries, so 21 of the queueSize + 20 messages find no room.
    std::vector<MidiMessage> burst ((size_t) zdaw::MidiMap::queueSize + 20, MidiMessage::controllerEvent (1, 8, 64));
    // A message whose action is dropped is still answered with true; otherwise a bound fader would
    // reach the instruments as soon as the queue was full.
    for (bool used : send (burst))
        ASSERT_TRUE (used);
    EXPECT_GE (map.droppedEvents(), 20);

    // Learning waits while the queue is full: the message is taken and learning stays armed.
    map.learnTarget = 101;
    EXPECT_TRUE (send1 (MidiMessage::controllerEvent (1, 40, 1)));
    EXPECT_EQ (map.learnTarget.load(), 101);

    // Empties the queue directly, without running the message loop.
    map.dispatchPending();
    EXPECT_EQ (actions.size(), (size_t) zdaw::MidiMap::queueSize - 1);
    // The controller has to be sent again, because the earlier message was taken but not learned.
    learn (101, MidiMessage::controllerEvent (1, 40, 1));
    EXPECT_EQ (map.bindingText (101), "CC 40  kan. 1");
}

TEST_F (MidiMapTest, PendingActionsOfADestroyedMapAreNeverDelivered)
{
    int calls = 0;
    {
        zdaw::MidiMap shortLived;
        shortLived.learnTarget = 100;
        std::thread midi ([&]
        {
            // Both messages are handled before the message loop runs again, so whatever they
            // queued is still waiting when the scope ends and destroys the map.
            shortLived.handle (MidiMessage::controllerEvent (1, 8, 0));
            shortLived.handle (MidiMessage::controllerEvent (1, 8, 1));
        });
        midi.join();
        shortLived.actionCallback = [&] (int, float, bool, int) { ++calls; };
        shortLived.learnedCallback = [&] { ++calls; };
    }
    // Gives anything still posted several chances to run. A late delivery would raise calls and
    // would work on a map that no longer exists.
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (calls, 0);
}
