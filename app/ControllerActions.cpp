/*
 * Defines the numeric ids a controller can trigger and carries them out on the decks, the engine
 * and the tracks. allMidiActions lists the ids, midiActionName names them and
 * MainComponent::midiAction runs them, so an id must mean the same in all three. midiAction tests
 * the id ranges one after another and returns from the one that matches, leaving the single
 * transport, master and selected-track actions to a final switch. Faders use value, buttons use
 * pressed and the jog wheel uses delta; the throws keep state between calls in throwMemory.
 */
#include "app/ControllerActions.h"

#include "app/MainComponent.h"
#include "instrument/PluginProcessor.h"

namespace zdaw
{
    namespace
    {
        // The index is the action's offset within its deck and must match the case numbers in
        // midiAction: index 13 is "loop uit" and case 13 clears the loop, 14 to 21 are the hot
        // cues. A name inserted in the middle would shift the ones after it away from their cases.
        const char* const deckControlNames[] = { "PLAY",
                                                 "CUE",
                                                 "SYNC",
                                                 "pitch-fader",
                                                 "volume-fader",
                                                 "EQ high",
                                                 "EQ mid",
                                                 "EQ low",
                                                 "filter",
                                                 "gain",
                                                 "jog wheel (nudge)",
                                                 "loop 4 tellen",
                                                 "loop 8 tellen",
                                                 "loop uit",
                                                 "hot cue 1",
                                                 "hot cue 2",
                                                 "hot cue 3",
                                                 "hot cue 4",
                                                 "hot cue 5",
                                                 "hot cue 6",
                                                 "hot cue 7",
                                                 "hot cue 8",
                                                 "laad geselecteerd bestand" };
        // 23 names, so deck A ends at id 22 and deck B, which starts at 40, ends at 62.
        constexpr int deckControls = (int) (sizeof (deckControlNames) / sizeof (deckControlNames[0]));

        // Both ends are included: 100 to 105 adds six ids.
        void addRange (std::vector<int>& ids, int first, int last)
        {
            for (int id = first; id <= last; ++id)
                ids.push_back (id);
        }
    }

    std::vector<int> allMidiActions()
    {
        std::vector<int> ids;
        addRange (ids, 0, deckControls - 1);
        addRange (ids, 40, 40 + deckControls - 1);
        addRange (ids, 100, 105);
        addRange (ids, 110, 117);
        addRange (ids, 120, 127);
        addRange (ids, 130, 137);
        addRange (ids, 140, 142);
        addRange (ids, 150, 157);
        addRange (ids, 160, 165);
        return ids;
    }

    juce::String midiActionName (int id)
    {
        // The gaps 23-39 and 63-99 match neither deck test nor a later one, so they end in the
        // empty name.
        if (id >= 0 && id < deckControls)
            return juce::String ("Deck A ") + deckControlNames[id];
        if (id >= 40 && id < 40 + deckControls)
            return juce::String ("Deck B ") + deckControlNames[id - 40];
        switch (id)
        {
            case 100: return "crossfader";
            case 101: return "ZavoStudio play / stop";
            case 102: return "ZavoStudio REC";
            case 103: return "ZavoStudio naar begin";
            case 104: return "ZavoStudio loop aan/uit";
            case 105: return "tap tempo";
            case 140: return "master volume";
            case 141: return "reverb throw (vasthouden)";
            case 142: return "delay throw (vasthouden)";
            case 160: return "volume geselecteerd spoor";
            case 161: return "pan geselecteerd spoor";
            case 162: return "reverb-send geselecteerd spoor";
            case 163: return "delay-send geselecteerd spoor";
            case 164: return "volgend spoor selecteren";
            case 165: return "vorig spoor selecteren";
            default: break;
        }
        // The numbered names count from 1 while the ids count from the start of their range, so
        // the subtracted number is one below that start: 110 - 109 gives section 1, 117 - 109
        // gives section 8.
        if (id >= 110 && id <= 117)
            return "SESSION sectie " + juce::String (id - 109);
        if (id >= 120 && id <= 127)
            return "spoor " + juce::String (id - 119) + " aan/uit";
        if (id >= 130 && id <= 137)
            return "spoor " + juce::String (id - 129) + " volume";
        if (id >= 150 && id <= 157)
            return "instrument-knop " + juce::String (id - 149) + " (geselecteerd spoor)";
        return {};
    }

    void MainComponent::midiAction (int id, float value, bool pressed, int delta)
    {
        if (id < 0)
            return;

        // Each deck owns a block of 40 ids. Id 54 gives d = 1 and c = 14, the first hot cue of
        // deck B. An unnamed id in a block falls through to the default case and changes no
        // control.
        if (id <= 79)
        {
            const int d = id < 40 ? 0 : 1;
            const int c = id % 40;
            auto& deck = engine.dj.decks[(size_t) d];
            engine.dj.active.store (true);
            // The numbers passed to dj.button are its own and do not follow the case numbers: 11
            // and 12 send 3 and 4, and 22 sends 6. Buttons act on the press only, so the release
            // that follows does not trigger them a second time.
            switch (c)
            {
                case 0: if (pressed) dj.button (d, 0); break;
                case 1: if (pressed) dj.button (d, 1); break;
                case 2: if (pressed) dj.button (d, 2); break;
                // Spreads a fader over -1 to 1 with its middle at 0: a value of 0.75 stores 0.5.
                case 3: deck.pitch.store (2.0f * value - 1.0f); break;
                case 4: deck.volume.store (value); break;
                case 5: deck.eqHigh.store (value); break;
                case 6: deck.eqMid.store (value); break;
                case 7: deck.eqLow.store (value); break;
                case 8: deck.filter.store (value); break;
                case 9: deck.trim.store (value); break;
                case 10: dj.jog (d, delta); break;
                case 11: if (pressed) dj.button (d, 3); break;
                case 12: if (pressed) dj.button (d, 4); break;
                case 13:
                    if (pressed)
                    {
                        // Both edges go to -1 together; no loop position is left behind in either
                        // of them.
                        deck.loopStart.store (-1.0);
                        deck.loopEnd.store (-1.0);
                    }
                    break;
                case 22: if (pressed) dj.button (d, 6); break;
                default:
                    // Cases 14 to 21 become hot cue slots 0 to 7.
                    if (c >= 14 && c <= 21 && pressed)
                        dj.hotCue (d, c - 14, false);
                    break;
            }
            // The page's next frame shows what moved; a whole repaint here would cost a frame
            // for every message of a turning jog wheel.
            return;
        }

        if (id == 100)
        {
            engine.dj.crossfader.store (value);
            return;
        }

        const int count = trackCount();
        const int selectedIndex = engine.liveTrack.load();
        // Null when the index lies outside the track list, so the actions on the selected track
        // must test it first. trackAt gives the same promise for the numbered tracks, since a
        // controller may have more faders than the project has tracks.
        Track* selected = selectedIndex >= 0 && selectedIndex < count ? engine.tracks[(size_t) selectedIndex].get() : nullptr;
        auto trackAt = [this, count] (int i) -> Track* { return i >= 0 && i < count ? engine.tracks[(size_t) i].get() : nullptr; };
        auto mixersChanged = [this] {
            mixerSmall.repaint();
            mixerBig.repaint();
        };

        if (id >= 110 && id <= 117)
        {
            if (pressed)
                engine.queueSection (id - 110);
            return;
        }
        if (id >= 120 && id <= 127)
        {
            // A press flips the mute and the release is ignored, so the button works as a switch
            // and need not be held.
            if (auto* t = trackAt (id - 120); t != nullptr && pressed)
            {
                t->mute.store (! t->mute.load());
                mixersChanged();
            }
            return;
        }
        if (id >= 130 && id <= 137)
        {
            if (auto* t = trackAt (id - 130))
            {
                // The top of the fader is 1.2, above unity: a value of about 0.83 gives 1.0. The
                // master and selected-track volumes use the same scale.
                t->vol.store (1.2f * value);
                mixersChanged();
            }
            return;
        }
        if (id == 141 || id == 142)
        {
            const bool reverb = id == 141;
            auto& memory = throwMemory[reverb ? 0 : 1];
            // The return type is spelled out because an atomic cannot be copied; the lambda must
            // hand back the track's own send, so that load and store reach it.
            auto sendOf = [reverb] (Track& t) -> std::atomic<float>& { return reverb ? t.sendA : t.sendB; };
            if (pressed)
            {
                // Only the press that starts a hold takes the levels; the others keep them.
                if (! memory.held)
                {
                    memory.saved.clear();
                    for (auto& t : engine.tracks)
                        memory.saved.emplace_back (t->uid, sendOf (*t).load());
                    memory.held = true;
                }
                // Kick tracks stay out of the throw, though their levels are saved with the rest.
                // A repeated press writes 1.0 again but leaves the memory alone: a send at 0.3
                // goes to 1.0, stays there on a second press and returns to 0.3 on release.
                for (auto& t : engine.tracks)
                    if (t->kind != Track::kickKind)
                        sendOf (*t).store (1.0f);
            }
            else if (memory.held)
            {
                // Levels are matched by uid and not by position, so tracks may be moved, added or
                // removed during the hold. A saved track that is gone is passed over, and one
                // added meanwhile keeps its level. A release without a hold restores nothing.
                for (const auto& [uid, level] : memory.saved)
                    for (auto& t : engine.tracks)
                        if (t->uid == uid)
                            sendOf (*t).store (level);
                memory.saved.clear();
                memory.held = false;
            }
            mixersChanged();
            return;
        }
        if (id >= 150 && id <= 157)
        {
            if (selected == nullptr)
                return;
            const int k = id - 150;
            juce::AudioProcessorParameter* parameter = nullptr;
            // The built-in instrument goes first and a plugin is used only without one. Instrument
            // knobs are looked up by parameter id and plugin knobs by index. A knob without an
            // entry, or with an index out of range, leaves the parameter null and the message does
            // nothing.
            if (selected->instrument != nullptr)
            {
                if (k < settings.knobs.size())
                    parameter = selected->instrument->apvts.getParameter (settings.knobs[k]);
            }
            else if (selected->plugin != nullptr)
            {
                const int index = settings.plugKnobs[(size_t) k];
                const auto& parameters = selected->plugin->getParameters();
                if (index >= 0 && index < parameters.size())
                    parameter = parameters[index];
            }
            if (parameter != nullptr)
            {
                // JUCE parameters take a normalised value, so it is held within 0 to 1 before the
                // host is told. The status line then reads the text back from the parameter, so it
                // shows what was really set.
                parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
                status (selected->name + ": " + parameter->getName (24) + " " + parameter->getCurrentValueAsText());
            }
            return;
        }

        switch (id)
        {
            case 101:
                if (pressed)
                {
                    // Three outcomes, tested in this order: a running transport stops; a stopped
                    // one with recording and count-in both on asks for the count-in and does not
                    // set playing here; otherwise playback starts directly.
                    if (engine.playing.load())
                        engine.stop();
                    else if (engine.recording.load() && engine.countIn.load())
                        engine.countInPending.store (true);
                    else
                        engine.playing.store (true);
                }
                break;
            case 102: if (pressed) recordPressed(); break;
            case 103:
                // loopStart counts bars and position counts beats, hence the factor 4: with the
                // loop on and starting at bar index 2, the position becomes 8.0. Without a loop it
                // returns to 0.
                if (pressed)
                    engine.position.store (engine.loop.load() ? engine.loopStart.load() * 4.0 : 0.0);
                break;
            case 104: if (pressed) engine.loop.store (! engine.loop.load()); break;
            case 105: if (pressed) tapTempo(); break;
            case 140: engine.masterGain.store (1.2f * value); break;
            case 160: if (selected != nullptr) { selected->vol.store (1.2f * value); mixersChanged(); } break;
            case 161: if (selected != nullptr) { selected->pan.store (2.0f * value - 1.0f); mixersChanged(); } break;
            case 162: if (selected != nullptr) { selected->sendA.store (value); mixersChanged(); } break;
            case 163: if (selected != nullptr) { selected->sendB.store (value); mixersChanged(); } break;
            case 164: if (pressed) selectTrack (selectedIndex + 1); break;
            case 165: if (pressed) selectTrack (selectedIndex - 1); break;
            default: break;
        }
    }
}
