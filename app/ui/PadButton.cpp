/*
 * Draws a push pad and reports a click when the mouse is released inside it. At a scale of 1,
 * paint hashes what the face shows with faceKey, lets paintFace fill the kept picture if the hash,
 * the size or the text recording state differs, and copies that picture to the screen. At other
 * scales paintFace draws straight to the target. Because fields are set from outside without a
 * setter, the key is what notices their changes at the next paint.
 */
#include "app/ui/PadButton.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/core/Lang.h"
#include "app/ui/PictureKey.h"

namespace zdaw
{
    PadButton::PadButton (const juce::String& t) : text (t) {}

    PadButton::~PadButton() = default;

    void PadButton::mouseDown (const juce::MouseEvent&)
    {
        pressed = true;
        repaint();
    }

    void PadButton::mouseUp (const juce::MouseEvent& e)
    {
        // The pressed look ends wherever the release falls; only the click depends on the
        // position.
        pressed = false;
        repaint();
        // Last: the click may delete this pad.
        if (getLocalBounds().contains (e.getPosition()) && onClick)
            onClick();
    }

    juce::String PadButton::shownText (const juce::String& t)
    {
        auto shown = TR (t);
        // An unchanged text means that no translation was found. For "16 MATEN" the blank is at 2,
        // so "16" stays and " MATEN" is looked up with its leading blank, which also keeps the two
        // parts separated in the result.
        if (shown == t && t.containsChar (' ') && juce::CharacterFunctions::isDigit (t[0]))
        {
            const int blank = t.indexOfChar (' ');
            shown = t.substring (0, blank) + TR (t.substring (blank));
        }
        return shown;
    }

    // Whatever paintFace reads has to be hashed here too: a field left out could change while the
    // old picture stays on screen. The text recording state is not part of the key, so paint
    // compares it separately.
    uint64_t PadButton::faceKey() const
    {
        PictureKey key;
        key (getWidth());
        key (getHeight());
        key.lookAndLanguage();
        key (lit);
        key (led);
        key (pressed);
        key (translated);
        key (colour.getARGB());
        key (textColour.getARGB());
        key (fontSize);
        key.text (text);
        key (iconFilled);
        for (juce::Path::Iterator i (icon); i.next();)
        {
            key (i.elementType);
            for (const float v : { i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 })
                key (v);
        }
        return key.h;
    }

    void PadButton::paint (juce::Graphics& g)
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return;
        // Under a scale the face is drawn as it is, at the screen's pixels.
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        {
            paintFace (g);
            return;
        }
        const auto key = faceKey();
        if (! facePicture.isValid() || facePicture.getBounds() != getLocalBounds() || key != faceShows
            || faceTexts.taken() != zfit::recording())
        {
            // The image starts out cleared, so the margin and the rounded corners stay transparent
            // when it is copied.
            facePicture = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
            juce::Graphics fg (facePicture);
            // Has to live until paintFace has returned, since it covers the texts drawn there. The
            // replay after the copy runs for a fresh picture and a reused one alike.
            const zfit::KeptNotes::Keep keep (faceTexts);
            paintFace (fg);
            faceShows = key;
            ++faceRedraws;
        }
        g.drawImageAt (facePicture, 0, 0);
        faceTexts.replay();
    }

    void PadButton::paintFace (juce::Graphics& g)
    {
        const auto& l = look();
        const auto accent = colour.isTransparent() ? l.pal.lime : colour;

        const auto bounds = getLocalBounds().toFloat();
        const float w = juce::jmax (0.0f, bounds.getWidth() - 2.0f);
        const float h = juce::jmax (0.0f, bounds.getHeight() - 3.0f);
        // The margins leave room for the 1.5 px shift of a pressed pad. A pad of 60 x 40 gets a
        // face of 58 x 35.5 with radius 8; at 20 px high the face is 15.5 and the radius drops to
        // 3.875.
        const float faceHeight = h - juce::jmin (h, 1.5f);
        const float radius = juce::jmin (8.0f, faceHeight / 4.0f);
        const juce::Rectangle<float> face (bounds.getX() + 1.0f, bounds.getY() + 1.5f, w, faceHeight);

        // With an LED the face itself stays unlit and the bar shows the lit state.
        const bool drawnLit = lit && ! led;
        drawPad (g, face, drawnLit, accent, pressed, radius);

        const float shift = pressed ? 1.5f : 0.0f;
        auto area = face.translated (0.0f, shift);
        const auto ink = textColour.isTransparent() ? l.pal.text : textColour;
        // A lit face takes near-black ink, whatever textColour says.
        const auto content = drawnLit ? juce::Colour (0xff0b0c0f) : ink;

        if (led)
        {
            // Placed from the unshifted face, so the bar stays put while the icon and text move
            // down on a press.
            const juce::Rectangle<float> bar (face.getCentreX() - 8.0f, face.getBottom() - 7.0f, 16.0f, 3.0f);
            if (lit && l.glow)
            {
                g.setColour (accent.withAlpha (0.4f));
                g.fillRoundedRectangle (bar.getX() - 2.0f, bar.getY() - 2.0f, 20.0f, 7.0f, 2.0f);
            }
            g.setColour (lit ? accent : accent.withAlpha (0.15f));
            g.fillRoundedRectangle (bar, 1.5f);
            area.removeFromBottom (juce::jmin (8.0f, (float) getHeight()));
        }

        if (! icon.isEmpty())
        {
            const float boxX = text.isNotEmpty() ? face.getX() + 8.0f : face.getCentreX() - 8.0f;
            const juce::Rectangle<float> box (boxX, face.getCentreY() - 8.0f + shift, 16.0f, 16.0f);
            const auto placed = icon.getTransformToScaleToFit (box, true);
            g.setColour (content);
            if (iconFilled)
                g.fillPath (icon, placed);
            else
            {
                // The path is scaled before it is stroked, so the line stays 1.7 px wide whatever
                // size the icon was drawn at.
                juce::Path p (icon);
                p.applyTransform (placed);
                g.strokePath (p, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
            }
            // 26 px is the 8 px inset, the 16 px icon and a 2 px gap.
            if (text.isNotEmpty())
                area.removeFromLeft (juce::jmin (w, 26.0f));
        }

        if (text.isNotEmpty())
        {
            g.setColour (content);
            g.setFont (juce::Font (fontSize, juce::Font::bold));
            const auto textArea = area.withTrimmedLeft (3.0f).withWidth (juce::jmax (0.0f, area.getWidth() - 6.0f));
            // One line when it fits, else two, else a smaller font: the text stays whole.
            zfit::drawFitting (g, translated ? shownText (text) : text, textArea.toNearestInt().toFloat(),
                               juce::Justification::centred, 2);
        }
    }
}
