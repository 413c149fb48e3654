/*
 * Drives the kick designer page through its static functions, its child knobs and buttons, and
 * synthetic mouse events. The static knob and pattern functions are tested on their own. The
 * fixture tests put a kick track in the engine, select it through liveTrack, act on the page, and
 * then read the track's parameters and clips or the queued MIDI. Time is the fixture's clockMs, so
 * a test that needs the delayed note-off moves the clock and calls timerCallback itself. Draining
 * the MIDI between steps keeps one step's notes out of the next check.
 */
#include "editors/KickEditor.h"
#include "editors/core/KickPatterns.h"
#include "engine/dsp/KickSynth.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    class KickEditorTest : public ztest::PagesTest
    {
    protected:
        // A kick track, selected, with the designer laid out at its usual size.
        zdaw::Track& kickTrack()
        {
            // This track takes index 0 and is no kick track, so a test can set liveTrack to 0 to
            // see what the page does without one.
            add (0, "LEAD");
            auto& t = add (zdaw::Track::kickKind, "KICK", 7);
            engine.liveTrack = (int) engine.tracks.size() - 1;
            // The layout runs on this size. Before it the child buttons have no area, and the
            // centres that the tests click would not lie on them.
            page.setSize (1200, 240);
            return t;
        }

        static juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

        // A member of the derived fixture, so it is built after the engine in the base class and
        // destroyed before it.
        zdaw::KickEditor page { engine };
    };

    struct Midi
    {
        // JUCE does not count a note-on with velocity 0 as a note-on, so such a message reads
        // false here, like a note-off.
        bool on;
        int channel, note, velocity;
    };

    // Keeps the buffer's time order but drops the sample positions: tests compare what was sent
    // and in which order, not where in the block it fell.
    std::vector<Midi> contents (const juce::MidiBuffer& buffer)
    {
        std::vector<Midi> out;
        for (const auto m : buffer)
        {
            const auto msg = m.getMessage();
            out.push_back ({ msg.isNoteOn(), msg.getChannel(), msg.getNoteNumber(), msg.getVelocity() });
        }
        return out;
    }
}

TEST (KickEditorKnobs, MappingBothWaysAndValueTexts)
{
    struct Case
    {
        int knob;
        float position, value;
        const char* text;
    };
    // Knob 0 moves by equal ratios, not equal steps: half way between 100 and 800 Hz is 100 x sqrt
    // (8) = 282.84, not 450. Knobs 4, 7, 8 and 10 show their position directly as a percentage.
    const Case cases[] = {
        { 0, 0.5f, 282.8427f, "283 Hz" }, { 0, 0.0f, 100.0f, "100 Hz" },  { 0, 1.0f, 800.0f, "800 Hz" },
        { 1, 0.5f, 75.0f, "75 Hz" },      { 1, 1.0f, 120.0f, "120 Hz" },  { 2, 0.0f, 5.0f, "5 ms" },
        { 2, 1.0f, 200.0f, "200 ms" },    { 3, 0.5f, 357.7709f, "358 ms" }, { 4, 0.5f, 0.5f, "50%" },
        { 7, 0.25f, 0.25f, "25%" },       { 8, 1.0f, 1.0f, "100%" },      { 10, 0.0f, 0.0f, "0%" },
    };
    for (const auto& c : cases)
    {
        const float value = zdaw::KickEditor::knobValue (c.knob, c.position);
        EXPECT_NEAR (value, c.value, 0.01f) << c.knob;
        // The inverse starts from the table's value, not from the one just computed, so an error
        // shared by both directions cannot cancel out.
        EXPECT_NEAR (zdaw::KickEditor::knobPosition (c.knob, c.value), c.position, 1.0e-4f) << c.knob;
        EXPECT_EQ (zdaw::KickEditor::label (c.knob, value), c.text) << c.knob;
    }
    // Outside a knob's range the position stays at its end, also for values a skewed knob cannot
    // take the logarithm of.
    EXPECT_EQ (zdaw::KickEditor::knobPosition (0, 5000.0f), 1.0f);
    EXPECT_EQ (zdaw::KickEditor::knobPosition (0, 20.0f), 0.0f);
    EXPECT_EQ (zdaw::KickEditor::knobPosition (3, 0.0f), 0.0f);
    EXPECT_EQ (zdaw::KickEditor::knobPosition (3, -5.0f), 0.0f);
    EXPECT_EQ (zdaw::KickEditor::knobPosition (4, 2.0f), 1.0f);
    // NaN compares false with both ends of a range, so an ordinary clamp would pass it on as the
    // position. It has to land on 0.
    EXPECT_EQ (zdaw::KickEditor::knobPosition (1, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (KickEditorKnobs, TempoHintForEveryPreset)
{
    // In the order of presetNames, which the loop pairs by index. An empty hint means the preset
    // suggests no tempo.
    const std::pair<const char*, const char*> hints[] = {
        { "GABBER", "170 - 200 BPM" },     { "HARDCORE", "160 - 180 BPM" },  { "EARLY TERROR", "170 - 200 BPM" },
        { "MILLENNIUM", "160 - 180 BPM" }, { "UPTEMPO", "200 - 230 BPM" },   { "FRENCHCORE", "190 - 210 BPM" },
        { "TERRORCORE", "220 - 300 BPM" }, { "INDUSTRIAL", "170 - 200 BPM" }, { "RAWSTYLE", "150 - 160 BPM" },
        { "HARDSTYLE", "150 - 160 BPM" },  { "HARDTECHNO", "145 - 165 BPM" }, { "SCHRANZ", "145 - 165 BPM" },
        { "TECHNO", "125 - 140 BPM" },     { "RUMBLE TECHNO", "125 - 140 BPM" }, { "HARD TRANCE", "140 - 150 BPM" },
        { "909 THUMP", "" },               { "808 BOOM", "" },
    };
    const auto& names = zdaw::KickParams::presetNames();
    // Another count ends the test here, before the loop pairs names with the wrong hints or runs
    // past the list.
    ASSERT_EQ (names.size(), (int) std::size (hints));
    for (size_t i = 0; i < std::size (hints); ++i)
    {
        EXPECT_EQ (names[(int) i], hints[i].first);
        EXPECT_EQ (zdaw::KickParams::tempoHint (hints[i].first), hints[i].second) << hints[i].first;
    }
    // The name a preset gets once a knob has been moved, so an edited sound shows no tempo.
    EXPECT_TRUE (zdaw::KickParams::tempoHint ("EIGEN").isEmpty());
    EXPECT_TRUE (zdaw::KickParams::tempoHint ("gabber").isEmpty()) << "exact names only";
}

TEST (KickEditorPatterns, TheDesignersRhythmsAreTheSharedOnes)
{
    // The menu offers types 1 to 8. Types 0 and 9 and a length of 0 bars are included so that both
    // functions also agree at the edges.
    for (int type = 0; type <= 9; ++type)
        for (int bars : { 0, 1, 4, 8 })
        {
            const auto a = zdaw::KickEditor::pattern (type, bars);
            const auto b = zdaw::KickPatterns::pattern (type, bars);
            ASSERT_EQ (a.size(), b.size()) << type << " " << bars;
            for (size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_EQ (a[i].start, b[i].start);
                EXPECT_EQ (a[i].vel, b[i].vel);
            }
        }

    struct Case
    {
        int type, bars;
        size_t notes;
    };
    // Type 6 doubles its density bar by bar, 4 + 8 + 16 + 32 = 60 notes in four bars, and a single
    // bar gets the densest one, 32. The unknown types 0 and 9 still give four notes a bar, and no
    // bars give no notes.
    const Case cases[] = { { 3, 1, 7 }, { 6, 4, 4 + 8 + 16 + 32 }, { 6, 1, 32 }, { 8, 8, 30 + 8 }, { 8, 4, 16 },
                           { 1, 0, 0 }, { 0, 4, 16 }, { 9, 4, 16 } };
    for (const auto& c : cases)
        EXPECT_EQ (zdaw::KickEditor::pattern (c.type, c.bars).size(), c.notes) << c.type << " " << c.bars;
    const auto gallop = zdaw::KickEditor::pattern (3, 1);
    // In beats: a note on each of the four beats and one a quarter beat before beats 1, 2 and 3.
    // Nothing follows beat 3, which makes seven notes instead of eight.
    const double starts[] = { 0, 0.75, 1, 1.75, 2, 2.75, 3 };
    for (size_t i = 0; i < gallop.size(); ++i)
        EXPECT_DOUBLE_EQ (gallop[i].start, starts[i]);
}

TEST_F (KickEditorTest, PresetsKeepVolumeNameThePresetAndAudition)
{
    auto& t = kickTrack();
    auto& p = t.kick->params;
    p.level = 0.3f;
    // Button 16 is the last of the 17 presets, 808 BOOM; the buttons follow the order of
    // presetNames.
    ztest::click (*page.presetButtons[16], centre (*page.presetButtons[16]));

    const auto boom = zdaw::KickParams::fromPreset ("808 BOOM");
    for (int i = 0; i < zdaw::KickParams::numValues; ++i)
    {
        // Value 8 is the volume. It belongs to the mix rather than to the preset, so it is checked
        // apart against the 0.3 set before the click.
        if (i != 8)
        {
            EXPECT_EQ (p.value (i), boom.value (i)) << i;
        }
    }
    EXPECT_FLOAT_EQ (p.level.load(), 0.3f);
    EXPECT_EQ (p.preset, "808 BOOM");
    EXPECT_TRUE (zdaw::KickParams::tempoHint (p.preset).isEmpty());
    EXPECT_NEAR (page.knobs[8]->value, 0.3f, 1.0e-4f) << "the knobs show the new values";
    EXPECT_NEAR (page.knobs[0]->value, zdaw::KickEditor::knobPosition (0, boom.ps), 1.0e-4f);

    const auto midi = contents (takeMidi());
    // One message only: the note-off is not queued with the note-on but waits for a later timer
    // tick.
    ASSERT_EQ (midi.size(), 1u) << "a preset click auditions the kick";
    EXPECT_TRUE (midi[0].on);

    // While the transport plays, the sound changes and nothing is auditioned.
    engine.playing = true;
    ztest::click (*page.presetButtons[0], centre (*page.presetButtons[0]));
    EXPECT_EQ (p.preset, "GABBER");
    EXPECT_FLOAT_EQ (p.level.load(), 0.3f);
    EXPECT_TRUE (takeMidi().isEmpty());
}

TEST_F (KickEditorTest, AKnobMoveWritesItsValueAndNamesThePresetEigen)
{
    auto& t = kickTrack();
    auto& p = t.kick->params;
    page.refresh();
    auto& pitch = *page.knobs[0];
    const auto at = centre (pitch);
    // Read after refresh, when the knob shows the track's value. The start must leave at least 0.1
    // of travel, or the knob would stop at its end and miss the expected sum.
    const float before = pitch.value;
    pitch.mouseDown (event (pitch, at, at, juce::ModifierKeys::leftButtonModifier));
    // Upwards is negative y. 16 pixels give 0.1, so the full travel takes 160 pixels.
    const auto up = at.translated (0.0f, -16.0f);
    pitch.mouseDrag (event (pitch, up, at, juce::ModifierKeys::leftButtonModifier, 1, true));
    pitch.mouseUp (event (pitch, up, at, {}, 1, true));
    EXPECT_NEAR (pitch.value, before + 0.1f, 1.0e-4f);
    EXPECT_NEAR (p.ps.load(), zdaw::KickEditor::knobValue (0, before + 0.1f), 0.01f);
    EXPECT_EQ (p.preset, "EIGEN");
    EXPECT_TRUE (zdaw::KickParams::tempoHint (p.preset).isEmpty());

    // A double click returns DECAY to the middle: 358 ms.
    auto& decay = *page.knobs[3];
    decay.mouseDoubleClick (event (decay, centre (decay), centre (decay), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (zdaw::KickEditor::label (3, p.ad.load()), "358 ms");

    // Without a kick track the knobs change nothing.
    engine.liveTrack = 0;
    const float ad = p.ad.load();
    decay.mouseDoubleClick (event (decay, centre (decay), centre (decay), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (p.ad.load(), ad);
}

TEST_F (KickEditorTest, TestKickNoteOffFollows150MsLaterOnTheTimer)
{
    kickTrack();
    // The presses and ticks below, in ms from here: press at 0, press at 100, tick at 249 with
    // nothing due, tick at 250 with the note-off. Without the second press it would have been due
    // at 150.
    ztest::click (page.testButton, centre (page.testButton));
    auto midi = contents (takeMidi());
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].on);
    EXPECT_EQ (midi[0].channel, 10);
    EXPECT_EQ (midi[0].note, 36);
    EXPECT_EQ (midi[0].velocity, 120);

    // Pressed again 100 ms later: a second note-on, and the note-off waits for this press.
    clockMs += 100.0;
    page.timerCallback();
    ztest::click (page.testButton, centre (page.testButton));
    // A single message shows that the second press sends no note-off for the first one.
    EXPECT_EQ (contents (takeMidi()).size(), 1u);
    clockMs += 149.0;
    page.timerCallback();
    EXPECT_TRUE (takeMidi().isEmpty()) << "149 ms after the second press";
    clockMs += 1.0;
    page.timerCallback();
    midi = contents (takeMidi());
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_FALSE (midi[0].on);
    EXPECT_EQ (midi[0].channel, 10);
    EXPECT_EQ (midi[0].note, 36);
    clockMs += 500.0;
    // The due time has to be cleared once the note-off is sent, or every later tick would send it
    // again.
    page.timerCallback();
    EXPECT_TRUE (takeMidi().isEmpty()) << "one note-off only";

    // Not while the transport plays.
    engine.playing = true;
    ztest::click (page.testButton, centre (page.testButton));
    EXPECT_TRUE (takeMidi().isEmpty());
    // Zero means no note-off is pending. The clock starts at 100000 ms, so it cannot be mistaken
    // for a real due time.
    EXPECT_EQ (page.noteOffAt, 0.0);
}

TEST_F (KickEditorTest, ThePatternMenuRewritesTheClipAtThePlayPosition)
{
    const auto menu = zdaw::KickEditor::buildPatternMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    std::vector<std::pair<int, juce::String>> seen;
    while (items.next())
        seen.emplace_back (items.getItem().itemID, items.getItem().text);
    // The iterator also returns the heading, so there are nine entries: the heading first, then
    // the eight patterns.
    ASSERT_EQ (seen.size(), 9u);
    EXPECT_EQ (seen[0].second, "KICK-PATROON (vervangt de clip op de afspeelpositie)");
    for (int t = 1; t <= 8; ++t)
    {
        // The item ID is the pattern type itself. Type 0 stays free for the result JUCE gives when
        // a menu is dismissed.
        EXPECT_EQ (seen[(size_t) t].first, t);
        EXPECT_EQ (seen[(size_t) t].second, zdaw::KickPatterns::menuText (t));
    }

    auto& t = kickTrack();
    int changes = 0;
    page.onChange = [&changes] { ++changes; };

    // No clip: a new 8-bar note clip at bar 0.
    engine.position = 12 * 4.0 + 1.0;
    // Beat 49 at four beats a bar lies in bar 12. The new clip still starts at bar 0 and ends
    // before bar 8, so the play position stays outside it for the next step.
    page.applyPattern (5);
    ASSERT_EQ (t.clips.size(), 1u);
    EXPECT_EQ (t.clips[0].start, 0);
    EXPECT_EQ (t.clips[0].len, 8);
    EXPECT_TRUE (t.clips[0].noteClip);
    EXPECT_EQ (t.clips[0].notes.size(), zdaw::KickEditor::pattern (5, 8).size());
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (t.playNotes.empty()) << "the track was synchronised";

    // Bar 12 lies in no clip: the first clip is rewritten, no new one made.
    zdaw::Clip second;
    second.start = 16;
    second.len = 4;
    second.noteClip = true;
    t.clips.push_back (second);
    page.applyPattern (1);
    ASSERT_EQ (t.clips.size(), 2u);
    EXPECT_EQ (t.clips[0].notes.size(), 32u);
    EXPECT_TRUE (t.clips[1].notes.empty());

    // Covering clips: the last one that covers the bar.
    zdaw::Clip over;
    // Bars 17 and 18 also lie inside the second clip, which spans 16 to 19, so two clips cover the
    // play position and the later one in the list must win.
    over.start = 17;
    over.len = 2;
    over.shapeBase = zdaw::KickEditor::pattern (1, 2);
    t.clips.push_back (over);
    engine.position = 17 * 4.0;
    page.applyPattern (8);
    EXPECT_TRUE (t.clips[1].notes.empty());
    EXPECT_TRUE (t.clips[2].noteClip) << "a pattern clip becomes a note clip";
    // The pattern is made for the clip's own two bars; its length stays as it was.
    EXPECT_EQ (t.clips[2].notes.size(), zdaw::KickEditor::pattern (8, 2).size());
    EXPECT_TRUE (t.clips[2].shapeBase.empty()) << "no older notes come back with the shape";
    EXPECT_EQ (changes, 3);

    // Not on another kind of track, and not for a dismissed menu.
    page.applyPattern (0);
    engine.liveTrack = 0;
    page.applyPattern (2);
    EXPECT_TRUE (engine.tracks[0]->clips.empty() || ! engine.tracks[0]->clips[0].noteClip);
    // Still the three patterns applied above: a call that is refused reports no change.
    EXPECT_EQ (changes, 3);
}

TEST_F (KickEditorTest, LayoutAndTheShapePreview)
{
    auto& t = kickTrack();
    page.setSize (1200, 240);
    // Presets: nine a row after the 150-pixel margin, 110 wide at most.
    EXPECT_EQ (page.presetButtons[0]->getBounds(), juce::Rectangle<int> (162, 4, 107, 27));
    EXPECT_EQ (page.presetButtons[9]->getBounds(), juce::Rectangle<int> (162, 33, 107, 27));
    // The preview panel is the right-hand 380 pixels, inset by 6 on both sides: x = 12 + 1176 -
    // 380 + 6 = 814 and width 380 - 12 = 368.
    EXPECT_EQ (page.previewArea, juce::Rectangle<int> (12 + 1176 - 380 + 6, 78, 368, 154));
    EXPECT_EQ (page.knobs[0]->getBounds(), juce::Rectangle<int> (14, 74, 68, 96));
    EXPECT_EQ (page.testButton.getBounds(), juce::Rectangle<int> (240, 180, 160, 44));
    EXPECT_EQ (page.patternButton.getBounds(), juce::Rectangle<int> (420, 180, 160, 44));

    // The shape is drawn in the designer's colour, cached until a change.
    page.refresh();
    auto image = ztest::paintPage (page, 1200, 240);
    // Painting fills the shape, so its size can be checked only after the first paint.
    ASSERT_EQ (page.previewShape.size(), 352u);
    const auto colour = zdaw::look().pal.slot (13);
    const auto pa = page.previewArea;
    const auto mid = image.getPixelAt (pa.getX() + 10, pa.getY() + pa.getHeight() / 2 - 5);
    // Black has no hue of its own and JUCE reports 0 for it, so the pixel must first prove to be
    // lit before its hue says anything.
    EXPECT_GT (mid.getRed() + mid.getGreen() + mid.getBlue(), 0);
    EXPECT_NEAR (mid.getHue(), colour.getHue(), 0.08f);
    const auto cached = page.previewShape;
    ztest::paintPage (page, 1200, 240);
    EXPECT_EQ (page.previewShape, cached);
    t.kick->params = zdaw::KickParams::fromPreset ("909 THUMP");
    page.refresh();
    // A refresh that finds other parameters only empties the shape; the next paint computes it
    // again.
    EXPECT_TRUE (page.previewShape.empty());
    ztest::paintPage (page, 1200, 240);
    EXPECT_NE (page.previewShape, cached);

    // Without a kick track: no shape at all.
    engine.liveTrack = 0;
    page.refresh();
    ztest::paintPage (page, 1200, 240);
    EXPECT_TRUE (page.previewShape.empty());
}
