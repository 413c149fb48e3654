/*
 * Drives pads, knobs, splitters and scroll wraps without a window: mouse events are made by hand
 * and passed to the handlers, and painting goes into images whose pixels are compared. The
 * interaction tests record callbacks in counters or lists, so they check how often and in what
 * order an owner hears something as well as the final value. Two pieces of state are shared by the
 * whole process, the look and the interface language. The LookTest fixture restores the first, and
 * tests that switch the language restore it with a small local guard.
 */
#include "app/core/Lang.h"
#include "app/ui/KnobControl.h"
#include "app/ui/PadButton.h"
#include "app/ui/ScrollWrap.h"
#include "app/ui/Splitter.h"
#include "tests/app/ui/LookFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TextFitCheck.h"

#include <functional>

namespace
{
    using ztest::LookTest;
    using P = juce::Point<float>;

    TEST (PadButton, ClicksOnReleaseInsideOnly)
    {
        zdaw::PadButton pad ("PLAY");
        pad.setSize (80, 30);
        int clicks = 0;
        pad.onClick = [&] { ++clicks; };

        pad.mouseDown (ztest::mouseEvent (pad, { 10, 10 }, { 10, 10 }));
        EXPECT_TRUE (pad.pressed);
        EXPECT_EQ (clicks, 0); // nothing happens on the way down
        // The release is 60 px away from the press but still inside, so it counts as a click: what
        // matters is where the button comes up, not how far the mouse moved.
        pad.mouseUp (ztest::mouseEvent (pad, { 70, 20 }, { 10, 10 }, 1, true));
        EXPECT_FALSE (pad.pressed);
        EXPECT_EQ (clicks, 1);

        // Released outside (each side, and just past the edge): the press is only undone.
        for (auto outside : { P (-1, 10), P (80, 10), P (40, 30), P (40, -5), P (500, 500) })
        {
            // The pad covers x 0 to 79 and y 0 to 29, so 80 and 30 are the first coordinates
            // outside. An inclusive comparison on the right or bottom edge would fail here.
            pad.mouseDown (ztest::mouseEvent (pad, { 40, 15 }, { 40, 15 }));
            pad.mouseUp (ztest::mouseEvent (pad, outside, { 40, 15 }, 1, true));
            EXPECT_FALSE (pad.pressed);
            EXPECT_EQ (clicks, 1) << outside.toString();
        }

        // Without a handler a click is harmless.
        pad.onClick = nullptr;
        ztest::click (pad, { 5, 5 });
        EXPECT_FALSE (pad.pressed);
    }

    TEST (PadButton, AClickMayDeleteThePad)
    {
        auto pad = std::make_unique<zdaw::PadButton> ("X");
        pad->setSize (20, 20);
        pad->onClick = [&] { pad.reset(); };
        // The handler empties the unique_ptr in the middle of mouseUp, so the events go through a
        // plain reference. It dangles after the release, which is why only the pointer is checked.
        // For the same reason mouseUp must not touch the pad's members once the handler has run.
        auto& ref = *pad;
        ref.mouseDown (ztest::mouseEvent (ref, { 5, 5 }, { 5, 5 }));
        ref.mouseUp (ztest::mouseEvent (ref, { 5, 5 }, { 5, 5 }));
        EXPECT_EQ (pad, nullptr);
    }

    TEST (PadButton, DutchTextsAreShownAsTheyStand)
    {
        // This relies on Dutch being the current language, so a test that switches it must switch
        // back. The empty text and the one with a leading space have no number or word in the
        // usual place and must pass through unchanged.
        for (const char* t : { "PLAY", "16 MATEN", "4", "", " MATEN", "A B" })
            EXPECT_EQ (zdaw::PadButton::shownText (t), juce::String (t));
    }

    // Widgets translate when they paint: a language change and a repaint are enough.
    TEST_F (LookTest, SwitchingTheLanguageChangesTheTextAPadDraws)
    {
        struct Language
        {
            // The destructor also runs when a failed ASSERT leaves the test early, so later tests
            // still start in Dutch. The fixture saves only the look.
            ~Language() { zdaw::uiLang() = zdaw::langDutch; }
        } restore;

        useTheme (0);
        zdaw::PadButton pad ("16 MATEN");
        pad.setSize (140, 30);
        auto drawn = [&] (int lang)
        {
            // Nothing is called on the pad between the switch and the snapshot, so a changed
            // picture proves that the text is looked up while painting.
            zdaw::uiLang() = lang;
            return pad.createComponentSnapshot (pad.getLocalBounds(), true, 1.0f);
        };
        const auto same = ztest::samePixels;

        const auto dutch = drawn (zdaw::langDutch);
        const auto english = drawn (zdaw::langEnglish);
        const auto german = drawn (zdaw::langGerman);
        EXPECT_FALSE (same (dutch, english));
        EXPECT_FALSE (same (english, german));
        // Going back must give the first pictures again, pixel for pixel, so the pad may not hold
        // on to a text or face of the language before.
        EXPECT_TRUE (same (drawn (zdaw::langDutch), dutch));
        EXPECT_TRUE (same (drawn (zdaw::langEnglish), english));

        // The number stays, the rest is translated on its own.
        zdaw::uiLang() = zdaw::langEnglish;
        EXPECT_EQ (zdaw::PadButton::shownText ("16 MATEN"), "16 BARS");
        EXPECT_EQ (zdaw::PadButton::shownText ("UIT"), "OFF");
        zdaw::uiLang() = zdaw::langGerman;
        EXPECT_EQ (zdaw::PadButton::shownText ("16 MATEN"), "16 TAKTE");
        // A text that has no translation is shown as it is, its number included.
        EXPECT_EQ (zdaw::PadButton::shownText ("KICK 2"), "KICK 2");

        // A text of the user's own (a cue named like a word of the table) stays as it stands.
        zdaw::PadButton named ("UIT");
        named.translated = false;
        named.setSize (140, 30);
        zdaw::uiLang() = zdaw::langEnglish;
        const auto texts = ztest::drawnTexts (named);
        // A fatal check, because texts[0] below would be read out of range if nothing had been
        // drawn.
        ASSERT_EQ (texts.size(), 1u);
        EXPECT_EQ (texts[0].text, "UIT");
    }

    TEST_F (LookTest, PadButtonPaintsLitInItsColourAndWithDarkContent)
    {
        useTheme (0);
        // With no text, the pixel at the centre shows the face itself and not a letter.
        zdaw::PadButton pad ("");
        pad.setSize (60, 30);
        pad.lit = true;
        pad.colour = juce::Colours::red;
        auto image = pad.createComponentSnapshot (pad.getLocalBounds(), true, 1.0f);
        EXPECT_GT (image.getPixelAt (30, 15).getRed(), 200);
        EXPECT_LT (image.getPixelAt (30, 15).getGreen(), 80);

        // An LED pad keeps its face unlit and lights only its bar (16 x 3, 7 px above the face bottom).
        pad.led = true;
        image = pad.createComponentSnapshot (pad.getLocalBounds(), true, 1.0f);
        EXPECT_LT (image.getPixelAt (30, 12).getRed(), 120);
        // The face runs from y 1.5 to 27, so the bar starts at 27 - 7 = 20 and covers rows 20 to
        // 22. Adding 1 picks the middle row, 21, away from any softened edge.
        const int barY = (int) (1.5f + (27.0f - 1.5f) - 7.0f) + 1;
        EXPECT_GT (image.getPixelAt (30, barY).getRed(), 200);
    }

    // A pad keeps its face as a picture: painted again it copies it, and each change of what
    // the face shows draws it anew, as a fresh pad with the same fields paints it.
    TEST_F (LookTest, APadDrawsItsKeptFaceAgainWhenWhatItShowsChanges)
    {
        struct Language
        {
            ~Language() { zdaw::uiLang() = zdaw::langDutch; }
        } restore;
        useTheme (0);
        using Change = std::function<void (zdaw::PadButton&)>;
        // The changes pile up on the same pad, so their order matters. The LED is switched on
        // while the pad is lit, the fill follows the icon it applies to, and "own text" follows
        // the language change, turning the shown "OFF" back into "UIT". The last entry lights the
        // pad again, since "unlit" had switched it off. Entries that change two things must still
        // cause one redraw.
        const std::pair<const char*, Change> changes[] = {
            { "text", [] (zdaw::PadButton& p) { p.text = "STOP"; } },
            { "lit", [] (zdaw::PadButton& p) { p.lit = true; } },
            { "colour", [] (zdaw::PadButton& p) { p.colour = juce::Colours::red; } },
            { "led", [] (zdaw::PadButton& p) { p.led = true; } },
            { "unlit", [] (zdaw::PadButton& p) { p.lit = false; } },
            { "pressed", [] (zdaw::PadButton& p) { p.pressed = true; } },
            { "text colour", [] (zdaw::PadButton& p) { p.textColour = juce::Colours::yellow; } },
            { "font size", [] (zdaw::PadButton& p) { p.fontSize = 16.0f; } },
            { "icon", [] (zdaw::PadButton& p) { p.icon.addTriangle (0, 0, 10, 5, 0, 10); } },
            { "icon filled", [] (zdaw::PadButton& p) { p.iconFilled = true; } },
            { "another icon", [] (zdaw::PadButton& p) { p.icon.clear(); p.icon.addRectangle (0, 0, 10, 10); } },
            { "size", [] (zdaw::PadButton& p) { p.setSize (90, 34); } },
            { "language", [] (zdaw::PadButton& p) { p.text = "UIT"; zdaw::uiLang() = zdaw::langEnglish; } },
            { "own text", [] (zdaw::PadButton& p) { p.translated = false; } },
            { "theme", [] (zdaw::PadButton&) { useTheme (3); } },
            { "glow", [] (zdaw::PadButton& p) { p.lit = true; useTheme (3, 0.72f, false); } },
        };
        // The solid background shows through wherever the face is translucent, so a kept face that
        // is copied with the wrong alpha gives different pixels.
        const auto paint = [] (zdaw::PadButton& p)
        {
            juce::Image image (juce::Image::ARGB, p.getWidth(), p.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::darkblue);
            p.paintEntireComponent (g, true);
            return image;
        };
        const auto same = ztest::samePixels;

        zdaw::PadButton pad ("PLAY"), fresh ("PLAY"); // fresh only holds the fields
        pad.setSize (80, 30);
        fresh.setSize (80, 30);
        auto before = paint (pad);
        EXPECT_EQ (pad.faceRedraws, 1);
        EXPECT_TRUE (same (paint (pad), before));
        // The count tells a copy from a redraw, which equal pixels alone could not.
        EXPECT_EQ (pad.faceRedraws, 1) << "nothing changed";
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE (what);
            const int redraws = pad.faceRedraws;
            change (pad);
            // The same change goes to both pads, so fresh describes the expected state without
            // taking anything from the pad under test. Setting the theme or language twice has no
            // further effect.
            change (fresh);
            const auto image = paint (pad);
            // Exactly one more: no redraw would leave an old face on show, and two would mean that
            // the kept face is not reused.
            EXPECT_EQ (pad.faceRedraws, redraws + 1);
            EXPECT_FALSE (same (image, before)) << "the change shows";
            // A new pad with the same fields, which has drawn no face before.
            zdaw::PadButton made (fresh.text);
            // Theme, glow and language are not copied, because they are process-wide and already
            // apply to the new pad. A new field that affects the face has to be added to this list
            // and to the changes above.
            made.setSize (fresh.getWidth(), fresh.getHeight());
            made.lit = fresh.lit;
            made.led = fresh.led;
            made.pressed = fresh.pressed;
            made.colour = fresh.colour;
            made.textColour = fresh.textColour;
            made.fontSize = fresh.fontSize;
            made.icon = fresh.icon;
            made.iconFilled = fresh.iconFilled;
            made.translated = fresh.translated;
            EXPECT_TRUE (same (image, paint (made)));
            // Each step is compared with the one before it; against the first picture, a change
            // without effect would pass once any earlier one had shown.
            before = image;
        }

        // The text record holds the kept face's text each time it is shown.
        const auto texts = ztest::drawnTexts (pad);
        ASSERT_EQ (texts.size(), 1u);
        // The pad is still set to English here, but "own text" turned translation off, so the
        // Dutch word is recorded.
        EXPECT_EQ (texts[0].text, "UIT");
        EXPECT_EQ (ztest::drawnTexts (pad).size(), 1u);
    }

    TEST (KnobControl, HundredSixtyPixelsUpRunTheWholeRange)
    {
        zdaw::KnobControl knob ("CUTOFF");
        knob.setSize (40, 50);
        knob.value = 0.0f;
        std::vector<float> heard;
        knob.onChange = [&] (float v) { heard.push_back (v); };

        // The press at y 200 lies below the 50 px high knob, which does not matter: only the
        // distance from the press counts. Up to y 120 is 80 of 160 px, or 0.5, and up to y 40 is
        // the full 160.
        knob.mouseDown (ztest::mouseEvent (knob, { 20, 200 }, { 20, 200 }));
        EXPECT_TRUE (knob.isDragging());
        knob.mouseDrag (ztest::mouseEvent (knob, { 20, 120 }, { 20, 200 }, 1, true));
        EXPECT_NEAR (knob.value, 0.5f, 1.0e-6f);
        knob.mouseDrag (ztest::mouseEvent (knob, { 20, 40 }, { 20, 200 }, 1, true));
        EXPECT_FLOAT_EQ (knob.value, 1.0f);
        // Further up it stays at the top, and every drag step is still heard.
        knob.mouseDrag (ztest::mouseEvent (knob, { 20, -300 }, { 20, 200 }, 1, true));
        knob.mouseDrag (ztest::mouseEvent (knob, { 25, -310 }, { 20, 200 }, 1, true));
        EXPECT_FLOAT_EQ (knob.value, 1.0f);
        // Four drag events give four reports, although the last two left the value at 1. An owner
        // may therefore not take a report as proof of a change.
        ASSERT_EQ (heard.size(), 4u);
        EXPECT_FLOAT_EQ (heard[3], 1.0f);
        knob.mouseUp (ztest::mouseEvent (knob, { 25, -310 }, { 20, 200 }, 1, true));
        EXPECT_FALSE (knob.isDragging());

        // The next drag starts from where the knob is; sideways moves do nothing.
        ztest::drag (knob, { 10, 10 }, { 90, 90 }); // 80 px down: half the range
        // The knob was at 1, so 80 px down gives 1 - 80 / 160 = 0.5. The 80 px to the right in the
        // same drag add nothing.
        EXPECT_NEAR (knob.value, 0.5f, 1.0e-6f);
        ztest::drag (knob, { 10, 10 }, { 300, 10 });
        EXPECT_NEAR (knob.value, 0.5f, 1.0e-6f);
        ztest::drag (knob, { 10, 10 }, { 10, 400 });
        // 390 px down from 0.5 would end near -1.94, and the value stops at 0.
        EXPECT_FLOAT_EQ (knob.value, 0.0f);
    }

    TEST (KnobControl, DoubleClickReturnsToTheDefault)
    {
        zdaw::KnobControl knob ("PAN");
        knob.setSize (40, 50);
        int heard = 0;
        knob.onChange = [&] (float) { ++heard; };

        for (float def : { 0.5f, 0.0f, 1.0f, 1.7f, -2.0f })
        {
            // The value starts away from each tested default, so a double click that did nothing
            // would be noticed.
            knob.value = 0.3f;
            knob.defaultValue = def;
            heard = 0;
            ztest::click (knob, { 20, 20 }, 2);
            // Defaults outside the range are limited when they are applied: 1.7 gives 1 and -2
            // gives 0.
            EXPECT_FLOAT_EQ (knob.value, juce::jlimit (0.0f, 1.0f, def));
            // The press and release around the double click report nothing of their own, so the
            // owner hears one change.
            EXPECT_EQ (heard, 1) << def;
        }
    }

    TEST_F (LookTest, KnobShowsTheFormattedValueWhileDragging)
    {
        useTheme (0, 0.72f, false);
        zdaw::KnobControl knob ("DRIVE");
        knob.setSize (60, 60);
        knob.format = [] (float v) { return juce::String (juce::roundToInt (v * 100)) + "%"; };

        auto labelInk = [&]
        {
            auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
            int ink = 0;
            // Only the bottom 11 of the 60 rows are counted, where the label stands. The number of
            // inked pixels serves as a rough fingerprint of the text, without reading it.
            for (int y = 49; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            return ink;
        };
        const int label = labelInk();
        EXPECT_GT (label, 0);
        // There is no release before the next snapshot, since the value is shown only while the
        // knob is held.
        knob.mouseDown (ztest::mouseEvent (knob, { 30, 30 }, { 30, 30 }));
        const int formatted = labelInk();
        EXPECT_GT (formatted, 0);
        EXPECT_NE (formatted, label); // "50%" instead of "DRIVE"
    }

    TEST (Splitter, ReportsDragDistanceAlongItsAxisAndEveryGesture)
    {
        for (bool vertical : { true, false })
        {
            zdaw::Splitter split (vertical);
            split.setSize (vertical ? 6 : 200, vertical ? 200 : 6);
            std::vector<std::string> calls;
            split.onDown = [&] { calls.push_back ("down"); };
            split.onUp = [&] { calls.push_back ("up"); };
            split.onDoubleClick = [&] { calls.push_back ("double"); };
            split.onDrag = [&] (int d) { calls.push_back ("drag " + std::to_string (d)); };

            // The mouse moves 40 px right and 20 px up in two steps. A vertical splitter reads x
            // and reports 20 and 40, a horizontal one reads y and reports -10 and -20. The
            // distances count from the press, so an owner adds them to the size it had at onDown
            // and not to the current size.
            ztest::drag (split, { 3, 3 }, { 43, -17 }, 2);
            const std::vector<std::string> expected = vertical
                ? std::vector<std::string> { "down", "drag 20", "drag 40", "up" }
                : std::vector<std::string> { "down", "drag -10", "drag -20", "up" };
            EXPECT_EQ (calls, expected) << (vertical ? "vertical" : "horizontal");

            calls.clear();
            ztest::click (split, { 3, 3 }, 2);
            EXPECT_EQ (calls, (std::vector<std::string> { "down", "double", "up" }));
            EXPECT_EQ (split.getMouseCursor(), juce::MouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor
                                                                           : juce::MouseCursor::UpDownResizeCursor));
        }

        // Every callback is optional, so a whole drag and a double click must pass with none of
        // them set.
        zdaw::Splitter bare (true); // no callbacks set
        bare.setSize (6, 100);
        ztest::drag (bare, { 3, 3 }, { 30, 3 });
        ztest::click (bare, { 3, 3 }, 2);
    }

    TEST_F (LookTest, ScrollWrapShowsBarsOnlyWhereThePageIsBelowItsMinimum)
    {
        struct Case
        {
            int width, height;  // viewport
            int minW, minH;     // minimum (0, 0: none set)
            int pageW, pageH;   // page size after layout
            bool hBar, vBar;
        };
        // A bar takes 10 px from the other direction, which can call up the second bar. At 400 x
        // 405 the width is too small, the horizontal bar leaves 395 of the 400 px needed, and so
        // the vertical bar appears too. At 400 x 600 the remaining 590 is enough, and the page
        // takes all of it.
        const Case cases[] = {
            { 300, 200, 500, 400, 500, 400, true, true },     // too small both ways
            { 800, 600, 500, 400, 800, 600, false, false },   // larger: the page fills it exactly
            { 400, 600, 500, 400, 500, 590, true, false },    // only too narrow
            { 800, 300, 500, 400, 790, 400, false, true },    // only too low
            { 400, 405, 500, 400, 500, 400, true, true },     // the horizontal bar makes it too low
            { 505, 300, 500, 400, 500, 400, true, true },     // the vertical bar makes it too narrow
            { 500, 400, 500, 400, 500, 400, false, false },   // exactly the minimum
            { 640, 480, 0, 0, 640, 480, false, false },       // no minimum
        };
        for (const auto& c : cases)
        {
            // The page is declared before the wrap, which only refers to it, so it is still there
            // when the wrap is destroyed.
            juce::Component page;
            std::function<juce::Point<int>()> minSize;
            // Without a minimum the function stays empty, so the wrap has to test it before
            // calling.
            if (c.minW > 0)
                minSize = [&c] { return juce::Point<int> (c.minW, c.minH); };
            zdaw::ScrollWrap wrap (page, minSize);
            // Setting the size is enough to lay out the page; layout() is not called here.
            wrap.setSize (c.width, c.height);

            SCOPED_TRACE (testing::Message() << c.width << "x" << c.height << " min " << c.minW << "x" << c.minH);
            EXPECT_EQ (page.getWidth(), c.pageW);
            EXPECT_EQ (page.getHeight(), c.pageH);
            EXPECT_EQ (wrap.getHorizontalScrollBar().isVisible(), c.hBar);
            EXPECT_EQ (wrap.getVerticalScrollBar().isVisible(), c.vBar);
            EXPECT_EQ (wrap.getScrollBarThickness(), 10);
            EXPECT_EQ (wrap.getViewedComponent(), &page);
        }
    }

    TEST_F (LookTest, SplitterAtRestIsAThinLineWithDimDots)
    {
        for (int theme : { 0, 2 })
        {
            useTheme (theme);
            zdaw::Splitter split (true);
            split.setSize (9, 60);
            auto image = split.createComponentSnapshot (split.getLocalBounds(), true, 1.0f);
            const auto& p = zdaw::look().pal;
            // withAlpha replaces the alpha, so the bar is at 0.6 in both themes, even in theme 2
            // where lineColour() itself uses 0.75.
            const auto bar = (theme == 2 ? juce::Colours::white : p.line).withAlpha (0.6f);
            SCOPED_TRACE (testing::Message() << "theme " << theme);
            // The 1 px bar, full length (premultiplied pixels round a little).
            auto isBar = [&] (juce::Colour c)
            {
                // An alpha of 0.6 is stored as 153. Dividing a premultiplied channel by it again
                // turns one stored step into 255 / 153, about 1.7 steps, so the colour channels
                // get more room than the alpha.
                return std::abs (c.getAlpha() - bar.getAlpha()) <= 2 && std::abs (c.getRed() - bar.getRed()) <= 3
                       && std::abs (c.getGreen() - bar.getGreen()) <= 3 && std::abs (c.getBlue() - bar.getBlue()) <= 3;
            };
            EXPECT_TRUE (isBar (image.getPixelAt (4, 5)));
            EXPECT_TRUE (isBar (image.getPixelAt (4, 55)));
            EXPECT_EQ (image.getPixelAt (2, 5).getAlpha(), 0);              // nothing beside it
            // Column 3 lies beside the bar in column 4, so ink there can only come from a dot.
            // Dots 3 px high around y 30 and 37 leave row 33 empty.
            EXPECT_GT (image.getPixelAt (3, 30).getAlpha(), 0);             // a 3 px dot at the centre
            EXPECT_GT (image.getPixelAt (3, 37).getAlpha(), 0);             // and 7 px after it
            EXPECT_EQ (image.getPixelAt (3, 33).getAlpha(), 0);             // but not between
        }
    }

    TEST_F (LookTest, ScrollWrapFollowsANewMinimumAndTheThemeAtLayout)
    {
        struct Page : juce::Component
        {
            int resizes = 0;
            void resized() override { ++resizes; }
        } page;
        juce::Point<int> min (200, 100);
        zdaw::ScrollWrap wrap (page, [&] { return min; });
        wrap.setSize (400, 300);
        EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        // Only the difference counts, as the number of layouts needed for the first size is of no
        // interest here.
        const int resizes = page.resizes;
        wrap.layout(); // same sizes: the page is left alone
        EXPECT_EQ (page.resizes, resizes);

        // The lambda captures min by reference, so the wrap can read the new minimum, but it does
        // so only at its next layout.
        min = { 900, 100 };
        useTheme (1);
        wrap.layout();
        EXPECT_EQ (page.getWidth(), 900);
        // The page is now wider than the 400 px wrap, so the horizontal bar takes 10 of the 300 px
        // in height. The minimum height of 100 still fits, so there is no vertical bar.
        EXPECT_EQ (page.getHeight(), 290);
        // The scroll bars keep their colours as set values, so a theme change reaches them through
        // layout() and not through a repaint.
        EXPECT_EQ (wrap.getHorizontalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   zdaw::paletteFor (1).lime.withAlpha (0.55f));
        EXPECT_EQ (wrap.getHorizontalScrollBar().findColour (juce::ScrollBar::trackColourId),
                   juce::Colours::black.withAlpha (0.6f));
    }
}
