/*
 * Draws and edits a sixteen-step drum pattern, with voice pads and pattern controls around it.
 * Edits from the grid, the presets and the random and clear buttons change the processor's live
 * pattern first; storeLiveToSlot then copies it into the current slot and repaints the grid, so
 * that order has to hold. Choosing a slot runs the other way: the processor switches slots, then
 * the grid and the slot buttons are redrawn. The tick compares the processor's pattern, step,
 * flashes and slot with what was last shown and repaints only what differs.
 */
#include "instrument/ui/DrumPage.h"
#include "instrument/PluginProcessor.h"
#include "instrument/params/Params.h"
#include "instrument/presets/DrumPresets.h"
#include "platform/TextFit.h"

#include <cmath>

namespace zui
{
    DrumLabel::DrumLabel (ZavoVSTProcessor& p, int v) : processor (p), voice (v) {}

    void DrumLabel::paint (juce::Graphics& g)
    {
        // The range test comes before the array access, so a voice outside 0 to 7 is drawn without
        // a flash.
        const float h = voice >= 0 && voice < 8 ? processor.drums.flash[voice].load() : 0.0f;
        const auto r = juce::Rectangle<float> (2.0f, 1.0f, std::max ((float)getWidth() - 4.0f, 0.0f),
                                               std::max ((float)getHeight() - 2.0f, 0.0f));
        // At rest the pad has alpha 0.15 and a flash of 1 gives 0.75; the limit only matters for
        // flash values above about 1.4.
        g.setColour (Colours::seq.withAlpha (juce::jlimit (0.0f, 1.0f, 0.15f + 0.6f * h)));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (Colours::text);
        g.setFont (uiFont (12.5f, true));
        zfit::drawFittedText (g, juce::String (zavo::drumName (voice)).toUpperCase(), r.toNearestInt(),
                              juce::Justification::centred, 1, 0.7f);
    }

    void DrumLabel::mouseDown (const juce::MouseEvent&)
    {
        processor.keyboardState.noteOn (10, zavo::noteForDrum (voice), 0.9f);
    }

    void DrumLabel::mouseUp (const juce::MouseEvent&)
    {
        // Channel and note must match those of mouseDown, or the note would stay held in the
        // keyboard state.
        processor.keyboardState.noteOff (10, zavo::noteForDrum (voice), 0.0f);
    }

    //==============================================================================
    DrumGrid::DrumGrid (ZavoVSTProcessor& p) : processor (p) {}

    juce::Rectangle<float> DrumGrid::cellBounds (juce::Rectangle<float> b, int row, int step)
    {
        // The name column comes off the width before it is split in sixteen, and each cell is
        // inset by 2.5 on every side. In 730 x 270 a step is 40 wide and a row 30 high, so row 1,
        // step 2 starts at (172.5, 32.5) and measures 35 x 25.
        const float rowHeight = b.getHeight() / 9.0f;
        const float stepWidth = (b.getWidth() - (float)nameWidth) / 16.0f;
        return {b.getX() + (float)nameWidth + (float)step * stepWidth + 2.5f,
                b.getY() + (float)row * rowHeight + 2.5f, std::max (stepWidth - 5.0f, 0.0f),
                std::max (rowHeight - 5.0f, 0.0f)};
    }

    juce::Point<int> DrumGrid::cellAt (juce::Point<float> p, float w, float h)
    {
        // A grid no wider than its name column, or without height, has no cells to hit.
        if (p.x < (float)nameWidth || w <= (float)nameWidth || h <= 0.0f || p.y < 0.0f)
            return {-1, -1};
        // Divides by the full step width, 0.0625 being a sixteenth, so the gaps between drawn
        // cells count as hits too. In a width of 730, x = 175 gives 85 / 40, which is step 2; x =
        // 730 gives 16 and is turned away below.
        const auto step = (int)((p.x - (float)nameWidth) / ((w - (float)nameWidth) * 0.0625f));
        const auto row = (int)(p.y / (h / 9.0f));
        if (row < 0 || row > 8 || step < 0 || step > 15)
            return {-1, -1};
        // The step is x and the row is y, the reverse of the argument order of cellBounds;
        // toggleAt relies on this.
        return {step, row};
    }

    DrumGrid::Shown DrumGrid::current() const
    {
        // The rows are loaded one by one, so a pattern changing meanwhile can give a mixed
        // snapshot. The next follow() then finds a difference and repaints.
        Shown now;
        for (size_t r = 0; r < now.rows.size(); ++r)
            now.rows[r] = processor.slots.livePattern[r].load();
        const auto* lengthValue = processor.apvts.getRawParameterValue ("dm_length");
        now.length = lengthValue != nullptr ? (int)lengthValue->load() : 16;
        return now;
    }

    juce::Rectangle<int> DrumGrid::columnArea (int step) const
    {
        // follow() passes steps straight from the processor, and shownStep starts at -2, so steps
        // off the grid must give an empty area that repaints nothing.
        if (step < 0 || step > 15)
            return {};
        const float stepWidth = ((float)getWidth() - (float)nameWidth) / 16.0f;
        // Rounds outwards, so a fractional step width leaves no stale edge: with steps 40.5 wide,
        // step 1 spans 130.5 to 171 and the area covers 130 to 171.
        return juce::Rectangle<float> ((float)nameWidth + (float)step * stepWidth, 0.0f, stepWidth,
                                       (float)getHeight())
            .getSmallestIntegerContainer();
    }

    void DrumGrid::follow()
    {
        const int step = processor.drumStep.load();
        // Checked before the step, because a whole repaint also covers a moved step and showAll()
        // records the new one.
        if (! (current() == shown))
        {
            showAll();
            return;
        }
        if (step == shownStep)
            return;
        // The old column has to be repainted to lose its bright outline, and this must happen
        // before shownStep is overwritten.
        repaint (columnArea (shownStep));
        repaint (columnArea (step));
        shownStep = step;
    }

    void DrumGrid::showAll()
    {
        // The snapshot is taken before the repaint is requested, and paint() reads the live
        // pattern again later. A change in between still differs from the snapshot, so the next
        // follow() catches it.
        shown = current();
        shownStep = processor.drumStep.load();
        repaint();
    }

    void DrumGrid::paint (juce::Graphics& g)
    {
        const auto b = getLocalBounds().toFloat();
        const float rowHeight = b.getHeight() / 9.0f;
        const auto* lengthValue = processor.apvts.getRawParameterValue ("dm_length");
        const int length = lengthValue != nullptr ? (int)lengthValue->load() : 16;
        const int current = processor.drumStep.load();
        const auto background = fieldBg();
        const auto outline = outlineCol();
        const auto& live = processor.slots.livePattern;

        // A repaint of a step's columns draws only the cells it reaches.
        for (int r = 0; r < 9; ++r)
        {
            // Rows 0 to 7 are voices and row 8 holds the accents, with its own colour and a fixed
            // caption instead of a drum name.
            const auto colour = r < 8 ? Colours::seq : Colours::fx;
            const auto mask = live[(size_t)r].load();
            const juce::Rectangle<float> name (b.getX(), b.getY() + (float) r * rowHeight, 84.0f, rowHeight);
            if (g.clipRegionIntersects (name.getSmallestIntegerContainer()))
            {
                g.setColour (Colours::text.withAlpha (0.85f));
                g.setFont (uiFont (12.0f, true));
                zfit::drawText (g, r < 8 ? juce::String (zavo::drumName (r)).toUpperCase() : juce::String ("ACCENT"),
                                name, juce::Justification::centredLeft, true);
            }
            for (int i = 0; i < 16; ++i)
            {
                const auto cell = cellBounds (b, r, i);
                // The outline is centred on the cell's edge, so its thickest stroke, 1.6, reaches
                // 0.8 beyond the cell; the extra pixel keeps it from being skipped.
                if (! g.clipRegionIntersects (cell.expanded (1.0f).getSmallestIntegerContainer()))
                    continue;
                // Bit 2 of the step number is set for 4 to 7 and 12 to 15, which shades every
                // other group of four.
                g.setColour ((i & 4) != 0 ? background.brighter (0.08f) : background);
                g.fillRoundedRectangle (cell, 3.0f);
                // Bit i of a row's word is step i, so 0x1111 lights steps 0, 4, 8 and 12.
                if ((mask >> i) & 1)
                {
                    // Steps past the length keep their bits and are only dimmed: at length 12 a
                    // hit on step 13 is drawn at 0.35 and returns to full strength when the length
                    // grows.
                    g.setColour (colour.withAlpha (i < length ? 0.95f : 0.35f));
                    g.fillRoundedRectangle (cell.getX() + 1.5f, cell.getY() + 1.5f,
                                            std::max (cell.getWidth() - 3.0f, 0.0f),
                                            std::max (cell.getHeight() - 3.0f, 0.0f), 3.0f);
                }
                if (i == current)
                {
                    g.setColour (Colours::text.withAlpha (0.8f));
                    g.drawRoundedRectangle (cell, 3.0f, 1.6f);
                }
                else
                {
                    g.setColour (outline.withMultipliedAlpha (0.6f));
                    g.drawRoundedRectangle (cell, 3.0f, 1.0f);
                }
            }
        }
    }

    void DrumGrid::mouseDown (const juce::MouseEvent& e)
    {
        // Forgets the previous gesture first, so that the cell under this press decides whether
        // the drag sets or clears.
        paintMode = -1;
        toggleAt (e.position);
    }

    void DrumGrid::mouseDrag (const juce::MouseEvent& e)
    {
        toggleAt (e.position);
    }

    void DrumGrid::toggleAt (juce::Point<float> p)
    {
        // Points off the cells are ignored without ending the gesture, so a drag may leave the
        // grid and carry on when it comes back.
        const auto cell = cellAt (p, (float)getWidth(), (float)getHeight());
        if (cell.x < 0)
            return;
        auto& word = processor.slots.livePattern[(size_t)cell.y];
        const auto bit = (uint16_t)(1u << cell.x);
        const auto mask = word.load();
        const bool on = (mask & bit) != 0;
        // Pressing a set cell makes the gesture a clearing one. Cells already in the wanted state
        // return early, so a drag resting on one cell does not write or call onEdit again.
        if (paintMode < 0)
            paintMode = on ? 0 : 1;
        else if (on == (paintMode == 1))
            return;
        // Only this step's bit changes: setting step 2 in 0x1111 gives 0x1115. The write comes
        // before onEdit, which copies the live pattern into the slot.
        word.exchange (paintMode == 1 ? (uint16_t)(mask | bit) : (uint16_t)(mask & ~bit));
        if (onEdit)
            onEdit();
    }

    //==============================================================================
    DrumPage::DrumPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        auto& tree = processor.apvts;
        const auto seq = Colours::seq;

        auto& computer =
            addModule ("Drum Computer  (808 / 909 / 404)", seq, 4, {0.5f, 1, 0.45f, 0.45f, 0.45f});
        computer.add (make<Segmented> (tree, "dm_model", juce::StringArray{"808", "909", "GABBER"}, seq), 0,
                      0, 2, 1);
        computer.add (make<Toggle> (tree, "dm_play", "Play", seq), 2, 0);
        computer.add (make<Choice> (tree, "dm_rate", juce::String(), seq), 3, 0);
        const std::pair<const char*, const char*> knobs[] = {{"dm_level", "Level"},
                                                             {"dm_accent", "Accent"},
                                                             {"dm_shuffle", "Shuffle"},
                                                             {"dm_length", "Length"}};
        int column = 0;
        for (const auto& [id, caption] : knobs)
            computer.add (make<Knob> (tree, id, caption, seq, false), column++, 1);

        presetBox.setTextWhenNothingSelected ("Pattern presets");
        presetBox.setColour (juce::ComboBox::arrowColourId, seq);
        presetBox.getProperties().set ("solid", true);
        // Combo box ids start at 1 because 0 stands for no selection. The callback uses the item
        // index instead, which starts at 0 and matches the preset list, or is -1 with nothing
        // selected.
        int id = 1;
        for (const auto& preset : zavo::drumPresets())
            presetBox.addItem (preset.name, id++);
        presetBox.onChange = [this] { choosePreset (presetBox.getSelectedItemIndex()); };
        computer.add (presetBox, 0, 2, 2, 1);
        randomButton.onClick = [this] { randomise(); };
        computer.add (randomButton, 2, 2);
        clearButton.onClick = [this] { clear(); };
        computer.add (clearButton, 3, 2);
        for (int i = 0; i < 8; ++i)
        {
            auto& button = make<juce::TextButton> ("PAT " + juce::String (i + 1));
            // The buttons keep no toggle state of their own; highlight() marks the current slot by
            // text colour.
            button.setClickingTogglesState (false);
            button.onClick = [this, i] { choosePatternSlot (i); };
            // Four buttons to a row from row 3 on: "PAT 6" has i = 5 and lands in column 1, row 4.
            computer.add (button, i % 4, 3 + i / 4);
            // The position in this list is the slot number, which highlight() compares with
            // shownSlot.
            patButtons.push_back (&button);
        }

        auto& voices = addModule ("Voices", seq, 8, {0.35f, 1, 1, 1, 1, 0.45f});
        for (int v = 0; v < 8; ++v)
        {
            // Voice v owns the ids beginning "dk0_" to "dk7_", and the label gets the same number,
            // so a column's controls and pad belong to one voice.
            const juce::String prefix = "dk" + juce::String (v) + "_";
            auto& label = make<DrumLabel> (processor, v);
            labels.push_back (&label);
            voices.add (label, v, 0);
            voices.add (make<Knob> (tree, prefix + "level", "Level", seq, false), v, 1);
            voices.add (make<Knob> (tree, prefix + "tune", "Tune", Colours::osc, true), v, 2);
            voices.add (make<Knob> (tree, prefix + "decay", "Decay", Colours::env, false), v, 3);
            voices.add (make<Knob> (tree, prefix + "tone", "Tone", Colours::filter, false), v, 4);
            voices.add (make<Toggle> (tree, prefix + "mute", "Mute", Colours::live), v, 5);
        }

        const auto fx = Colours::fx;
        auto& lofi = addModule ("404 Lo-Fi", fx, 3, {0.4f, 1, 1});
        lofi.add (make<Toggle> (tree, "lofi_on", "On", fx), 0, 0, 3, 1);
        const std::pair<const char*, const char*> lofiKnobs[] = {
            {"lofi_bits", "Bits"}, {"lofi_rate", "Downsmp"}, {"lofi_crackle", "Vinyl"},
            {"lofi_tone", "Tone"}, {"lofi_drive", "Drive"},  {"lofi_mix", "Mix"}};
        int k = 0;
        for (const auto& [knobId, caption] : lofiKnobs)
        {
            // Fills three columns from row 1, below the switch: "Drive" is k = 4 and goes to
            // column 1, row 2.
            lofi.add (make<Knob> (tree, knobId, caption, fx, false), k % 3, 1 + k / 3);
            ++k;
        }

        auto& sequencer = addModule ("Drum Sequencer  -  16 Steps  (MIDI ch.10 plays the kit)", seq, 1, {1});
        grid = &make<DrumGrid> (processor);
        grid->onEdit = [this] { storeLiveToSlot(); };
        sequencer.add (*grid, 0, 0);

        // Must be set before highlight(), which colours the button of shownSlot.
        shownSlot = processor.slots.drumSlot;
        highlight();
    }

    void DrumPage::resized()
    {
        layoutRows (getLocalBounds(), {{330, {430, 740, 290}}, {0, {1}}});
    }

    zavo::DrumPattern DrumPage::randomPattern (juce::Random& r)
    {
        zavo::DrumPattern p;
        auto& rows = p.rows;
        rows[0] = 0x1111;
        // Adds 1, 3, up to 15, so the extra kick never falls on one of the four beats already set.
        if (r.nextFloat() < 0.4f)
            rows[0] = (uint16_t)(rows[0] | (1u << (1 + 2 * r.nextInt (8))));
        // 0x1010 is steps 4 and 12, given to either row 1 or row 2 but not both.
        rows[r.nextBool() ? 1 : 2] = 0x1010;
        // Each chance takes its number from r in a fixed order, so equal seeds give equal
        // patterns; reordering the tests changes what a seed yields. The open hat draws a number
        // only on steps 2, 6, 10 and 14.
        for (int i = 0; i < 16; ++i)
        {
            const auto bit = (uint16_t)(1u << i);
            if (r.nextFloat() < 0.7f)
                rows[3] = (uint16_t)(rows[3] | bit);
            if (i % 4 == 2 && r.nextFloat() < 0.8f)
                rows[4] = (uint16_t)(rows[4] | bit);
            if (r.nextFloat() < 0.08f)
            {
                auto& tom = rows[r.nextBool() ? 5 : 6];
                tom = (uint16_t)(tom | bit);
            }
            if (r.nextFloat() < 0.06f)
                rows[7] = (uint16_t)(rows[7] | bit);
        }
        // Runs after the loop, once both hat rows are complete: closed hats on every step, 0xffff,
        // under open ones at 0x4444 leave 0xbbbb.
        rows[3] = (uint16_t)(rows[3] & ~rows[4]);
        rows[8] = 0x1111;
        return p;
    }

    void DrumPage::storeLiveToSlot()
    {
        auto& slots = processor.slots;
        {
            // The lock covers only the copy and is released before the grid is asked to repaint.
            // The limit keeps an out-of-range slot number inside the array.
            const juce::ScopedLock sl (slots.lock);
            slots.drumSlots[(size_t)juce::jlimit (0, zavo::PatternSlots::numSlots - 1, slots.drumSlot)] =
                slots.getLivePattern();
        }
        if (grid != nullptr)
            grid->showAll();
    }

    void DrumPage::choosePreset (int index)
    {
        const auto& presets = zavo::drumPresets();
        if (index < 0 || index >= (int)presets.size())
            return;
        processor.slots.setLivePattern (zavo::patternFromPreset (presets[(size_t)index]));
        storeLiveToSlot();
    }

    void DrumPage::randomise()
    {
        // A default-constructed Random seeds itself differently each time, so repeated clicks
        // bring new grooves.
        juce::Random r;
        processor.slots.setLivePattern (randomPattern (r));
        storeLiveToSlot();
    }

    void DrumPage::clear()
    {
        processor.slots.setLivePattern ({});
        storeLiveToSlot();
    }

    void DrumPage::choosePatternSlot (int slot)
    {
        // Nothing is stored first, because the page's edits have already gone into their slot. The
        // slot number is read back from the processor below, so the highlight follows what it
        // actually selected.
        processor.slots.selectSlot (slot);
        if (grid != nullptr)
            grid->showAll();
        shownSlot = processor.slots.drumSlot;
        highlight();
    }

    void DrumPage::highlight()
    {
        for (size_t i = 0; i < patButtons.size(); ++i)
        {
            patButtons[i]->setColour (juce::TextButton::textColourOffId,
                                      (int)i == shownSlot ? Colours::seq : Colours::text);
            patButtons[i]->repaint();
        }
    }

    void DrumPage::tick()
    {
        if (grid != nullptr)
            grid->follow();
        for (auto* label : labels)
        {
            if (label->voice < 0 || label->voice > 7)
                continue;
            auto& flash = processor.drums.flash[label->voice];
            const float h = flash.load();
            if (h > 0.01f)
            {
                // Each tick keeps three quarters of the flash: 1, 0.75, 0.5625 and so on. From 1
                // it takes 17 ticks to fall to the 0.01 threshold or below, after which the pad is
                // no longer repainted; the fade's speed therefore depends on the tick rate.
                flash.exchange (0.75f * h);
                label->repaint();
            }
        }
        // Catches slot changes that did not come through the buttons, and recolours them only when
        // the number differs.
        if (processor.slots.drumSlot != shownSlot)
        {
            shownSlot = processor.slots.drumSlot;
            highlight();
        }
    }
} // namespace zui
