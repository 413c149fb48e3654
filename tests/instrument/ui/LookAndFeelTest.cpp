/*
 * Checks the kit's look and feel by calling its drawing methods directly on small transparent
 * images and probing single pixels, with no window involved. Other tests read back the colours and
 * fonts it reports. A theme has to be set before the LookAndFeel is built, since the colours are
 * taken from the palette in use at that time. Each Graphics lives in its own inner block, so
 * drawing is finished before the image is read.
 */
#include "tests/instrument/ui/UiFixture.h"

namespace
{
    using ztest::colourDistance;
    using ztest::UiTest;
    using LookAndFeel = UiTest;

    // Cleared to full transparency, so a pixel with any alpha must come from the drawing under
    // test.
    juce::Image blank (int w, int h)
    {
        return juce::Image (juce::Image::ARGB, w, h, true);
    }

    // Looks at alpha alone, so even black paint counts as drawn. Stops at the first hit.
    bool anyPixel (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    }

    TEST_F (LookAndFeel, SetsTheFrameworkColourIdsFromThePalette)
    {
        for (int t : {1, 2})
        {
            useTheme (t, 0.35f);
            // Built anew for each theme, after useTheme, so that it picks up the palette that the
            // table below reads.
            zui::LookAndFeel lf;
            using C = zui::Colours;
            const std::pair<int, juce::Colour> ids[] = {
                {0x1000b00, zui::fieldBg()},
                {0x1000a00, C::text},
                {0x1000c00, zui::outlineCol()},
                {0x1000700, juce::Colour (0xff2a2d33)},
                {0x1000600, C::text},
                {0x1000900, juce::Colour (0xff343944)},
                {0x1000800, juce::Colours::white},
                {0x1000601, C::seq},
                {0x1000100, juce::Colour (0xff2b2f36)},
                {0x1000102, C::text},
                {0x1001800, juce::Colour (0xff1d2025)},
                {0x1001810, C::text},
                {0x1000200, zui::fieldBg()},
                {0x1000201, C::text},
                {0x1000205, zui::outlineCol()},
                {0x1000206, C::filter},
            };
            // Compares packed ARGB values, so a difference in alpha alone also fails.
            for (const auto& [id, colour] : ids)
                EXPECT_EQ (lf.findColour (id).getARGB(), colour.getARGB())
                    << "theme " << t << " id " << std::hex << id;
        }
        // The framework's ids are the numbers the table names.
        EXPECT_EQ ((int)juce::TextEditor::focusedOutlineColourId, 0x1000206);
        EXPECT_EQ ((int)juce::PopupMenu::headerTextColourId, 0x1000601);
        // This id and the next are not in the table. They are the ones the knob and switch tests
        // below set to choose a colour.
        EXPECT_EQ ((int)juce::Slider::rotarySliderFillColourId, 0x1001311);
        EXPECT_EQ ((int)juce::ToggleButton::tickColourId, 0x1006502);
    }

    TEST_F (LookAndFeel, FontsUseTheKitTypefaceAtTheirSizes)
    {
        zui::LookAndFeel lf;
        juce::TextButton button;
        juce::ComboBox box;
        juce::Slider slider;
        // Each row asks the look and feel for one font and names the height and weight it should
        // have, so a new font needs only a new row.
        const struct
        {
            juce::Font font;
            float size;
            bool bold;
        } fonts[] = {{lf.getTextButtonFont (button, 24), 12.5f, true},
                     {lf.getPopupMenuFont(), 14.0f, false},
                     {lf.getComboBoxFont (box), 12.5f, true},
                     {lf.getSliderPopupFont (slider), 13.0f, true}};
        for (const auto& f : fonts)
        {
            EXPECT_EQ (f.font.getTypefaceName(), zui::uiFontFamily());
            EXPECT_FLOAT_EQ (f.font.getHeight(), f.size);
            EXPECT_EQ (f.font.isBold(), f.bold);
        }
        // The method returns a label created with new and leaves it to the caller, hence the
        // unique_ptr.
        std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 12.0f);
        EXPECT_TRUE (label->getFont().isBold());
    }

    TEST_F (LookAndFeel, KnobBelowEighteenPixelsDrawsNothing)
    {
        zui::LookAndFeel lf;
        juce::Slider slider;
        // The two sizes on either side of the limit: 17 must leave the image untouched and 18 must
        // draw something.
        for (int size : {17, 18})
        {
            auto image = blank (size, size);
            {
                juce::Graphics g (image);
                // The angles are radians clockwise from the top: 3.926991 is 225 degrees and
                // 8.63938 is 495, a sweep of 270 degrees.
                lf.drawRotarySlider (g, 0, 0, size, size, 0.7f, 3.926991f, 8.63938f, slider);
            }
            EXPECT_EQ (anyPixel (image), size >= 18) << size;
        }
    }

    TEST_F (LookAndFeel, BipolarKnobArcStartsAtTheMiddle)
    {
        zui::LookAndFeel lf;
        const auto red = juce::Colour (0xffff0000);
        // Probe the arc at an angle between the start (225 degrees) and the top.
        const float size = 100.0f, r = size * 0.5f - 3.0f, tw = std::max (0.13f * r, 2.5f),
                    ar = r - 0.5f * tw;
        // Draws a knob at pos and returns the pixel in the middle of its ring at the given angle.
        // Degrees run clockwise from the top, so x uses the sine and y subtracts the cosine. With
        // ar about 43.9, 300 degrees lands on pixel (12, 28), in the upper left.
        auto arcPixel = [&] (bool bipolar, float pos, float degrees)
        {
            juce::Slider slider;
            slider.setColour (juce::Slider::rotarySliderFillColourId, red);
            slider.getProperties().set ("bipolar", bipolar);
            auto image = blank (100, 100);
            {
                juce::Graphics g (image);
                lf.drawRotarySlider (g, 0, 0, 100, 100, pos, 3.926991f, 8.63938f, slider);
            }
            const float a = juce::degreesToRadians (degrees);
            return image.getPixelAt (juce::roundToInt (50.0f + ar * std::sin (a)),
                                     juce::roundToInt (50.0f - ar * std::cos (a)));
        };
        // The colour of the ring where no arc covers it.
        const auto groove = juce::Colour (0xff30343b);
        // Position 0.5 is 225 + 135 = 360 degrees, the top. A normal arc runs there from the start
        // and so covers 300 degrees. Position 0.9 is 468 degrees, or 108 past the top, so a
        // bipolar arc covers 60 degrees but not 300.
        EXPECT_LT (colourDistance (arcPixel (false, 0.5f, 300.0f), red), 40);
        EXPECT_LT (colourDistance (arcPixel (true, 0.5f, 300.0f), groove), 40); // no arc at the middle
        EXPECT_LT (colourDistance (arcPixel (true, 0.5f, 60.0f), groove), 40);
        EXPECT_LT (colourDistance (arcPixel (true, 0.9f, 60.0f), red), 40);     // right of the middle
        EXPECT_LT (colourDistance (arcPixel (true, 0.9f, 300.0f), groove), 40); // not from the start
    }

    TEST_F (LookAndFeel, SwitchLightsInItsTickColourOnlyWhenOn)
    {
        for (int t = 0; t < 4; ++t)
        {
            useTheme (t);
            zui::LookAndFeel lf;
            juce::ToggleButton button;
            // Full blue, so the blue channel alone tells lit from dark. The gap between the limits
            // 200 and 60 leaves room for shading and for themes that differ.
            button.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff2060ff));
            button.setBounds (0, 0, 60, 24);
            for (bool on : {false, true})
            {
                button.setToggleState (on, juce::dontSendNotification);
                auto image = blank (60, 24);
                {
                    juce::Graphics g (image);
                    lf.drawToggleButton (g, button, false, false);
                }
                const auto centre = image.getPixelAt (30, 12);
                if (on)
                    EXPECT_GT (centre.getBlue(), 200) << t;
                else
                    EXPECT_LT (centre.getBlue(), 60) << t;
            }
        }
    }

    TEST_F (LookAndFeel, OwnersButtonFaceIsKeptInEveryThemeOnlyTheDefaultTurnsTranslucent)
    {
        // Gathers the centre pixel of the owner-coloured button from each theme, to be compared
        // once the loop is done.
        std::vector<juce::Colour> owned;
        for (int t = 0; t < 4; ++t)
        {
            useTheme (t, 0.35f);
            zui::LookAndFeel lf;
            for (bool ownFace : {true, false})
            {
                juce::TextButton button;
                button.setLookAndFeel (&lf);
                // The only difference between the two cases is whether the button itself carries
                // this colour.
                if (ownFace)
                    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3060c0));
                button.setBounds (0, 0, 80, 30);
                auto image = blank (80, 30);
                {
                    juce::Graphics g (image);
                    // The red argument is a decoy: the owner's face is blue, so the pixel shows
                    // which of the two the drawing used.
                    lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
                }
                // Detached before lf goes out of scope, as a button must not keep a look and feel
                // that is gone.
                button.setLookAndFeel (nullptr);
                const auto centre = image.getPixelAt (40, 15);
                if (ownFace)
                {
                    owned.push_back (centre);
                    EXPECT_EQ (centre.getAlpha(), 255);
                }
                else
                {
                    // Default face: black at 0.3 in theme 2, else alpha 0.35 + 0.4.
                    EXPECT_NEAR (centre.getFloatAlpha(), t == 2 ? 0.3f : 0.75f, 0.02f) << t;
                }
            }
        }
        // Opaque faces must match to the last bit, whatever the theme and its opacity.
        for (const auto& c : owned)
            EXPECT_EQ (c.getARGB(), owned.front().getARGB());
        // The owner's colour has red 48 and blue 192, a lead of 144, so 80 allows for shading. The
        // red passed to the call could not meet this.
        EXPECT_GT (owned.front().getBlue(), owned.front().getRed() + 80);
    }

    TEST_F (LookAndFeel, FaderHasAWideCapSlimSliderANarrowOne)
    {
        zui::LookAndFeel lf;
        for (bool fader : {true, false})
        {
            juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
            slider.getProperties().set ("fader", fader);
            auto image = blank (60, 200);
            {
                juce::Graphics g (image);
                // The slider position is a pixel, so 100 puts the cap at half height. The probes
                // at y 96 lie 4 pixels above its middle.
                lf.drawLinearSlider (g, 0, 0, 60, 200, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical,
                                     slider);
            }
            // 16 pixels left of the centre lies on the fader's 44-wide cap, outside the slim 22-wide one.
            const auto probe = image.getPixelAt (14, 96);
            EXPECT_EQ (probe.getBrightness() > 0.5f, fader);
            // Both caps cover the centre column, so this shows that the slim slider drew a cap too
            // and did not pass the check above by drawing nothing.
            EXPECT_GT (image.getPixelAt (30, 96).getBrightness(), 0.5f);
        }
    }

    TEST_F (LookAndFeel, SolidComboBoxHasAnOpaqueFace)
    {
        // An opacity below 1 is needed here: it makes the ordinary face translucent, so the solid
        // one can be told apart.
        useTheme (1, 0.35f);
        zui::LookAndFeel lf;
        for (bool solid : {true, false})
        {
            juce::ComboBox box;
            box.getProperties().set ("solid", solid);
            box.setBounds (0, 0, 120, 24);
            auto image = blank (120, 24);
            {
                juce::Graphics g (image);
                lf.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box);
            }
            // A point on the face away from the border and from the right-hand end of the box.
            const auto face = image.getPixelAt (40, 12);
            // The opaque face is compared exactly. The translucent one gets a tolerance, since
            // 0.65 has no exact value in 8-bit alpha.
            if (solid)
                EXPECT_EQ (face.getARGB(), 0xff2a2d33u);
            else
                EXPECT_NEAR (face.getFloatAlpha(), 0.65f, 0.02f);
        }
    }
} // namespace
