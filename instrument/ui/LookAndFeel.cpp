/*
 * Paints buttons, toggles, menus, combo boxes, sliders, knobs and message boxes through the
 * callbacks JUCE makes on a look and feel. The constructor sets the default colours and the
 * drawing methods mostly ask the component for its colour, so one set on a single control takes
 * effect. Boolean properties on a component ("fader", "bipolar", "solid") select a variant, while
 * the members theme and panelAlpha change how button faces and knobs are painted. Message boxes
 * made here are also remembered in alerts, so that the destructor can detach those still open.
 */
#include "instrument/ui/LookAndFeel.h"
#include "platform/AlertText.h"
#include "platform/TextFit.h"

#include <algorithm>

namespace zui
{
    namespace
    {
        // A component that has not set the property counts as false and gets the plain variant.
        bool property (const juce::Component& c, const char* name)
        {
            return static_cast<bool> (c.getProperties().getWithDefault (name, false));
        }

        // A rectangle reduced on every side, never below zero size.
        juce::Rectangle<float> inset (juce::Rectangle<float> r, float by)
        {
            // The size stops at zero: a width of 10 inset by 1.5 becomes 7, a width of 2 becomes 0
            // rather than -1. The origin still moves by the full amount.
            return {r.getX() + by, r.getY() + by, std::max (r.getWidth() - 2.0f * by, 0.0f),
                    std::max (r.getHeight() - 2.0f * by, 0.0f)};
        }

        // Only sets the fill, so the shape has to be filled before another colour is set. Both
        // gradient points share x, which makes the colour change with height alone.
        void verticalGradient (juce::Graphics& g, juce::Colour top, float y0, juce::Colour bottom, float y1,
                               float x)
        {
            g.setGradientFill (juce::ColourGradient (top, x, y0, bottom, x, y1, false));
        }

        // The light cap of the faders: gradient body and a dark line across its middle.
        void fillCap (juce::Graphics& g, juce::Rectangle<float> cap, float corner, float cx, float p,
                      float half)
        {
            verticalGradient (g, juce::Colour (0xffeef0f3), cap.getY(), juce::Colour (0xff9aa0a8),
                              cap.getBottom(), cx);
            g.fillRoundedRectangle (cap, corner);
            // Both callers centre the cap on p, so a line at p crosses its middle. The half length
            // stays inside the cap: 18 of 22 px for the fader, 8 of 11 px for the small slider.
            g.setColour (juce::Colour (0xff22252a));
            g.drawLine (cx - half, p, cx + half, p, 1.0f);
        }
    } // namespace

    // These are defaults, which a colour set on a component overrides. The results of fieldBg and
    // outlineCol are taken once here, whereas the drawing methods call them again at each paint.
    LookAndFeel::LookAndFeel()
    {
        setColour (juce::ComboBox::backgroundColourId, fieldBg());
        setColour (juce::ComboBox::textColourId, Colours::text);
        setColour (juce::ComboBox::outlineColourId, outlineCol());
        setColour (juce::PopupMenu::backgroundColourId, juce::Colour (fixed::menuBg));
        setColour (juce::PopupMenu::textColourId, Colours::text);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (fixed::menuHighlight));
        setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
        setColour (juce::PopupMenu::headerTextColourId, Colours::seq);
        // This value also serves as a marker: drawButtonBackground compares a button's colour with
        // it to find the buttons that kept the default face, so both places must use the same
        // constant.
        setColour (juce::TextButton::buttonColourId, juce::Colour (fixed::buttonFace));
        setColour (juce::TextButton::textColourOffId, Colours::text);
        setColour (juce::AlertWindow::backgroundColourId, juce::Colour (fixed::alertBg));
        setColour (juce::AlertWindow::textColourId, Colours::text);
        setColour (juce::TextEditor::backgroundColourId, fieldBg());
        setColour (juce::TextEditor::textColourId, Colours::text);
        setColour (juce::TextEditor::outlineColourId, outlineCol());
        setColour (juce::TextEditor::focusedOutlineColourId, Colours::filter);
    }

    // JUCE requires that no component still uses a look and feel when it is destroyed. Entries
    // that read as null have no window left to detach.
    LookAndFeel::~LookAndFeel()
    {
        // A message box still open keeps its place on screen in the framework's look.
        for (auto& alert : alerts)
            if (alert != nullptr)
                alert->setLookAndFeel (nullptr);
    }

    void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
    {
        const auto b = inset (button.getLocalBounds().toFloat(), 1.0f);
        // The colour passed in by JUCE is ignored and the face is looked up by its id, so the
        // toggle state does not change it.
        auto f = button.findColour (juce::TextButton::buttonColourId);
        // A button that was given its own colour skips this and keeps it whatever the theme or
        // panel opacity.
        if (f == juce::Colour (fixed::buttonFace))
        {
            // Theme 2 goes before the panel opacity. Otherwise the face stays 0.4 more opaque than
            // the panel, within 0.5 to 1: a panelAlpha of 0.3 gives 0.7, and 0.05 gives 0.5.
            if (theme == 2)
                f = juce::Colours::black.withAlpha (0.3f);
            else if (panelAlpha < 1.0f)
                f = f.withAlpha (juce::jlimit (0.5f, 1.0f, panelAlpha + 0.4f));
        }
        // The two states add up: a button pressed under the mouse is brightened first and then
        // darkened.
        if (highlighted)
            f = f.brighter (0.15f);
        if (down)
            f = f.darker (0.2f);

        verticalGradient (g, f.brighter (0.1f), b.getY(), f.darker (0.25f), b.getBottom(), b.getX());
        g.fillRoundedRectangle (b, 4.0f);

        // The hover outline takes precedence over the theme's outline.
        if (highlighted)
            g.setColour (Colours::seq.withAlpha (0.6f));
        else
            g.setColour (theme == 2 ? juce::Colours::white.withAlpha (0.8f)
                                    : juce::Colour (fixed::buttonOutline));
        g.drawRoundedRectangle (b, 4.0f, 1.0f);
    }

    // The same size for any button height. drawButtonText sets its own font, so changing this one
    // does not change the text painted there.
    juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
    {
        return uiFont (12.5f, true);
    }

    void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        g.setColour (button.findColour (juce::TextButton::textColourOffId));
        g.setFont (uiFont (13.0f, true));
        zfit::drawText (g, button.getButtonText(), button.getLocalBounds(), juce::Justification::centred,
                        true);
    }

    // The whole button is a tile with its text inside, in place of a tick box with a label; the
    // tick colour becomes the colour of the lit face.
    void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
    {
        const auto r = inset (button.getLocalBounds().toFloat(), 1.5f);
        const auto t = button.findColour (juce::ToggleButton::tickColourId);
        const bool on = button.getToggleState();

        g.setColour (fieldBg());
        g.fillRoundedRectangle (r, 4.0f);

        if (on)
        {
            // The glow reaches 1 px beyond r and still ends half a pixel inside the bounds,
            // because r was inset by 1.5. It is painted before the face, which covers its middle.
            g.setColour (t.withAlpha (0.25f));
            g.fillRoundedRectangle (r.expanded (1.0f), 5.0f);
            const auto face = inset (r, 1.5f);
            verticalGradient (g, t.brighter (0.3f), face.getY(), t.darker (0.3f), face.getBottom(),
                              face.getX());
            g.fillRoundedRectangle (face, 3.0f);
        }

        g.setColour (highlighted ? t.withAlpha (0.7f) : outlineCol());
        g.drawRoundedRectangle (r, 4.0f, 1.0f);

        g.setColour (on ? juce::Colour (fixed::darkText) : Colours::dimText);
        // The text follows the tile's height up to a limit of 13: a button 20 px high leaves a
        // tile of 17 and text of about 10.5, and from about 21 px of tile the limit holds.
        g.setFont (uiFont (std::min (0.62f * r.getHeight(), 13.0f), true));
        zfit::drawText (g, button.getButtonText(), r, juce::Justification::centred, true);
    }

    // Only the body is painted; the position of the tip is ignored, so the bubble has no arrow.
    void LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                  const juce::Rectangle<float>& body)
    {
        g.setColour (juce::Colour (fixed::bubbleBg));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (Colours::filter.withAlpha (0.7f));
        g.drawRoundedRectangle (body, 4.0f, 1.0f);
    }

    juce::Font LookAndFeel::getPopupMenuFont()
    {
        return uiFont (14.0f, false);
    }

    void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
    {
        if (isSeparator)
        {
            // The line is one pixel high in the middle of the row: a row 9 px high gives 4.5 - 0.5
            // = 4 px above it and 4 below.
            auto r = area.reduced (5, 0);
            r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
            g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
            g.fillRect (r.removeFromTop (1));
            return;
        }

        // An item's own colour replaces the menu's text colour, but not on a highlighted row,
        // which uses the highlight's text colour. An inactive row is not highlighted and is
        // painted at half opacity.
        const auto colour = textColour == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColour;
        auto r = area.reduced (1);
        if (isHighlighted && isActive)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (r);
            g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
        }
        else
            g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

        // The side margin shrinks in narrow menus: a 60 px row gets 60 / 20 = 3 px, and from 100
        // px on it is 5.
        r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
        auto font = getPopupMenuFont();
        // The font may take at most the row height divided by 1.3. A 20 px row leaves 18 after the
        // 1 px reduction, so the limit is about 13.8 and a font 14 high is shrunk slightly.
        const auto maxFontHeight = (float) r.getHeight() / 1.3f;
        if (font.getHeight() > maxFontHeight)
            font.setHeight (maxFontHeight);
        g.setFont (font);

        // This strip is taken off whether or not there is an icon or tick, so the texts of plain
        // and ticked rows start at the same x. A row with an icon moves its text in by half a
        // strip more, and the icon takes precedence over the tick.
        const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
        if (icon != nullptr)
        {
            icon->drawWithin (g, iconArea,
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
            r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
        }
        else if (isTicked)
        {
            const auto tick = getTickShape (1.0f);
            g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
        }

        if (hasSubMenu)
        {
            // The arrow is sized from the unshrunk menu font. Its strip is cut from the right of r
            // first, so that the text below is laid out clear of it.
            const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
            const auto x = (float) r.removeFromRight ((int) arrowH).getX();
            const auto halfH = (float) r.getCentreY();
            juce::Path path;
            path.startNewSubPath (x, halfH - arrowH * 0.5f);
            path.lineTo (x + arrowH * 0.6f, halfH);
            path.lineTo (x, halfH + arrowH * 0.5f);
            g.strokePath (path, juce::PathStrokeType (2.0f));
        }

        r.removeFromRight (3);
        zfit::drawFittedText (g, text, r, juce::Justification::centredLeft, 1);
        // The shortcut shares the item's rectangle but is aligned right. It is drawn in a smaller
        // copy, narrowed to 95 %.
        if (shortcutKeyText.isNotEmpty())
        {
            auto small = font;
            small.setHeight (small.getHeight() * 0.75f);
            small.setHorizontalScale (0.95f);
            g.setFont (small);
            zfit::drawText (g, shortcutKeyText, r, juce::Justification::centredRight, true);
        }
    }

    void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
    {
        // The name starts 12 px in and ends 4 px before the right edge. It sits at the bottom of
        // the upper 80 % of the area, so a 25 px header keeps 5 px free below its text.
        g.setFont (getPopupMenuFont().boldened());
        g.setColour (findColour (juce::PopupMenu::headerTextColourId));
        zfit::drawFittedText (g, sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                              (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
    }

    void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
    {
        const auto a = box.findColour (juce::ComboBox::arrowColourId);
        // Half a pixel in on each side, so that the 1 px outline, which is centred on the edge,
        // covers whole pixels instead of blurring over two.
        const juce::Rectangle<float> r (0.5f, 0.5f, std::max ((float)width - 1.0f, 0.0f),
                                        std::max ((float)height - 1.0f, 0.0f));
        g.setColour (property (box, "solid") ? juce::Colour (fixed::menuBg) : fieldBg());
        g.fillRoundedRectangle (r, 4.0f);

        // The argument true counts the children as well: the text label covers most of the box,
        // and without it the hover outline would go out over the text.
        g.setColour (box.isMouseOver (true) ? a.withAlpha (0.8f) : outlineCol());
        g.drawRoundedRectangle (r, 4.0f, 1.0f);

        const float w = (float)width, h = (float)height;
        juce::Path arrow;
        // Placed from the right edge, ignoring the button area JUCE passes in. It spans w - 16 to
        // w - 8, and positionComboBoxText ends the label where it begins.
        arrow.addTriangle (w - 16.0f, h / 2.0f - 2.0f, w - 8.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f + 3.0f);
        g.setColour (a);
        g.fillPath (arrow);
    }

    juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
    {
        return uiFont (12.5f, true);
    }

    void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // The label ends at 6 + width - 22 = width - 16, the arrow's left edge: in a 100 px box
        // the text has 6 to 84 and the arrow 84 to 92. Change these numbers together with those in
        // drawComboBox.
        label.setBounds (6, 1, box.getWidth() - 22, box.getHeight() - 2);
        label.setFont (getComboBoxFont (box));
    }

    // Each variant paints its track, fill and handle itself. pos is the handle's position in
    // pixels along the track, not the slider's value, and the minimum and maximum positions are
    // ignored.
    void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                        float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
    {
        const auto c = slider.findColour (juce::Slider::trackColourId);
        const float fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;

        // Tested before the plain vertical style, which would otherwise catch the faders too.
        if (style == juce::Slider::LinearVertical && property (slider, "fader"))
        {
            const float cx = fx + fw / 2.0f;
            const juce::Rectangle<float> track (cx - 4.0f, fy + 6.0f, 8.0f, fh - 12.0f);
            g.setColour (fieldBg());
            g.fillRoundedRectangle (track, 4.0f);
            // Below 12 px of height the track's bottom lies above its top; the inner maximum keeps
            // the limits in the order jlimit needs.
            const float p = juce::jlimit (track.getY(), std::max (track.getY(), track.getBottom()), pos);
            g.setColour (c.withAlpha (0.85f));
            // A fader fills from the handle down to the bottom, as a level: at y 0 and height 112
            // the track runs from 6 to 106, and a pos of 56 fills its lower half.
            g.fillRoundedRectangle ({cx - 4.0f, p, 8.0f, std::max (track.getBottom() - p, 0.0f)}, 4.0f);
            g.setColour (outlineCol());
            g.drawRoundedRectangle (track, 4.0f, 1.0f);
            fillCap (g, {cx - 22.0f, p - 9.0f, 44.0f, 18.0f}, 3.0f, cx, p, 18.0f);
            return;
        }

        if (style == juce::Slider::LinearVertical)
        {
            const float cx = fx + fw / 2.0f;
            const juce::Rectangle<float> track (cx - 3.0f, fy + 4.0f, 6.0f, std::max (fh - 8.0f, 0.0f));
            g.setColour (fieldBg());
            g.fillRoundedRectangle (track, 3.0f);
            // A plain vertical slider fills from the middle instead, towards either side: with a
            // track from 4 to 104 the middle is 54, so a pos of 29 fills 29 to 54 and a pos of 79
            // fills 54 to 79. The line drawn across marks that middle.
            const float mid = track.getCentreY();
            const float p = juce::jlimit (track.getY(), track.getBottom(), pos);
            g.setColour (c);
            g.fillRoundedRectangle ({cx - 3.0f, std::min (p, mid), 6.0f, std::abs (p - mid)}, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.drawLine (cx - 8.0f, mid, cx + 8.0f, mid, 1.0f);
            fillCap (g, {cx - 11.0f, p - 5.0f, 22.0f, 10.0f}, 2.5f, cx, p, 8.0f);
            return;
        }

        if (style == juce::Slider::LinearBarVertical)
        {
            const juce::Rectangle<float> body (fx, fy, fw, fh);
            g.setColour (fieldBg());
            g.fillRoundedRectangle (body, 4.0f);
            // The bar's height comes from the value through the slider's own mapping, skew
            // included, and not from pos. At y 0 and height 104, ih is 100, so a proportion of
            // 0.25 puts the top at 2 + 100 - 25 = 77 and leaves a fill of 25 px.
            const auto q = (float)slider.valueToProportionOfLength (slider.getValue());
            const float ih = std::max (fh - 4.0f, 0.0f);
            const float top = fy + 2.0f + ih - ih * q;
            g.setGradientFill (
                juce::ColourGradient (c.withAlpha (0.85f), fx, top, c.withAlpha (0.25f), fx, fy + fh, false));
            g.fillRoundedRectangle (
                {fx + 2.0f, top, std::max (fw - 4.0f, 0.0f), std::max (fy + 2.0f + ih - top, 0.0f)}, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawLine (fx + 3.0f, fy + fh / 2.0f, fx + fw - 3.0f, fy + fh / 2.0f, 1.0f);
            g.setColour (outlineCol());
            g.drawRoundedRectangle (body, 4.0f, 1.0f);
            // The number is painted over the fill, so above 55 % it changes from the text colour
            // to the field's background colour to stand out from it.
            g.setColour (q > 0.55f ? fieldBg() : Colours::text);
            g.setFont (uiFont (14.0f, true));
            zfit::drawText (g, slider.getTextFromValue (slider.getValue()),
                            juce::Rectangle<float> (fx, fy, fw, ih), juce::Justification::centredBottom,
                            true);
            return;
        }

        // Styles not caught above all end up here and are painted as a horizontal track, filled
        // from the middle to the handle: for a track from 2 to 102 the middle is 52, so a pos of
        // 77 fills 52 to 77.
        const float cy = fy + fh / 2.0f;
        const juce::Rectangle<float> track (fx + 2.0f, cy - 3.0f, std::max (fw - 4.0f, 0.0f), 6.0f);
        g.setColour (fieldBg());
        g.fillRoundedRectangle (track, 3.0f);
        const float mid = fx + 2.0f + (fw - 4.0f) / 2.0f;
        const float p = juce::jlimit (track.getX(), track.getRight(), pos);
        g.setColour (c);
        g.fillRoundedRectangle ({std::min (p, mid), cy - 3.0f, std::abs (p - mid), 6.0f}, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawLine (mid, cy - 6.0f, mid, cy + 6.0f, 1.0f);
        g.setColour (juce::Colour (0xffe6e9ee));
        g.fillRoundedRectangle ({p - 3.0f, cy - 8.0f, 6.0f, 16.0f}, 2.0f);
    }

    void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                        float start, float end, juce::Slider& slider)
    {
        // The 3 px margin leaves room for the dark rim of the ring, whose outer edge lies at r +
        // 1.
        const float r = (float)std::min (width, height) * 0.5f - 3.0f;
        // A knob under 18 px on its shorter side is not painted. The limit also keeps the body
        // radius kr positive: r = 6 gives a ring of 2.5 and kr = 0.5.
        if (r < 6.0f)
            return;
        const auto c = slider.findColour (juce::Slider::rotarySliderFillColourId);
        const bool bipolar = property (slider, "bipolar");

        const float cx = (float)x + (float)width * 0.5f;
        const float cy = (float)y + (float)height * 0.5f;
        // The ring is 13 % of the radius but at least 2.5 px: r = 30 gives 3.9. ar is the middle
        // of the stroke, set so that the outer edge of the ring falls on r.
        const float tw = std::max (0.13f * r, 2.5f);
        const float ar = r - 0.5f * tw;
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;

        juce::Path back;
        back.addCentredArc (cx, cy, ar, ar, 0.0f, start, end, true);
        g.setColour (theme == 2 ? juce::Colours::white.withAlpha (0.25f) : juce::Colour (0xff0b0c0e));
        // Stroked 2 px wider first, so that the narrower stroke on top leaves a rim of 1 px on
        // both sides.
        g.strokePath (back, juce::PathStrokeType (2.0f + tw, joint, cap));
        g.setColour (juce::Colour (0xff30343b));
        g.strokePath (back, juce::PathStrokeType (tw, joint, cap));

        // Angles are radians clockwise from the top. With start 4 and end 8, a pos of 0.75 gives
        // 7: the arc then runs from 4 to 7, or from 6 to 7 on a bipolar knob, which is anchored
        // halfway.
        const float va = start + pos * (end - start);
        const float anchor = bipolar ? (start + end) / 2.0f : start;
        // With no length to show the arc is left out, since its rounded ends would still paint a
        // dot at the anchor.
        if (std::abs (va - anchor) > 0.01f)
        {
            juce::Path arc;
            // On a bipolar knob the value can lie on either side of the anchor, so the two angles
            // are sorted to run the arc upwards.
            arc.addCentredArc (cx, cy, ar, ar, 0.0f, std::min (va, anchor), std::max (va, anchor), true);
            g.setColour (c.withAlpha (0.22f));
            // The wide faint stroke is the glow and goes under the solid one.
            g.strokePath (arc, juce::PathStrokeType (2.4f * tw, joint, cap));
            g.setColour (c);
            g.strokePath (arc, juce::PathStrokeType (tw, joint, cap));
        }

        // The body ends 3 px inside the ring's inner edge, r - tw: r = 30 gives a kr of 23.1.
        const float kr = r - tw - 3.0f;
        const float pw = std::max (0.13f * kr, 2.0f);
        // The pointer is built upright around the origin, then turned and only then moved to the
        // centre; moved first, it would swing around the component's corner. Upright is also the
        // arc's zero angle, so the pointer meets the end of the arc.
        const auto turn = juce::AffineTransform::rotation (va).translated (cx, cy);

        // Theme 2 has an outline and a pointer in the knob's colour, and returns before the solid
        // body is painted.
        if (theme == 2)
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.drawEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr, 1.4f);
            juce::Path pointer;
            pointer.addRoundedRectangle (-0.5f * pw, 2.0f - kr, pw, 0.55f * kr, 0.5f * pw);
            g.setColour (c);
            g.fillPath (pointer, turn);
            return;
        }

        // The shadow is the body's circle 2.5 px lower. Painted first, it shows only as an edge
        // below the body.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (cx - kr, cy - kr + 2.5f, 2.0f * kr, 2.0f * kr);
        verticalGradient (g, juce::Colour (0xff5a606b), cy - kr, juce::Colour (0xff1d1f24), cy + kr, cx);
        g.fillEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);
        const float capR = 0.8f * kr;
        verticalGradient (g, juce::Colour (0xff3a3f47), cy - capR, juce::Colour (0xff23262c), cy + capR, cx);
        g.fillEllipse (cx - capR, cy - capR, 2.0f * capR, 2.0f * capR);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr, 1.0f);
        juce::Path pointer;
        // Starts 2 px inside the rim and runs half the radius towards the centre: with kr = 20 it
        // spans -18 to -8 before it is turned.
        pointer.addRoundedRectangle (-0.5f * pw, 2.0f - kr, pw, 0.5f * kr, 0.5f * pw);
        g.setColour (juce::Colours::white.withAlpha (0.92f));
        g.fillPath (pointer, turn);
    }

    juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
    {
        // The base class sets the label up and the slider takes ownership of it; only the font
        // differs.
        auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
        label->setFont (uiFont (12.0f, true));
        return label;
    }

    juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
    {
        return uiFont (13.0f, true);
    }

    //==============================================================================
    namespace
    {
        // The window wraps its message only between words: a word wider than a line (a path, an
        // address, a server's answer) is broken into pieces that fit.
        constexpr float alertWidestWord = 400.0f;
    } // namespace

    juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1,
                                                       const juce::String& button2,
                                                       const juce::String& button3,
                                                       juce::MessageBoxIconType iconType, int numButtons,
                                                       juce::Component* associatedComponent)
    {
        // The message is broken before the window is made, because the window takes its size from
        // the text it is given. The font must be the one the message is shown in, or the pieces
        // would be measured wrongly.
        auto* alert = juce::LookAndFeel_V2::createAlertWindow (
            title, zfit::breakLongWords (message, getAlertWindowMessageFont(), alertWidestWord), button1, button2,
            button3, iconType, numButtons, associatedComponent);
        // The buttons were measured in the look the window was made in: measured again in this
        // one, and the window laid out anew by the change of look.
        juce::Array<juce::TextButton*> buttons;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);
        const auto widths = getWidthsForTextButtons (*alert, buttons);
        // widths has the order of buttons, so the same index serves both. The sizes must be set
        // before the change of look below, which lays the window out from them.
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setSize (widths[i], getAlertWindowButtonHeight());
        alert->setLookAndFeel (this);
        // Entries of windows already gone are dropped first, so the list does not grow with each
        // box shown.
        alerts.erase (
            std::remove_if (alerts.begin(), alerts.end(), [] (const auto& a) { return a == nullptr; }),
            alerts.end());
        alerts.emplace_back (alert);
        // The caller gets the window to run and delete; alerts only keeps track of it for the
        // destructor.
        return alert;
    }

    void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                    const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
    {
        // The frame, the background and the icon as the framework draws them; the texts follow,
        // readable: below 10 px they are cut rather than shrunk further.
        juce::TextLayout none;
        // An empty layout goes to the framework, so that it paints no message of its own under the
        // one drawn next from the real layout.
        juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, none);
        zfit::drawAlertTexts (g, alert, layout, 10.0f);
    }
} // namespace zui
