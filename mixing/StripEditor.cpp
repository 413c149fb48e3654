/*
 * Edits one track's channel strip in place. A knob turn runs from position through Scale::value
 * into an atomic field of the strip; refresh goes the other way, reading fields, button flags and
 * the insert list back into the controls. The 15 Hz timer repaints just the reduction meter, so a
 * strip or insert change made elsewhere shows after the next refresh. The Track is held by raw
 * pointer, and the knob callbacks hold references into its strip, so it has to outlive the editor.
 * One knob order, 0 to 9, links the default positions, scales, value texts, knobs() and the bind
 * calls.
 */
#include "mixing/StripEditor.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Only values above zero get a plus; a minus comes from the number itself, so 0 reads "0.0
        // dB" and 2.5 reads "+2.5 dB".
        juce::String signedDb (float v) { return (v > 0.0f ? "+" : "") + juce::String (v, 1) + " dB"; }

        // Knob positions a double-click returns to, in knob order.
        constexpr std::array<float, 10> defaultPositions { 0.0f, 0.5f, 0.5f, 0.6f, 0.5f,
                                                           0.625f, 0.105f, 0.5f, 0.4f, 0.0f };

        void toggle (zdsp::RelaxedAtomic<bool>& flag) { flag.value.exchange (! flag.load()); }
    }

    //==============================================================================
    float StripEditor::Scale::position (float v) const
    {
        // A NaN or infinite field would pass through the clamp below unpredictably, so it is shown
        // as the bottom of the range.
        if (! std::isfinite (v))
            v = minimum;
        // The logarithm needs a positive minimum, and raising v to the minimum keeps its argument
        // at 1 or more. 1000 Hz on 100 .. 8000 gives ln 10 / ln 80, about 0.525; -18 dB on -48 ..
        // 0 gives 30 / 48 = 0.625.
        const float p = logarithmic ? std::log (juce::jmax (v, minimum) / minimum) / std::log (maximum / minimum)
                                    : (v - minimum) / (maximum - minimum);
        // Field values outside the range pin the knob at an end; the field itself is not
        // corrected.
        return juce::jlimit (0.0f, 1.0f, p);
    }

    // Inverse of position within the range. On a logarithmic scale equal turns multiply by equal
    // factors: halfway on 20 .. 1000 Hz is 20 * sqrt (50), about 141 Hz, not 510.
    float StripEditor::Scale::value (float p) const
    {
        p = juce::jlimit (0.0f, 1.0f, p);
        return logarithmic ? minimum * std::pow (maximum / minimum, p) : minimum + p * (maximum - minimum);
    }

    const std::array<StripEditor::Scale, 10>& StripEditor::scales()
    {
        // Indexed by knob number, so a reordered row must be matched in defaultPositions, knobs(),
        // valueText and the bind calls. Built once on first use; callers get a reference to the
        // shared table.
        static const std::array<Scale, 10> s { {
            { 20.0f, 1000.0f, true },   // LOW CUT
            { -12.0f, 12.0f, false },   // LAAG
            { -12.0f, 12.0f, false },   // MID
            { 100.0f, 8000.0f, true },  // MID FREQ
            { -12.0f, 12.0f, false },   // HOOG
            { -48.0f, 0.0f, false },    // DREMPEL
            { 1.0f, 20.0f, false },     // RATIO
            { 0.1f, 100.0f, true },     // ATTACK
            { 10.0f, 1000.0f, true },   // RELEASE
            { 0.0f, 24.0f, false },     // MAKE-UP
        } };
        return s;
    }

    juce::String StripEditor::valueText (int knob, float v)
    {
        switch (knob)
        {
            // The bottom of the low-cut range, 20 up to 25 Hz, reads as off; the field still holds
            // the real frequency.
            case 0: return v < 25.0f ? TR ("UIT") : juce::String (juce::roundToInt (v)) + " Hz";
            case 1:
            case 2:
            case 4:
            case 9: return signedDb (v);
            // The unit is chosen before rounding, so 1386 reads "1386 Hz" as "1.4 kHz", while
            // 999.6 stays below the limit and reads "1000 Hz".
            case 3: return v >= 1000.0f ? juce::String (v / 1000.0f, 1) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
            case 5: return juce::String (v, 1) + " dB";
            case 6: return juce::String (v, 1) + ":1";
            case 7: return juce::String (v, 1) + " ms";
            case 8: return juce::String (juce::roundToInt (v)) + " ms";
            default: return {};
        }
    }

    std::array<KnobControl*, 10> StripEditor::knobs()
    {
        // The first five are the EQ row and the last five the compressor row; the constructor
        // pairs this order with defaultPositions by index.
        return { &lowCutKnob, &lowKnob, &midKnob, &midFreqKnob, &highKnob,
                 &threshKnob, &ratioKnob, &attackKnob, &releaseKnob, &makeupKnob };
    }

    juce::String StripEditor::meterCaption (float reductionDb)
    {
        // The finite test comes before the clamp so that a NaN from the meter reads as 0.0 dB.
        const float r = std::isfinite (reductionDb) ? juce::jlimit (0.0f, 24.0f, reductionDb) : 0.0f;
        return TR ("GAIN REDUCTION  ") + juce::String (r, 1) + " dB";
    }

    //==============================================================================
    StripEditor::FxRow::FxRow (const juce::String& pluginName)
        : nameButton (pluginName.toUpperCase().substring (0, 22))
    {
        for (auto* b : { &nameButton, &upButton, &downButton, &removeButton })
        {
            b->fontSize = 10.0f;
            addAndMakeVisible (b);
        }
    }

    StripEditor::FxRow::~FxRow() = default;

    void StripEditor::FxRow::resized()
    {
        // Carved from the right, so remove ends up outermost and the name takes what is left. The
        // buttons and gaps use 84 pixels: a 250 wide row leaves 166 for the name.
        auto r = getLocalBounds();
        removeButton.setBounds (r.removeFromRight (28));
        r.removeFromRight (2);
        downButton.setBounds (r.removeFromRight (24));
        r.removeFromRight (2);
        upButton.setBounds (r.removeFromRight (24));
        r.removeFromRight (4);
        nameButton.setBounds (r);
    }

    //==============================================================================
    StripEditor::StripEditor (DawEngine& engine, Track* t) : track (t)
    {
        juce::ignoreUnused (engine);
        jassert (track != nullptr);

        // These positions are placeholders until bind reads the strip's fields a few lines down.
        // What lasts is defaultValue, for example 0.625 is -18 dB on the threshold and 0.105 is
        // about 3:1 on the ratio.
        const auto all = knobs();
        for (size_t i = 0; i < all.size(); ++i)
        {
            all[i]->value = defaultPositions[i];
            all[i]->defaultValue = defaultPositions[i];
        }
        // These three run from -12 to +12 dB, so their zero lies at position 0.5. Make-up starts
        // at 0 dB and stays unipolar.
        for (auto* k : { &lowKnob, &midKnob, &highKnob })
            k->bipolar = true;

        auto& s = track->strip;
        bind (lowCutKnob, s.lowCut, 0);
        bind (lowKnob, s.low, 1);
        bind (midKnob, s.mid, 2);
        bind (midFreqKnob, s.midHz, 3);
        bind (highKnob, s.high, 4);
        bind (threshKnob, s.thresh, 5);
        bind (ratioKnob, s.ratio, 6);
        bind (attackKnob, s.attack, 7);
        bind (releaseKnob, s.release, 8);
        bind (makeupKnob, s.makeup, 9);

        eqButton.onClick = [this] {
            toggle (track->strip.eq);
            refresh();
        };
        compButton.onClick = [this] {
            toggle (track->strip.comp);
            refresh();
        };
        presetButton.onClick = [this] { presetMenu(); };
        addButton.onClick = [this] {
            if (onAddEffect)
                onAddEffect();
        };
        for (auto* b : { &eqButton, &compButton, &presetButton, &addButton })
        {
            b->fontSize = 11.0f;
            addAndMakeVisible (b);
        }

        // Runs while the editor still has no size, which resized copes with by giving empty
        // bounds; setSize below then lays out the rows made here.
        refresh();
        startTimerHz (15);
        setSize (760, 440);
    }

    StripEditor::~StripEditor() { stopTimer(); }

    // Ties one knob to one strip field in both directions. The scale is copied into the lambdas,
    // while knob and field are captured by reference and must live as long as the callbacks do.
    void StripEditor::bind (KnobControl& knob, zdsp::RelaxedAtomic<float>& field, int index)
    {
        const auto scale = scales()[(size_t) index];
        auto sync = [&knob, &field, scale] {
            const float p = scale.position (field.load());
            // Conversion to a field value and back leaves small rounding errors; the tolerance
            // avoids repainting for them. On a 24 dB range it amounts to 0.0024 dB.
            if (std::abs (p - knob.value) > 0.0001f)
            {
                // Sets the position directly without calling onChange, so reading a field never
                // writes a rounded value back into it.
                knob.value = p;
                knob.repaint();
            }
        };
        sync();
        knob.onChange = [&field, scale] (float p) { field.store (scale.value (p)); };
        knob.format = [scale, index] (float p) { return valueText (index, scale.value (p)); };
        addAndMakeVisible (knob);
        // Kept so refresh can pull all ten fields again, for instance after a preset has stored
        // new values.
        knobSyncs.push_back (sync);
    }

    // Brings every control in line with the track. Lights and knobs repaint only on a difference,
    // but the insert rows are destroyed and rebuilt on each call, so pointers to old rows do not
    // survive it.
    void StripEditor::refresh()
    {
        const auto light = [] (PadButton& b, bool on) {
            if (b.lit != on)
            {
                b.lit = on;
                b.repaint();
            }
        };
        light (eqButton, track->strip.eq.load());
        light (compButton, track->strip.comp.load());

        for (auto& sync : knobSyncs)
            sync();

        rows.clear();
        for (size_t i = 0; i < track->inserts.size(); ++i)
        {
            const auto* insert = track->inserts[i].get();
            // An empty insert slot still gets a row, with a blank name, so that row numbers stay
            // equal to insert indices.
            auto row = std::make_unique<FxRow> (insert != nullptr ? insert->getName() : juce::String());
            // Captured by value: each callback reports the insert's place at the time of this
            // refresh. After a move or removal the rows need rebuilding before their indices match
            // the list again.
            const int index = (int) i;
            row->nameButton.onClick = [this, index] {
                if (onOpenInsert)
                    onOpenInsert (index);
            };
            row->upButton.onClick = [this, index] {
                if (onMoveInsert)
                    onMoveInsert (index, -1);
            };
            row->downButton.onClick = [this, index] {
                if (onMoveInsert)
                    onMoveInsert (index, 1);
            };
            row->removeButton.onClick = [this, index] {
                if (onRemoveInsert)
                    onRemoveInsert (index);
            };
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }

        // New rows have no bounds yet, and the add button's place depends on the row count. The
        // editor's size has not changed, so the layout is run by hand.
        resized();
        repaint();
    }

    //==============================================================================
    juce::PopupMenu StripEditor::buildPresetMenu()
    {
        juce::PopupMenu m;
        m.addItem (2, "EQ: lead / acid (lage tonen eruit voor de kick)");
        m.addItem (3, "EQ: kick / bas (gewicht, minder modder)");
        m.addItem (4, "EQ: hats / tops (lucht)");
        m.addSeparator();
        m.addItem (5, "Compressor: punch");
        m.addItem (6, "Compressor: plat drukken (gabber / raw)");
        m.addItem (7, "Compressor: lijm (zacht)");
        m.addSeparator();
        m.addItem (1, "Alles uit");
        return m;
    }

    // EQ presets leave the compressor alone and the reverse, so one of each can be combined.
    // Values go into the strip first, then refresh moves the knobs and lights.
    void StripEditor::applyPreset (int id)
    {
        auto& s = track->strip;
        const auto eqSet = [&s] (float lowCut, float low, float mid, float high) {
            s.eq.store (true);
            s.lowCut.store (lowCut);
            s.low.store (low);
            s.mid.store (mid);
            s.high.store (high);
        };
        const auto compSet = [&s] (float thresh, float ratio, float attack, float release, float makeup) {
            s.comp.store (true);
            s.thresh.store (thresh);
            s.ratio.store (ratio);
            s.attack.store (attack);
            s.release.store (release);
            s.makeup.store (makeup);
        };
        switch (id)
        {
            // Switches both sections off but keeps their settings, so turning EQ back on restores
            // the previous curve.
            case 1:
                s.eq.store (false);
                s.comp.store (false);
                break;
            case 2: eqSet (150.0f, 0.0f, 0.0f, 0.0f); break;
            case 3:
                eqSet (30.0f, 2.0f, -2.0f, 0.0f);
                // The mid cut of -2 dB is placed at 400 Hz. The other EQ presets set mid to 0 dB
                // and leave this frequency as it was.
                s.midHz.store (400.0f);
                break;
            case 4: eqSet (300.0f, 0.0f, 0.0f, 2.5f); break;
            case 5: compSet (-20.0f, 4.0f, 20.0f, 100.0f, 3.0f); break;
            case 6: compSet (-24.0f, 8.0f, 2.0f, 60.0f, 6.0f); break;
            case 7: compSet (-14.0f, 2.0f, 30.0f, 200.0f, 1.5f); break;
            // A menu closed without a choice gives 0 and lands here, leaving the strip untouched.
            default: return;
        }
        refresh();
    }

    void StripEditor::presetMenu()
    {
        // The menu returns at once and answers later, when the editor may already be deleted; the
        // safe pointer is then null and the choice is dropped.
        juce::Component::SafePointer<StripEditor> safe (this);
        buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                                         [safe] (int result) {
                                             if (safe != nullptr)
                                                 safe->applyPreset (result);
                                         });
    }

    //==============================================================================
    void StripEditor::paint (juce::Graphics& g)
    {
        const auto& l = look();
        const auto& pal = l.pal;
        g.fillAll (pal.slot (0));

        g.setColour (pal.slot (3));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        zfit::drawText (g, track->name, juce::Rectangle<int> (14, 10, 300, 22),
                        juce::Justification::centredLeft, true);

        g.setColour (pal.slot (4));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        zfit::drawText (g, TR ("EFFECTEN (VST3, van boven naar beneden)"),
                        juce::Rectangle<int> (14, 42, 250, 14), juce::Justification::centredLeft, true);
        // Relies on the last refresh and layout: rows tells whether the list is empty, and the add
        // button's bounds place the text.
        if (rows.empty())
        {
            g.setFont (juce::Font (10.5f));
            // Under the add button, where it is seen.
            zfit::drawText (g, TR ("nog geen effecten"),
                            juce::Rectangle<int> (addButton.getX(), addButton.getBottom() + 4, 250, 20),
                            juce::Justification::centredLeft, true);
        }

        if (! meterArea.isEmpty())
        {
            const float gr = track->strip.grMeter.load();
            // Cleaned before it is used as a width: an unlimited value would draw the bar past its
            // frame.
            const float r = std::isfinite (gr) ? juce::jlimit (0.0f, 24.0f, gr) : 0.0f;
            const auto area = meterArea.toFloat();
            const float alpha = l.theme == 2 ? 0.35f : juce::jmin (0.9f, l.panelAlpha * 0.6f + 0.25f);
            g.setColour (juce::Colours::black.withAlpha (alpha));
            g.fillRoundedRectangle (area, 4.0f);
            g.setColour (pal.slot (13));
            // The full width stands for 24 dB, so 6 dB of reduction fills a quarter.
            g.fillRoundedRectangle (area.withWidth (area.getWidth() * r / 24.0f), 4.0f);
            g.setColour (pal.slot (4));
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            zfit::drawText (g, meterCaption (r), area, juce::Justification::centred, false);
        }
    }

    // The two extra pixels cover the bar's smoothed edges. Knobs, lights and rows are not polled
    // here.
    void StripEditor::timerCallback() { repaint (meterArea.expanded (2)); }

    void StripEditor::resized()
    {
        auto area = getLocalBounds().reduced (14);
        area.removeFromTop (juce::jmin (30, area.getHeight()));

        // At the default 760 x 440 the list column is 250 wide, and after a 16 pixel gap the knobs
        // get W = 466.
        auto column = area.removeFromLeft (juce::jmin (area.getWidth(), 250));
        {
            auto list = column;
            list.removeFromTop (juce::jmin (20, list.getHeight()));
            const auto place = [&list] (juce::Component& c) {
                // Each slot is 34 high with 2 pixels kept free above and below. Once the column is
                // full, further slots shrink to height 0 instead of running over the edge.
                const auto slot = list.removeFromTop (juce::jmin (34, list.getHeight()));
                c.setBounds (slot.getX(), slot.getY() + 2, slot.getWidth(), juce::jmax (0, slot.getHeight() - 4));
            };
            for (auto& row : rows)
                place (*row);
            place (addButton);
        }

        area.removeFromLeft (juce::jmin (16, area.getWidth()));
        const int W = area.getWidth();
        auto upper = area.removeFromTop (area.getHeight() / 2);
        auto lower = area;

        // Takes its rectangle by value, so trimming does not alter the caller's. With W = 466 a
        // column is 93 wide and a knob 81; the division's remainder stays unused at the right.
        const auto knobRow = [W] (juce::Rectangle<int> rest, std::initializer_list<KnobControl*> row) {
            rest.removeFromTop (juce::jmin (8, rest.getHeight()));
            rest.removeFromTop (juce::jmin (4, rest.getHeight()));
            rest.removeFromBottom (juce::jmin (4, rest.getHeight()));
            const int columnWidth = W / 5;
            int c = 0;
            for (auto* k : row)
            {
                k->setBounds (rest.getX() + c * columnWidth + 6, rest.getY(), juce::jmax (0, columnWidth - 12),
                              rest.getHeight());
                ++c;
            }
        };

        const int eqHeight = juce::jmin (upper.getHeight(), 28);
        eqButton.setBounds (upper.getX(), upper.getY(), juce::jmin (W, 110), eqHeight);
        // The preset button yields first: it gets what the 110 wide EQ button leaves, and vanishes
        // at W = 110 or less.
        const int presetWidth = juce::jmax (0, juce::jmin (W - 110, 130));
        presetButton.setBounds (upper.getRight() - presetWidth, upper.getY(), presetWidth, eqHeight);
        upper.removeFromTop (eqHeight);
        knobRow (upper, { &lowCutKnob, &lowKnob, &midKnob, &midFreqKnob, &highKnob });

        const int compHeight = juce::jmin (lower.getHeight(), 28);
        const int compWidth = juce::jmin (W, 130);
        compButton.setBounds (lower.getX(), lower.getY(), compWidth, compHeight);
        const int meterX = lower.getX() + compWidth + 10;
        // Fills the space right of the compressor button: at the default size 466 - 140 = 326 wide
        // and 28 - 16 = 12 high. Too little room leaves it empty, and paint then skips the meter.
        meterArea = { meterX, lower.getY() + 8, juce::jmax (0, lower.getRight() - meterX), juce::jmax (0, compHeight - 16) };
        lower.removeFromTop (compHeight);
        knobRow (lower, { &threshKnob, &ratioKnob, &attackKnob, &releaseKnob, &makeupKnob });
    }
}
