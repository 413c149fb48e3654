/*
 * Draws and handles three hand-painted controls: a page tab bar, a segmented selector and a button
 * that reports press and release separately. Each changes its own state on a mouse event, asks for
 * a repaint and then calls its callback if one is set, so a callback already sees the new state.
 * Painting works everything out from the current size and state and stores nothing. The tab bar
 * and the selector divide their width evenly and leave it to segmentAt() to turn a click into an
 * index.
 */
#include "instrument/ui/Tabs.h"
#include "platform/TextFit.h"

#include "instrument/ui/Controls.h"

namespace zui
{
    namespace
    {
        // Inset by half a pixel so that a 1 pixel outline, which is drawn centred on its path,
        // stays fully inside the component.
        juce::Rectangle<float> shrunkBody (const juce::Component& c)
        {
            return {0.5f, 0.5f, std::max ((float)c.getWidth() - 1.0f, 0.0f),
                    std::max ((float)c.getHeight() - 1.0f, 0.0f)};
        }

        // Rounds position and size separately, for the text calls that take whole pixels.
        juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
        {
            return {juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h)};
        }
    } // namespace

    //==============================================================================
    PageTabs::PageTabs() = default;
    PageTabs::~PageTabs() = default;

    void PageTabs::paint (juce::Graphics& g)
    {
        const auto b = shrunkBody (*this);
        g.setColour (fieldBg());
        g.fillRoundedRectangle (b, 5.0f);
        const int n = (int)tabs.size();
        // Leaves before the division by n. An empty bar therefore shows only its background,
        // without the outline.
        if (n == 0)
            return;

        // Each tab is an equal share with 2 pixels free at both sides. At a component width of 801
        // with 8 tabs, tw is 100, a cell is 96 wide and the second one starts at 102.5.
        const float tw = b.getWidth() / (float)n;
        const float cw = std::max (tw - 4.0f, 0.0f);
        const float ch = std::max (b.getHeight() - 4.0f, 0.0f);
        const float ct = b.getY() + 2.0f;
        g.setFont (uiFont (13.5f, true));
        for (int i = 0; i < n; ++i)
        {
            const auto& tab = tabs[(size_t)i];
            const float cx = b.getX() + 2.0f + (float)i * tw;
            // Compares page numbers, not positions, so the tabs may be in any order and none is
            // lit when current matches no tab.
            const bool selected = tab.page == current;
            if (selected)
            {
                g.setGradientFill (juce::ColourGradient (tab.colour.brighter (0.2f), cx, ct,
                                                         tab.colour.darker (0.4f), cx, ct + ch, false));
                g.fillRoundedRectangle (cx, ct, cw, ch, 4.0f);
            }
            g.setColour (selected ? juce::Colour (fixed::darkText) : Colours::text);
            zfit::drawFittedText (g, tab.label, roundedRect (cx, ct, cw, ch), juce::Justification::centred, 1,
                                  0.7f);
        }

        // divider counts the tabs to its left; 0 or n would put the line at an end of the bar, so
        // neither draws one. The line is 3 wide, centred on the boundary and painted over the
        // tabs.
        if (divider > 0 && divider < n)
        {
            g.setColour (Colours::text.withAlpha (0.6f));
            g.fillRect (b.getX() + (float)divider * tw - 1.5f, b.getY() + 4.0f, 3.0f,
                        std::max (b.getHeight() - 8.0f, 0.0f));
        }

        g.setColour (outlineCol());
        g.drawRoundedRectangle (b, 5.0f, 1.0f);
    }

    void PageTabs::mouseDown (const juce::MouseEvent& e)
    {
        const int i = segmentAt (e.x, getWidth(), (int)tabs.size());
        if (i < 0)
            return;
        const int page = tabs[(size_t)i].page;
        // A click on the page already showing is dropped, so onSelect reports changes only.
        if (page == current)
            return;
        current = page;
        repaint();
        if (onSelect)
            onSelect (page);
    }

    //==============================================================================
    SimpleSeg::SimpleSeg (const juce::StringArray& captions, juce::Colour c) : labels (captions), colour (c)
    {
    }
    SimpleSeg::~SimpleSeg() = default;

    void SimpleSeg::paint (juce::Graphics& g)
    {
        const auto b = shrunkBody (*this);
        g.setColour (fieldBg());
        g.fillRoundedRectangle (b, 4.0f);

        const int n = labels.size();
        // The max avoids dividing by zero when there are no captions; the frame is still drawn
        // then.
        const float sw = b.getWidth() / (float)std::max (n, 1);
        const float cw = std::max (sw - 4.0f, 0.0f);
        const float ch = std::max (b.getHeight() - 4.0f, 0.0f);
        const float ct = b.getY() + 2.0f;
        // The text grows with the cell up to 13: a component 25 high has cells of 20 and text of
        // 11.
        g.setFont (uiFont (std::min (0.55f * ch, 13.0f), true));
        for (int i = 0; i < n; ++i)
        {
            const float cx = b.getX() + 2.0f + (float)i * sw;
            const bool isSelected = i == selected;
            if (isSelected)
            {
                g.setGradientFill (juce::ColourGradient (colour.brighter (0.25f), cx, ct,
                                                         colour.darker (0.35f), cx, ct + ch, false));
                g.fillRoundedRectangle (cx, ct, cw, ch, 3.0f);
            }
            g.setColour (isSelected ? juce::Colour (fixed::darkText) : Colours::text.withAlpha (0.75f));
            zfit::drawFittedText (g, labels[i], roundedRect (cx, ct, cw, ch), juce::Justification::centred, 1,
                                  0.7f);
        }

        g.setColour (outlineCol());
        g.drawRoundedRectangle (b, 4.0f, 1.0f);
    }

    void SimpleSeg::mouseDown (const juce::MouseEvent& e)
    {
        const int i = segmentAt (e.x, getWidth(), labels.size());
        if (i < 0)
            return;
        if (i != selected)
        {
            selected = i;
            repaint();
        }
        // Called even when the segment was already selected, unlike PageTabs, so a handler must
        // cope with the same index twice in a row.
        if (onChange)
            onChange (i);
    }

    //==============================================================================
    HoldButton::HoldButton (const juce::String& text, juce::Colour c) : label (text), colour (c) {}
    HoldButton::~HoldButton() = default;

    // Acts on the press itself, not on a completed click. JUCE sends mouseUp to the component that
    // got the press even if the pointer has left it, so onRelease follows onPress there too.
    void HoldButton::mouseDown (const juce::MouseEvent&)
    {
        down = true;
        repaint();
        if (onPress)
            onPress();
    }

    void HoldButton::mouseUp (const juce::MouseEvent&)
    {
        down = false;
        repaint();
        if (onRelease)
            onRelease();
    }

    // Changes only the caption and the lit state, not a press in progress. Returning early when
    // nothing differs makes it cheap to call repeatedly with the current state.
    void HoldButton::show (const juce::String& newLabel, bool newLit)
    {
        if (label == newLabel && lit == newLit)
            return;
        label = newLabel;
        lit = newLit;
        repaint();
    }

    void HoldButton::paint (juce::Graphics& g)
    {
        // Held and lit look the same, so a lit button shows no change while it is pressed.
        const bool active = down || lit;
        const juce::Rectangle<float> r (2.0f, 2.0f, std::max ((float)getWidth() - 4.0f, 0.0f),
                                        std::max ((float)getHeight() - 4.0f, 0.0f));
        g.setColour (active ? colour.withAlpha (0.9f) : fieldBg());
        g.fillRoundedRectangle (r, 6.0f);
        if (active)
        {
            // The 3 pixel stroke is centred 1.5 outside the body, so the glow starts at the body's
            // edge and runs outwards without tinting the fill.
            g.setColour (colour.withAlpha (0.3f));
            g.drawRoundedRectangle (r.expanded (1.5f), 7.0f, 3.0f);
        }
        g.setColour (active ? colour : outlineCol());
        g.drawRoundedRectangle (r, 6.0f, 1.2f);

        g.setColour (active ? juce::Colour (fixed::darkText) : Colours::text);
        g.setFont (uiFont (std::min (0.32f * r.getHeight(), 14.0f), true));
        const auto area = roundedRect (r.getX() + 4.0f, r.getY() + 4.0f, std::max (r.getWidth() - 8.0f, 0.0f),
                                       std::max (r.getHeight() - 8.0f, 0.0f));
        // A caption with a line break keeps each of its two lines on one line, so it never
        // takes more than two.
        const auto lines = juce::StringArray::fromLines (label);
        // A caption without a line break may wrap onto two lines wherever it fits.
        if (lines.size() < 2)
        {
            zfit::drawFittedText (g, label, area, juce::Justification::centred, 2, 0.75f);
            return;
        }
        // The two lines meet at the vertical centre of the area. With a font height of 14, lineH
        // is 16, so around a centre of 30 they start at 14 and 30.
        const int lineH = juce::roundToInt (g.getCurrentFont().getHeight() * 1.15f);
        const int top = area.getCentreY() - lineH;
        zfit::drawFittedText (g, lines[0], area.withY (top).withHeight (lineH), juce::Justification::centred,
                              1, 0.75f);
        // Joins everything from the second line on, so a caption of three lines "A", "B", "C"
        // shows "A" above "B C".
        zfit::drawFittedText (g, lines.joinIntoString (" ", 1), area.withY (top + lineH).withHeight (lineH),
                              juce::Justification::centred, 1, 0.75f);
    }
} // namespace zui
