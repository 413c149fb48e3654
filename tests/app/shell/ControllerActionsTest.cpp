/*
 * Sends controller actions to the main component by id and reads their effect from the engine's
 * atomics. midiAction gets the id, a value from 0 to 1 and whether it counts as a press:
 * continuous actions use the value in both cases, buttons act on the press, and the throws need
 * press and release as a pair. Most tests call midiAction directly on the message thread. The last
 * one follows the whole route, from a MIDI message handled on another thread, through the learned
 * mapping, to the action.
 */
#include "ShellFixture.h"

#include "instrument/PluginProcessor.h"

#include <thread>

using ztest::ShellTest;

namespace
{
    // A project of the given track kinds, with known send levels, the first track selected.
    void makeTracks (zdaw::DawEngine& e, std::initializer_list<int> kinds)
    {
        while (! e.tracks.empty())
            e.removeTrack (0);
        // The counter goes up while the track is named, so the first track is T1 with sends 0.1
        // and 0.05, and the third has 0.3 and 0.15. The throw test relies on these levels.
        int i = 0;
        for (int kind : kinds)
        {
            auto* t = e.addTrack (kind, "T" + juce::String (++i), 0);
            t->sendA.store (0.1f * (float) i);
            t->sendB.store (0.05f * (float) i);
        }
        e.liveTrack.store (0);
    }
}

TEST (ControllerActionNames, NinetyThreeIdsInListOrderEachNamed)
{
    const auto ids = zdaw::allMidiActions();
    // The fixed positions pin the layout: 23 ids from 0 to 22 for deck A, 23 from 40 to 62 for
    // deck B, and the remaining 47 between 100 and 165, with gaps.
    ASSERT_EQ (ids.size(), 93u);
    EXPECT_EQ (ids.front(), 0);
    EXPECT_EQ (ids[22], 22);
    EXPECT_EQ (ids[23], 40);
    EXPECT_EQ (ids[46], 100);
    EXPECT_EQ (ids.back(), 165);
    EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
    for (int id : ids)
        EXPECT_TRUE (zdaw::midiActionName (id).isNotEmpty()) << id;

    // The rows with an empty name are ids in the gaps or beyond the ends, such as 23 just after
    // deck A and 166 just after the last id.
    const std::pair<int, const char*> names[] = {
        { 0, "Deck A PLAY" }, { 22, "Deck A laad geselecteerd bestand" }, { 50, "Deck B jog wheel (nudge)" },
        { 100, "crossfader" }, { 101, "ZavoStudio play / stop" }, { 110, "SESSION sectie 1" },
        { 127, "spoor 8 aan/uit" }, { 132, "spoor 3 volume" }, { 142, "delay throw (vasthouden)" },
        { 150, "instrument-knop 1 (geselecteerd spoor)" }, { 165, "vorig spoor selecteren" },
        { 23, "" }, { 39, "" }, { 63, "" }, { 79, "" }, { 99, "" }, { 106, "" }, { 166, "" }, { -1, "" }
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ (zdaw::midiActionName (id), juce::String (name)) << id;
}

TEST_F (ShellTest, ContinuousActionsWriteTheirFieldWithTheirScale)
{
    auto& m = start();
    auto& e = m.engine;
    makeTracks (e, { 0, 1 });
    // The second track is selected, so ids 160 to 163 must write to t1, while 130 and 131 address
    // tracks by position whatever is selected.
    e.liveTrack.store (1);
    auto& a = e.dj.decks[0];
    auto& b = e.dj.decks[1];
    auto& t0 = *e.tracks[0];
    auto& t1 = *e.tracks[1];

    struct Case
    {
        int id;
        float value;
        std::function<float()> read;
        float expected;
    };
    // Three scales occur: pitch and pan map 0..1 to -1..1 (0.75 gives 2 * 0.75 - 1 = 0.5), track
    // and master volume multiply by 1.2 (0.5 gives 0.6), and the rest are stored as they come.
    const Case cases[] = {
        { 3, 0.0f, [&] { return a.pitch.load(); }, -1.0f },
        { 3, 1.0f, [&] { return a.pitch.load(); }, 1.0f },
        { 43, 0.75f, [&] { return b.pitch.load(); }, 0.5f },
        { 4, 0.3f, [&] { return a.volume.load(); }, 0.3f },
        { 45, 0.2f, [&] { return b.eqHigh.load(); }, 0.2f },
        { 6, 0.6f, [&] { return a.eqMid.load(); }, 0.6f },
        { 47, 0.1f, [&] { return b.eqLow.load(); }, 0.1f },
        { 8, 0.9f, [&] { return a.filter.load(); }, 0.9f },
        { 49, 0.4f, [&] { return b.trim.load(); }, 0.4f },
        { 100, 0.25f, [&] { return e.dj.crossfader.load(); }, 0.25f },
        { 130, 1.0f, [&] { return t0.vol.load(); }, 1.2f },
        { 131, 0.5f, [&] { return t1.vol.load(); }, 0.6f },
        { 140, 0.5f, [&] { return e.masterGain.load(); }, 0.6f },
        { 160, 0.25f, [&] { return t1.vol.load(); }, 0.3f },
        { 161, 64.0f / 127.0f, [&] { return t1.pan.load(); }, 64.0f / 127.0f * 2.0f - 1.0f },
        { 161, 0.0f, [&] { return t1.pan.load(); }, -1.0f },
        { 162, 0.7f, [&] { return t1.sendA.load(); }, 0.7f },
        { 163, 0.3f, [&] { return t1.sendB.load(); }, 0.3f },
    };
    for (const auto& c : cases)
    {
        // The press flag follows the value as a button's would. Values below 0.5 therefore arrive
        // as releases, and a fader or knob must still write them.
        m.midiAction (c.id, c.value, c.value >= 0.5f, 0);
        EXPECT_NEAR (c.read(), c.expected, 1e-6f) << zdaw::midiActionName (c.id) << " at " << c.value;
    }
    EXPECT_NEAR (t1.pan.load(), -1.0f, 1e-6f);
    // 64 is the controller value nearest the middle, but 64 / 127 * 2 - 1 is 1 / 127, about
    // 0.0079: a hair to the right of centre.
    m.midiAction (161, 64.0f / 127.0f, true, 0);
    EXPECT_NEAR (t1.pan.load(), 0.008f, 0.0005f);
    EXPECT_TRUE (e.dj.active.load()) << "a deck control marks the decks in use";

    // Loop off clears the deck's loop on press only.
    a.loopStart.store (4.0);
    a.loopEnd.store (8.0);
    m.midiAction (13, 0.0f, false, 0);
    EXPECT_DOUBLE_EQ (a.loopStart.load(), 4.0);
    m.midiAction (13, 1.0f, true, 0);
    EXPECT_DOUBLE_EQ (a.loopStart.load(), -1.0);
    EXPECT_DOUBLE_EQ (a.loopEnd.load(), -1.0);
}

TEST_F (ShellTest, TrackActionsAddressTracksByPositionAndIgnoreMissingOnes)
{
    auto& m = start();
    auto& e = m.engine;
    makeTracks (e, { 0, 1 });
    e.tracks[0]->vol.store (0.8f);
    e.tracks[1]->vol.store (0.8f);

    // Volume ids count from 130 and on/off ids from 120, so 132 and 122 both mean track index 2,
    // which does not exist here.
    m.midiAction (132, 1.0f, true, 0);   // track 3 of two
    m.midiAction (122, 1.0f, true, 0);
    EXPECT_FLOAT_EQ (e.tracks[0]->vol.load(), 0.8f);
    EXPECT_FLOAT_EQ (e.tracks[1]->vol.load(), 0.8f);

    m.midiAction (121, 1.0f, true, 0);
    EXPECT_TRUE (e.tracks[1]->mute.load());
    // The press toggles the mute. If the release toggled as well, a button would undo itself on
    // being let go.
    m.midiAction (121, 0.0f, false, 0);   // the button's release
    EXPECT_TRUE (e.tracks[1]->mute.load());
    m.midiAction (121, 1.0f, true, 0);
    EXPECT_FALSE (e.tracks[1]->mute.load());
    EXPECT_FALSE (e.tracks[0]->mute.load());

    // Selection steps clamp at both ends.
    e.liveTrack.store (0);
    m.midiAction (165, 1.0f, true, 0);
    EXPECT_EQ (e.liveTrack.load(), 0);
    m.midiAction (164, 1.0f, true, 0);
    m.midiAction (164, 0.0f, false, 0);
    EXPECT_EQ (e.liveTrack.load(), 1);
    m.midiAction (164, 1.0f, true, 0);
    EXPECT_EQ (e.liveTrack.load(), 1);

    // Without a valid selection the selected-track actions do nothing.
    e.liveTrack.store (7);
    m.midiAction (160, 0.1f, false, 0);
    m.midiAction (150, 0.1f, false, 0);
    EXPECT_FLOAT_EQ (e.tracks[1]->vol.load(), 0.8f);

    // Unknown ids do nothing.
    for (int id : { 23, 39, 79, 99, 106, 118, 166, 9999 })
        m.midiAction (id, 1.0f, true, 1);
}

TEST_F (ShellTest, TransportActionsRunOnPressOnly)
{
    auto& m = start();
    auto& e = m.engine;
    // Recording must be off here: with it on and a count-in set, play leaves a pending count-in
    // instead of starting, as checked further down.
    e.recording.store (false);
    e.playing.store (false);

    m.midiAction (101, 1.0f, true, 0);
    m.midiAction (101, 0.0f, false, 0);
    EXPECT_TRUE (e.playing.load()) << "a CC button sending 127 then 0 starts the transport once";
    m.midiAction (101, 1.0f, true, 0);
    EXPECT_FALSE (e.playing.load());

    m.midiAction (102, 1.0f, true, 0);
    EXPECT_TRUE (e.recording.load());
    e.countIn.store (true);
    m.midiAction (101, 1.0f, true, 0);
    EXPECT_TRUE (e.countInPending.load());
    EXPECT_FALSE (e.playing.load());
    m.midiAction (102, 1.0f, true, 0);
    EXPECT_FALSE (e.recording.load());

    e.loop.store (true);
    // The loop start is in bars and the position in beats: bar 8 is beat 32. With the loop off,
    // the same action goes to 0.
    e.loopStart.store (8);
    e.position.store (77.0);
    m.midiAction (103, 0.0f, false, 0);
    EXPECT_DOUBLE_EQ (e.position.load(), 77.0);
    m.midiAction (103, 1.0f, true, 0);
    EXPECT_DOUBLE_EQ (e.position.load(), 32.0);
    m.midiAction (104, 1.0f, true, 0);
    EXPECT_FALSE (e.loop.load());
    m.midiAction (103, 1.0f, true, 0);
    EXPECT_DOUBLE_EQ (e.position.load(), 0.0);

    e.bpm.store (150.0);
    // The test sets the clock itself. Two taps 500 ms apart give 60000 / 500 = 120 BPM. The
    // release at 1500 must not count as a tap, or the next press would follow it at a distance of
    // zero.
    clockMs = 1000.0;
    m.midiAction (105, 1.0f, true, 0);
    clockMs = 1500.0;
    m.midiAction (105, 0.0f, false, 0);
    m.midiAction (105, 1.0f, true, 0);
    EXPECT_DOUBLE_EQ (e.bpm.load(), 120.0);

    e.newDefaultProject();
    e.playing.store (false);
    // Section ids start at 110, so 112 is the third section, index 2.
    m.midiAction (112, 1.0f, true, 0);
    EXPECT_TRUE (e.playing.load()) << "a section launched while stopped loops and starts";
    EXPECT_EQ (e.loopStart.load(), e.sections[2].start);
}

TEST_F (ShellTest, ThrowsGiveBackTheLevelsOfTheHoldsStart)
{
    auto& m = start();
    auto& e = m.engine;
    makeTracks (e, { 0, 3, 1 });
    // These are the sends makeTracks gives to three tracks. The second track is of kind 3, a kick,
    // which a throw leaves alone.
    const float revBefore[] = { 0.1f, 0.2f, 0.3f };
    const float dlyBefore[] = { 0.05f, 0.1f, 0.15f };
    auto sends = [&] (bool reverb) {
        std::vector<float> v;
        for (auto& t : e.tracks)
            v.push_back ((reverb ? t->sendA : t->sendB).load());
        return v;
    };

    // A fader bound to the throw: many presses, then many releases.
    for (int i = 0; i < 5; ++i)
        m.midiAction (141, 0.6f + 0.05f * (float) i, true, 0);
    EXPECT_EQ (sends (true), (std::vector<float> { 1.0f, 0.2f, 1.0f })) << "kick tracks keep their level";

    // A delay throw inside the reverb throw.
    m.midiAction (142, 1.0f, true, 0);
    m.midiAction (142, 1.0f, true, 0);
    EXPECT_EQ (sends (false), (std::vector<float> { 1.0f, 0.1f, 1.0f }));
    m.midiAction (142, 0.0f, false, 0);
    EXPECT_EQ (sends (false), (std::vector<float> (dlyBefore, dlyBefore + 3)));
    EXPECT_EQ (sends (true), (std::vector<float> { 1.0f, 0.2f, 1.0f }));

    // The first release restores the sends; the two after it find no throw in progress and must
    // change nothing.
    for (int i = 0; i < 3; ++i)
        m.midiAction (141, 0.3f, false, 0);
    EXPECT_EQ (sends (true), (std::vector<float> (revBefore, revBefore + 3)));

    // A track removed during the hold is skipped; the others get their level back.
    m.midiAction (141, 1.0f, true, 0);
    // The remaining tracks move up one index during the hold. Levels remembered by index would
    // give them 0.1 and 0.2; they must get their own 0.2 and 0.3.
    e.removeTrack (0);
    m.midiAction (141, 0.0f, false, 0);
    EXPECT_EQ (sends (true), (std::vector<float> { 0.2f, 0.3f }));

    // A release without a press changes nothing.
    e.tracks[0]->sendA.store (0.9f);
    m.midiAction (141, 0.0f, false, 0);
    EXPECT_FLOAT_EQ (e.tracks[0]->sendA.load(), 0.9f);
}

TEST_F (ShellTest, InstrumentKnobMovesTheSettingsParameterAndSaysSo)
{
    auto& m = start();
    auto& e = m.engine;
    makeTracks (e, { 3, 0 });
    e.tracks[1]->name = "Acid";
    auto* cutoff = e.tracks[1]->instrument->apvts.getParameter ("f_cutoff");
    ASSERT_NE (cutoff, nullptr);

    e.liveTrack.store (0);   // a kick track: no instrument knobs
    m.midiAction (150, 0.25f, false, 0);
    EXPECT_TRUE (m.shownStatus().isEmpty());

    e.liveTrack.store (1);
    // Id 150 is the first instrument knob, which the default settings tie to f_cutoff. The value
    // is the parameter's normalised 0..1, so 0.25 arrives unchanged, while the status shows the
    // parameter's own text for it.
    m.midiAction (150, 0.25f, false, 0);
    EXPECT_NEAR (cutoff->getValue(), 0.25f, 1e-4f);
    EXPECT_EQ (m.shownStatus(), "Acid: " + cutoff->getName (24) + " " + cutoff->getCurrentValueAsText());
    m.midiAction (150, 1.5f, true, 0);
    EXPECT_NEAR (cutoff->getValue(), 1.0f, 1e-4f) << "values are limited to 0..1";

    // An unknown identifier in the settings moves nothing.
    m.settings.knobs.set (1, "no_such_parameter");
    m.status ("");
    m.midiAction (151, 0.5f, false, 0);
    EXPECT_TRUE (m.shownStatus().isEmpty());
}

TEST_F (ShellTest, ControllerMessagesFromTheMidiThreadReachTheActions)
{
    auto& m = start();
    auto& e = m.engine;
    e.playing.store (false);
    auto feed = [&] (const juce::MidiMessage& message) {
        bool used = false;
        // The message is handled on a thread of its own, as MIDI input would be. The join comes
        // before used is read, so the two threads do not touch it at once.
        std::thread midi ([&] { used = e.midiMap.handle (message); });
        midi.join();
        return used;
    };

    // While a target is set, the next controller message is bound to it. dispatchPending completes
    // that on this thread, and the target returns to -1.
    e.midiMap.learnTarget = 101;
    ASSERT_TRUE (feed (juce::MidiMessage::controllerEvent (1, 20, 127)));
    e.midiMap.dispatchPending();
    ASSERT_EQ (e.midiMap.learnTarget.load(), -1);

    // The same controller number is now mapped, so handle reports both the press and the release
    // as used.
    EXPECT_TRUE (feed (juce::MidiMessage::controllerEvent (1, 20, 127)));
    EXPECT_TRUE (feed (juce::MidiMessage::controllerEvent (1, 20, 0)));
    ASSERT_TRUE (ztest::pumpUntil ([&] { return e.playing.load(); }));
    // A little more pumping lets the release, queued behind the press, arrive before playing is
    // read again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (e.playing.load()) << "the button's release does not stop it again";
}
