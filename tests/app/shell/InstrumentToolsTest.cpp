/*
 * Exercises the main component's instrument tools: adding synth, drum and kick tracks, applying
 * presets, mapping controller knobs, showing the parity report and drawing the preset list. Each
 * test obtains the shell from start(), calls a button, menu or list handler directly, and reads
 * the outcome from the engine, the settings, the status text or the instrument's parameters. The
 * engine's liveTrack decides which track a preset lands on, so it is set before a preset is
 * applied. A knob choice travels as a menu item id from buildKnobMenu to knobChosen and on into
 * the settings, which a fresh Settings object then loads back.
 */
#include "instrument/presets/FactoryPresets.h"
#include "tests/app/shell/PluginFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::PluginShellTest;

    // Gives the value in the parameter's own range, not 0..1. The track must have an instrument
    // and the id must exist, because the pointer is dereferenced unchecked.
    float plain (zdaw::Track& t, const char* id)
    {
        return t.instrument->apvts.getRawParameterValue (id)->load();
    }

    void setPlain (zdaw::Track& t, const char* id, float value)
    {
        auto* p = t.instrument->apvts.getParameter (id);
        // The setter expects a normalised value; without the conversion a plain 1 would mean the
        // top of the range.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    TEST_F (PluginShellTest, NewInstrumentTracksAreNumberedColouredAndSelected)
    {
        auto& m = start();
        ASSERT_EQ (m.engine.tracks.size(), 3u);
        m.addInstrumentTrack (false);
        // The number is the track's position among all tracks, counted from 1: three exist, so the
        // new one is number 4 at index 3.
        EXPECT_EQ (m.engine.tracks[3]->name, "SYNTH 4");
        EXPECT_EQ (m.engine.tracks[3]->colour, 3);
        EXPECT_EQ (m.engine.tracks[3]->kind, zdaw::Track::instrumentKind);
        EXPECT_EQ (m.engine.liveTrack.load(), 3);

        m.engine.clear();
        m.addDrumsButton.onClick();
        ASSERT_EQ (m.engine.tracks.size(), 1u);
        EXPECT_EQ (m.engine.tracks[0]->name, "DRUMS 1");
        // The colour is 3 at index 0 as well, so a drum track's colour does not follow its
        // position.
        EXPECT_EQ (m.engine.tracks[0]->colour, 3);
        EXPECT_EQ (m.engine.liveTrack.load(), 0);
    }

    TEST_F (PluginShellTest, AKickTrackArrivesWithAKickOnEveryBeatOverTheSong)
    {
        auto& m = start();
        struct Case { int lastBar; int bars; };
        // lastBar is the bar where the song's last clip ends, 0 meaning no clips. The kick clip
        // covers that length with a minimum of 4 bars: 0 gives 4, 12 gives 12, and 4 sits exactly
        // on the limit.
        for (const Case c : { Case { 0, 4 }, Case { 12, 12 }, Case { 5, 5 }, Case { 4, 4 } })
        {
            SCOPED_TRACE (c.lastBar);
            // Each case needs an empty song: the 12-bar kick clip of the second case would
            // otherwise still be there when the third expects 5.
            m.engine.clear();
            if (c.lastBar > 0)
            {
                auto* t = m.engine.addTrack (zdaw::Track::audioKind, "A", 0);
                zdaw::Clip clip;
                // Only the end matters: for 12 the clip starts at 10 and is 2 long, so neither its
                // start nor its length alone would give the right answer.
                clip.start = c.lastBar - 2;
                clip.len = 2;
                t->clips.push_back (clip);
            }
            m.addKickTrack();
            const auto& kick = *m.engine.tracks.back();
            EXPECT_EQ (kick.kind, zdaw::Track::kickKind);
            EXPECT_EQ (kick.name, "ZAVOKICK");
            EXPECT_EQ (kick.colour, 7);
            EXPECT_EQ (m.engine.liveTrack.load(), (int) m.engine.tracks.size() - 1);
            ASSERT_EQ (kick.clips.size(), 1u);
            const auto& clip = kick.clips[0];
            EXPECT_EQ (clip.start, 0);
            EXPECT_EQ (clip.len, c.bars);
            EXPECT_TRUE (clip.noteClip);
            EXPECT_FALSE (clip.shape.isActive());
            ASSERT_EQ (clip.notes.size(), (size_t) (4 * c.bars));
            for (size_t b = 0; b < clip.notes.size(); ++b)
            {
                // Clips are measured in bars but notes in beats: a 4-bar clip holds 16 notes
                // starting at 0 to 15, each a quarter of a beat long.
                EXPECT_DOUBLE_EQ (clip.notes[b].start, (double) b);
                EXPECT_DOUBLE_EQ (clip.notes[b].len, 0.25);
                EXPECT_EQ (clip.notes[b].pitch, 36);
                EXPECT_EQ (clip.notes[b].vel, 120);
            }
            EXPECT_FALSE (kick.playNotes.empty());   // published to the audio thread
        }
        EXPECT_EQ (m.statusText, "ZavoKick toegevoegd: kick op elke tel. Draai aan de knoppen onderin, kies een preset");
    }

    TEST_F (PluginShellTest, APresetGoesOnlyOnASynthTrackAndBringsItBackToKeys)
    {
        auto& m = start();
        m.engine.clear();
        auto* drums = m.engine.addTrack (zdaw::Track::drumsKind, "DRUMS 1", 3);
        auto* synth = m.engine.addTrack (zdaw::Track::instrumentKind, "ACID", 0);
        // The list row doubles as the instrument's program number, which is what the checks below
        // compare.
        const int row = 7;
        const auto& name = zavo::factoryPresets()[(size_t) row].name;

        // Index 5 lies past the two tracks: the preset is dropped silently, while a track of the
        // wrong kind gets an explanation.
        m.engine.liveTrack.store (5);
        m.presetModel.applyPreset (row);
        EXPECT_TRUE (m.statusText.isEmpty());

        m.engine.liveTrack.store (0);
        m.presetModel.applyPreset (row);
        EXPECT_EQ (m.statusText, "Kies eerst een synth-spoor: presets zijn voor ZavoVST-klanken");
        EXPECT_NE (drums->instrument->getCurrentProgram(), row);

        m.engine.liveTrack.store (1);
        // Moved away from 0 first, so that the 0 found afterwards must come from applying the
        // preset.
        setPlain (*synth, "play_mode", 1.0f);
        // Compared as a difference, so refreshes from earlier steps do not count.
        const int refreshes = m.pattern.refreshes;
        m.presetModel.applyPreset (row);
        EXPECT_EQ (synth->instrument->getCurrentProgram(), row);
        EXPECT_EQ (plain (*synth, "play_mode"), 0.0f);
        // seqSlot counts from 0 and the message from 1, so slot 0 reads as PAT 1.
        EXPECT_EQ (m.statusText, "Preset \"" + name + "\" op ACID (PAT " + juce::String (synth->instrument->slots.seqSlot + 1) + ")");
        EXPECT_EQ (m.pattern.refreshes, refreshes + 1);

        // A left click on a row applies it too.
        m.presetModel.listBoxItemClicked (row + 2, ztest::mouseEvent (m.presetList, {}, {}));
        EXPECT_EQ (synth->instrument->getCurrentProgram(), row + 2);

        // The right-click menu; "on a new synth track" makes one even with the drums selected.
        EXPECT_EQ (items (zdaw::MainComponent::PresetModel::rowMenu()), "1 Op het geselecteerde synth-spoor|2 Op een nieuw synth-spoor");
        m.engine.liveTrack.store (0);
        // The second argument is the id of the chosen menu item; 2 creates a track, so the
        // selected drum track is no obstacle here.
        m.presetModel.rowMenuChosen (row + 1, 2);
        ASSERT_EQ (m.engine.tracks.size(), 3u);
        EXPECT_EQ (m.engine.tracks[2]->name, "SYNTH 3");
        EXPECT_EQ (m.engine.tracks[2]->instrument->getCurrentProgram(), row + 1);
        // JUCE reports 0 for a menu closed without a choice: no track is added and no preset
        // changes.
        m.presetModel.rowMenuChosen (row, 0);
        EXPECT_EQ (m.engine.tracks.size(), 3u);
        EXPECT_EQ (m.engine.tracks[2]->instrument->getCurrentProgram(), row + 1);
    }

    TEST_F (PluginShellTest, TheKnobMenuTicksTheMappingAndStoresAChoiceInTheSettings)
    {
        auto& m = start();
        auto& synth = *m.engine.tracks[0];
        const auto choices = zdaw::KnobChoices::of (synth);
        ASSERT_TRUE (choices.builtIn);
        const auto menu = zdaw::MainComponent::buildKnobMenu (choices, m.settings.knobs, m.settings.plugKnobs);
        juce::StringArray titles;
        int subItems = 0, ticks = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // The header has no submenu and would trip the assertion below, so it is checked and
            // skipped.
            if (item.isSectionHeader)
            {
                EXPECT_EQ (item.text, "Leer de knoppen eerst: Opties > Controller > 'instrument-knop 1..8'");
                continue;
            }
            ASSERT_NE (item.subMenu, nullptr);
            titles.add (item.text);
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                ++subItems;
                const auto& entry = sub.getItem();
                // An item id is the knob number from 1 times 1000 plus the index of the parameter:
                // knob 3 with parameter 5 is 3005. The current title is already in the list, so
                // its size equals the knob number.
                EXPECT_EQ (entry.itemID / 1000, titles.size());
                ticks += entry.isTicked ? 1 : 0;
                if (entry.isTicked)
                {
                    EXPECT_EQ (choices.ids[entry.itemID % 1000], m.settings.knobs[titles.size() - 1]);
                }
            }
        }
        ASSERT_EQ (titles.size(), 8);
        const int cutoff = choices.ids.indexOf ("f_cutoff");
        EXPECT_EQ (titles[0], "Knop 1  =  " + choices.names[cutoff]);
        EXPECT_EQ (subItems, 8 * choices.ids.size());
        EXPECT_EQ (ticks, 8);

        // Splits into knob 3, stored at index 2, and parameter index 5.
        m.knobChosen (choices, 3005);
        EXPECT_EQ (m.settings.knobs[2], choices.ids[5]);
        EXPECT_EQ (m.statusText, "Knop 3 is gekoppeld");
        // Ids that no entry carries: knob 0, knob 9, knob 1 with an index just past the list, and
        // 0 for a dismissed menu.
        for (int id : { 999, 9000, 1000 + choices.ids.size(), 0 })
            m.knobChosen (choices, id);
        // Loaded into a new object, so the comparison sees what was saved and not what is in
        // memory.
        zdaw::Settings stored;
        stored.load();
        EXPECT_EQ (stored.knobs, m.settings.knobs);

        // Without an instrument: the hint, no menu.
        m.engine.addTrack (zdaw::Track::audioKind, "AUDIO", 0);
        m.knobMenu ((int) m.engine.tracks.size() - 1);
        EXPECT_EQ (m.statusText, "Controller-knoppen werken op ZavoVST- en VST3-instrumenten");
    }

    TEST_F (PluginShellTest, Vst3KnobsComeFromTheSettingsAndOfferOnly128Parameters)
    {
        // Written before start(), so the shell comes up with it. A short plugKnobs list sets the
        // first knobs and leaves the others on their own index, whereas a short knobs list is
        // dropped whole.
        writeSettings ("plugKnobs=\"9,8,7\" knobs=\"a,b\"");
        auto& m = start();
        EXPECT_EQ (m.settings.plugKnobs, (std::array<int, 8> { { 9, 8, 7, 3, 4, 5, 6, 7 } }));
        EXPECT_EQ (m.settings.knobs[0], "f_cutoff");   // seven pieces short: ignored
        scanTestPlugins (m, { ztest::TestPlugins::synth() });
        juce::String error;
        auto* plug = m.engine.addPluginTrack (known (m, "ZTest Multi-Out Synth"), error);
        ASSERT_NE (plug, nullptr) << error;
        // The plugin must have far more than 128 parameters, or the limit would not be tested.
        ASSERT_GE (plug->plugin->getParameters().size(), 300);
        const auto choices = zdaw::KnobChoices::of (*plug);
        const auto menu = zdaw::MainComponent::buildKnobMenu (choices, m.settings.knobs, m.settings.plugKnobs);
        int k = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().subMenu == nullptr)
                continue;
            // Starting at -1 makes a submenu without a tick fail the comparison below.
            int count = 0, ticked = -1;
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
            {
                ++count;
                if (sub.getItem().isTicked)
                    ticked = sub.getItem().itemID;
            }
            ++k;
            EXPECT_EQ (count, 128);
            // Knob 1 is mapped to parameter 9, so its ticked id is 1009; knob 4 keeps its default
            // 3 and gives 4003.
            EXPECT_EQ (ticked, 1000 * k + m.settings.plugKnobs[(size_t) k - 1]);
        }
        EXPECT_EQ (k, 8);

        // A choice for the VST3 instrument goes into plugKnobs only, and into the file.
        m.knobChosen (choices, 2127);
        EXPECT_EQ (m.settings.plugKnobs[1], 127);
        EXPECT_EQ (m.settings.knobs[1], "f_reso");
        zdaw::Settings stored;
        stored.load();
        EXPECT_EQ (stored.plugKnobs, m.settings.plugKnobs);

        // The controller action then moves that parameter of the selected track.
        m.selectTrack ((int) m.engine.tracks.size() - 1);
        // Only the second knob is mapped to parameter 127, so the change below shows that this
        // action went through the mapping just chosen.
        m.midiAction (151, 0.25f, true, 0);
        EXPECT_FLOAT_EQ (plug->plugin->getParameters()[127]->getValue(), 0.25f);
    }

    TEST_F (PluginShellTest, TheParityDialogShowsTheReportReadOnlyAndEscapeClosesIt)
    {
        auto& m = start();
        const auto report = m.vstParityReport();
        EXPECT_TRUE (report.startsWith ("ZavoVST in ZavoStudio vergeleken met de losse ZavoVST-plugin\n\n1. "));
        EXPECT_TRUE (report.contains ("\n   " + m.engine.tracks[0]->name + "  -  preset: "));

        // The safe pointer turns null when the dialog is deleted, which the wait at the end relies
        // on.
        juce::Component::SafePointer<juce::DialogWindow> dialog (m.showVstParity());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "ZavoVST-instellingen vergelijken");
        auto* panel = dialog->getContentComponent();
        ASSERT_NE (panel, nullptr);
        EXPECT_GE (panel->getWidth(), 900);   // 900 x 640, or what the window made of it
        EXPECT_GE (panel->getHeight(), 640);
        auto* text = dynamic_cast<juce::TextEditor*> (panel->getChildComponent (0));
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->isReadOnly());
        EXPECT_EQ (text->getText(), report);
        EXPECT_EQ (text->getBounds(), panel->getLocalBounds().reduced (8));
        // Smaller than the two 8 px margins together: 10 - 16 and 4 - 16 are negative, and the
        // editor's size must stop at 0.
        panel->setSize (10, 4);
        EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (8, 8, 0, 0));
        ztest::saveSnapshot (*panel, "ParityReport", 900, 640);

        // keyPressed is virtual, so calling it through the base class still runs the dialog's own
        // handling.
        static_cast<juce::Component*> (dialog.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The dialog need not be gone when the key call returns, so messages are pumped until it
        // is.
        EXPECT_TRUE (pumpFor ([&dialog] { return dialog == nullptr; }));
    }

    TEST_F (PluginShellTest, PresetListSnapshot)
    {
        auto& m = start();
        m.presetList.selectRow (2);
        // Room for ten rows of 24 px; the row height check below keeps this size in step with the
        // list.
        const auto image = snapshotOnBackground (m.presetList, "PresetList", 220, 10 * 24);
        EXPECT_TRUE (image.isValid());
        EXPECT_EQ (m.presetModel.getNumRows(), (int) zavo::factoryPresets().size());
        EXPECT_EQ (m.presetList.getRowHeight(), 24);
    }
}
