#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "editors/PatternEditor.h"
#include "instrument/params/Params.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/RepaintScreen.h"
#include "tests/support/Snapshot.h"

#include <cmath>

namespace
{
    using zdaw::Clip;

    // The editor at 1000 x 300: grid (8, 44, 984, 250). Drum lanes start at x 88 with steps of
    // 56.5 px and rows of 250 / 9 px; synth steps start at x 54, 58.625 px wide, with 25 note
    // rows of 8.16 px over 204 px and the ACC and SLD pads below.
    class PatternEditorTest : public ztest::PagesTest
    {
    protected:
        PatternEditorTest()
        {
            page.currentClip = [this] { return clipIndex; };
            page.onChange = [this] { ++changes; };
        }

        zdaw::Track& select (int kind, const juce::String& name, int colour = 1)
        {
            auto& t = add (kind, name, colour);
            engine.liveTrack = (int) engine.tracks.size() - 1;
            page.setSize (1000, 300);
            page.refresh();
            return t;
        }

        ZavoVSTProcessor& inst() { return *engine.tracks[(size_t) engine.liveTrack.load()]->instrument; }

        float plain (const juce::String& id) { return inst().apvts.getRawParameterValue (id)->load(); }
        void setPlain (const juce::String& id, float v)
        {
            auto* p = inst().apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        static juce::Point<float> cell (int row, int step)
        {
            return { 88.0f + (step + 0.5f) * 56.5f, 44.0f + (row + 0.5f) * (250.0f / 9.0f) };
        }
        static juce::Point<float> noteCell (int step, int note)
        {
            return { 54.0f + (step + 0.5f) * 58.625f, 44.0f + (24 - note + 0.5f) * 8.16f };
        }

        bool gate (int s) { return plain (zavo::stepId (s, "gate")) > 0.5f; }
        int note (int s) { return juce::roundToInt (plain (zavo::stepId (s, "note"))); }

        void down (juce::Point<float> p) { page.mouseDown (ztest::mouseEvent (page, p, p)); }
        void dragAlong (std::initializer_list<juce::Point<float>> points)
        {
            const auto from = *points.begin();
            page.mouseDown (ztest::mouseEvent (page, from, from));
            for (auto p : points)
                page.mouseDrag (ztest::mouseEvent (page, p, from, 1, true));
            page.mouseUp (ztest::mouseEvent (page, *(points.end() - 1), from, 1, true));
        }

        // An audio track with one clip of the file, the editor laid out at 1000 x 300 (wave area
        // x 22 .. 978, y 84 .. 282).
        Clip& audioClip (const juce::File& file, int bars = 4)
        {
            auto& t = add (zdaw::Track::audioKind, "LOOPS", 3);
            Clip c;
            c.file = file.getFullPathName();
            c.len = bars;
            t.clips.push_back (c);
            engine.liveTrack = (int) engine.tracks.size() - 1;
            engine.bpm = 120.0;
            page.setSize (1000, 300);
            page.refresh();
            return t.clips.back();
        }

        int clipIndex = 0;
        int changes = 0;
        zdaw::PatternEditor page { engine };
    };
}

TEST_F (PatternEditorTest, ChildrenFollowTheTrackKind)
{
    struct Case
    {
        int kind;
        bool slots, models, shifts, mutate, audio;
    };
    const Case cases[] = {
        { 1, true, true, false, false, false },
        { 0, true, false, true, true, false },
        { 2, false, false, false, false, true },
        { 3, true, false, true, true, false },   // no instrument: the pattern controls show, do nothing
    };
    for (const auto& c : cases)
    {
        engine.tracks.clear();
        select (c.kind, "T");
        EXPECT_EQ (page.slotButtons[0]->isVisible(), c.slots) << c.kind;
        EXPECT_EQ (page.lengthKnob.isVisible(), c.slots) << c.kind;
        EXPECT_EQ (page.model909.isVisible(), c.models) << c.kind;
        EXPECT_EQ (page.shiftLeft.isVisible(), c.shifts) << c.kind;
        EXPECT_EQ (page.mutateButton.isVisible(), c.mutate) << c.kind;
        EXPECT_EQ (page.loopButton.isVisible(), c.audio) << c.kind;
        EXPECT_EQ (page.gainKnob.isVisible(), c.audio) << c.kind;
        EXPECT_EQ (page.grid, juce::Rectangle<int> (8, 44, 984, 250)) << c.kind;
    }

    // The button row: slots after 190 px of title, LEN, the models or shifts, and from the right
    // OPEN ZAVOVST, WIS, MUTATE and RANDOM.
    engine.tracks.clear();
    select (1, "DRUMS");
    EXPECT_EQ (page.slotButtons[0]->getBounds(), juce::Rectangle<int> (198, 6, 30, 28));
    EXPECT_EQ (page.slotButtons[7]->getBounds(), juce::Rectangle<int> (429, 6, 30, 28));
    EXPECT_EQ (page.lengthKnob.getBounds(), juce::Rectangle<int> (472, 0, 40, 34));
    EXPECT_EQ (page.model808.getBounds(), juce::Rectangle<int> (520, 6, 52, 28));
    EXPECT_EQ (page.modelGabber.getBounds(), juce::Rectangle<int> (630, 6, 52, 28));
    EXPECT_EQ (page.openButton.getBounds(), juce::Rectangle<int> (870, 6, 122, 28));
    EXPECT_EQ (page.clearButton.getBounds(), juce::Rectangle<int> (802, 6, 62, 28));
    EXPECT_EQ (page.randomButton.getBounds(), juce::Rectangle<int> (726, 6, 72, 28));
    engine.tracks.clear();
    select (0, "ACID");
    EXPECT_EQ (page.shiftRight.getBounds(), juce::Rectangle<int> (553, 6, 30, 28));
    EXPECT_EQ (page.mutateButton.getBounds(), juce::Rectangle<int> (728, 6, 70, 28));
    EXPECT_EQ (page.randomButton.getBounds(), juce::Rectangle<int> (652, 6, 72, 28));

    // No track: nothing happens anywhere.
    engine.liveTrack = 9;
    page.refresh();
    page.random (false);
    page.clearPattern();
    down (cell (0, 0));
    ztest::paintPage (page, 1000, 300);
}

// A row keeps its widths while they fit, shrinks towards the minimums, then moves a whole group
// to the next row (a right-aligned group to that row's end), and the grid starts below the rows.
TEST_F (PatternEditorTest, ToolbarRowsShrinkThenWrap)
{
    using Editor = zdaw::PatternEditor;
    const std::vector<Editor::ToolbarGroup> groups {
        { { { 100, 50, 10, false }, { 100, 50, 0, true } }, false },
        { { { 80, 40, 0, false } }, true },
    };
    struct Case
    {
        int width, rows;
        juce::Rectangle<int> a, b, c, grid;
    };
    const Case cases[] = {
        { 356, 1, { 58, 6, 100, 28 }, { 168, 0, 100, 34 }, { 268, 6, 80, 28 }, { 8, 44, 340, 250 } },
        // 50 px short: each keeps 90 / 140 of what it may give up.
        { 306, 1, { 58, 6, 82, 28 }, { 150, 0, 82, 34 }, { 233, 6, 65, 28 }, { 8, 44, 290, 250 } },
        { 216, 1, { 58, 6, 50, 28 }, { 118, 0, 50, 34 }, { 168, 6, 40, 28 }, { 8, 44, 200, 250 } },
        { 215, 2, { 58, 6, 69, 28 }, { 137, 0, 69, 34 }, { 127, 44, 80, 28 }, { 8, 82, 199, 212 } },
    };
    for (const auto& k : cases)
    {
        const auto l = Editor::layoutToolbar ({ 0, 0, k.width, 300 }, 50, groups);
        EXPECT_EQ (l.rows, k.rows) << k.width;
        EXPECT_EQ (l.groups[0][0], k.a) << k.width;
        EXPECT_EQ (l.groups[0][1], k.b) << k.width;
        EXPECT_EQ (l.groups[1][0], k.c) << k.width;
        EXPECT_EQ (l.grid, k.grid) << k.width;
    }
}

// The docked editor beside the mixer (872 px with one track at 1280 x 800, 640 with many) and
// narrower: in every language each control of the rows stands whole inside the editor, with its
// label uncut, apart from the others and above the grid.
TEST_F (PatternEditorTest, ToolbarFitsNarrowEditors)
{
    const int savedLang = zdaw::uiLang();
    for (const int lang : { 0, 1, 2, 3, 4, 5 })
        for (const int kind : { 1, 0, 2 })
            for (const int width : { 1000, 872, 760, 700, 640, 600 })
            {
                zdaw::uiLang() = lang;
                engine.tracks.clear();
                select (kind, "T");
                page.setSize (width, 300);
                page.refresh();
                const auto where = "language " + juce::String (lang) + ", kind " + juce::String (kind) + ", width "
                                   + juce::String (width);

                std::vector<juce::Component*> shown;
                for (auto* c : page.getChildren())
                    if (c->isVisible())
                        shown.push_back (c);
                ASSERT_GE (shown.size(), 5u) << where;
                EXPECT_GT (page.grid.getHeight(), 100) << where;
                EXPECT_TRUE (page.getLocalBounds().contains (page.grid)) << where;
                for (size_t i = 0; i < shown.size(); ++i)
                {
                    const auto r = shown[i]->getBounds();
                    EXPECT_FALSE (r.isEmpty()) << where;
                    EXPECT_TRUE (page.getLocalBounds().contains (r)) << where << " " << r.toString();
                    EXPECT_LE (r.getBottom(), page.grid.getY()) << where;
                    for (size_t j = i + 1; j < shown.size(); ++j)
                        EXPECT_FALSE (r.intersects (shown[j]->getBounds())) << where << " " << r.toString();
                    if (auto* pad = dynamic_cast<zdaw::PadButton*> (shown[i]))
                    {
                        // The pad narrows its label to 70 % at most before it cuts it.
                        const juce::Font font (pad->fontSize, juce::Font::bold);
                        const float label = font.getStringWidthFloat (zdaw::PadButton::shownText (pad->text));
                        EXPECT_LE (label * 0.7f, (float) r.getWidth() - 8.0f) << where << " " << pad->text;
                    }
                }
            }
    zdaw::uiLang() = savedLang;

    // Narrow, the actions take a row of their own at the right end and the grid moves down.
    engine.tracks.clear();
    select (1, "DRUMS");
    juce::Random rng (11);
    page.random (false, rng);
    page.setSize (640, 300);
    page.refresh();
    EXPECT_EQ (page.openButton.getBounds().getRight(), 632);
    EXPECT_EQ (page.openButton.getY(), 44);
    EXPECT_EQ (page.grid, juce::Rectangle<int> (8, 82, 624, 212));
    ztest::saveSnapshot (page, "PatternEditorNarrowDrumsSnapshot", 640, 260);
}

TEST_F (PatternEditorTest, DrumDragsPaintOrEraseAcrossLanesAndReachTheSlot)
{
    select (1, "DRUMS");
    auto& p = inst();
    page.slotButtons[3]->onClick();
    EXPECT_EQ (p.slots.drumSlot, 3);
    EXPECT_TRUE (page.slotButtons[3]->lit);
    page.clearPattern();

    // From an empty cell a drag over eight more cells of any lanes sets them all.
    dragAlong ({ cell (0, 0), cell (1, 1), cell (2, 2), cell (3, 3), cell (4, 4), cell (5, 5), cell (6, 6), cell (7, 7),
                 cell (8, 8) });
    auto live = p.slots.getLivePattern();
    for (int i = 0; i <= 8; ++i)
        EXPECT_TRUE (live.isSet (i, i)) << i;
    EXPECT_EQ (live.rows[0], 0x0001);
    EXPECT_EQ (live.rows[8], 0x0100);
    EXPECT_EQ (p.slots.drumSlots[3], live);

    // From a set cell the drag erases, also over cells that were empty.
    dragAlong ({ cell (2, 2), cell (3, 3), cell (3, 9) });
    live = p.slots.getLivePattern();
    EXPECT_FALSE (live.isSet (2, 2));
    EXPECT_FALSE (live.isSet (3, 3));
    EXPECT_FALSE (live.isSet (3, 9));
    EXPECT_TRUE (live.isSet (4, 4));
    EXPECT_EQ (p.slots.drumSlots[3], live);

    // Outside the lanes (the labels, below the grid) nothing changes; the last step takes the
    // right edge.
    down ({ 40.0f, cell (0, 0).y });
    down ({ cell (0, 3).x, 300.0f });
    EXPECT_EQ (p.slots.getLivePattern(), live);
    down ({ 991.5f, cell (0, 0).y });
    EXPECT_TRUE (p.slots.getLivePattern().isSet (0, 15));

    // Another slot plays its own pattern; the edited one was kept.
    page.slotButtons[0]->onClick();
    EXPECT_EQ (p.slots.drumSlot, 0);
    page.slotButtons[3]->onClick();
    EXPECT_TRUE (p.slots.getLivePattern().isSet (0, 15));
    EXPECT_TRUE (p.slots.getLivePattern().isSet (4, 4));
}

TEST_F (PatternEditorTest, SynthNotesToggleAndAccentSlideRowsClickOnce)
{
    select (0, "ACID");
    page.clearPattern();
    down (noteCell (2, 7));
    EXPECT_TRUE (gate (2));
    EXPECT_EQ (note (2), 7);
    // The lit note again: the gate goes off and the note stays.
    down (noteCell (2, 7));
    EXPECT_FALSE (gate (2));
    EXPECT_EQ (note (2), 7);
    // Another row of the same step moves it there and turns it on.
    down (noteCell (2, 7));
    down (noteCell (2, 19));
    EXPECT_TRUE (gate (2));
    EXPECT_EQ (note (2), 19);

    // A drag draws a line; one started on a lit note erases.
    dragAlong ({ noteCell (4, 12), noteCell (5, 12), noteCell (6, 0), noteCell (7, 24) });
    EXPECT_TRUE (gate (4) && gate (5) && gate (6) && gate (7));
    EXPECT_EQ (note (6), 0);
    EXPECT_EQ (note (7), 24);
    dragAlong ({ noteCell (4, 12), noteCell (5, 3) });
    EXPECT_FALSE (gate (4));
    EXPECT_FALSE (gate (5));
    EXPECT_EQ (note (5), 12);

    // The ACC and SLD rows toggle on the press only.
    const float accY = 44.0f + 204.0f + 12.0f, slideY = 44.0f + 204.0f + 34.0f;
    const bool acc9 = plain (zavo::stepId (9, "acc")) > 0.5f;
    dragAlong ({ { noteCell (9, 0).x, accY }, { noteCell (10, 0).x, accY }, { noteCell (11, 0).x, accY } });
    EXPECT_NE (plain (zavo::stepId (9, "acc")) > 0.5f, acc9);
    const bool acc10 = plain (zavo::stepId (10, "acc")) > 0.5f;
    down ({ noteCell (10, 0).x, accY });
    EXPECT_NE (plain (zavo::stepId (10, "acc")) > 0.5f, acc10);
    const bool slide3 = plain (zavo::stepId (3, "slide")) > 0.5f;
    down ({ noteCell (3, 0).x, slideY });
    EXPECT_NE (plain (zavo::stepId (3, "slide")) > 0.5f, slide3);
    down ({ noteCell (3, 0).x, slideY });
    EXPECT_EQ (plain (zavo::stepId (3, "slide")) > 0.5f, slide3);

    // The keyboard column takes no clicks.
    const bool gate0 = gate (0);
    down ({ 30.0f, noteCell (0, 5).y });
    EXPECT_EQ (gate (0), gate0);
}

TEST_F (PatternEditorTest, RandomDrumsKeepTheirRules)
{
    select (1, "DRUMS");
    auto& p = inst();
    bool sawExtraKick = false, sawSnare = false, sawClap = false, sawTom = false;
    for (int seed = 1; seed <= 300; ++seed)
    {
        juce::Random rng (seed);
        page.random (seed % 2 == 0, rng);   // MUTATE on drums is RANDOM
        const auto pattern = p.slots.getLivePattern();
        const auto& r = pattern.rows;
        EXPECT_EQ (r[0] & 0x1111, 0x1111) << seed;
        const int extra = r[0] & ~0x1111;
        EXPECT_TRUE (extra == 0 || (juce::isPowerOfTwo (extra) && (extra & 0x5555) == 0)) << seed;
        EXPECT_TRUE ((r[1] == 0x1010) != (r[2] == 0x1010)) << seed;
        EXPECT_EQ (r[1] | r[2], 0x1010) << seed;
        EXPECT_EQ (r[8], 0x1111) << seed;
        EXPECT_EQ (r[7], 0) << seed;
        EXPECT_EQ (r[3] & r[4], 0) << seed;
        EXPECT_EQ (r[4] & ~0x4444, 0) << seed;
        EXPECT_EQ (p.slots.drumSlots[(size_t) p.slots.drumSlot], pattern) << seed;
        sawExtraKick = sawExtraKick || extra != 0;
        sawSnare = sawSnare || r[1] != 0;
        sawClap = sawClap || r[2] != 0;
        sawTom = sawTom || (r[5] | r[6]) != 0;
    }
    EXPECT_TRUE (sawExtraKick && sawSnare && sawClap && sawTom);

    // One seed gives one pattern, with or without the mutate flag.
    juce::Random a (77), b (77);
    page.random (false, a);
    const auto first = p.slots.getLivePattern();
    page.random (true, b);
    EXPECT_EQ (p.slots.getLivePattern(), first);
}

TEST_F (PatternEditorTest, LengthModelsClearAndShift)
{
    select (1, "DRUMS");
    page.lengthKnob.onChange (0.0f);
    EXPECT_EQ (plain ("dm_length"), 1.0f);
    page.lengthKnob.onChange (1.0f);
    EXPECT_EQ (plain ("dm_length"), 16.0f);
    EXPECT_EQ (page.lengthKnob.format (1.0f), "16 stappen");
    EXPECT_EQ (page.lengthKnob.format (0.0f), "1 stappen");
    page.lengthKnob.onChange (0.5f);
    EXPECT_EQ (plain ("dm_length"), 9.0f);   // round (7.5) + 1
    page.refresh();
    EXPECT_NEAR (page.lengthKnob.value, 8.0f / 15.0f, 1e-6f);

    page.modelGabber.onClick();
    EXPECT_EQ (juce::roundToInt (plain ("dm_model")), 2);
    EXPECT_TRUE (page.modelGabber.lit);
    EXPECT_FALSE (page.model808.lit);

    // < and > do nothing on drums.
    juce::Array<float> before;
    for (int s = 0; s < 16; ++s)
        before.add (plain (zavo::stepId (s, "note")));
    const auto pattern = inst().slots.getLivePattern();
    page.shiftLeft.onClick();
    page.shiftRight.onClick();
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (plain (zavo::stepId (s, "note")), before[s]);
    EXPECT_EQ (inst().slots.getLivePattern(), pattern);

    page.clearButton.onClick();
    EXPECT_EQ (inst().slots.getLivePattern(), zavo::DrumPattern {});

    // On a synth track: LEN sets seq_len, WIS keeps the notes, < rotates within seq_len.
    select (0, "ACID");
    page.lengthKnob.onChange (7.0f / 15.0f);
    EXPECT_EQ (plain ("seq_len"), 8.0f);
    for (int s = 0; s < 16; ++s)
    {
        setPlain (zavo::stepId (s, "note"), (float) s);
        setPlain (zavo::stepId (s, "gate"), 1.0f);
    }
    page.clearButton.onClick();
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_FALSE (gate (s)) << s;
        EXPECT_EQ (note (s), s) << s;
        setPlain (zavo::stepId (s, "gate"), 1.0f);
    }
    page.shiftLeft.onClick();
    EXPECT_EQ (note (0), 1);
    EXPECT_EQ (note (7), 0);
    EXPECT_EQ (note (8), 8);

    // Slots of the synth.
    page.slotButtons[5]->onClick();
    EXPECT_EQ (inst().slots.seqSlot, 5);
    EXPECT_TRUE (page.slotButtons[5]->lit);

    int opened = -2;
    page.onOpenInstrument = [&] (int t) { opened = t; };
    page.openButton.onClick();
    EXPECT_EQ (opened, engine.liveTrack.load());

    // RANDOM and MUTATE write an acid line; MUTATE changes only some steps.
    juce::Random rng (5);
    page.random (false, rng);
    juce::Array<float> line;
    for (int s = 0; s < 16; ++s)
        line.add (plain (zavo::stepId (s, "note")) + 100.0f * plain (zavo::stepId (s, "gate")));
    page.random (true, rng);
    int same = 0;
    for (int s = 0; s < 16; ++s)
        same += plain (zavo::stepId (s, "note")) + 100.0f * plain (zavo::stepId (s, "gate")) == line[s] ? 1 : 0;
    EXPECT_GE (same, 6);
}

TEST_F (PatternEditorTest, StepsBeyondTheLengthAreDimmed)
{
    auto& t = select (1, "DRUMS");
    juce::ignoreUnused (t);
    zdaw::look().glow = false;
    zavo::DrumPattern pattern;
    pattern.set (0, 3, true);
    pattern.set (0, 13, true);
    inst().slots.setLivePattern (pattern);
    setPlain ("dm_length", 12.0f);
    const auto image = ztest::paintPage (page, 1000, 300);
    const auto inside = image.getPixelAt ((int) cell (0, 3).x, (int) cell (0, 3).y);
    const auto beyond = image.getPixelAt ((int) cell (0, 13).x, (int) cell (0, 13).y);
    const auto empty = image.getPixelAt ((int) cell (0, 12).x, (int) cell (0, 12).y);
    EXPECT_GT (inside.getBrightness(), beyond.getBrightness() + 0.1f);
    EXPECT_GT (beyond.getBrightness(), empty.getBrightness() + 0.02f);

    // A hit lights the voice's pill and fades at the next ticks.
    inst().drumHit[1] = 1.0f;
    page.tick();
    const auto lit = ztest::paintPage (page, 1000, 300).getPixelAt (70, (int) cell (1, 0).y);
    EXPECT_LT (inst().drumHit[1].load(), 1.0f);
    for (int i = 0; i < 30; ++i)
        page.tick();
    const auto faded = ztest::paintPage (page, 1000, 300).getPixelAt (70, (int) cell (1, 0).y);
    EXPECT_GT (lit.getBrightness(), faded.getBrightness());
}

TEST_F (PatternEditorTest, AudioPanelControls)
{
    auto& c = audioClip (writeClicks ("ten.wav", 120.0, 10.0));
    EXPECT_EQ (page.addSampleButton.getBounds(), juce::Rectangle<int> (248, 6, 170, 28));
    EXPECT_EQ (page.gainKnob.getBounds(), juce::Rectangle<int> (744, 0, 40, 34));
    EXPECT_EQ (page.waveArea(), juce::Rectangle<float> (22.0f, 84.0f, 956.0f, 198.0f));

    page.loopButton.onClick();
    EXPECT_TRUE (c.loop);
    EXPECT_TRUE (page.loopButton.lit);
    page.fitButton.onClick();
    EXPECT_TRUE (c.fit);
    EXPECT_TRUE (page.fitButton.lit);
    EXPECT_EQ (changes, 2);

    EXPECT_EQ (page.gainKnob.format (0.5f), "0.0 dB");
    EXPECT_EQ (page.gainKnob.format (0.0f), "-60.0 dB");
    EXPECT_EQ (page.gainKnob.format (1.0f), "6.0 dB");
    page.gainKnob.onChange (0.25f);
    EXPECT_FLOAT_EQ (c.gain, 0.5f);
    c.gain = 3.0f;
    page.refresh();
    EXPECT_FLOAT_EQ (page.gainKnob.value, 1.0f);

    int picked = -2;
    page.onPickSample = [&] (int t) { picked = t; };
    page.addSampleButton.onClick();
    EXPECT_EQ (picked, engine.liveTrack.load());

    // LENGTE = SAMPLE: whole bars of the rest of the sample at the tempo, or at the clip's own.
    struct Case
    {
        double seconds, offset, srcBpm;
        int bars;
    };
    const Case cases[] = {
        { 7.9, 0.0, 0.0, 4 }, { 0.3, 0.0, 0.0, 1 }, { 10.0, 0.0, 0.0, 5 }, { 10.0, 2.1, 0.0, 4 },
        { 7.9, 0.0, 60.0, 2 }, { 20.0, 0.0, 150.0, 13 },
    };
    int n = 0;
    for (const auto& k : cases)
    {
        engine.tracks.clear();
        auto& clip = audioClip (writeClicks ("len" + juce::String (n++) + ".wav", 120.0, k.seconds));
        clip.offset = k.offset;
        clip.srcBpm = k.srcBpm;
        page.lengthButton.onClick();
        EXPECT_EQ (clip.len, k.bars) << k.seconds << " " << k.srcBpm;
    }

    // An unreadable file leaves the clip alone but still reports the edit.
    engine.tracks.clear();
    auto& broken = audioClip (tempHome.home().getChildFile ("missing.wav"), 3);
    const int before = changes;
    page.lengthButton.onClick();
    EXPECT_EQ (broken.len, 3);
    EXPECT_EQ (changes, before + 1);
    ztest::paintPage (page, 1000, 300);
}

TEST_F (PatternEditorTest, AudioPanelStartDragStaysInsideTheSample)
{
    auto& c = audioClip (writeClicks ("ten.wav", 120.0, 10.0));
    ztest::drag (page, { 500.0f, 150.0f }, { 2000.0f, 150.0f });
    EXPECT_NEAR (c.offset, 9.95, 1e-9);
    ztest::drag (page, { 500.0f, 150.0f }, { -100.0f, 400.0f });
    EXPECT_EQ (c.offset, 0.0);
    ztest::click (page, { 22.0f + 956.0f * 0.25f, 150.0f });
    EXPECT_NEAR (c.offset, 2.5, 1e-9);
    EXPECT_FALSE (engine.tracks.back()->playClips.empty());

    // A plain click outside the wave area changes nothing.
    const int before = changes;
    ztest::click (page, { 600.0f, 60.0f });
    ztest::click (page, { 10.0f, 150.0f });
    EXPECT_NEAR (c.offset, 2.5, 1e-9);
    EXPECT_EQ (changes, before);

    // A sample shorter than 0.05 s keeps the start at 0; a wave area of no width maps nothing.
    engine.tracks.clear();
    auto& tiny = audioClip (writeClicks ("tiny.wav", 120.0, 0.02));
    ztest::drag (page, { 500.0f, 150.0f }, { 900.0f, 150.0f });
    EXPECT_EQ (tiny.offset, 0.0);
    tiny.offset = 0.01;
    page.setSize (20, 300);
    page.refresh();
    ztest::drag (page, { 10.0f, 150.0f }, { 15.0f, 150.0f });
    EXPECT_TRUE (std::isfinite (tiny.offset));
    EXPECT_EQ (tiny.offset, 0.01);
    ztest::paintPage (page, 20, 300);

    // With several clips and no current clip every control acts on the first.
    engine.tracks.clear();
    auto& first = audioClip (writeClicks ("ten.wav", 120.0, 10.0));
    engine.tracks.back()->clips.push_back (first);
    clipIndex = -1;
    page.loopButton.onClick();
    EXPECT_TRUE (engine.tracks.back()->clips[0].loop);
    EXPECT_FALSE (engine.tracks.back()->clips[1].loop);
    page.currentClip = nullptr;
    page.loopButton.onClick();
    EXPECT_FALSE (engine.tracks.back()->clips[0].loop);
}

TEST_F (PatternEditorTest, AudioPanelPlayedRangeAndInfo)
{
    zdaw::Clip c;
    c.len = 4;
    struct Case
    {
        bool fit;
        double offset, srcBpm, seconds, played;
    };
    const Case cases[] = {
        { false, 0.0, 0.0, 20.0, 8.0 },   { true, 0.0, 0.0, 20.0, 20.0 },  { true, 5.0, 0.0, 20.0, 15.0 },
        { false, 15.0, 0.0, 20.0, 5.0 },  { false, 0.0, 60.0, 20.0, 16.0 }, { false, 0.0, 1.0, 20.0, 8.0 },
    };
    for (const auto& k : cases)
    {
        c.fit = k.fit;
        c.offset = k.offset;
        c.srcBpm = k.srcBpm;
        EXPECT_DOUBLE_EQ (zdaw::PatternEditor::playedSeconds (c, k.seconds, 120.0), k.played) << k.offset << k.srcBpm;
    }

    auto& clip = audioClip (writeClicks ("twenty.wav", 120.0, 20.0));
    const auto sample = engine.loadSample (juce::File (clip.file));
    ASSERT_NE (sample, nullptr);
    engine.bpm = 128.5;
    EXPECT_EQ (zdaw::PatternEditor::infoText (clip, *sample, 128.5),
               "20.00 s  -  44.1 kHz  -  clip 4 maten  -  16 tellen @ 128.5 BPM");

    // The played range is shaded up to 8 s of the 20 (FIT off, 4 bars at 120 BPM) and to the end with FIT.
    engine.bpm = 120.0;
    zdaw::look().glow = false;
    auto shadeAt = [this] (float seconds)
    {
        const auto image = ztest::paintPage (page, 1000, 300);
        return image.getPixelAt ((int) (22.0f + 956.0f * seconds / 20.0f), 88);
    };
    const auto inRange = shadeAt (6.0f), outOfRange = shadeAt (12.0f);
    EXPECT_NE (inRange, outOfRange);
    page.fitButton.onClick();
    EXPECT_EQ (shadeAt (12.0f), inRange);
}

TEST_F (PatternEditorTest, TicksRepaintThePlayingStepAndTheGlowingPillsOnly)
{
    engine.playing = true;
    for (const int kind : { 1, 0 })
    {
        select (kind, kind == 1 ? "DRUMS" : "ACID", 4);
        juce::Random rng (5);
        page.random (false, rng);
        page.tick();
        ztest::RepaintScreen screen (page);
        double most = 0.0;
        for (int frame = 0; frame < 40; ++frame)
        {
            // A step every second tick, a hit on every fourth, stopped for a while, then an
            // edit from elsewhere (the instrument's own editor) while it plays.
            if (frame % 2 == 0)
                (kind == 1 ? inst().drumStep : inst().seqStep) = (frame / 2) % 16;
            if (kind == 1 && frame % 4 == 0)
                inst().drumHit[(size_t) ((frame / 4) % 8)] = 1.0f;
            engine.playing = frame < 20 || frame >= 26;
            if (frame == 30)
                page.random (true, rng);
            page.tick();
            const double covered = screen.update (page.getLocalBounds());
            if (frame != 30)
                most = std::max (most, covered);
            const auto differs = screen.againstWhole();
            ASSERT_TRUE (differs.empty()) << kind << " frame " << frame << ": " << differs;
        }
        EXPECT_LT (most, 0.25) << kind << ": a tick repaints what moved, not the grid";
    }
}

TEST_F (PatternEditorTest, Snapshots)
{
    auto& drums = select (1, "DRUMS", 4);
    juce::Random rng (11);
    page.random (false, rng);
    setPlain ("dm_length", 14.0f);
    inst().drumStep = 5;
    inst().drumHit[0] = 1.0f;
    inst().drumHit[3] = 0.5f;
    engine.playing = true;
    ztest::saveSnapshot (page, "PatternEditorDrumsSnapshot", 1200, 320);
    juce::ignoreUnused (drums);

    select (0, "ACID", 2);
    juce::Random acid (3);
    page.random (false, acid);
    setPlain ("seq_len", 12.0f);
    inst().seqStep = 6;
    page.refresh();
    ztest::saveSnapshot (page, "PatternEditorSynthSnapshot", 1200, 320);

    engine.playing = false;
    auto& clip = audioClip (writeClicks ("beat.wav", 120.0, 10.0));
    clip.offset = 1.5;
    clip.gain = 1.2f;
    page.refresh();
    const auto image = ztest::saveSnapshot (page, "PatternEditorAudioSnapshot", 1200, 320);
    EXPECT_EQ (image.getWidth(), 1200);
}
