/*
 * Shows the MIDI devices on the left and one row per action on the right, as a view on ctx.midi.
 * Device choices are written there at once, followed by save() and reopen(). A LEER button only
 * sets learnIndex; the row's new look and binding text appear when refresh() next reads the shared
 * state. The lists of devices are read by rebuildDevices(), at construction and on a rescan, so
 * refresh() does not find new devices. Controls and their ids are kept in parallel lists that must
 * stay equally long.
 */
#include "live/ui/SvxMidiPage.h"

#include "live/ui/SvxLook.h"

namespace svx
{
    namespace
    {
        void setLit (juce::Button& b, bool lit)
        {
            // refresh() calls these helpers repeatedly, so they touch a control only when its
            // value differs. The change is silent, to keep a displayed state from acting like a
            // click.
            if (b.getToggleState() != lit)
                b.setToggleState (lit, juce::dontSendNotification);
        }

        void setText (juce::Label& l, const juce::String& t)
        {
            if (l.getText() != t)
                l.setText (t, juce::dontSendNotification);
        }

        // A row is 28 pixels high, which leaves 4 between rows.
        constexpr int rowPitch = 32;
    }

    MidiPage::Row::Row()
    {
        name.setColour (juce::Label::textColourId, zui::col::text);
        binding.setColour (juce::Label::textColourId, zui::col::acc);
        // Red is the colour this button lights up in while its row is waiting for a message.
        zui::styleButton (learnButton, zui::col::red);
        zui::styleButton (clearButton, zui::col::acc);
    }

    juce::String MidiPage::helpText()
    {
        return "MIDI LEREN: klik op LEER achter een functie en druk op de knop / draai aan de fader van je controller. "
               "Knoppen reageren op indrukken (noot of CC), faders en de T-bar op CC. Kies hieronder ook een MIDI-uitgang, "
               "dan gaan de lampjes van je controller mee aan (program, preview, AUTO BEAT, LOGO, REC ...). Voor MIDI "
               "clock: zet op AUTO BEAT de klok op \"MIDI clock\" en stuur clock vanuit je DJ-software of DAW.";
    }

    MidiPage::MidiPage (Ctx& c) : Page (c)
    {
        zui::styleButton (rescanButton, zui::col::acc);
        rescanButton.onClick = [this] { rebuildDevices(); };
        addAndMakeVisible (rescanButton);

        addLabel (lastLabel, {}, 15.0f, zui::col::text);
        addLabel (clockLabel, {}, 15.0f, zui::col::text);
        addLabel (helpLabel, helpText(), 13.0f, zui::col::dim);
        helpLabel.setJustificationType (juce::Justification::topLeft);
        addLabel (outputLabel, "MIDI-uitgang (lampjes):", 13.0f, zui::col::dim);

        outputBox.onChange = [this] { outputChosen(); };
        addAndMakeVisible (outputBox);

        // The holder is a member of the page, so the viewport is told not to delete it.
        viewport.setViewedComponent (&rowHolder, false);
        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);

        // The row index is the action index; the two callbacks, the labels and refresh() all
        // depend on that.
        for (int i = 0; i < zavo::MidiControl::actionCount; ++i)
        {
            auto* r = rows.add (new Row());
            r->name.setText (zavo::MidiControl::actionName (i), juce::dontSendNotification);
            r->binding.setText (zavo::MidiControl::bindingText (ctx.midi.getBinding (i)), juce::dontSendNotification);
            r->learnButton.onClick = [this, i] {
                auto& learn = ctx.midi.learnIndex;
                // A second click on the armed row cancels with -1. Clicking row 5 while row 3 is
                // armed moves learning to 5, so no more than one row is armed.
                learn = learn.load() == i ? -1 : i;
            };
            r->clearButton.onClick = [this, i] {
                // An empty binding removes the assignment; the label follows at the next
                // refresh().
                ctx.midi.setBinding (i, {});
                ctx.midi.save();
            };
            for (juce::Component* part : { (juce::Component*) &r->name, (juce::Component*) &r->binding,
                                           (juce::Component*) &r->learnButton, (juce::Component*) &r->clearButton })
                rowHolder.addAndMakeVisible (part);
        }

        // Comes last because it calls resized(), which lays out the controls and rows made above.
        rebuildDevices();
    }

    MidiPage::~MidiPage() = default;

    void MidiPage::rebuildDevices()
    {
        auto& midi = ctx.midi;
        // Deletes the old toggles together with their ids, so the two lists start again in step.
        inputToggles.clear();
        toggleIds.clear();
        for (const auto& info : midi.devices().inputs())
        {
            auto* t = inputToggles.add (new juce::ToggleButton (info.name));
            toggleIds.add (info.identifier);
            // The callback outlives the loop, so it captures its own copy of the identifier.
            const auto id = info.identifier;
            t->setToggleState (midi.inputDeviceIds.contains (id), juce::dontSendNotification);
            t->onClick = [this, t, id] {
                // Only the clicked device is added or removed; the identifiers of devices that are
                // not connected stay in the list.
                auto& ids = ctx.midi.inputDeviceIds;
                if (t->getToggleState())
                    ids.addIfNotAlreadyThere (id);
                else
                    ids.removeString (id);
                ctx.midi.save();
                ctx.midi.reopen();
            };
            addAndMakeVisible (t);
        }
        if (inputToggles.isEmpty())
        {
            // The placeholder gets an empty id to keep both lists the same length. refresh() never
            // lights an empty id, and the layout counts it as a normal row.
            auto* t = inputToggles.add (new juce::ToggleButton ("Geen MIDI-ingangen gevonden"));
            toggleIds.add ({});
            t->setEnabled (false);
            addAndMakeVisible (t);
        }

        outputBox.clear (juce::dontSendNotification);
        outputIds.clear();
        outputBox.addItem ("(geen)", 1);
        // Item 1 is "(geen)" and the outputs follow from 2, so the third output has id 4.
        // outputChosen() subtracts the same 2.
        int selected = 1;
        for (const auto& info : midi.devices().outputs())
        {
            outputBox.addItem (info.name, outputIds.size() + 2);
            if (info.identifier == midi.outputDeviceId && midi.outputDeviceId.isNotEmpty())
                selected = outputIds.size() + 2;
            outputIds.add (info.identifier);
        }
        // If the stored output is not connected, "(geen)" is shown, but the silent selection
        // leaves the stored device id unchanged.
        outputBox.setSelectedId (selected, juce::dontSendNotification);
        // The number of toggles can change without the page changing size, so the layout is run by
        // hand and the owner is then told that the minimum height may differ.
        resized();
        if (onMinimumHeightChanged)
            onMinimumHeightChanged();
    }

    void MidiPage::outputChosen()
    {
        // "(geen)" gives -1 and no selection gives -2; neither is a valid index, so both store an
        // empty device id.
        const int index = outputBox.getSelectedId() - 2;
        ctx.midi.outputDeviceId = juce::isPositiveAndBelow (index, outputIds.size()) ? outputIds[index] : juce::String();
        ctx.midi.save();
        ctx.midi.reopen();
    }

    void MidiPage::refresh()
    {
        auto& midi = ctx.midi;
        setText (lastLabel, "Laatst ontvangen:  " + midi.getLastMessage());

        auto& atem = ctx.atem;
        const double now = atem.beatNow();
        // The clock counts as present only while its last beat is recent, so the display drops to
        // "geen signaal" when the beats stop, instead of keeping the old tempo.
        const bool fresh = now - atem.extBeatTime.load() < clockFreshMs;
        setText (clockLabel, fresh ? "MIDI clock:  " + juce::String (midi.clockBpm.load(), 1) + " BPM"
                                   : juce::String ("MIDI clock:  geen signaal"));

        const int learning = midi.learnIndex.load();
        for (int i = 0; i < rows.size(); ++i)
        {
            auto* r = rows[i];
            setText (r->binding, zavo::MidiControl::bindingText (midi.getBinding (i)));
            const bool armed = learning == i;
            setLit (r->learnButton, armed);
            const juce::String title = armed ? "DRUK NU..." : "LEER";
            if (r->learnButton.getButtonText() != title)
                r->learnButton.setButtonText (title);
        }

        // Sets the toggles from the stored ids again, so a change made outside this page shows up
        // too.
        for (int i = 0; i < inputToggles.size(); ++i)
            setLit (*inputToggles[i], toggleIds[i].isNotEmpty() && midi.inputDeviceIds.contains (toggleIds[i]));
    }

    int MidiPage::minimumHeight (int width) const
    {
        // The device column: its rows at full height and the help text whole.
        const int leftW = (int) ((width - 8) * 0.42) - 28;
        // These numbers repeat the take() steps in resized() and must change with them. With two
        // toggles they add up to 230.
        const int fixed = 32 + 6 + 28 * inputToggles.size() + 10 + 20 + 30 + 14 + 26 + 26 + 10;
        // Adds the page margins, 34 for the panel title and 14 at the bottom. A width of 1000
        // leaves 388 for the help text, whose wrapped height depends on it.
        return 4 + 34 + fixed + heightFor (helpLabel, juce::jmax (0, leftW)) + 14 + 4;
    }

    void MidiPage::resized()
    {
        // The panels are appended on each layout, so the old ones have to go first.
        panels.clear();
        auto area = getLocalBounds().reduced (4);
        const int leftWidth = (int) (area.getWidth() * 0.42);
        const auto left = area.removeFromLeft (leftWidth);
        area.removeFromLeft (10);
        const auto right = area;
        panels.push_back ({ left, "MIDI-APPARATEN" });
        panels.push_back ({ right, "FUNCTIES  (MIDI LEREN)" });

        // Left: heights shrink to what is left, never below 0.
        auto inner = left.reduced (14, 0).withTrimmedTop (34);
        inner.setHeight (juce::jmax (0, inner.getHeight() - 14));
        inner.setWidth (juce::jmax (0, inner.getWidth()));
        // Each step takes from the top no more than is left, so on a low page the last controls
        // shrink to nothing instead of overlapping.
        const auto take = [&inner] (int h) { return inner.removeFromTop (juce::jlimit (0, inner.getHeight(), h)); };
        auto first = take (32);
        rescanButton.setBounds (first.removeFromRight (juce::jmin (150, first.getWidth())));
        take (6);
        for (auto* t : inputToggles)
            t->setBounds (take (28));
        take (10);
        outputLabel.setBounds (take (20));
        outputBox.setBounds (take (30));
        take (14);
        lastLabel.setBounds (take (26));
        clockLabel.setBounds (take (26));
        take (10);
        // The help text comes last and takes its wrapped height, or what remains if that is less.
        helpLabel.setBounds (inner.withHeight (juce::jmin (inner.getHeight(), heightFor (helpLabel, inner.getWidth()))));

        // Right: the scrolling rows.
        const auto rowsArea = right.reduced (14, 0).withTrimmedTop (34);
        // The 56 is made up of two margins of 4, the title's 34 and 14 at the bottom, so the list
        // ends level with the left column's content.
        viewport.setBounds (rowsArea.withHeight (juce::jmax (0, getHeight() - 56)));
        // Room for the scroll bar is always set aside, so it does not cover the buttons at the
        // right.
        const int holderWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness() - 4);
        rowHolder.setSize (holderWidth, rowPitch * rows.size());
        for (int i = 0; i < rows.size(); ++i)
        {
            auto* r = rows[i];
            // Row 3 runs from 98 to 126.
            auto line = juce::Rectangle<int> (0, 2 + rowPitch * i, holderWidth, 28);
            // Parts are cut off from the right, so the name gets whatever is left and is the first
            // to shrink in a narrow window.
            r->clearButton.setBounds (line.removeFromRight (juce::jmin (60, line.getWidth())));
            line.removeFromRight (juce::jmin (6, line.getWidth()));
            r->learnButton.setBounds (line.removeFromRight (juce::jmin (110, line.getWidth())));
            line.removeFromRight (juce::jmin (10, line.getWidth()));
            r->binding.setBounds (line.removeFromRight (juce::jmin (150, line.getWidth())));
            r->name.setBounds (line);
        }
    }
}
