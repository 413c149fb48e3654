/*
 * Shows the factory presets in a list and applies them to the live track, adds synth, drum and
 * kick tracks, links controller knobs through a menu, and opens a parity report in a dialog. Menus
 * run asynchronously: one method builds the menu, another acts on the chosen id, and a handler
 * between them holds a SafePointer, so a choice that arrives after the window has gone does
 * nothing. engine.liveTrack is the shared selection. The add methods set it to the new track and
 * applyPreset reads it, so a preset meant for a new track must be applied after the track is
 * added.
 */
#include "app/MainComponent.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "instrument/presets/FactoryPresets.h"
#include "mixing/plugins/InstrumentParity.h"

namespace zdaw
{
    //==============================================================================
    int MainComponent::PresetModel::getNumRows() { return (int) zavo::factoryPresets().size(); }

    void MainComponent::PresetModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
    {
        const auto& presets = zavo::factoryPresets();
        // JUCE may ask to paint rows beyond the end of the list, so the range is checked before
        // the preset is looked up.
        if (row < 0 || row >= (int) presets.size())
            return;
        const auto& pal = look().pal;
        // Theme 2 takes translucent white instead of palette slot 5; a selected row overrides
        // either with slot 7 below.
        juce::Colour dot = look().theme == 2 ? juce::Colours::white.withAlpha (0.75f) : pal.slot (5);
        if (selected)
        {
            g.setColour (pal.slot (7).withAlpha (0.14f));
            g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 4.0f);
            dot = pal.slot (7);
        }
        g.setColour (dot);
        // The 6-pixel dot is centred on the row: at height 24 its top is 12 - 3 = 9 and its bottom
        // 15.
        g.fillEllipse (8.0f, (float) height * 0.5f - 3.0f, 6.0f, 6.0f);

        const auto& preset = presets[(size_t) row];
        g.setColour (pal.slot (3).withAlpha (0.9f));
        g.setFont (juce::Font (12.0f));
        zfit::drawFitting (g, preset.name, juce::Rectangle<int> (20, 0, width - 90, height).toFloat(),
                           juce::Justification::centredLeft, 1);
        g.setColour (pal.slot (4));
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 8.5f, juce::Font::plain));
        // Cut to ten characters and right-aligned in a 76-pixel box, which leaves 4 pixels free at
        // the right edge.
        zfit::drawText (g, preset.category.toUpperCase().substring (0, 10), width - 80, 0, 76, height,
                        juce::Justification::centredRight, true);
    }

    void MainComponent::PresetModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        if (! e.mods.isRightButtonDown())
        {
            applyPreset (row);
            return;
        }
        // The menu returns at once and the choice comes later. The handler reaches the model
        // through the guarded owner instead of capturing this, because the model goes when its
        // owner goes.
        juce::Component::SafePointer<MainComponent> safe (&owner);
        rowMenu().showMenuAsync (juce::PopupMenu::Options(), [safe, row] (int id) {
            if (safe != nullptr)
                safe->presetModel.rowMenuChosen (row, id);
        });
    }

    juce::PopupMenu MainComponent::PresetModel::rowMenu()
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Op het geselecteerde synth-spoor");
        menu.addItem (2, "Op een nieuw synth-spoor");
        return menu;
    }

    void MainComponent::PresetModel::rowMenuChosen (int row, int id)
    {
        // The order matters for id 2: the new synth track becomes the live track first, and
        // applyPreset then finds it there. A dismissed menu gives id 0, which matches neither
        // test.
        if (id == 2)
            owner.addInstrumentTrack (false);
        if (id == 1 || id == 2)
            applyPreset (row);
    }

    void MainComponent::PresetModel::applyPreset (int row)
    {
        auto& daw = owner.engine;
        // Read once, so the range check and the lookup below work with the same index even if the
        // live track changes meanwhile.
        const int selected = daw.liveTrack.load();
        if (selected < 0 || selected >= (int) daw.tracks.size())
            return;
        auto& track = *daw.tracks[(size_t) selected];
        if (track.kind != Track::instrumentKind || track.instrument == nullptr)
        {
            owner.status (TR ("Kies eerst een synth-spoor: presets zijn voor ZavoVST-klanken"));
            return;
        }
        auto& instrument = *track.instrument;
        // The list row doubles as the program number, so the factory list and the instrument's
        // programs must keep the same order.
        instrument.setCurrentProgram (row);
        // setValueNotifyingHost expects a normalised value, so the parameter's own value 0 is
        // converted first. An instrument without this parameter skips the step.
        if (auto* mode = instrument.apvts.getParameter ("play_mode"))
            mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
        // seqSlot counts from 0 and is shown from 1: slot 0 reads as "PAT 1".
        owner.status (TR ("Preset \"") + instrument.getProgramName (row) + "\" op " + track.name + " (PAT "
                      + juce::String (instrument.slots.seqSlot + 1) + ")");
        owner.pattern.refresh();
        owner.arrange.repaint();
    }

    //==============================================================================
    void MainComponent::addInstrumentTrack (bool drums)
    {
        // Counted before the add, so the name gets the new track's one-based position: with 3
        // tracks present the next is "SYNTH 4".
        const int before = trackCount();
        const auto name = juce::String (drums ? "DRUMS " : "SYNTH ") + juce::String (before + 1);
        if (engine.addTrack (drums ? Track::drumsKind : Track::instrumentKind, name, drums ? 3 : before) == nullptr)
            return;
        // The new track is taken to be the last one. It is stored before editorsRefreshed, so a
        // refresh that reads the live track finds the new one.
        engine.liveTrack.store (juce::jmax (0, trackCount() - 1));
        editorsRefreshed();
        scheduleSnapshot();
    }

    void MainComponent::addKickTrack()
    {
        auto* track = engine.addTrack (Track::kickKind, "ZAVOKICK", 7);
        if (track == nullptr)
            return;
        const int last = (int) engine.lastBar();
        Clip clip;
        clip.start = 0;
        // From 5 bars on the clip is as long as lastBar, with a fraction dropped; anything shorter
        // gives 4 bars.
        clip.len = last >= 5 ? last : 4;
        clip.noteClip = true;
        // One note per beat at four beats a bar: a 4-bar clip gets 16 notes, starting at 0, 1, 2
        // and so on up to 15.
        for (int beat = 0; beat < clip.len * 4; ++beat)
            clip.notes.push_back ({ (double) beat, 0.25, 36, 120 });
        track->clips.push_back (std::move (clip));
        const int added = trackCount() - 1;
        // Called once the clip is in the track, so the engine syncs a track that already has its
        // notes.
        engine.syncTrack (added);
        engine.liveTrack.store (added);
        editorsRefreshed();
        arrange.updateScroll();
        resized();
        repaint();
        status (TR ("ZavoKick toegevoegd: kick op elke tel. Draai aan de knoppen onderin, kies een preset"));
    }

    //==============================================================================
    juce::PopupMenu MainComponent::buildKnobMenu (const KnobChoices& choices, const juce::StringArray& knobs,
                                                  const std::array<int, 8>& plugKnobs)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("Leer de knoppen eerst: Opties > Controller > 'instrument-knop 1..8'");
        for (int k = 1; k <= KnobChoices::knobCount; ++k)
        {
            // The menu counts knobs from 1, the choices from 0. A negative result means no current
            // choice: nothing is ticked and the submenu title shows no name.
            const int ticked = choices.current (k - 1, knobs, plugKnobs);
            juce::PopupMenu sub;
            // The id packs knob and choice together: knob 3 with choice 12 becomes 3012, which
            // knobChosen takes apart again. This holds while a knob has fewer than 1000 choices.
            for (int j = 0; j < choices.ids.size(); ++j)
                sub.addItem (1000 * k + j, choices.names[j], true, j == ticked);
            menu.addSubMenu ("Knop " + juce::String (k) + (ticked >= 0 ? "  =  " + choices.names[ticked] : juce::String()), sub);
        }
        return menu;
    }

    void MainComponent::knobChosen (const KnobChoices& choices, int id)
    {
        // Knobs 1 to 8 span 1000 to 8999; a dismissed menu gives 0 and stops here.
        if (id < 1000 || id > 8999)
            return;
        const int k = id / 1000;
        // For id 3012 this is choose (2, 12, ...). When it refuses, nothing is saved and no
        // message appears.
        if (! choices.choose (k - 1, id % 1000, settings.knobs, settings.plugKnobs))
            return;
        settings.save();
        status (TR ("Knop ") + juce::String (k) + " is gekoppeld");
    }

    void MainComponent::knobMenu (int track)
    {
        if (track < 0 || track >= trackCount())
            return;
        // The handler keeps its copy of the choices (with whether they were a built-in
        // instrument's): the mapping it stores never depends on the track list at that time.
        const auto choices = KnobChoices::of (*engine.tracks[(size_t) track]);
        if (! choices.available)
        {
            status (TR ("Controller-knoppen werken op ZavoVST- en VST3-instrumenten"));
            return;
        }
        juce::Component::SafePointer<MainComponent> safe (this);
        buildKnobMenu (choices, settings.knobs, settings.plugKnobs)
            .showMenuAsync (juce::PopupMenu::Options(), [safe, choices] (int id) {
                if (safe != nullptr)
                    safe->knobChosen (choices, id);
            });
    }

    //==============================================================================
    juce::String MainComponent::vstParityReport() const
    {
        return InstrumentParity::report (engine.tracks);
    }

    namespace
    {
        // The parity report's content: one read-only text editor.
        class ParityPanel : public juce::Component
        {
        public:
            explicit ParityPanel (const juce::String& report)
            {
                text.setMultiLine (true, true);
                text.setReadOnly (true);
                text.setScrollbarsShown (true);
                text.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
                text.setColour (juce::TextEditor::backgroundColourId, look().pal.slot (0));
                text.setColour (juce::TextEditor::textColourId, look().pal.slot (3));
                text.setText (report, false);
                addAndMakeVisible (text);
                // setSize triggers resized, which places the editor, so it comes after the editor
                // is set up and added.
                setSize (900, 640);
            }

            void resized() override
            {
                // An 8-pixel margin all round: 900 x 640 leaves 884 x 624. The jmax keeps a very
                // small window from giving negative sizes.
                text.setBounds (8, 8, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 16));
            }

            juce::TextEditor text;
        };
    }

    juce::DialogWindow* MainComponent::showVstParity()
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = TR ("ZavoVST-instellingen vergelijken");
        options.dialogBackgroundColour = look().pal.slot (0);
        // The dialog owns the panel and deletes it. The report is made once, at opening, so later
        // track changes do not show in it.
        options.content.setOwned (new ParityPanel (vstParityReport()));
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.escapeKeyTriggersCloseButton = true;
        // Returns without waiting. The window deletes itself when closed, so a caller must not
        // keep the pointer beyond that.
        return options.launchAsync();
    }
}
