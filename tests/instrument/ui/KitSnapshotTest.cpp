/*
 * Renders the control kit and the analyser strip in four themes and saves the images for
 * inspection by eye, with a few pixel and value checks on top. The first test sets parameters and
 * loudness values on the processor, then builds a fresh Sheet per theme, since colours are copied
 * into the controls when they are constructed. The second feeds a synthetic stereo signal through
 * the processor's two scope fifos, updating the strip after each chunk, and then draws it. In
 * both, the theme must be chosen before the components are made.
 */
#include "instrument/params/Params.h"
#include "instrument/ui/Controls.h"
#include "instrument/ui/GraphicEQ.h"
#include "instrument/ui/Meters.h"
#include "instrument/ui/Module.h"
#include "instrument/ui/Tabs.h"
#include "instrument/ui/Visualizer.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::UiTest;
    using KitSnapshot = UiTest;

    // Every control of the kit as the pages use them, in the current theme.
    class Sheet : public juce::Component
    {
    public:
        // The number after each colour is the column count that the add calls below rely on: osc
        // fills columns 0 to 5, seq 0 to 7. The braces give the relative row heights and, for
        // master, the relative column widths.
        explicit Sheet (ZavoVSTProcessor& p)
            : osc ("Oscillators", zui::Colours::osc, 6, {1.0f, 1.0f}),
              seq ("Sequencer", zui::Colours::seq, 8, {1.0f}),
              eqModule ("Graphic EQ", zui::Colours::filter, 1, {1.0f}),
              buttons ("Buttons and sliders", zui::Colours::fx, 6, {1.0f, 1.0f}),
              master ("Master", zui::Colours::meter, 3, {1.0f}, {0.7f, 1.6f, 0.5f}), eq (p.apvts), meters (p),
              lufs (p), seg ({"1/4", "1/8", "1/16", "1/32"}, zui::Colours::fx),
              rec ("REC\n(ATEM USB disk)", zui::Colours::live), hold ("STUTTER", zui::Colours::fx)
        {
            // Set on the sheet so that its children inherit it. The sheet keeps only a pointer,
            // which the destructor has to clear.
            setLookAndFeel (&lf);
            auto& s = p.apvts;
            knobs.add (new zui::Knob (s, "f_cutoff", "Cutoff", zui::Colours::filter, false));
            knobs.add (new zui::Knob (s, "f_reso", "Resonance", zui::Colours::filter, false));
            knobs.add (new zui::Knob (s, "o1_fine", "Fine tune", zui::Colours::osc, true));
            knobs.add (new zui::Knob (s, "f_env", "Env mod", zui::Colours::env, true));
            knobs.add (new zui::Knob (s, "master", "Master", zui::Colours::meter, false));
            // Five knobs take columns 0 to 4 of the first row, which leaves column 5 for the
            // choice.
            for (int i = 0; i < knobs.size(); ++i)
                osc.add (*knobs[i], i, 0);
            choice = std::make_unique<zui::Choice> (s, "f_type", "Filter type", zui::Colours::filter);
            mode = std::make_unique<zui::Segmented> (s, "play_mode", juce::StringArray{"KEYS", "SEQ", "ARP"},
                                                     zui::Colours::seq);
            sync = std::make_unique<zui::Toggle> (s, "o2_sync", "Sync", zui::Colours::osc);
            uni = std::make_unique<zui::Toggle> (s, "comp_on", "Comp", zui::Colours::fx);
            osc.add (*choice, 5, 0);
            // Spans columns 0 to 2 of the second row, so the next free cell is column 3.
            osc.add (*mode, 0, 1, 3, 1);
            osc.add (*sync, 3, 1);
            osc.add (*uni, 4, 1);
            osc.add (pan, 5, 1);

            for (int i = 0; i < 8; ++i)
            {
                auto* c = steps.add (new zui::StepColumn (s, i));
                // Only the third column is marked as the playing step, so both looks appear in one
                // image.
                c->current = i == 2;
                seq.add (*c, i, 0);
            }
            eqModule.add (eq, 0, 0);

            plain.setButtonText ("SAVE");
            owned.setButtonText ("PANIC");
            // A face colour set by the owner, next to plain, which keeps the default face.
            owned.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8a1f1f));
            combo.addItemList ({"Init", "Acid Bass 303", "Hoover Lead"}, 1);
            // Item ids start at 1, so 2 picks "Acid Bass 303". No notification is sent, as nothing
            // listens here.
            combo.setSelectedId (2, juce::dontSendNotification);
            // The look and feel reads this property and draws an opaque face; without it the box
            // would be translucent.
            combo.getProperties().set ("solid", true);
            combo.setColour (juce::ComboBox::arrowColourId, zui::Colours::seq);
            fader.setSliderStyle (juce::Slider::LinearVertical);
            fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // Selects the wide fader cap. The slim slider below leaves the property out and gets
            // the narrow one, so the sheet shows both.
            fader.getProperties().set ("fader", true);
            fader.setColour (juce::Slider::trackColourId, zui::Colours::meter);
            fader.setRange (0.0, 1.0);
            fader.setValue (0.7);
            slim.setSliderStyle (juce::Slider::LinearVertical);
            slim.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slim.setColour (juce::Slider::trackColourId, zui::Colours::mod);
            slim.setRange (-1.0, 1.0);
            slim.setValue (0.45);
            pan.setSliderStyle (juce::Slider::LinearHorizontal);
            pan.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            pan.setColour (juce::Slider::trackColourId, zui::Colours::voice);
            // The range has to come before the value: a JUCE slider starts with a range of 0 to
            // 10, which would clamp -0.4 to 0 and leave the handle off its intended place.
            pan.setRange (-1.0, 1.0);
            pan.setValue (-0.4);
            // Lit by hand, since no page ticks here to copy a flag into the button. The other hold
            // button stays dark for comparison.
            rec.lit = true;
            buttons.add (plain, 0, 0);
            buttons.add (owned, 1, 0);
            // Two columns wide, filling 2 and 3, which leaves 4 and 5 to the vertical sliders that
            // span both rows.
            buttons.add (combo, 2, 0, 2, 1);
            buttons.add (seg, 0, 1, 2, 1);
            buttons.add (rec, 2, 1);
            buttons.add (hold, 3, 1);
            buttons.add (fader, 4, 0, 1, 2);
            buttons.add (slim, 5, 0, 1, 2);

            master.add (meters, 0, 0);
            master.add (lufs, 1, 0);
            // An index from 0, so the third entry, "1/16", is shown as chosen.
            seg.selected = 2;

            tabs.tabs = {{"SYNTH", 0, zui::Colours::osc},   {"MASTER", 1, zui::Colours::meter},
                         {"DRUMS", 2, zui::Colours::fx},    {"PADS", 3, zui::Colours::voice},
                         {"MIXER", 4, zui::Colours::mod},   {"FX", 5, zui::Colours::fx},
                         {"REC", 6, zui::Colours::live},    {"SWITCHER", 7, zui::Colours::env},
                         {"STREAM", 8, zui::Colours::live}, {"SONG", 9, zui::Colours::seq}};
            tabs.current = 2;
            tabs.divider = 7;

            // Adds only the tabs and the modules to the sheet; the single controls were handed to
            // their modules above. addAndMakeVisible takes no ownership, so these stay plain
            // members.
            for (auto* c :
                 std::initializer_list<juce::Component*>{&tabs, &osc, &seq, &eqModule, &buttons, &master})
                addAndMakeVisible (c);
        }

        // Members are destroyed before the Component base, so without this the base would still
        // point at lf after it is gone, which JUCE reports as an error.
        ~Sheet() override { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override { g.fillAll (zui::Colours::bg); }

        // Laid out for the 1200 by 704 snapshot: the right column ends at 1190 and both columns
        // end at 694, which leaves a margin of 10 pixels. The pixel check on the background relies
        // on that margin staying empty.
        void resized() override
        {
            tabs.setBounds (10, 10, 1180, 34);
            osc.setBounds (10, 54, 580, 220);
            seq.setBounds (600, 54, 590, 330);
            eqModule.setBounds (10, 284, 580, 200);
            buttons.setBounds (10, 494, 580, 200);
            master.setBounds (600, 394, 590, 300);
        }

        // Declared first and therefore destroyed last, so it outlives the controls that draw with
        // it.
        zui::LookAndFeel lf;
        zui::PageTabs tabs;
        // Declared before the controls they hold. Destruction runs in reverse, so each control
        // goes first and can detach itself from a parent that still exists.
        zui::Module osc, seq, eqModule, buttons, master;
        juce::OwnedArray<zui::Knob> knobs;
        std::unique_ptr<zui::Choice> choice;
        std::unique_ptr<zui::Segmented> mode;
        std::unique_ptr<zui::Toggle> sync, uni;
        juce::OwnedArray<zui::StepColumn> steps;
        zui::GraphicEQ eq;
        zui::Meters meters;
        zui::LufsView lufs;
        juce::TextButton plain, owned;
        juce::ComboBox combo;
        juce::Slider fader, slim, pan;
        zui::SimpleSeg seg;
        zui::HoldButton rec, hold;
    };

    TEST_F (KitSnapshot, EveryControlInEachTheme)
    {
        setParam ("f_cutoff", 2400.0f);
        setParam ("o1_fine", -40.0f);
        setParam ("f_env", 0.0f);
        setParam ("o2_sync", 1.0f);
        setParam ("play_mode", 1.0f);
        setParam ("f_type", 1.0f);
        for (int i = 0; i < 8; ++i)
        {
            // Notes rise in steps of 5 and wrap at 25: 0, 5, 10, 15, 20, 0, 5, 10. Gates are off
            // at steps 2 and 5, accents are on at 0 and 4, and the slide is at step 5, so the
            // columns show different mixes of states.
            setParam (zavo::stepId (i, "note"), (float)((i * 5) % 25));
            setParam (zavo::stepId (i, "gate"), i % 3 == 2 ? 0.0f : 1.0f);
            setParam (zavo::stepId (i, "acc"), i % 4 == 0 ? 1.0f : 0.0f);
            setParam (zavo::stepId (i, "slide"), i == 5 ? 1.0f : 0.0f);
        }
        // A sine across the 20 bands, within 9 either way, so the curve has both boosts and cuts.
        for (int i = 0; i < 20; ++i)
            setParam ("geq_" + juce::String (i), 9.0f * std::sin ((float)i * 0.7f));
        auto& bus = proc->engine.masterBus;
        // Written straight into the bus. This test processes no audio, so nothing overwrites the
        // readings before they are drawn.
        bus.loudness.momentary = -11.2f;
        bus.loudness.shortTerm = -13.6f;
        bus.loudness.integrated = -70.0f;
        bus.autoGainShown = 2.4f;

        for (int t = 0; t < 4; ++t)
        {
            // Comes before the sheet, because its constructor reads zui::Colours and hands the
            // values to the controls. A sheet reused across themes would keep the old accents.
            useTheme (t);
            Sheet sheet (*proc);
            // Two readings, the second with lower levels, so the meters are drawn after a fall and
            // not just after their first value.
            sheet.meters.take (0.9f, 0.4f, 3.5f, 1.2f);
            sheet.meters.take (0.6f, 0.3f, 3.5f, 1.2f);
            const auto image = ztest::saveSnapshot (sheet,
                                                    "InstrumentKit_" + juce::String (t) + "_" +
                                                        zui::themeName (t).replaceCharacter (' ', '_'),
                                                    1200, 704);
            EXPECT_EQ (image.getWidth(), 1200);
            // The background is the theme's.
            EXPECT_EQ (image.getPixelAt (2, 700).getARGB(), zui::Colours::bg.getARGB());
        }
    }

    TEST_F (KitSnapshot, AnalyserStripInItsFiveViewsWithAMovingSignal)
    {
        // A reference: the long-term spectrum of a bright two-tone buffer.
        juce::AudioBuffer<float> ref (2, 48000);
        // A fixed seed makes the noise, and with it the images, repeat from run to run.
        juce::Random random (7);
        for (int i = 0; i < ref.getNumSamples(); ++i)
        {
            // The steps are radians per sample: at 48 kHz, 0.02 is about 153 Hz and 0.6 about 4.6
            // kHz. The noise stays within 0.025 either way and fills in the spectrum between the
            // tones.
            const float v = 0.3f * std::sin (0.02f * (float)i) + 0.1f * std::sin (0.6f * (float)i) +
                            0.05f * (random.nextFloat() - 0.5f);
            ref.setSample (0, i, v);
            ref.setSample (1, i, v);
        }
        proc->refSpectrum = zui::Visualizer::averageSpectrum (ref, 48000.0);
        proc->refName = "Club Reference.wav";
        proc->refOn = false;
        // Matches the centre pitch of the gliding saw generated below.
        proc->engine.displayFreq = 110.0f;
        proc->engine.masterBus.loudness.shortTerm = -9.4f;

        for (int t = 0; t < 4; ++t)
        {
            useTheme (t);
            // One flag switches both options together, so two images per theme cover both settings
            // of each.
            for (bool second : {false, true})
            {
                zui::Visualizer strip (*proc);
                strip.spectrumIn3D = second;
                strip.vectorScope = second;
                // A gliding saw with a phase-shifted overtone: the phase runs on smoothly, so the
                // traces show the glide and not a jump at every tick.
                double cycles = 0.0;
                // Forty ticks of 1600 samples. At 48 kHz a tick is 1/30 of a second, so the strip
                // sees about 1.3 seconds of sound in steps like those of a running display.
                for (int tick = 0; tick < 40; ++tick)
                {
                    const float f = 110.0f * (1.0f + 0.5f * std::sin ((float)tick * 0.15f));
                    for (int i = 0; i < 1600; ++i)
                    {
                        // Counted in cycles and summed across ticks. At 110 Hz each sample adds
                        // about 0.0023, so frac wraps after some 436 samples. Computing the phase
                        // from time and the current f would jump whenever f changes.
                        cycles += f / 48000.0;
                        const float frac = (float)(cycles - std::floor (cycles));
                        const float ph = juce::MathConstants<float>::twoPi * frac;
                        const float saw = 2.0f * frac - 1.0f;
                        const float l =
                            0.35f * saw + 0.2f * std::sin (ph * 7.0f) + 0.05f * (random.nextFloat() - 0.5f);
                        // Both channels share the saw, but the overtone is shifted by 1.3 radians
                        // and the noise is drawn separately, so the stereo trace opens up and is
                        // not a single line.
                        const float r = 0.35f * saw + 0.2f * std::sin (ph * 7.0f + 1.3f) +
                                        0.05f * (random.nextFloat() - 0.5f);
                        // Asks the fifo for room for one sample; a full fifo gives a block size of
                        // 0 and the sample is dropped. The returned object commits the write when
                        // it goes out of scope at the end of this pass, after the buffer has been
                        // filled.
                        auto mono = proc->scopeFifo.write (1);
                        if (mono.blockSize1 == 1)
                            proc->scopeBuffer[(size_t)mono.startIndex1] = (l + r) * 0.5f;
                        auto st = proc->stereoScopeFifo.write (1);
                        if (st.blockSize1 == 1)
                        {
                            // The stereo fifo counts frames while the buffer is interleaved, so
                            // frame 3 goes to elements 6 and 7.
                            proc->stereoScopeBuffer[(size_t)(2 * st.startIndex1)] = l;
                            proc->stereoScopeBuffer[(size_t)(2 * st.startIndex1 + 1)] = r;
                        }
                    }
                    // Runs after each chunk and not once at the end, so the views build up their
                    // history tick by tick.
                    strip.update();
                }
                // The strip sits on the editor background.
                juce::Component frame;
                // Paints the backdrop that the strip is drawn over. It is declared after strip and
                // so destroyed first, which is fine because a parent does not own its children.
                struct Bg : juce::Component
                {
                    void paint (juce::Graphics& g) override { g.fillAll (zui::Colours::bg); }
                } bg;
                bg.setBounds (0, 0, 1456, 140);
                bg.addAndMakeVisible (strip);
                strip.setBounds (0, 0, 1456, 140);
                const auto name = juce::String ("InstrumentAnalyser_") + juce::String (t) + "_" +
                                  (second ? "spectrum3d_stereo" : "wave3d_scope");
                const auto image = ztest::saveSnapshot (bg, name, 1456, 140);
                // The shared saw outweighs the shifted overtone and the noise, so the channels
                // agree more than they differ and the correlation has to be positive.
                EXPECT_GT (strip.correlation, 0.0f);
                EXPECT_GT (image.getPixelAt (700, 70).getAlpha(), 0);
            }
        }
    }
} // namespace
