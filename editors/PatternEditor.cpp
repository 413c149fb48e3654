/*
 * Edits what the selected track plays: a 16-step drum grid, a 16-step note grid over two octaves,
 * or the start, length and gain of an audio clip. The track is looked up anew in each method, and
 * its kind decides which controls show and which paint and mouse path runs. Step edits go to the
 * instrument's parameters or live drum pattern, clip edits to the clip followed by an engine sync.
 * The toolbar layout also sets the grid rectangle, which painting, hit testing and partial
 * repaints share. A periodic tick compares what is shown with the current state and repaints the
 * parts that differ.
 */
#include "editors/PatternEditor.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"
#include "editors/core/ArrangeRules.h"
#include "instrument/params/Params.h"
#include "instrument/patterns/PatternText.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        // Last of the nine drum rows. It marks accents instead of a voice, so the hit levels and
        // the pill glow skip it.
        constexpr int accentRow = 8;
        constexpr int steps = 16;
        // Two octaves plus the top note: offsets 0 to 24 above the root, with 24 on the top row.
        constexpr int synthRows = 25;
        constexpr juce::uint32 darkText = 0xff0b0c0f;

        // Theme 2 has a fixed shade. In the others it follows the panel opacity, so a panelAlpha
        // of 0.5 gives 0.55, and the cap of 0.9 keeps the shade from turning fully opaque.
        juce::Colour panelShade()
        {
            const auto& l = look();
            return juce::Colours::black.withAlpha (l.theme == 2 ? 0.35f : std::min (0.9f, l.panelAlpha * 0.6f + 0.25f));
        }

        // Step switches are stored as float parameters, so anything above one half counts as on. A
        // parameter that does not exist reads as off.
        bool stepOn (ZavoVSTProcessor& p, int step, const char* name)
        {
            const auto* v = p.apvts.getRawParameterValue (zavo::stepId (step, name));
            return v != nullptr && v->load() > 0.5f;
        }

        // The result is an offset above seq_root, not an absolute note, and it is not limited
        // here; the painting clamps it to 0..24 itself.
        int stepNote (ZavoVSTProcessor& p, int step)
        {
            const auto* v = p.apvts.getRawParameterValue (zavo::stepId (step, "note"));
            return v != nullptr ? juce::roundToInt (v->load()) : 0;
        }
    }

    // Creates the controls and ties them to the editing methods. The callbacks look up the
    // selected track when they run, so they stay right after another track is selected.
    PatternEditor::PatternEditor (DawEngine& e) : engine (e)
    {
        for (int k = 0; k < zavo::PatternSlots::numSlots; ++k)
        {
            auto* b = slotButtons.add (new PadButton (juce::String (k + 1)));
            b->fontSize = 11.0f;
            b->onClick = [this, k] { selectSlot (k); };
            addAndMakeVisible (b);
        }
        for (auto* b : { &loopButton, &fitButton, &lengthButton, &addSampleButton, &randomButton, &mutateButton,
                         &clearButton, &openButton, &model808, &model909, &modelGabber, &shiftLeft, &shiftRight })
            b->fontSize = 10.5f;

        for (auto* b : { &randomButton, &mutateButton, &clearButton, &openButton, &model808, &model909, &modelGabber,
                         &shiftLeft, &shiftRight })
            addAndMakeVisible (b);
        // Full position stands for 16 steps, the same length that refresh falls back on when the
        // parameter is absent.
        lengthKnob.value = 1.0f;
        lengthKnob.defaultValue = 1.0f;
        addAndMakeVisible (lengthKnob);
        // Added without being shown: these belong to audio tracks, and refresh makes them visible
        // when such a track is selected.
        for (auto* b : { &loopButton, &fitButton, &lengthButton, &addSampleButton })
            addChildComponent (b);
        // The middle of the knob is a gain of 1, or 0 dB, because the knob's 0..1 range maps to a
        // gain of 0..2.
        gainKnob.value = 0.5f;
        gainKnob.defaultValue = 0.5f;
        addChildComponent (gainKnob);

        randomButton.onClick = [this] { random (false); };
        mutateButton.onClick = [this] { random (true); };
        clearButton.onClick = [this] { clearPattern(); };
        openButton.onClick = [this]
        {
            if (onOpenInstrument)
                onOpenInstrument (engine.liveTrack.load());
        };
        model808.onClick = [this] { setModel (0); };
        model909.onClick = [this] { setModel (1); };
        modelGabber.onClick = [this] { setModel (2); };
        shiftLeft.onClick = [this] { shift (-1); };
        shiftRight.onClick = [this] { shift (1); };
        lengthKnob.onChange = [this] (float v) { lengthChanged (v); };
        lengthKnob.format = [] (float v) { return lengthText (v); };

        // The clip switches go through editClip, so the engine is synced and the lit state of the
        // pads is brought up to date after the flip.
        loopButton.onClick = [this] { editClip ([] (Clip& c) { c.loop = ! c.loop; }); };
        fitButton.onClick = [this] { editClip ([] (Clip& c) { c.fit = ! c.fit; }); };
        lengthButton.onClick = [this]
        {
            editClip ([this] (Clip& c)
                      {
                          // Needs the length of the decoded file. When the sample can't be had,
                          // the clip keeps its present length.
                          if (const auto sample = cachedSample (c, true))
                          {
                              // Whole bars of the rest of the file, at the clip's own tempo when it has one.
                              const double perBar = arrange::fileSecondsPerBar (c.srcBpm, engine.bpm.load());
                              // The 0.02 forgives a small overhang. With 2 s per bar and 8.03 s
                              // left, 4.015 bars becomes 3.995 and rounds up to 4, where the plain
                              // value would give a fifth, almost empty bar.
                              const double bars = std::ceil ((sample->seconds - c.offset) / perBar - 0.02);
                              // The finite test comes before the cast, because turning an infinite
                              // or NaN double into an int is undefined. Such a result gives one
                              // bar, and the limits keep the rest between 1 and 100000.
                              c.len = std::isfinite (bars) ? (int) juce::jlimit (1.0, 100000.0, bars) : 1;
                          }
                      });
        };
        // The knob's 0..1 becomes a gain of 0..2. refreshAudio uses the inverse, so the two
        // factors must change together, along with the one in gainText.
        gainKnob.onChange = [this] (float v) { editClip ([v] (Clip& c) { c.gain = 2.0f * v; }); };
        gainKnob.format = [] (float v) { return gainText (v); };
        addSampleButton.onClick = [this]
        {
            if (onPickSample)
                onPickSample (engine.liveTrack.load());
        };
    }

    PatternEditor::~PatternEditor() = default;

    //==============================================================================
    Track* PatternEditor::selectedTrack() const
    {
        // The index is read once into a local, so the range check and the lookup use the same
        // value even if the atomic changes in between. An index outside the track list means no
        // track.
        const int index = engine.liveTrack.load();
        if (index < 0 || index >= (int) engine.tracks.size())
            return nullptr;
        return engine.tracks[(size_t) index].get();
    }

    ZavoVSTProcessor* PatternEditor::instrument() const
    {
        auto* t = selectedTrack();
        return t != nullptr ? t->instrument.get() : nullptr;
    }

    // Needs an instrument as well as the kind. A drum track without one counts as not drums here,
    // so the toolbar then gets the shift pads instead of the model pads.
    bool PatternEditor::isDrumTrack() const
    {
        const auto* t = selectedTrack();
        return t != nullptr && t->instrument != nullptr && t->kind == Track::drumsKind;
    }

    bool PatternEditor::isAudioTrack() const
    {
        const auto* t = selectedTrack();
        return t != nullptr && t->kind == Track::audioKind;
    }

    // Picks the clip the host of this editor calls current, forced into the list. With three
    // clips, -1 gives the first and 7 gives the last. The pointer aims into the track's clip
    // vector, so it must not be kept across anything that adds or removes clips.
    Clip* PatternEditor::audioClip() const
    {
        auto* t = selectedTrack();
        if (t == nullptr || t->kind != Track::audioKind || t->clips.empty())
            return nullptr;
        const int wanted = currentClip ? currentClip() : -1;
        const int index = std::min ((int) t->clips.size() - 1, std::max (0, wanted));
        return &t->clips[(size_t) index];
    }

    // Reads a parameter's plain value, not its 0..1 form. The fallback covers both a track without
    // an instrument and an unknown id, so the painting code needs no checks of its own.
    float PatternEditor::raw (const char* id, float fallback) const
    {
        if (auto* p = instrument())
            if (const auto* v = p->apvts.getRawParameterValue (id))
                return v->load();
        return fallback;
    }

    // Takes the plain value, such as 12 for a length of twelve steps, and converts it to the 0..1
    // form that setValueNotifyingHost expects. The host is told of the change. An unknown id is
    // ignored.
    void PatternEditor::set (Track& track, const juce::String& id, float value) const
    {
        if (track.instrument == nullptr)
            return;
        if (auto* param = track.instrument->apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // With decode the engine may load the file; without it, just the cache is searched, which is
    // what painting uses so that a repaint does no file work. Relative paths are turned away
    // first, because juce::File expects an absolute one. An empty result means there is nothing to
    // show or measure.
    std::shared_ptr<Sample> PatternEditor::cachedSample (const Clip& clip, bool decode) const
    {
        if (clip.file.isEmpty() || ! juce::File::isAbsolutePath (clip.file))
            return {};
        const juce::File file (clip.file);
        if (decode)
            return engine.loadSample (file);
        // The cache is searched by full path name, so the lookup has to use the File's own form of
        // the path instead of the clip's text.
        const auto found = engine.sampleCache.find (file.getFullPathName());
        return found != engine.sampleCache.end() ? found->second : nullptr;
    }

    // Position 0 is 1 step, 0.4 is 7 and 1 is 16. lengthChanged rounds in the same way, so the
    // text matches the value that is stored.
    juce::String PatternEditor::lengthText (float v)
    {
        return juce::String (juce::roundToInt (v * 15.0f) + 1) + " stappen";
    }

    // Position 1 is a gain of 2, shown as 6.0 dB, and 0.5 shows 0.0 dB. A gain of zero is caught
    // before the logarithm, which would give minus infinity, and shows as the floor of -60 dB.
    juce::String PatternEditor::gainText (float v)
    {
        const float g = 2.0f * v;
        const float db = g <= 0.0f ? -60.0f : std::max (-60.0f, 20.0f * std::log10 (g));
        return juce::String (db, 1) + " dB";
    }

    // How much of the file the clip covers from its offset on. A fitted clip uses all that is
    // left. Otherwise it is the clip's length in bars, cut off at the file's end: 4 bars of 2 s
    // with 6.5 s left gives 6.5.
    double PatternEditor::playedSeconds (const Clip& clip, double sampleSeconds, double bpm)
    {
        const double rest = sampleSeconds - clip.offset;
        return clip.fit ? rest : std::min (clip.len * arrange::fileSecondsPerBar (clip.srcBpm, bpm), rest);
    }

    // Counts four beats to the bar, so a clip of 4 bars is listed with 16 beats.
    juce::String PatternEditor::infoText (const Clip& clip, const Sample& sample, double bpm)
    {
        return juce::String (sample.seconds, 2) + " s  -  " + juce::String (sample.rate / 1000.0, 1) + " kHz  -  clip "
             + juce::String (clip.len) + " maten  -  " + juce::String (clip.len * 4) + " tellen @ " + numText (bpm, 2)
             + " BPM";
    }

    //==============================================================================
    void PatternEditor::selectSlot (int slot)
    {
        // Drum and note patterns have separate slot selections. refresh reads the same two back as
        // drumSlot and seqSlot to decide which pad is lit, so both places must split on the same
        // test.
        if (auto* p = instrument())
        {
            if (isDrumTrack())
                p->slots.selectSlot (slot);
            else
                p->slots.selectSeqSlot (slot);
        }
        repaint();
        refresh();
    }

    // Model 0, 1 or 2 is also the position of the pad in refresh's list, which lights the one
    // equal to the rounded parameter. The order of that list and the numbers in the click handlers
    // must agree.
    void PatternEditor::setModel (int model)
    {
        if (auto* t = selectedTrack(); t != nullptr && t->instrument != nullptr)
            set (*t, "dm_model", (float) model);
        refresh();
    }

    // Works on the step parameters of a note pattern, so drum and audio tracks are turned away
    // even when they have an instrument.
    void PatternEditor::shift (int delta)
    {
        auto* t = selectedTrack();
        if (t == nullptr || t->instrument == nullptr || t->kind != Track::instrumentKind)
            return;
        zavo::shiftPattern (t->instrument->apvts, delta);
        repaint();
    }

    // Stores a whole number of steps in the parameter that belongs to the kind of track. It
    // repaints without calling refresh, which would write the rounded position back into the knob
    // being turned.
    void PatternEditor::lengthChanged (float v)
    {
        auto* t = selectedTrack();
        if (t == nullptr || t->instrument == nullptr)
            return;
        set (*t, isDrumTrack() ? "dm_length" : "seq_len", (float) (juce::roundToInt (v * 15.0f) + 1));
        repaint();
    }

    // Copies the live drum pattern into the selected slot, with the slots' lock held for both the
    // index and the copy. Each method here that changes the live pattern calls this afterwards;
    // left out, the slot would still hold the old steps. The index is clamped, since it is used
    // directly on the array.
    void PatternEditor::storeLiveIntoSlot (ZavoVSTProcessor& p)
    {
        const juce::ScopedLock hold (p.slots.lock);
        const int slot = juce::jlimit (0, zavo::PatternSlots::numSlots - 1, p.slots.drumSlot);
        p.slots.drumSlots[(size_t) slot] = p.slots.getLivePattern();
    }

    //==============================================================================
    void PatternEditor::refresh()
    {
        // Counts the calls, whichever of the paths below is taken.
        ++refreshes;
        auto* track = selectedTrack();
        const bool audio = isAudioTrack();
        for (juce::Component* c : { (juce::Component*) &loopButton, (juce::Component*) &fitButton,
                                    (juce::Component*) &lengthButton, (juce::Component*) &addSampleButton,
                                    (juce::Component*) &gainKnob })
            c->setVisible (audio);
        // Audio tracks share no toolbar control with the pattern tracks, so this branch hides all
        // of theirs, fills in its own and leaves. The track pointer needs no check here, because
        // isAudioTrack has already found one.
        if (audio)
        {
            for (auto* b : slotButtons)
                b->setVisible (false);
            for (juce::Component* c : { (juce::Component*) &randomButton, (juce::Component*) &mutateButton,
                                        (juce::Component*) &clearButton, (juce::Component*) &openButton,
                                        (juce::Component*) &model808, (juce::Component*) &model909,
                                        (juce::Component*) &modelGabber, (juce::Component*) &shiftLeft,
                                        (juce::Component*) &shiftRight, (juce::Component*) &lengthKnob })
                c->setVisible (false);
            refreshAudio (*track);
            repaint();
            return;
        }

        const bool drums = isDrumTrack();
        for (auto* b : slotButtons)
            b->setVisible (true);
        for (juce::Component* c : { (juce::Component*) &randomButton, (juce::Component*) &clearButton,
                                    (juce::Component*) &openButton, (juce::Component*) &lengthKnob })
            c->setVisible (true);
        // The model pads exist for drums alone, and the shift and mutate pads for the others.
        // resized builds its groups from the same split, so a control shown for one kind needs a
        // place in that kind's layout too.
        for (auto* b : { &model808, &model909, &modelGabber })
            b->setVisible (drums);
        for (auto* b : { &shiftLeft, &shiftRight, &mutateButton })
            b->setVisible (! drums);

        // Without an instrument there are no values to read. The controls then stay visible and
        // keep their last state.
        if (auto* p = instrument())
        {
            const auto colour = trackColour (track->colour);
            const int current = drums ? p->slots.drumSlot : p->slots.seqSlot;
            for (int k = 0; k < slotButtons.size(); ++k)
            {
                auto& b = *slotButtons[k];
                const bool lit = k == current;
                if (b.lit != lit || b.colour != colour)
                {
                    b.lit = lit;
                    b.colour = colour;
                    b.repaint();
                }
            }
            const int model = juce::roundToInt (raw ("dm_model", 0.0f));
            PadButton* models[] { &model808, &model909, &modelGabber };
            for (int m = 0; m < 3; ++m)
                if (models[m]->lit != (m == model))
                {
                    models[m]->lit = m == model;
                    models[m]->repaint();
                }
            // The inverse of lengthChanged: 16 steps gives position 1, and 8 steps gives 7/15,
            // about 0.47. The small tolerance below keeps float rounding from counting as a
            // change.
            const float length = drums ? raw ("dm_length", 16.0f) : raw ("seq_len", 16.0f);
            const float v = juce::jlimit (0.0f, 1.0f, (length - 1.0f) / 15.0f);
            if (std::abs (lengthKnob.value - v) > 0.0001f || lengthKnob.colour != colour)
            {
                lengthKnob.value = v;
                lengthKnob.colour = colour;
                lengthKnob.repaint();
            }
        }
        // Drums and note tracks have different toolbar groups, so switching between them needs a
        // new layout even when the editor keeps its size.
        resized();
        repaint();
    }

    // Places groups of controls in one or more rows and returns a rectangle per item, in the order
    // of the input, plus the area left for the grid. It first shares the groups out over rows by
    // their minimum widths, then widens the items of each row as far as there is room. start is
    // the space kept free for the title at the left of the first row.
    PatternEditor::ToolbarLayout PatternEditor::layoutToolbar (juce::Rectangle<int> bounds, int start,
                                                               const std::vector<ToolbarGroup>& groups)
    {
        const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
        // Usable width inside margins of 8 pixels on both sides. From here on widths are held at
        // zero or above, so an editor without a size still gives valid rectangles.
        const int e = std::max (0, w - 16);
        // From a height of 40 on, pads are 28 high and knobs 34. A lower editor shrinks them, down
        // to 0 and 6.
        const int padH = juce::jlimit (12, 40, h) - 12, knobH = juce::jlimit (12, 40, h) - 6;
        const int first = std::min (e, std::max (0, start));
        const int rowEnd = x + 8 + e;

        // A group's width, gaps included. A label may need more than the preferred width, so the
        // larger of the two counts as preferred; otherwise a row could seem to fit and still cut
        // its text.
        const auto span = [] (const ToolbarGroup& g, bool preferred)
        {
            int sum = 0;
            for (const auto& item : g.items)
                sum += (preferred ? std::max (item.preferred, item.minimum) : item.minimum) + item.gapAfter;
            return sum;
        };

        // Which groups share a row: as many as fit at their minimums, each group whole.
        std::vector<std::vector<size_t>> rows (1);
        int used = 0;
        // A group that does not fit opens a new row, which is wider than the first as it has no
        // title. With 500 usable and 190 for the title, groups of 250 and 48 share the first 310,
        // and one of 90 moves down. The test for an empty row lets a group wider than the whole
        // row in anyway, instead of leaving blank rows.
        for (size_t gi = 0; gi < groups.size(); ++gi)
        {
            const int rowWidth = e - (rows.size() == 1 ? first : 0);
            const int need = span (groups[gi], false);
            if (! rows.back().empty() && used + need > rowWidth)
            {
                rows.emplace_back();
                used = 0;
            }
            rows.back().push_back (gi);
            used += need;
        }

        ToolbarLayout out;
        out.rows = (int) rows.size();
        out.groups.resize (groups.size());
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const int rowX = x + 8 + (r == 0 ? first : 0);
            const int width = rowEnd - rowX;
            int preferred = 0, minimum = 0;
            for (auto gi : rows[r])
            {
                preferred += span (groups[gi], true);
                minimum += span (groups[gi], false);
            }
            // The room past the minimums, shared out in proportion to what each control gives up.
            const int room = std::max (0, width - minimum), give = preferred - minimum;
            // Full preferred width when the row has room, otherwise the minimum plus a share of
            // what is left over. With a row of 350, preferred 400 and minimum 300, a pad of 72 and
            // 40 gets 40 + 32 * 50 / 100 = 56. Rounding down keeps the sum within the row. The
            // test on give avoids a division by zero when no item can shrink.
            const auto widthOf = [&] (const ToolbarItem& item)
            {
                const int pref = std::max (item.preferred, item.minimum);
                if (preferred <= width)
                    return pref;
                if (give <= 0)
                    return item.minimum;
                return item.minimum + (int) ((juce::int64) (pref - item.minimum) * room / give);
            };

            const int rowY = y + (int) r * toolbarRowPitch;
            // Lays one group from the cursor on and moves the cursor past it, so that successive
            // calls continue the row. Positions and widths are clamped to the row, so when even
            // the minimums do not fit, items at the right end shrink, if need be to nothing,
            // instead of running out of the editor.
            const auto place = [&] (size_t gi, int& cursor)
            {
                for (const auto& item : groups[gi].items)
                {
                    const int left = juce::jlimit (rowX, rowEnd, cursor);
                    const int itemW = juce::jlimit (0, rowEnd - left, widthOf (item));
                    // Pads sit 6 pixels lower than knobs. Items are appended in input order, which
                    // is what lets the callers fetch their rectangles by index.
                    out.groups[gi].push_back (item.knob ? juce::Rectangle<int> (left, rowY, itemW, knobH)
                                                        : juce::Rectangle<int> (left, rowY + 6, itemW, padH));
                    cursor = left + itemW + item.gapAfter;
                }
            };

            // The left groups go first, because the place where they end limits how far left the
            // right-aligned ones may begin.
            int cursor = rowX;
            for (auto gi : rows[r])
                if (! groups[gi].alignRight)
                    place (gi, cursor);
            int rightSpan = 0;
            for (auto gi : rows[r])
                if (groups[gi].alignRight)
                    for (const auto& item : groups[gi].items)
                        rightSpan += widthOf (item) + item.gapAfter;
            // Right-aligned groups end at the row's edge, but they start no earlier than the left
            // ones stopped. In a full row they simply follow on.
            int rightCursor = std::max (cursor, rowEnd - rightSpan);
            for (auto gi : rows[r])
                if (groups[gi].alignRight)
                    place (gi, rightCursor);
        }

        // Each extra toolbar row pushes the grid down by one pitch and takes the same from its
        // height. With one row and a height of 300, the grid starts at 44 and is 250 high, leaving
        // 6 pixels below it.
        const int below = (out.rows - 1) * toolbarRowPitch;
        out.grid = { x + 8, y + 44 + below, e, std::max (0, h - 50 - below) };
        return out;
    }

    // Works out the least width from the text the pad shows, at 80 percent of its natural width
    // plus 10 pixels. A label of 60 pixels gives 58, which wins over a floor of 40. The floor
    // matters for short labels, which would otherwise leave a pad too narrow to hit.
    PatternEditor::ToolbarItem PatternEditor::padItem (const PadButton& pad, int preferred, int floor, int gapAfter)
    {
        // The label may be narrowed a little, as the pad paints it, but never cut.
        const juce::Font font (pad.fontSize, juce::Font::bold);
        const int label = (int) std::ceil (font.getStringWidthFloat (PadButton::shownText (pad.text)) * 0.8f) + 10;
        return { preferred, std::max (floor, label), gapAfter, false };
    }

    // Describes the toolbar as four groups (slots, length, model or shift pads, actions) and hands
    // the rectangles back to the controls. The order in which items are pushed must match the
    // order in which they are read below, as nothing but the index links them.
    void PatternEditor::resized()
    {
        const bool drums = isDrumTrack();
        std::vector<ToolbarGroup> groups (4);
        for (auto* s : slotButtons)
            groups[0].items.push_back (padItem (*s, 30, 22, 3));
        // Widens the gap after the last slot from 3 to 13 pixels, to set the slots apart from the
        // length knob. This relies on there being at least one slot button.
        groups[0].items.back().gapAfter += 10;
        groups[1].items.push_back ({ 40, 40, 8, true });
        if (drums)
        {
            for (auto* m : { &model808, &model909, &modelGabber })
                groups[2].items.push_back (padItem (*m, 52, 34, 3));
        }
        else
        {
            for (auto* s : { &shiftLeft, &shiftRight })
                groups[2].items.push_back (padItem (*s, 30, 22, 3));
        }
        groups[3].alignRight = true;
        groups[3].items.push_back (padItem (randomButton, 72, 40, 4));
        if (! drums)
            groups[3].items.push_back (padItem (mutateButton, 70, 40, 4));
        groups[3].items.push_back (padItem (clearButton, 62, 36, 6));
        groups[3].items.push_back (padItem (openButton, 122, 60, 0));

        // The 190 pixels keep the first row clear of the title and the track name, which paint
        // draws up to x 188.
        const auto l = layoutToolbar (getLocalBounds(), 190, groups);
        for (size_t k = 0; k < (size_t) slotButtons.size(); ++k)
            slotButtons[(int) k]->setBounds (l.groups[0][k]);
        lengthKnob.setBounds (l.groups[1][0]);
        if (drums)
        {
            model808.setBounds (l.groups[2][0]);
            model909.setBounds (l.groups[2][1]);
            modelGabber.setBounds (l.groups[2][2]);
        }
        else
        {
            shiftLeft.setBounds (l.groups[2][0]);
            shiftRight.setBounds (l.groups[2][1]);
        }
        // A running index, because the mutate pad is missing for drums and the pads after it then
        // move up one place.
        size_t k = 0;
        randomButton.setBounds (l.groups[3][k++]);
        if (! drums)
            mutateButton.setBounds (l.groups[3][k++]);
        clearButton.setBounds (l.groups[3][k++]);
        openButton.setBounds (l.groups[3][k]);
        // For an audio track this grid is provisional: the audio layout below replaces it with the
        // one that fits its own toolbar.
        grid = l.grid;

        // The panel's controls follow a new size too (a refresh may have come while the editor
        // had none).
        if (isAudioTrack())
            layoutAudio();
    }

    // Brings the audio controls in line with the current clip. A track without clips keeps the
    // controls' last state but still gets its layout.
    void PatternEditor::refreshAudio (Track& track)
    {
        if (auto* c = audioClip())
        {
            if (loopButton.lit != c->loop)
            {
                loopButton.lit = c->loop;
                loopButton.repaint();
            }
            if (fitButton.lit != c->fit)
            {
                fitButton.lit = c->fit;
                fitButton.repaint();
            }
            // Half the gain is the knob position, so a gain of 1 sits in the middle. Gains above 2
            // show as fully open.
            const float v = juce::jlimit (0.0f, 1.0f, c->gain * 0.5f);
            const auto colour = trackColour (track.colour);
            if (std::abs (gainKnob.value - v) > 0.0001f || gainKnob.colour != colour)
            {
                gainKnob.value = v;
                gainKnob.colour = colour;
                gainKnob.repaint();
            }
            // Decoded here, not while painting (the engine keeps it cached).
            cachedSample (*c, true);
        }
        layoutAudio();
    }

    // The audio counterpart of the layout in resized. It also sets the grid, so it has to run
    // after that method's own layout and not before.
    void PatternEditor::layoutAudio()
    {
        std::vector<ToolbarGroup> groups (3);
        groups[0].items.push_back (padItem (addSampleButton, 170, 80, 16));
        groups[1].items.push_back (padItem (loopButton, 70, 40, 4));
        groups[1].items.push_back (padItem (fitButton, 70, 34, 4));
        groups[1].items.push_back (padItem (lengthButton, 150, 80, 12));
        groups[2].items.push_back ({ 40, 40, 0, true });

        // A wider title space than for patterns: paintAudio lets the track name run to x 234.
        const auto l = layoutToolbar (getLocalBounds(), 240, groups);
        addSampleButton.setBounds (l.groups[0][0]);
        loopButton.setBounds (l.groups[1][0]);
        fitButton.setBounds (l.groups[1][1]);
        lengthButton.setBounds (l.groups[1][2]);
        gainKnob.setBounds (l.groups[2][0]);
        grid = l.grid;
    }

    //==============================================================================
    int PatternEditor::playingStep (Track& track) const
    {
        // Returns -1 while the transport stands still or when the track has no instrument. The
        // callers take any negative step as no playing column.
        if (! engine.playing.load() || track.instrument == nullptr)
            return -1;
        return track.kind == Track::drumsKind ? track.instrument->drumStep.load() : track.instrument->seqStep.load();
    }

    // The area to repaint when the playing step enters or leaves a column. It has to follow the
    // same geometry as the painting, or traces of the old marker stay behind. With a drum grid 720
    // wide, a step is (720 - 80) / 16 = 40 pixels.
    juce::Rectangle<int> PatternEditor::stepColumn (Track& track, int step) const
    {
        const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth();
        if (track.kind == Track::drumsKind)
        {
            // The step's cells and their outline, down every row.
            const float sw = std::max (0.0f, gw - 80.0f) / 16.0f;
            const float x = gx + 80.0f + (float) step * sw;
            // The 2 extra pixels make room for the outline of the playing cell and for rounding to
            // whole pixels.
            return juce::Rectangle<float> (x, gy, sw, (float) grid.getHeight()).expanded (2.0f).getSmallestIntegerContainer();
        }
        const float sw = std::max (0.0f, gw - 46.0f) / 16.0f;
        const float nh = std::max (0.0f, (float) grid.getHeight() - 46.0f);
        // Stops above the ACC and SLD pads, whose look does not depend on the playing step.
        return juce::Rectangle<float> (gx + 46.0f + (float) step * sw, gy, sw, nh).expanded (1.0f).getSmallestIntegerContainer();
    }

    // The area of one drum row's name pill, on the same nine-row split as paintDrums, with a pixel
    // around it for rounding.
    juce::Rectangle<int> PatternEditor::pillArea (int row) const
    {
        const float rh = (float) grid.getHeight() / 9.0f;
        return juce::Rectangle<float> ((float) grid.getX(), (float) grid.getY() + (float) row * rh, 74.0f, rh)
            .expanded (1.0f)
            .getSmallestIntegerContainer();
    }

    // Sums up the picture in one number, so that tick can tell a change without listeners on the
    // parameters. Anything newly drawn in the grid has to be added here too, or it would stay on
    // screen in its old state until something else changes. Each kind of track adds just the
    // values its own painting uses.
    uint64_t PatternEditor::gridKey() const
    {
        // Everything the grid shows but the playing step and the pills' glow.
        PictureKey key;
        key (getWidth());
        key (getHeight());
        key (grid);
        key.lookAndLanguage();
        auto* track = selectedTrack();
        // The uid tells two tracks apart even when their name, colour and steps are the same.
        key (track != nullptr ? track->uid : (uint64_t) 0);
        if (track == nullptr)
            return key.h;
        key.text (track->name);
        key (track->kind);
        key (track->colour);
        if (track->kind == Track::audioKind)
        {
            if (const auto* clip = audioClip(); clip != nullptr)
            {
                key.text (clip->file);
                key (clip->start);
                key (clip->len);
                key (clip->offset);
                key (clip->gain);
                key (clip->loop);
                key (clip->fit);
                key (clip->srcBpm);
            }
            // The tempo shows in the info line and, for a clip that is not fitted, can change the
            // width of the played part.
            key (engine.bpm.load());
            return key.h;
        }
        auto* p = track->instrument.get();
        // The address counts too, so replacing a track's instrument redraws the grid even when
        // both hold the same steps.
        key (p);
        if (p == nullptr)
            return key.h;
        if (track->kind == Track::drumsKind)
        {
            const auto pattern = p->slots.getLivePattern();
            for (const auto row : pattern.rows)
                key (row);
            key (raw ("dm_length", 16.0f));
        }
        else
        {
            // Sixteen steps with four values each are read on every tick, so a parameter changed
            // from elsewhere, by the host for instance, shows up as well.
            for (int i = 0; i < steps; ++i)
            {
                key (stepOn (*p, i, "gate"));
                key (stepOn (*p, i, "acc"));
                key (stepOn (*p, i, "slide"));
                key (stepNote (*p, i));
            }
            key (raw ("seq_len", 16.0f));
            key (raw ("seq_root", 36.0f));
        }
        return key.h;
    }

    // The regular heartbeat of the display: it takes a snapshot of what should be visible,
    // compares it with the last one and marks the differences for repainting. A change of the key
    // redraws everything; a moving step or a fading pill redraws just its own area. It also makes
    // the drum hits fade, so the glow's speed depends on how often this is called.
    void PatternEditor::tick()
    {
        auto* track = selectedTrack();
        Shown now;
        now.ticked = true;
        now.key = gridKey();
        const bool pattern = track != nullptr && track->instrument != nullptr && track->kind != Track::audioKind;
        if (pattern)
        {
            now.step = playingStep (*track);
            if (track->kind == Track::drumsKind)
                for (int r = 0; r < zavo::DrumPattern::numRows; ++r)
                {
                    if (r == accentRow)
                        continue;
                    // Shown as it is now, then a little fainter on every tick.
                    auto& level = track->instrument->drumHit[(size_t) r];
                    // The snapshot keeps the level from before the fade, so a fresh hit is shown
                    // at full strength once. From 1 it goes to 0.75 and 0.56, and after 17 ticks
                    // it is below 0.01, where it is left alone and causes no more repaints.
                    const float hit = juce::jlimit (0.0f, 1.0f, level.load());
                    now.hits[(size_t) r] = hit;
                    if (hit > 0.01f)
                        level.store (hit * 0.75f);
                }
        }

        // The first tick has nothing to compare with, so it redraws all.
        if (! shown.ticked || now.key != shown.key)
        {
            repaint();
        }
        else if (pattern)
        {
            // Both columns are marked: the old one to remove the marker, the new one to draw it.
            // When playing starts or stops one of the two is -1, which the range check skips.
            if (now.step != shown.step)
                for (const int step : { shown.step, now.step })
                    if (step >= 0 && step < steps)
                        repaint (stepColumn (*track, step));
            for (int r = 0; r < zavo::DrumPattern::numRows; ++r)
                if (now.hits[(size_t) r] != shown.hits[(size_t) r])
                    repaint (pillArea (r));
        }
        // Stored after the comparisons and before the repaint takes place, since repaint just
        // marks areas. The painting then reads this snapshot and agrees with the areas marked
        // here.
        shown = now;
    }

    // Draws the background, then the title and the view for the kind of track. For note tracks the
    // keyboard and grid lines are handed to the background painter as a layer with its own key, so
    // they need not be drawn again for a change in the steps.
    void PatternEditor::paint (juce::Graphics& g)
    {
        auto* track = selectedTrack();
        const bool synth = track != nullptr && track->instrument != nullptr && track->kind != Track::audioKind
                           && track->kind != Track::drumsKind;
        // Tells paintSynth whether the rows are already in the background; if not, it draws them
        // itself.
        const bool rowsDrawn = synth ? base.paint (g, juce::Colours::transparentBlack, synthRowsKey(),
                                                   [this] (juce::Graphics& bg) { paintSynthRows (bg); })
                                     : base.paint (g, juce::Colours::transparentBlack);
        // Comes before the instrument check further down, because audio tracks are painted without
        // needing an instrument.
        if (track != nullptr && track->kind == Track::audioKind)
        {
            paintAudio (g, *track);
            return;
        }
        const auto& pal = look().pal;
        g.setColour (pal.dim);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        zfit::drawText (g, TR ("PATROON"), juce::Rectangle<int> (8, 6, 70, 28),
                        juce::Justification::centredLeft, false);
        if (track == nullptr || track->instrument == nullptr)
            return;

        const auto colour = trackColour (track->colour);
        g.setColour (colour);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        zfit::drawText (g, track->name, juce::Rectangle<int> (72, 6, 116, 28),
                        juce::Justification::centredLeft, true);
        if (track->kind == Track::drumsKind)
            paintDrums (g, *track, colour);
        else
            paintSynth (g, *track, colour, rowsDrawn);
    }

    void PatternEditor::paintDrums (juce::Graphics& g, Track& track, juce::Colour colour)
    {
        auto& p = *track.instrument;
        const auto& l = look();
        const auto& pal = l.pal;
        const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth();
        const float rh = (float) grid.getHeight() / 9.0f;
        const float lx = gx + 80.0f;
        const float sw = std::max (0.0f, gw - 80.0f) / 16.0f;
        // Steps past this length are still drawn, just fainter, so shortening a pattern hides none
        // of its steps.
        const int len = juce::roundToInt (raw ("dm_length", 16.0f));
        // Prefers the step seen by the last tick over the live one. Reading the live step here
        // could draw a marker in a column the next tick does not know of and so would not clear.
        const int current = shown.ticked ? shown.step : playingStep (track);
        const bool playing = current >= 0;
        const auto pattern = p.slots.getLivePattern();
        const auto shade = panelShade();

        for (int r = 0; r < zavo::DrumPattern::numRows; ++r)
        {
            const float t = gy + r * rh;
            const bool accent = r == accentRow;
            const uint16_t mask = pattern.rows[(size_t) r];
            const auto rowColour = accent ? pal.slot (10) : colour;

            // The pill glows with the voice's last hit, as the last tick saw it (the tick lets it
            // fade).
            float hit = 0.0f;
            // Before the first tick there is no snapshot, so the live level is used, limited to
            // 0..1 in the same way.
            if (! accent)
                hit = shown.ticked ? shown.hits[(size_t) r] : juce::jlimit (0.0f, 1.0f, p.drumHit[(size_t) r].load());
            g.setColour (rowColour.withAlpha (0.12f + 0.5f * hit));
            g.fillRoundedRectangle (gx, t + 1.0f, 74.0f, std::max (0.0f, rh - 2.0f), 4.0f);
            g.setColour (pal.text);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            zfit::drawText (
                g, accent ? juce::String ("ACCENT") : juce::String (zavo::drumName (r)).toUpperCase(),
                juce::Rectangle<float> (gx + 6.0f, t + 1.0f, 62.0f, std::max (0.0f, rh - 2.0f)),
                juce::Justification::centredLeft, true);

            for (int i = 0; i < steps; ++i)
            {
                const juce::Rectangle<float> c (lx + i * sw + 2.0f, t + 2.0f, std::max (0.0f, sw - 4.0f),
                                                std::max (0.0f, rh - 4.0f));
                // Steps 4 to 7 and 12 to 15 have bit 2 set and get a lighter shade, which makes
                // the groups of four easy to see.
                g.setColour ((i & 4) != 0 ? shade.brighter (0.08f) : shade);
                g.fillRoundedRectangle (c, 3.0f);
                // Bit i stands for step i, lowest bit first. A mask of 0x1111 therefore fills
                // steps 0, 4, 8 and 12.
                if ((mask >> i) & 1)
                {
                    const bool inside = i < len;
                    const float a = inside ? 1.0f : 0.35f;
                    if (inside)
                        glowRect (g, c, rowColour, 3.0f, 3.0f);
                    // The fill lies one pixel inside the cell on all sides, which leaves a rim of
                    // the shade around it.
                    const juce::Rectangle<float> inner (c.getX() + 1.0f, c.getY() + 1.0f, std::max (0.0f, sw - 6.0f),
                                                        std::max (0.0f, rh - 6.0f));
                    g.setGradientFill (juce::ColourGradient (rowColour.brighter (0.2f).withAlpha (a), 0.0f, c.getY(),
                                                             rowColour.darker (0.25f).withAlpha (a), 0.0f, c.getBottom(),
                                                             false));
                    g.fillRoundedRectangle (inner, 3.0f);
                }
                if (i == current && playing)
                {
                    g.setColour (pal.text.withAlpha (0.8f));
                    g.drawRoundedRectangle (c, 3.0f, 1.4f);
                }
            }
        }
    }

    // Covers what paintSynthRows reads and no more. Notes, accents and the track colour are left
    // out on purpose: adding them would rebuild the rows on each edit. A new input to that method
    // has to be added here, or the stored picture goes stale.
    uint64_t PatternEditor::synthRowsKey() const
    {
        PictureKey key;
        key (grid);
        key.lookAndLanguage();
        key (juce::roundToInt (raw ("seq_len", 16.0f)));
        key (juce::roundToInt (raw ("seq_root", 36.0f)));
        return key.h;
    }

    // Draws the part of the note grid that stays the same while steps change: keyboard, row
    // shades, grid lines and the dimmed part past the length.
    void PatternEditor::paintSynthRows (juce::Graphics& g)
    {
        const auto& l = look();
        const auto& pal = l.pal;
        const bool see = l.theme == 2;
        const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth();
        const float sx = gx + 46.0f;
        const float sw = std::max (0.0f, gw - 46.0f) / 16.0f;
        const float nh = std::max (0.0f, (float) grid.getHeight() - 46.0f);
        const float rh = nh / (float) synthRows;
        const int L = juce::roundToInt (raw ("seq_len", 16.0f));
        const int R = juce::roundToInt (raw ("seq_root", 36.0f));
        const auto dark = juce::Colour (darkText);

        static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        for (int r = 0; r < synthRows; ++r)
        {
            const float t = gy + r * rh;
            // The top row is two octaves above the root. With a root of 36 the rows run from note
            // 60 down to 36.
            const int n = R + 24 - r;
            // Taking the remainder twice keeps the pitch class in 0..11 for negative notes too,
            // where a plain remainder would be negative and miss the name table.
            const int pc = ((n % 12) + 12) % 12;
            const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
            g.setGradientFill (juce::ColourGradient (black ? juce::Colour (0xff0b0c0f) : juce::Colour (0xffb9bec6), gx, 0.0f,
                                                     black ? juce::Colour (0xff2a2d33) : juce::Colour (0xfff3f4f6), gx + 44.0f,
                                                     0.0f, false));
            g.fillRect (gx, t + 0.5f, 44.0f, std::max (0.0f, rh - 1.0f));
            if (pc == 0)
            {
                g.setColour (dark);
                g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 8.5f, juce::Font::bold));
                // A low row lends its label the height of the text, centred on the key and kept
                // inside the keyboard.
                const float labelH = std::min (std::max (rh, 10.0f), std::max (0.0f, nh));
                const float labelY =
                    juce::jlimit (gy, std::max (gy, gy + nh - labelH), t + rh * 0.5f - labelH * 0.5f);
                // Octaves are numbered so that note 60 reads C4 and note 36 reads C2.
                zfit::drawText (g, juce::String (names[pc]) + juce::String (n / 12 - 1),
                                juce::Rectangle<float> (gx + 3.0f, labelY, 38.0f, labelH),
                                juce::Justification::centredRight, false);
            }
            if (black)
                g.setColour (juce::Colours::black.withAlpha (see ? (l.panelAlpha > 0.15f ? 0.09f : std::min (0.6f, l.panelAlpha * 0.6f))
                                                                 : std::min (0.6f, l.panelAlpha * 0.6f)));
            else
                g.setColour (pal.bg.withAlpha (see ? 0.08f : l.panelAlpha * 0.55f));
            g.fillRect (sx, t, 16.0f * sw, rh);
            g.setColour (see ? juce::Colours::white.withAlpha (0.16f) : pal.line.withAlpha (0.45f));
            // The cast puts the line on a whole pixel. A fractional position would smear it over
            // two rows of pixels.
            g.fillRect (sx, (float) (int) (t + rh), 16.0f * sw, 1.0f);
        }

        // One line more than there are steps, to close the last column. The lines run on for 46
        // pixels below the rows, so they divide the ACC and SLD strip as well.
        for (int j = 0; j <= steps; ++j)
        {
            const bool beat = j % 4 == 0;
            if (see)
                g.setColour (juce::Colours::white.withAlpha (beat ? 0.75f : 0.16f));
            else
                g.setColour (beat ? pal.line : pal.line.withAlpha (0.45f));
            g.fillRect ((float) (int) (sx + j * sw), gy, 1.0f, nh + 46.0f);
        }
        // Darkens the steps that are not played. With a length of 12 this covers the last four
        // columns, including their pads.
        if (L < 16)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRect (sx + L * sw, gy, (16 - L) * sw, nh + 46.0f);
        }

    }

    // Draws the playing column, the notes and the two pad rows on top of the keyboard and grid.
    // Its measures repeat those of paintSynthRows, stepColumn and edit, so a change in one of them
    // has to be made in all four.
    void PatternEditor::paintSynth (juce::Graphics& g, Track& track, juce::Colour colour, bool rowsDrawn)
    {
        auto& p = *track.instrument;
        const auto& l = look();
        const auto& pal = l.pal;
        const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth();
        const float sx = gx + 46.0f;
        const float sw = std::max (0.0f, gw - 46.0f) / 16.0f;
        const float nh = std::max (0.0f, (float) grid.getHeight() - 46.0f);
        const float rh = nh / (float) synthRows;
        const int current = shown.ticked ? shown.step : playingStep (track);
        const bool playing = current >= 0;
        const auto dark = juce::Colour (darkText);

        if (! rowsDrawn)
            paintSynthRows (g);

        for (int i = 0; i < steps; ++i)
        {
            const float xi = sx + i * sw;
            const bool gate = stepOn (p, i, "gate"), acc = stepOn (p, i, "acc"), slide = stepOn (p, i, "slide");
            // The clamp keeps a note outside the two octaves on the top or bottom row instead of
            // drawing it off the grid.
            const int note = juce::jlimit (0, 24, stepNote (p, i));
            if (i == current && playing)
            {
                g.setColour (pal.lime.withAlpha (0.12f));
                g.fillRect (xi, gy, sw, nh);
            }
            if (gate)
            {
                // A slide fills its column up to 2 pixels and so almost reaches the next note,
                // while a plain note stops at 86 percent. Offset 24 lands on the top row, offset 0
                // on the bottom one.
                const juce::Rectangle<float> bar (xi + 1.5f, gy + (24 - note) * rh + 1.0f, (slide ? 1.0f : 0.86f) * sw - 2.0f,
                                                  rh - 2.0f);
                const auto k = acc ? colour.interpolatedWith (juce::Colours::white, 0.4f) : colour;
                glowRect (g, bar, k, 4.0f, 3.0f);
                g.setGradientFill (juce::ColourGradient (k.brighter (0.25f), 0.0f, bar.getY(), k.darker (0.2f), 0.0f,
                                                         bar.getBottom(), false));
                g.fillRoundedRectangle (bar, 3.0f);
                // The letters repeat what the ACC and SLD pads under the grid show; a bar too low
                // for them goes without.
                if ((acc || slide) && bar.getHeight() >= 8.0f)
                {
                    g.setColour (dark);
                    g.setFont (juce::Font (8.0f, juce::Font::bold));
                    zfit::drawText (g, juce::String (acc ? "A" : "") + (slide ? "S" : ""), bar.toNearestInt(),
                                    juce::Justification::centred, false);
                }
            }
            // Two pads of 18 pixels in the 46 below the rows: the first from 4 to 22, the second
            // from 26 to 44. The hit test in edit splits them at 25, in the gap between the two.
            const juce::Rectangle<float> accPad (xi + 2.0f, gy + nh + 4.0f, sw - 4.0f, 18.0f);
            const juce::Rectangle<float> slidePad (xi + 2.0f, gy + nh + 26.0f, sw - 4.0f, 18.0f);
            drawPad (g, accPad, acc, pal.slot (10), false, 3.0f);
            drawPad (g, slidePad, slide, pal.slot (11), false, 3.0f);
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            g.setColour (acc ? dark : pal.dim);
            zfit::drawText (g, TR ("ACC"), accPad.toNearestInt(), juce::Justification::centred, false);
            g.setColour (slide ? dark : pal.dim);
            zfit::drawText (g, TR ("SLD"), slidePad.toNearestInt(), juce::Justification::centred, false);
        }
    }

    //==============================================================================
    void PatternEditor::mouseDown (const juce::MouseEvent& e)
    {
        // Audio clips treat a press and a drag alike, while the step grids need to know which it
        // is: a press decides whether the stroke draws or erases.
        if (isAudioTrack())
            audioDrag (e);
        else
            edit (e, true);
    }

    void PatternEditor::mouseDrag (const juce::MouseEvent& e)
    {
        if (isAudioTrack())
            audioDrag (e);
        else
            edit (e, false);
    }

    // Turns a mouse position into a change of one step. The press stores in paintValue whether
    // this stroke sets or clears, and the drag events that follow repeat that choice, so moving
    // back over a cell does not flip it again.
    void PatternEditor::edit (const juce::MouseEvent& e, bool down)
    {
        auto* track = selectedTrack();
        if (track == nullptr || track->instrument == nullptr)
            return;
        auto& p = *track->instrument;
        const float mx = e.position.x, my = e.position.y;
        const float gx = (float) grid.getX(), gy = (float) grid.getY(), gw = (float) grid.getWidth(),
                    gh = (float) grid.getHeight();

        if (track->kind == Track::drumsKind)
        {
            const float lx = gx + 80.0f, lw = std::max (0.0f, gw - 80.0f);
            // Strict limits on the right and bottom edges, which also turn away a grid without
            // width or height before the divisions below.
            if (! (mx >= lx && mx < lx + lw && my >= gy && my < gy + gh))
                return;
            const int r = juce::jlimit (0, accentRow, (int) ((my - gy) / (gh / 9.0f)));
            const int s = juce::jlimit (0, steps - 1, (int) ((mx - lx) / (lw / 16.0f)));
            const uint16_t bit = (uint16_t) (1u << s);
            // The row is changed in place with atomic bit operations, so other threads see either
            // the old mask or the new one. Step 5 is bit 0x20.
            auto& row = p.slots.livePattern[(size_t) r];
            if (down)
                paintValue = (row.load() & bit) == 0 ? 1 : 0;
            if (paintValue != 0)
                row.fetch_or (bit);
            else
                row.fetch_and ((uint16_t) ~bit);
            storeLiveIntoSlot (p);
            repaint();
            return;
        }

        const float sw = std::max (0.0f, gw - 46.0f) / 16.0f;
        // Left of the grid is the keyboard, which takes no clicks. The second test is written so
        // that a zero or NaN width is refused before it is used as a divisor.
        if (mx < gx + 46.0f || ! (sw > 0.0f))
            return;
        const int s = juce::jlimit (0, steps - 1, (int) ((mx - (gx + 46.0f)) / sw));
        const float nh = std::max (0.0f, gh - 46.0f);
        if (my > gy + nh)
        {
            // The pads react to the press alone; a drag across them would otherwise switch them
            // back and forth with each mouse event.
            if (down && my < gy + gh)
            {
                const char* name = my < gy + nh + 25.0f ? "acc" : "slide";
                set (*track, zavo::stepId (s, name), stepOn (p, s, name) ? 0.0f : 1.0f);
                repaint();
            }
            return;
        }
        if (my < gy || ! (nh > 0.0f))
            return;
        // A click exactly on the bottom edge gives row 25, one too many, and counts as the lowest
        // note.
        const int r = (int) ((my - gy) / (nh / (float) synthRows));
        const int note = r >= synthRows ? 0 : 24 - r;
        // Clicking a note that is there erases it. Clicking another row of the same column moves
        // the note there, since a step holds just one.
        if (down)
            paintValue = stepOn (p, s, "gate") && stepNote (p, s) == note ? 0 : 1;
        if (paintValue != 0)
        {
            // The note is set before the gate opens, so a step that was off does not start with
            // its old pitch. Erasing closes the gate and leaves the note value as it was.
            set (*track, zavo::stepId (s, "note"), (float) note);
            set (*track, zavo::stepId (s, "gate"), 1.0f);
        }
        else
            set (*track, zavo::stepId (s, "gate"), 0.0f);
        repaint();
    }

    // Gives each click its own random source. The overload that takes one gives repeatable drum
    // patterns when it is passed a generator with a known seed.
    void PatternEditor::random (bool mutate)
    {
        juce::Random rng;
        random (mutate, rng);
    }

    // Builds a drum pattern row by row, or lets the generator for note patterns do the work. The
    // mutate flag matters for the latter alone; refresh hides that pad for drums. The order of the
    // random draws is part of the result: moving one changes the pattern a given seed produces.
    void PatternEditor::random (bool mutate, juce::Random& rng)
    {
        auto* track = selectedTrack();
        if (track == nullptr || track->instrument == nullptr)
            return;
        auto& p = *track->instrument;
        if (track->kind == Track::drumsKind)
        {
            zavo::DrumPattern pattern;
            auto& rows = pattern.rows;
            // Row 0 gets the four beats, steps 0, 4, 8 and 12.
            rows[0] = 0x1111;
            // In four patterns out of ten one extra step is added, and it is odd so that it can't
            // fall on a beat: a draw of 3 gives step 7.
            if (rng.nextFloat() < 0.4f)
                rows[0] = (uint16_t) (rows[0] | (1u << (2 * rng.nextInt (8) + 1)));
            // Either row 1 or row 2 plays the second and fourth beat, steps 4 and 12, but not both
            // rows.
            rows[rng.nextBool() ? 1 : 2] = 0x1010;
            uint16_t candidates = 0;
            for (int i = 0; i < steps; ++i)
            {
                if (rng.nextFloat() < 0.7f)
                    candidates = (uint16_t) (candidates | (1u << i));
                // Row 4 takes the step halfway between two beats (2, 6, 10 and 14), each with a
                // chance of 80 percent.
                if (i % 4 == 2 && rng.nextFloat() < 0.8f)
                    rows[4] = (uint16_t) (rows[4] | (1u << i));
                // A rare extra: each step has a chance of 8 percent to get a hit on row 5 or row
                // 6.
                if (rng.nextFloat() < 0.08f)
                {
                    const int tom = rng.nextBool() ? 5 : 6;
                    rows[(size_t) tom] = (uint16_t) (rows[(size_t) tom] | (1u << i));
                }
            }
            // Row 3 keeps its random steps except where row 4 plays, so the two do not sound on
            // the same step.
            rows[3] = (uint16_t) (candidates & ~rows[4]);
            rows[accentRow] = 0x1111;
            // The live pattern is replaced first, because the call after it copies from there into
            // the slot.
            p.slots.setLivePattern (pattern);
            storeLiveIntoSlot (p);
        }
        else
            zavo::generateAcidPattern (p.apvts, rng, mutate);
        repaint();
    }

    // Empties a drum pattern entirely, accents included, in both the live pattern and its slot.
    // For a note pattern just the gates are closed; notes, accents and slides stay in their
    // parameters.
    void PatternEditor::clearPattern()
    {
        auto* track = selectedTrack();
        if (track == nullptr || track->instrument == nullptr)
            return;
        auto& p = *track->instrument;
        if (track->kind == Track::drumsKind)
        {
            p.slots.setLivePattern ({});
            storeLiveIntoSlot (p);
        }
        else
            for (int i = 0; i < steps; ++i)
                set (*track, zavo::stepId (i, "gate"), 0.0f);
        repaint();
    }

    //==============================================================================
    juce::Rectangle<float> PatternEditor::waveArea() const
    {
        // The rectangle of the waveform, shared by painting and dragging, so the start line lands
        // under the mouse. A grid 200 high gives a wave of 148, from 40 to 188 below the grid's
        // top.
        const float gh = (float) grid.getHeight();
        const float innerH = std::max (0.0f, gh - 24.0f);
        return { (float) grid.getX() + 14.0f, (float) grid.getY() + 40.0f, std::max (0.0f, (float) grid.getWidth() - 28.0f),
                 std::max (0.0f, innerH - 28.0f) };
    }

    // The common path for the clip controls: change the clip, sync its track with the engine, tell
    // the listener, then update the controls. The change must not add or remove clips, as it works
    // on a reference into the clip list.
    void PatternEditor::editClip (const std::function<void (Clip&)>& f)
    {
        auto* track = selectedTrack();
        auto* clip = audioClip();
        if (track == nullptr || clip == nullptr)
            return;
        f (*clip);
        // syncTrack takes an index, so the track is found by its address. That stays right even if
        // another track has become the selected one meanwhile.
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i].get() == track)
                engine.syncTrack ((int) i);
        if (onChange)
            onChange();
        refresh();
    }

    // Moves the clip's start point in the sample to the mouse. It repaints without a refresh,
    // since none of the audio controls depends on the offset.
    void PatternEditor::audioDrag (const juce::MouseEvent& e)
    {
        auto* clip = audioClip();
        if (clip == nullptr)
            return;
        const auto sample = cachedSample (*clip, true);
        if (sample == nullptr)
            return;
        const auto wave = waveArea();
        const float mx = e.position.x, my = e.position.y;
        const bool inside = mx >= wave.getX() && mx < wave.getRight() && my >= wave.getY() && my < wave.getBottom();
        // A plain press outside the wave does nothing. Once the mouse has been dragged, positions
        // outside count too and are clamped below, so the start can be pulled right to either end.
        if (! inside && ! e.mouseWasDraggedSinceMouseDown())
            return;
        // A wave area of no width maps no time; the start stays inside the sample.
        if (! (wave.getWidth() > 0.0f))
            return;
        const double seconds = sample->seconds;
        const double t = (mx - wave.getX()) / wave.getWidth() * seconds;
        // Leaves at least 0.05 s to play: a sample of 3 s can start no later than 2.95. A shorter
        // sample than that can start just at 0.
        const double latest = std::max (0.0, seconds - 0.05);
        // In a wave 400 pixels wide, 100 pixels in gives 0.75 s of a 3 s sample.
        const double offset = std::isfinite (t) ? juce::jlimit (0.0, latest, t) : 0.0;
        clip->offset = offset;
        engine.syncTrack (engine.liveTrack.load());
        if (onChange)
            onChange();
        repaint();
    }

    void PatternEditor::paintAudio (juce::Graphics& g, Track& track)
    {
        const auto& pal = look().pal;
        const auto colour = trackColour (track.colour);
        g.setColour (pal.dim);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        zfit::drawText (g, TR ("SAMPLE"), juce::Rectangle<int> (8, 6, 70, 28),
                        juce::Justification::centredLeft, false);
        g.setColour (colour);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        zfit::drawText (g, track.name, juce::Rectangle<int> (64, 6, 170, 28),
                        juce::Justification::centredLeft, true);

        g.setColour (panelShade());
        g.fillRoundedRectangle (grid.toFloat(), 8.0f);

        auto* clip = audioClip();
        // Looks in the cache only, so painting does not wait for a file. refreshAudio has asked
        // the engine for the sample earlier; if it is not there, the hint below is drawn instead.
        const auto sample = clip != nullptr ? cachedSample (*clip, false) : nullptr;
        if (sample == nullptr)
        {
            g.setColour (pal.dim);
            g.setFont (juce::Font (14.0f));
            zfit::drawFittedText (
                g,
                TR ("Sleep een WAV / MP3 / AIFF / FLAC vanuit de Verkenner naar de tijdlijn,\nof klik SAMPLE "
                    "TOEVOEGEN. Dubbelklik in een leeg stuk van dit spoor kan ook."),
                grid, juce::Justification::centred, 3);
            return;
        }

        const juce::Rectangle<float> inner ((float) grid.getX() + 14.0f, (float) grid.getY() + 12.0f,
                                            (float) grid.getWidth() - 28.0f, std::max (0.0f, (float) grid.getHeight() - 24.0f));
        const auto nameLine = inner.withHeight (std::min (20.0f, inner.getHeight()));
        const double bpm = engine.bpm.load();
        g.setColour (pal.text);
        g.setFont (juce::Font (12.5f, juce::Font::bold));
        zfit::drawText (g, sample->name, nameLine, juce::Justification::centredLeft, true);
        g.setColour (pal.dim);
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
        zfit::drawText (g, infoText (*clip, *sample, bpm), nameLine, juce::Justification::centredRight, true);

        const auto wave = waveArea();
        const float x0 = wave.getX(), top = wave.getY(), W = wave.getWidth(), H = wave.getHeight();
        const double seconds = sample->seconds;
        // Maps a time in the file to an x position. A sample without length puts all times at the
        // left edge instead of dividing by zero.
        auto xAt = [&] (double s) { return seconds > 0.0 ? (float) (x0 + s / seconds * W) : x0; };
        const double played = playedSeconds (*clip, seconds, bpm);
        // The left and right edge of the part that is played, from the same offset that a drag
        // changes.
        const float a = xAt (clip->offset), b = xAt (clip->offset + played);

        g.setColour (colour.withAlpha (0.1f));
        g.fillRect (a, top, b - a, H);

        const float c = top + 0.5f * H;
        // One closed outline: along the tops of the peaks from left to right, then back along
        // their mirror image below the centre line.
        juce::Path path;
        path.startNewSubPath (x0, c);
        const int count = (int) sample->peaks.size();
        // The gain scales the drawn peaks, held at full scale: a peak of 0.8 with gain 1.5 would
        // be 1.2 and is drawn as 1. The factor 0.46 leaves 4 percent of the height free above and
        // below.
        auto amp = [&] (int i) { return std::min (1.0f, sample->peaks[(size_t) i] * clip->gain) * 0.46f * H; };
        for (int i = 0; i < count; ++i)
            path.lineTo (x0 + i * W / count, c - amp (i));
        // Starts at the last peak, as the index is lowered before it is used. Without peaks
        // neither loop runs, so there is no division by a count of zero.
        for (int i = count; --i >= 0;)
            path.lineTo (x0 + i * W / count, c + amp (i));
        path.closeSubPath();

        glowRect (g, { a, c - 1.0f, b - a, 2.0f }, colour, 4.0f, 1.0f);
        g.setColour (colour.interpolatedWith (juce::Colours::white, 0.2f));
        g.fillPath (path);
        g.setColour (pal.text.withAlpha (0.25f));
        g.fillRect (x0, (float) (int) c, W, 1.0f);
        // The start line, 2 pixels wide and centred on the offset. It is drawn after the waveform
        // so that loud passages do not cover it.
        g.setColour (pal.lime);
        g.fillRect (a - 1.0f, top, 2.0f, H);
        g.setColour (pal.dim);
        g.setFont (juce::Font (10.0f));
        zfit::drawText (g, TR ("sleep de groene lijn = startpunt in de sample"),
                        juce::Rectangle<float> (x0, (float) (int) (top + H) - 14.0f, 400.0f, 14.0f),
                        juce::Justification::centredLeft, false);
    }
}
