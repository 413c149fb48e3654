/*
 * Draws the widgets and drawing functions of the kit on one fixed 1000 x 540 page, once for each
 * theme, and saves each page as a picture. Gallery owns the widgets, places them in resized() and
 * paints the rest around them by hand, so the coordinates in both methods have to be kept apart
 * from each other. The theme must be selected before a Gallery is built, because its constructor
 * copies palette colours into some widgets. The test itself checks only a few facts: the image
 * width, one pixel of a lit pad, and the scroll wrap's layout.
 */
#include "app/ui/Draw.h"
#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"
#include "app/ui/ScrollWrap.h"
#include "app/ui/Splitter.h"
#include "app/ui/StudioLogo.h"
#include "resources/BinaryData.h"
#include "tests/app/ui/LookFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::LookTest;

    // A page that is larger than its scroll wrap, so both scroll bars show.
    struct TallPage : juce::Component
    {
        // Lines at every 20 px make the scroll position and the cut-off edge visible in the
        // picture, which a plain fill would not.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (zdaw::look().pal.panel2);
            g.setColour (zdaw::lineColour());
            for (int y = 0; y < getHeight(); y += 20)
                g.drawHorizontalLine (y, 0.0f, (float) getWidth());
            g.setColour (zdaw::look().pal.text);
            g.setFont (12.0f);
            g.drawText ("PAGINA", getLocalBounds().reduced (8), juce::Justification::topLeft);
        }
    };

    // Every widget and drawing function of the kit in the current theme, as a page would use them.
    class Gallery : public juce::Component
    {
    public:
        // Colours assigned here are copies of the current palette, so a gallery built under one
        // theme keeps them when another is selected.
        Gallery()
        {
            static const char* const texts[] = { "PLAY", "REC", "LOOP", "16 MATEN", "SYNC", "MIDI LEREN" };
            for (auto* t : texts)
                addAndMakeVisible (pads.add (new zdaw::PadButton (t)));
            // Each pad shows another state: PLAY lit in its default colour, REC lit in red, LOOP
            // as a lit LED pad, 16 MATEN as an unlit LED pad, and SYNC held down.
            pads[0]->lit = true;
            pads[1]->lit = true;
            pads[1]->colour = zdaw::look().pal.red;
            pads[2]->led = true;
            pads[2]->lit = true;
            pads[3]->led = true;
            pads[4]->pressed = true;
            pads[5]->fontSize = 14.0f; // fitted into its width

            juce::Path play;
            play.addTriangle (0, 0, 0, 10, 9, 5);
            juce::Path gear;
            gear.addEllipse (0, 0, 10, 10);
            // The icon pads join the same array after the six text pads, so they become pads[6]
            // and pads[7]. resized() places them by those indexes, and a text added to the list
            // above would shift them.
            auto* iconOnly = pads.add (new zdaw::PadButton (""));
            iconOnly->icon = play;
            iconOnly->iconFilled = true;
            auto* iconText = pads.add (new zdaw::PadButton ("OPTIES"));
            iconText->icon = gear;
            addAndMakeVisible (iconOnly);
            addAndMakeVisible (iconText);

            // The values cover both ends of the range, a bipolar knob at its middle and one below
            // it, and a knob without a label.
            const struct
            {
                const char* label;
                float value;
                bool bipolar;
            } knobSpecs[] = { { "CUTOFF", 0.0f, false }, { "RESO", 0.35f, false }, { "PAN", 0.5f, true },
                              { "DETUNE", 0.2f, true }, { "DRIVE", 1.0f, false }, { "", 0.7f, false } };
            for (const auto& k : knobSpecs)
            {
                auto* knob = knobs.add (new zdaw::KnobControl (k.label));
                knob->value = k.value;
                knob->bipolar = k.bipolar;
                addAndMakeVisible (knob);
            }
            knobs[1]->colour = zdaw::look().pal.cyan;

            addAndMakeVisible (vertical);
            addAndMakeVisible (horizontal);
            addAndMakeVisible (wrap);
        }

        void resized() override
        {
            // Pads are 84 px wide at steps of 92, leaving gaps of 8. The sixth starts at 16 + 5 x
            // 92 = 476 and ends at 560, clear of the splitter at 590.
            int x = 16;
            for (int i = 0; i < 6; ++i, x += 92)
                pads[i]->setBounds (x, 150, 84, 34);
            pads[6]->setBounds (16, 194, 40, 34);
            pads[7]->setBounds (66, 194, 110, 34);
            x = 16;
            for (auto* knob : knobs)
            {
                knob->setBounds (x, 250, 56, 66);
                x += 66;
            }
            vertical.setBounds (590, 200, 8, 140);
            horizontal.setBounds (610, 200, 150, 8);
            // At 150 x 120 the wrap is smaller than the page's minimum of 400 x 300 in both
            // directions, which is what brings up both bars.
            wrap.setBounds (610, 220, 150, 120);
        }

        void paint (juce::Graphics& g) override
        {
            const auto& l = zdaw::look();
            g.fillAll (l.pal.bg);

            // The brick photo behind the right column, with a panel and a card over it.
            const auto photo = juce::ImageFileFormat::loadFrom (BinaryData::default_bg_jpg,
                                                                (size_t) BinaryData::default_bg_jpgSize);
            {
                // fillDestination keeps the photo's proportions and covers the whole target, so
                // the picture can spill over its sides. The clip holds it to the right column, and
                // the end of the block lifts the clip before anything else is drawn.
                juce::Graphics::ScopedSaveState clip (g);
                g.reduceClipRegion (780, 0, 220, getHeight());
                g.drawImage (photo, juce::Rectangle<float> (780, 0, 220, (float) getHeight()),
                             juce::RectanglePlacement::fillDestination);
            }
            // The shade, panel and card fills are translucent at the default panel alpha, so they
            // go on after the photo and before their labels.
            g.setColour (zdaw::shadeColour());
            g.fillRoundedRectangle (792, 364, 196, 30, 6);
            g.setColour (zdaw::panelFill());
            g.fillRoundedRectangle (792, 400, 196, 60, 6);
            g.setColour (zdaw::cardFill());
            g.fillRoundedRectangle (792, 470, 196, 60, 6);
            g.setColour (l.pal.text);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText ("SCHADUW", 800, 364, 180, 30, juce::Justification::centredLeft);
            g.drawText ("PANEEL", 800, 400, 180, 60, juce::Justification::centredLeft);
            g.drawText ("KAART", 800, 470, 180, 60, juce::Justification::centredLeft);
            g.drawImage (zdaw::studioLogo(), juce::Rectangle<float> (826, 30, 128, 128));
            g.drawText (juce::String ("THEMA ") + zdaw::themeNames()[(size_t) juce::jlimit (0, 3, l.theme)], 792, 170,
                        196, 20, juce::Justification::centred);

            // Rack with screws and an LCD.
            zdaw::fillRack (g, { 0, 0, 780, 136 });
            // The two loops give the four corners, each 10 px in from the edges of the 780 x 136
            // rack.
            for (auto sx : { 10.0f, 770.0f })
                for (auto sy : { 10.0f, 126.0f })
                    zdaw::screw (g, sx, sy);
            zdaw::drawLcd (g, { 24, 20, 300, 96 });
            zdaw::lcdText (g, "128.00 BPM", { 36, 28, 276, 40 }, 28.0f, juce::Justification::centredLeft);
            // This line is meant to be too long for its 276 px, so the picture shows how lcdText
            // deals with text that does not fit.
            zdaw::lcdText (g, "003.2.1   ZAVOSTUDIO MET EEN TE LANGE REGEL", { 36, 72, 276, 34 }, 16.0f,
                           juce::Justification::centredLeft);

            // Meters: horizontal at four levels, vertical pair, a single segment.
            float y = 24.0f;
            for (float level : { 0.0f, 0.45f, 0.8f, 1.0f })
            {
                zdaw::drawSegments (g, { 344, y, 240, 12 }, level, 24, false);
                y += 22.0f;
            }
            zdaw::drawSegments (g, { 600, 16, 14, 106 }, 0.62f, 16, true);
            zdaw::drawSegments (g, { 620, 16, 14, 106 }, 0.95f, 16, true);
            zdaw::drawSegments (g, { 644, 16, 30, 14 }, 0.5f, 1, false);

            // Glows, and a raw pad and knob drawn straight from the functions.
            zdaw::glowRect (g, { 700, 30, 50, 30 }, l.pal.pink, 8.0f, 6.0f);
            g.setColour (l.pal.pink);
            g.fillRoundedRectangle (700, 30, 50, 30, 6);
            zdaw::drawPad (g, { 690, 76, 70, 40 }, false, l.pal.lime, false, 8.0f);

            // Track colours 0 .. 7 and the divider colour.
            for (int i = 0; i < 8; ++i)
            {
                g.setColour (zdaw::trackColour (i));
                g.fillRoundedRectangle (16.0f + (float) i * 34.0f, 340, 28, 28, 4);
                // The index is written in the background colour to stand out on the swatch.
                // Swatches are 28 px at steps of 34, so the eighth ends at 16 + 7 x 34 + 28 = 282.
                g.setColour (l.pal.bg);
                g.setFont (juce::Font (11.0f, juce::Font::bold));
                g.drawText (juce::String (i), juce::Rectangle<float> (16.0f + (float) i * 34.0f, 340, 28, 28),
                            juce::Justification::centred);
            }
            g.setColour (zdaw::lineColour());
            g.drawHorizontalLine (380, 16, 560);

            // Text colours and numbers.
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            g.setColour (l.pal.text);
            // The numbers read "2.5", "-3" and "128": the last is 128.00 after rounding to two
            // decimals, and the zeros are dropped.
            g.drawText ("TEKST " + zdaw::numText (2.5, 2) + "  " + zdaw::numText (-3.0, 1) + "  " + zdaw::numText (128.004, 2),
                        16, 392, 300, 20, juce::Justification::centredLeft);
            g.setColour (l.pal.dim);
            g.drawText ("labels en hulptekst", 16, 414, 300, 20, juce::Justification::centredLeft);
            for (int slot = 0; slot < zdaw::Palette::numSlots; ++slot)
            {
                g.setColour (l.pal.slot (slot));
                g.fillRect (16 + slot * 36, 444, 30, 30);
                // Without the outline the bg swatch would vanish, as the page is filled with that
                // same colour.
                g.setColour (zdaw::lineColour());
                g.drawRect (16 + slot * 36, 444, 30, 30);
            }
        }

        juce::OwnedArray<zdaw::PadButton> pads;
        juce::OwnedArray<zdaw::KnobControl> knobs;
        zdaw::Splitter vertical { true };
        zdaw::Splitter horizontal { false };
        // The page stands before the wrap because the wrap is built with a reference to it.
        // Members are destroyed in reverse order, so the wrap also goes first.
        TallPage page;
        zdaw::ScrollWrap wrap { page, [] { return juce::Point<int> (400, 300); } };
    };

    TEST_F (LookTest, WidgetsSnapshotInEveryTheme)
    {
        for (int theme = 0; theme < 4; ++theme)
        {
            useTheme (theme);
            // A new gallery for each theme, made after useTheme, picks up that theme's red and
            // cyan in its constructor.
            Gallery gallery;
            // The gallery has had no size until here; the one passed in leads to resized(), so the
            // layout checks below must come after this call.
            const auto image = ztest::saveSnapshot (gallery, "widgets-theme" + juce::String (theme), 1000, 540);
            ASSERT_EQ (image.getWidth(), 1000);
            SCOPED_TRACE (testing::Message() << "theme " << theme);

            // The lit PLAY pad shows the theme's main accent at its face, and the scroll wrap's
            // page got its minimum size.
            const auto face = image.getPixelAt (16 + 10, 150 + 17);
            const auto lime = zdaw::look().pal.lime;
            // The face need not be the flat accent colour, so the red and green differences
            // together may reach 89; blue is not compared.
            EXPECT_LT (std::abs (face.getGreen() - lime.getGreen()) + std::abs (face.getRed() - lime.getRed()), 90)
                << face.toDisplayString (false);
            EXPECT_EQ (gallery.page.getWidth(), 400);
            EXPECT_TRUE (gallery.wrap.getHorizontalScrollBar().isVisible());
        }
    }
}
