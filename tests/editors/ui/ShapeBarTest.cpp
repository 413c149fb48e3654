/*
 * Presses and drags on a bar with four aspects, each a switch with five stars beside it, and
 * checks the stored values, the number of onChange calls and the drawn colours. A press on a star
 * picks the aspect that later drags change, until a press elsewhere ends that. The positions come
 * from the bar's own rectangles, so the size has to be set before anything is pressed. The last
 * test is separate: it walks the note menus and checks their order, ids and texts.
 */
#include "editors/NoteMenus.h"
#include "editors/ShapeBar.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

namespace
{
    class ShapeBarTest : public ztest::PagesTest
    {
    protected:
        ShapeBarTest()
        {
            bar.setSize (612, 30); // title 52, four cells of 140
            bar.onChange = [this] { ++changes; };
        }

        // The default y is the middle of a bar 30 high, so a test that gives just an x hits the
        // switches and stars at half height.
        void press (float x, float y = 15.0f) { bar.mouseDown (ztest::mouseEvent (bar, { x, y }, { x, y })); }
        void dragTo (float x) { bar.mouseDrag (ztest::mouseEvent (bar, { x, 15.0f }, { x, 15.0f }, 1, true)); }

        // The x of star k (1..5) of an aspect's cell.
        float starX (int aspect, int k) const
        {
            // For clicking, the star rectangle is split into five equal parts and the middle of
            // part k is taken: star 4 lies at 3.5 fifths of the width.
            const auto r = bar.starRects[(size_t) aspect];
            return r.getX() + r.getWidth() / 5.0f * ((float) k - 0.5f);
        }

        float switchX (int aspect) const { return bar.switchRects[(size_t) aspect].getCentreX(); }

        zdaw::ShapeBar bar;
        int changes = 0;
    };
}

TEST_F (ShapeBarTest, LayoutFollowsTheWidthAndHeight)
{
    EXPECT_EQ (bar.title, "VORM");
    struct Case
    {
        int w, h;
        float cell, pad, unit;
    };
    // In the first row, what the stars get is the cell less the switch and 14 of spacing: 140 -
    // 59.4 - 14 = 66.6, shared over 5.4 units. In the last row the cell and the switch are 0,
    // which leaves -14, so the unit turns negative.
    const Case cases[] = {
        { 612, 30, 140.0f, 59.4f, 66.6f / 5.4f },
        { 1252, 30, 300.0f, 96.0f, 18.0f },    // the pad and the stars stop growing
        { 612, 12, 140.0f, 59.4f, 6.0f },       // a low bar: stars as high as the bar minus 6
        { 40, 30, 0.0f, 0.0f, -14.0f / 5.4f },  // narrower than the title: no cells
    };
    for (const auto& c : cases)
    {
        bar.layout ((float) c.w, (float) c.h);
        for (int i = 0; i < 4; ++i)
        {
            // In a bar narrower than the title the cells start at the bar's right edge, here 40,
            // instead of at 52.
            const float x = juce::jmin ((float) c.w, 52.0f) + (float) i * c.cell;
            EXPECT_FLOAT_EQ (bar.cellRects[(size_t) i].getX(), x) << c.w;
            EXPECT_NEAR (bar.switchRects[(size_t) i].getWidth(), c.pad, 1e-4) << c.w;
            EXPECT_FLOAT_EQ (bar.switchRects[(size_t) i].getY(), 3.0f);
            EXPECT_FLOAT_EQ (bar.switchRects[(size_t) i].getHeight(), (float) c.h - 6.0f);
            EXPECT_NEAR (bar.starRects[(size_t) i].getX(), x + c.pad + 6.0f, 1e-4) << c.w;
            // A negative unit must give a width of 0, not a rectangle that runs backwards.
            EXPECT_NEAR (bar.starRects[(size_t) i].getWidth(), juce::jmax (0.0f, 5.3f * c.unit), 1e-4) << c.w;
        }
    }
}

TEST_F (ShapeBarTest, SwitchesToggleAndStarsPickAndSwitchOn)
{
    press (switchX (0));
    EXPECT_TRUE (bar.on[0]);
    EXPECT_EQ (changes, 1);
    press (switchX (0));
    EXPECT_FALSE (bar.on[0]);
    EXPECT_EQ (changes, 2);

    // One press both lights the aspect and sets its stars, and still counts as a single change.
    press (starX (2, 4));
    EXPECT_TRUE (bar.on[2]);
    EXPECT_EQ (bar.stars[2], 4);
    EXPECT_EQ (bar.dragAspect, 2);
    EXPECT_EQ (changes, 3);

    // The same star again on a lit aspect changes nothing.
    press (starX (2, 4));
    EXPECT_EQ (changes, 3);

    // Dragging may leave the stars: the value stays within 1..5, on the aspect the press chose.
    dragTo (2000.0f);
    EXPECT_EQ (bar.stars[2], 5);
    dragTo (-50.0f);
    EXPECT_EQ (bar.stars[2], 1);
    // Aspect 0 lies to the left of aspect 2, so this is just another position before the first
    // star: aspect 2 stays at 1 and aspect 0 keeps its 3.
    dragTo (starX (0, 2));
    EXPECT_EQ (bar.stars[2], 1);
    EXPECT_EQ (bar.stars[0], 3);
    // Three drags add two calls: 4 to 5 and 5 to 1 are changes, the last one leaves 1 at 1.
    EXPECT_EQ (changes, 5);

    // A switch press ends the star drag: dragging afterwards changes no stars.
    press (switchX (3));
    EXPECT_EQ (bar.dragAspect, -1);
    dragTo (starX (3, 5));
    EXPECT_EQ (bar.stars[3], 3);
    EXPECT_TRUE (bar.on[3]);

    // A press on the title or between cells is nothing, and ends a drag.
    press (starX (1, 2));
    EXPECT_EQ (bar.stars[1], 2);
    press (10.0f);
    EXPECT_EQ (bar.dragAspect, -1);
    const int before = changes;
    dragTo (starX (1, 5));
    EXPECT_EQ (bar.stars[1], 2);
    EXPECT_EQ (changes, before);
}

TEST_F (ShapeBarTest, RectanglesAreHalfOpen)
{
    const auto sw = bar.switchRects[1];
    press (sw.getRight()); // the right edge is outside the switch: the gap before the stars
    EXPECT_FALSE (bar.on[1]);
    press (sw.getX());
    EXPECT_TRUE (bar.on[1]);
    // The aspect is on at this point, so a hit counted at the bottom edge would show as switching
    // it off.
    press (switchX (1), sw.getBottom()); // the bottom edge is outside too
    EXPECT_TRUE (bar.on[1]);

    const auto stars = bar.starRects[0];
    press (stars.getX());
    EXPECT_EQ (bar.stars[0], 1);
    // Just inside the right edge the position still has to round to star 5 and no further.
    press (stars.getRight() - 0.01f);
    EXPECT_EQ (bar.stars[0], 5);
    // Put back to 3, because the previous press left 5, the very value a wrongly counted hit would
    // give again.
    bar.stars[0] = 3;
    press (stars.getRight());
    EXPECT_EQ (bar.stars[0], 3);
}

TEST_F (ShapeBarTest, DrumBarIgnoresLengthAndMelody)
{
    bar.melodic = false;
    bar.on[1] = true; // stored but not available: drawn unlit
    press (switchX (1));
    press (starX (3, 5));
    // The stored state survives: a press on an unavailable aspect neither clears it nor reports a
    // change.
    EXPECT_TRUE (bar.on[1]);
    EXPECT_FALSE (bar.on[3]);
    EXPECT_EQ (bar.stars[3], 3);
    EXPECT_EQ (changes, 0);

    press (starX (2, 1));
    EXPECT_EQ (bar.stars[2], 1);
    EXPECT_TRUE (bar.on[2]);
    EXPECT_EQ (changes, 1);
}

TEST_F (ShapeBarTest, LitAspectsShowTheAccentAndDimmedOnesDoNot)
{
    useTheme (0);
    const auto accent = zdaw::look().pal.slot (7);
    bar.on = { true, true, false, false };
    bar.stars = { 5, 2, 3, 3 };

    auto colourAt = [this] (const juce::Image& image, int aspect, int k)
    {
        const auto r = bar.starRects[(size_t) aspect];
        // Finds the centre of a drawn star, which is not quite the middle of the fifth used for
        // clicking. The width is 5.3 units and the stars are 1.05 apart, the first at 0.55, so the
        // fifth lies at 0.55 + 4 * 1.05 = 4.75 units.
        const float unit = r.getWidth() / 5.3f;
        return image.getPixelAt ((int) (r.getX() + 0.55f * unit + 1.05f * unit * (float) (k - 1)), 15);
    };
    // Compares each channel with a margin of 40, so a small shift in the drawn colour still counts
    // as the accent.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
               && std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    auto melodic = ztest::saveSnapshot (bar, "ShapeBarMelodic", 612, 30);
    EXPECT_TRUE (near (colourAt (melodic, 0, 5), accent));
    EXPECT_TRUE (near (colourAt (melodic, 1, 2), accent));
    // Aspect 1 is on with two stars, so its third star is beyond the value and stays dim.
    EXPECT_FALSE (near (colourAt (melodic, 1, 3), accent));
    EXPECT_FALSE (near (colourAt (melodic, 2, 1), accent));

    bar.melodic = false;
    auto drum = ztest::saveSnapshot (bar, "ShapeBarDrum", 612, 30);
    EXPECT_TRUE (near (colourAt (drum, 0, 5), accent));
    EXPECT_FALSE (near (colourAt (drum, 1, 2), accent)); // length is on but not available
}

TEST_F (ShapeBarTest, NoteMenusListEveryToolUnderItsSubMenu)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Bestaand");
    zdaw::cliptools::addNoteMenus (menu, 100);

    juce::StringArray subs;
    juce::Array<int> ids;
    juce::StringArray texts;
    int separators = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        // Skips the plain item that was in the menu before the call, so just the added sub-menus
        // are counted.
        if (item.subMenu == nullptr)
            continue;
        subs.add (item.text);
        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
        {
            auto& s = sub.getItem();
            if (s.isSeparator)
            {
                ++separators;
                continue;
            }
            EXPECT_TRUE (s.isEnabled);
            EXPECT_FALSE (s.isTicked);
            ids.add (s.itemID);
            texts.add (s.text);
        }
    }
    EXPECT_EQ (subs.joinIntoString ("|"), "Kwantiseren|Transponeren|Velocity / gevoel|Lengte / tempo|Melodie");
    EXPECT_EQ (separators, 2);
    // Fatal on a wrong count, since the checks below index up to 29.
    ASSERT_EQ (ids.size(), 30);
    for (const int id : ids)
        EXPECT_TRUE (zdaw::cliptools::isTool (id - 100)) << id;
    EXPECT_EQ (ids[0], 101);
    EXPECT_EQ (texts[0], "1/4");
    EXPECT_EQ (ids[6], 107);
    EXPECT_EQ (texts[6], "Alleen begin (lengtes houden)");
    EXPECT_EQ (ids[13], 116);
    EXPECT_EQ (texts[13], "Naar de toonsoort van het project trekken");
    EXPECT_EQ (ids[29], 144);
    EXPECT_EQ (texts[29], "Dubbele noten opruimen");
    EXPECT_EQ (texts[27], "Spiegelen (melodie op z'n kop)");
}
