/*
 * Edits the kick synth of the engine's live track: knobs, presets, a test hit and ready-made note
 * patterns. The synth is looked up anew through kickSynth() on each action, so a change of live
 * track needs no pointer kept here, but the knobs follow only when refresh() runs. Knobs work in
 * positions from 0 to 1, and knobValue() and knobPosition() convert to and from the units stored
 * in the parameters. Changes to the sound empty previewShape, which paint() fills again when
 * needed. A test hit goes out as a note-on, and the timer sends its note-off later through
 * noteOffAt.
 */
#include "editors/KickEditor.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "editors/core/KickPatterns.h"
#include "engine/dsp/KickSynth.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // One knob's label and range, in the parameter's own units. A row with skew set is mapped
        // by ratio, which divides by min and takes a logarithm, so its min must be above zero.
        struct KnobRow
        {
            const char* text;
            float min, max;
            bool skew;
        };

        // Knob i edits the i-th value of KickParams.
        constexpr std::array<KnobRow, KickEditor::numKnobs> knobTable { {
            { "PITCH START", 100.0f, 800.0f, true },
            { "PITCH EIND", 30.0f, 120.0f, false },
            { "PITCH VAL", 5.0f, 200.0f, true },
            { "DECAY", 80.0f, 1600.0f, true },
            { "DRIVE", 0.0f, 1.0f, false },
            { "TOON", 0.0f, 1.0f, false },
            { "CLICK", 0.0f, 1.0f, false },
            { "STAART", 0.0f, 1.0f, false },
            { "VOLUME", 0.0f, 1.0f, false },
            { "RUMBLE", 0.0f, 1.0f, false },
            { "CRUNCH", 0.0f, 1.0f, false },
        } };

        // Palette slot for the knobs and the preview. The colour is fetched on each refresh and
        // paint rather than stored, so a changed palette comes through.
        constexpr int ownColour = 13;
    }

    KickEditor::KickEditor (DawEngine& e) : engine (e)
    {
        testButton.fontSize = 11.0f;
        patternButton.fontSize = 11.0f;
        testButton.onClick = [this] { testKick(); };
        patternButton.onClick = [this] { patternMenu(); };

        for (const auto& name : KickParams::presetNames())
        {
            auto* b = presetButtons.add (new PadButton (name));
            b->fontSize = 10.0f;
            // The name is captured by value, since the button outlives the list it comes from.
            b->onClick = [this, name] { loadPreset (name); };
            addAndMakeVisible (b);
        }

        for (int i = 0; i < numKnobs; ++i)
        {
            auto* k = knobs.add (new KnobControl (knobTable[(size_t) i].text));
            // The middle position is only a starting point until refresh() reads the synth. For
            // the first knob it stands for about 283 Hz.
            k->value = 0.5f;
            k->defaultValue = 0.5f;
            k->onChange = [this, i] (float v) { knobChanged (i, v); };
            k->format = [i] (float v) { return label (i, knobValue (i, v)); };
            addAndMakeVisible (k);
        }

        addAndMakeVisible (testButton);
        addAndMakeVisible (patternButton);
        startTimerHz (20);
    }

    KickEditor::~KickEditor()
    {
        stopTimer();
    }

    // Returns null when the live track index is out of range or the track is of another kind, so
    // callers must check. The track keeps ownership; use the pointer at once and don't store it.
    KickSynth* KickEditor::kickSynth() const
    {
        const int index = engine.liveTrack.load();
        if (index < 0 || index >= (int) engine.tracks.size())
            return nullptr;
        auto& track = *engine.tracks[(size_t) index];
        return track.kind == Track::kickKind ? track.kick.get() : nullptr;
    }

    // Turns a position into a parameter value. Skewed rows give equal ratios for equal turns: the
    // first knob at 0.5 gives 100 * 8^0.5, about 283 Hz, where a linear row from 100 to 800 would
    // give 450. Knob index and position are clamped first.
    float KickEditor::knobValue (int knob, float position)
    {
        const auto& row = knobTable[(size_t) juce::jlimit (0, numKnobs - 1, knob)];
        const float v = juce::jlimit (0.0f, 1.0f, position);
        if (row.skew)
            return row.min * std::pow (row.max / row.min, v);
        return row.min + (row.max - row.min) * v;
    }

    // The inverse of knobValue(): 283 Hz on the first knob comes back as about 0.5. Values outside
    // the range land on the nearest end.
    float KickEditor::knobPosition (int knob, float value)
    {
        const auto& row = knobTable[(size_t) juce::jlimit (0, numKnobs - 1, knob)];
        float v = 0.0f;
        // A logarithm needs a positive value, so zero and below go straight to the start of the
        // knob.
        if (row.skew)
            v = value > 0.0f ? std::log (value / row.min) / std::log (row.max / row.min) : 0.0f;
        else
            v = (value - row.min) / (row.max - row.min);
        // A NaN would pass through the clamp, so anything not finite becomes 0 here.
        return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
    }

    // The units follow the row order of knobTable: the first two are Hz, the next two ms, the rest
    // percentages of a 0 to 1 value. Reordering the table means changing these limits too.
    juce::String KickEditor::label (int knob, float value)
    {
        if (knob <= 1)
            return juce::String (juce::roundToInt (value)) + " Hz";
        if (knob <= 3)
            return juce::String (juce::roundToInt (value)) + " ms";
        return juce::String (juce::roundToInt (value * 100.0f)) + "%";
    }

    std::vector<Note> KickEditor::pattern (int type, int bars)
    {
        return KickPatterns::pattern (type, bars);
    }

    // Brings the knobs in line with the live synth. Without a kick synth they keep their last
    // positions, but the preview is still dropped and the editor repainted.
    void KickEditor::refresh()
    {
        ++refreshes;
        if (auto* synth = kickSynth())
        {
            for (int i = 0; i < numKnobs; ++i)
            {
                auto& k = *knobs[i];
                const float v = knobPosition (i, synth->params.value (i));
                const auto colour = look().pal.slot (ownColour);
                // Only knobs whose position or colour really differs are repainted; the tolerance
                // absorbs rounding from the conversion through logarithms.
                if (std::abs (k.value - v) > 0.0001f || k.colour != colour)
                {
                    k.value = v;
                    k.colour = colour;
                    k.repaint();
                }
            }
        }
        previewShape.clear();
        repaint();
    }

    void KickEditor::knobChanged (int knob, float position)
    {
        auto* synth = kickSynth();
        if (synth == nullptr)
            return;
        synth->params.value (knob).store (knobValue (knob, position));
        // Any turned knob, VOLUME included, makes the sound a custom one, and paint() shows this
        // name in place of the preset's.
        synth->params.preset = "EIGEN";
        previewShape.clear();
        repaint();
    }

    void KickEditor::loadPreset (const juce::String& name)
    {
        auto* synth = kickSynth();
        if (synth == nullptr)
            return;
        // VOLUME survives every preset: it is the track's level, not the sound.
        const float level = synth->params.level.load();
        synth->params = KickParams::fromPreset (name);
        synth->params.level = level;
        // Runs after the level is put back, so the VOLUME knob shows the kept level and not the
        // preset's.
        refresh();
        if (! engine.playing.load())
            audition();
    }

    void KickEditor::testKick()
    {
        if (! engine.playing.load())
            audition();
    }

    // Queues a note-on now and leaves the note-off to the timer. A second hit before that moves
    // noteOffAt further on, so one note-off then ends both.
    void KickEditor::audition()
    {
        const double now = engine.nowMs();
        // The cast picks the overload with velocities from 0 to 127; a float would be read as 0 to
        // 1.
        auto on = juce::MidiMessage::noteOn (kickChannel, kickNote, (juce::uint8) kickVelocity);
        // The engine clock counts milliseconds, while the message is stamped in seconds.
        on.setTimeStamp (now / 1000.0);
        engine.midiCollector.addMessageToQueue (on, now);
        noteOffAt = now + noteOffDelayMs;
    }

    // Runs 20 times a second, so the note-off can come about 50 ms after its due time. A noteOffAt
    // of zero means that no note is waiting.
    void KickEditor::timerCallback()
    {
        if (noteOffAt <= 0.0)
            return;
        const double now = engine.nowMs();
        if (now < noteOffAt)
            return;
        auto off = juce::MidiMessage::noteOff (kickChannel, kickNote, (juce::uint8) 0);
        off.setTimeStamp (now / 1000.0);
        engine.midiCollector.addMessageToQueue (off, now);
        noteOffAt = 0.0;
    }

    void KickEditor::resized()
    {
        const auto b = getLocalBounds();
        const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
        const int a = juce::jmax (0, w - 24);

        // Presets in two rows after the room for the title, preset name and tempo hint.
        const int band = juce::jmin (h, 64);
        const int margin = juce::jmin (a, 150);
        const int n = presetButtons.size();
        // Rounded up, so the first row takes the odd one: nine presets give five above four. The
        // minimum of 1 avoids a division by zero without presets.
        const int perRow = juce::jmax (1, (n + 1) / 2);
        const int cell = juce::jmin ((a - margin) / perRow, 110);
        for (int i = 0; i < n; ++i)
            presetButtons[i]->setBounds (x + margin + cell * (i % perRow) + 12, y + 29 * (i / perRow) + 4,
                                         juce::jmax (0, cell - 3), 27);

        const int restTop = y + band + juce::jmin (h - band, 6);
        const int r = juce::jmax (0, y + h - restTop);

        // The preview takes two fifths of the width, at most 380. At a width of 1000, a is 976 and
        // e is 380, which leaves 596 for the knobs, or 54 for each of the eleven.
        const int e = juce::jmin (380, 2 * a / 5);
        previewArea = { x + 12 + a - e + 6, restTop + 8, juce::jmax (0, e - 12), juce::jmax (0, r - 16) };

        const int knobsWidth = a - e;
        const int knobRow = juce::jmin (r, 104);
        const int knobCell = knobsWidth / numKnobs;
        for (int i = 0; i < numKnobs; ++i)
            knobs[i]->setBounds (x + 12 + i * knobCell + 2, restTop + 4, juce::jmax (0, knobCell - 4),
                                 juce::jmax (0, knobRow - 8));

        // Centres the pair of buttons under the knobs: 160 + 20 + 160 makes the 340.
        const int testX = x + (knobsWidth - 340) / 2 + 12;
        const int testY = restTop + knobRow + (juce::jmin (r - knobRow, 56) - 44) / 2;
        testButton.setBounds (testX, testY, 160, 44);
        patternButton.setBounds (testX + 180, testY, 160, 44);
    }

    void KickEditor::paint (juce::Graphics& g)
    {
        const auto& l = look();
        const auto own = l.pal.slot (ownColour);

        g.setColour (l.pal.text);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        zfit::drawText (g, TR ("ZAVOKICK"), juce::Rectangle<int> (12, 0, 90, 40),
                        juce::Justification::centredLeft, false);

        auto* synth = kickSynth();
        if (synth != nullptr)
        {
            const auto& preset = synth->params.preset;
            g.setColour (own);
            g.setFont (juce::Font (10.5f));
            zfit::drawText (g, preset, juce::Rectangle<int> (12, 30, 136, 16),
                            juce::Justification::centredLeft, true);
            g.setColour (l.pal.dim);
            g.setFont (juce::Font (9.5f));
            zfit::drawText (g, KickParams::tempoHint (preset), juce::Rectangle<int> (12, 46, 136, 14),
                            juce::Justification::centredLeft, true);
        }

        g.setColour (shadeColour());
        g.fillRoundedRectangle (previewArea.toFloat(), 8.0f);

        if (synth != nullptr)
        {
            // One value per pixel column inside the 8 pixel margins, kept between paints until a
            // change of sound empties it.
            if (previewShape.empty())
                previewShape = synth->previewShape (juce::jmax (0, previewArea.getWidth() - 16), previewSeconds);

            const float px = (float) previewArea.getX(), py = (float) previewArea.getY();
            const float ph = (float) previewArea.getHeight();
            const float c = (float) (previewArea.getY() + previewArea.getHeight() / 2);
            const float amp = 0.42f * ph;
            if (! previewShape.empty())
            {
                juce::Path shape;
                shape.startNewSubPath (px + 8.0f, c);
                for (size_t j = 0; j < previewShape.size(); ++j)
                    shape.lineTo (px + 8.0f + (float) j, c - juce::jmin (1.0f, previewShape[j]) * amp);
                // The way back along the mirrored lower half closes the outline. The test comes
                // before the decrement because j is unsigned and would wrap below zero.
                for (size_t j = previewShape.size(); j-- > 0;)
                    shape.lineTo (px + 8.0f + (float) j, c + juce::jmin (1.0f, previewShape[j]) * amp);
                shape.closeSubPath();
                g.setColour (own.withAlpha (0.25f));
                g.fillPath (shape);
                g.setColour (own);
                g.strokePath (shape, juce::PathStrokeType (1.2f));
            }

            g.setColour (l.pal.dim);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            zfit::drawText (g, "1.2 s",
                            juce::Rectangle<float> (px + 8.0f, py + 4.0f,
                                                    juce::jmax (0.0f, (float) previewArea.getWidth() - 16.0f),
                                                    juce::jmax (0.0f, ph - 8.0f)),
                            juce::Justification::bottomRight, false);
        }

        g.setColour (l.pal.dim);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        zfit::drawText (g,
                        TR ("Patroon: dubbelklik de clip = piano roll (elke noot = een kick, hoger = iets "
                            "hoger gestemd)"),
                        juce::Rectangle<int> (12, getHeight() - 22, 600, 16),
                        juce::Justification::centredLeft, true);
    }

    juce::PopupMenu KickEditor::buildPatternMenu()
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (TR ("KICK-PATROON (vervangt de clip op de afspeelpositie)"));
        // Item ids start at 1 because the menu reports 0 when it is dismissed.
        for (int t = 1; t <= KickPatterns::count; ++t)
            menu.addItem (t, TR (KickPatterns::menuText (t)));
        return menu;
    }

    void KickEditor::patternMenu()
    {
        // The menu answers later, when the editor may already be gone; the safe pointer is null by
        // then.
        juce::Component::SafePointer<KickEditor> safe (this);
        buildPatternMenu().showMenuAsync (juce::PopupMenu::Options(), [safe] (int id) {
            if (safe != nullptr && id > 0)
                safe->applyPattern (id);
        });
    }

    void KickEditor::applyPattern (int type)
    {
        const int index = engine.liveTrack.load();
        if (type <= 0 || index < 0 || index >= (int) engine.tracks.size())
            return;
        auto& track = *engine.tracks[(size_t) index];
        if (track.kind != Track::kickKind)
            return;

        // Four beats to a bar, and clips are placed in bars: position 18 is bar 4, which lies in a
        // clip with start 2 and len 4 (bars 2 to 5).
        const int bar = (int) std::floor (engine.position.load() / 4.0);
        Clip* target = nullptr;
        // With overlapping clips the last one in the list wins.
        for (auto& c : track.clips)
            if (c.start <= bar && bar < c.start + c.len)
                target = &c;
        // With no clip under the play position the track's first clip is replaced, wherever it
        // stands.
        if (target == nullptr && ! track.clips.empty())
            target = &track.clips.front();
        if (target == nullptr)
        {
            Clip fresh;
            fresh.start = 0;
            fresh.len = 8;
            track.clips.push_back (fresh);
            // Taken after the push, since adding a clip may move the others in memory.
            target = &track.clips.back();
        }

        target->noteClip = true;
        target->notes = pattern (type, target->len);
        // The rhythm is the clip's notes now: an older unshaped copy must not come back when
        // the note shape is switched off.
        target->shapeBase.clear();
        // Comes once the clip is complete, and before onChange, so a listener finds the new notes
        // in place.
        engine.syncTrack (index);
        if (onChange)
            onChange();
    }
}
