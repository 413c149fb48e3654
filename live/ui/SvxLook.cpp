/*
 * Holds the process-wide palette and the drawing rules built on it. applyTheme replaces the
 * palette values, and Look::refresh copies them into the look-and-feel, so a theme change needs
 * both, in that order. Buttons store a role number rather than a colour and look the colour up
 * while painting, so they follow a new theme without being styled again. Labels that were given a
 * fixed colour do not, which is what retint is for. The alpha functions derive the opacities from
 * theme and panelAlpha at each call, so painting picks up a change at the next repaint.
 */
#include "live/ui/SvxLook.h"

#include "platform/Files.h"
#include "platform/Images.h"
#include "resources/QRTData.h"

namespace svx::zui
{
    int theme = 1;
    int dawTheme = -1;
    float panelAlpha = 0.35f;
    float bgDim = 0.30f;

    namespace col
    {
        // These values hold until applyTheme first runs. They are near the "Orange" row but not
        // equal to it: line and text differ.
        juce::Colour bg { 0xFF120C08 }, panel { 0xFF1E1510 }, line { 0xFF4A3424 }, text { 0xFFF3E6DA },
            dim { 0xFFC9B3A0 }, acc { 0xFFFF9F1C }, red { 0xFFFF3D3D }, green { 0xFF35D65A },
            blue { 0xFF3DA5FF }, btn { 0xFF2E2219 };
    }

    namespace
    {
        struct ThemeColours
        {
            // The table rows below are filled by position, so this field order and the columns
            // must change together. It differs from the order in which the palette colours are
            // declared.
            const char* name;
            juce::uint32 bg, panel, line, text, dim, acc, green, btn, red;
        };

        // The four themes; every theme sets blue 0xFF3DA5FF.
        constexpr ThemeColours themes[themeCount] = {
            { "Classic", 0xFF0E0F12, 0xFF23262C, 0xFF3A3E46, 0xFFD9DDE3, 0xFFA4AAB4, 0xFFFF8A3D, 0xFF35D65A, 0xFF2B2F36, 0xFFFF3D3D },
            { "Orange", 0xFF120C08, 0xFF1E1510, 0xFF6B4A33, 0xFFF6EBE0, 0xFFC9B3A0, 0xFFFF9F1C, 0xFF35D65A, 0xFF2E2219, 0xFFFF3D3D },
            { "Delta17", 0xFF000000, 0xFF000000, 0xCCFFFFFF, 0xFFFFFFFF, 0xFFD0D0D0, 0xFFC6FF3D, 0xFFC6FF3D, 0xFF101010, 0xFFFF4040 },
            { "Zavo Groen", 0xFF0A0E0A, 0xFF141A14, 0xFF2B3A2A, 0xFFE6F4E3, 0xFFA9C2A5, 0xFF38FD14, 0xFF2EE66B, 0xFF1D251D, 0xFFFF3D3D },
        };

        float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }
    }

    // An index out of range gives the nearest theme: 9 yields "Zavo Groen" and -1 yields
    // "Classic".
    juce::String themeName (int n) { return themes[juce::jlimit (0, themeCount - 1, n)].name; }

    // Only the global values change here. A caller that wants to use retint has to copy the old
    // colours before this call, as they are overwritten.
    void applyTheme (int n)
    {
        theme = juce::jlimit (0, themeCount - 1, n);
        const auto& t = themes[theme];
        col::red = juce::Colour (0xFFFF3D3D);
        col::blue = juce::Colour (0xFF3DA5FF);
        col::bg = juce::Colour (t.bg);
        col::panel = juce::Colour (t.panel);
        col::line = juce::Colour (t.line);
        col::text = juce::Colour (t.text);
        col::dim = juce::Colour (t.dim);
        col::acc = juce::Colour (t.acc);
        col::green = juce::Colour (t.green);
        col::btn = juce::Colour (t.btn);
        col::red = juce::Colour (t.red);
    }

    void retint (juce::Component& root, const juce::Colour* from, const juce::Colour* to, int count)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&root))
        {
            // A label without a colour of its own reports the one from its look-and-feel, so it
            // can match as well and then gets a fixed colour.
            const auto current = label->findColour (juce::Label::textColourId);
            for (int i = 0; i < count; ++i)
                if (from[i] == current)
                {
                    label->setColour (juce::Label::textColourId, to[i]);
                    // The first match has to win because a palette may hold the same colour twice:
                    // in "Delta17" the accent and green are equal, so the order of from decides
                    // which replacement is used.
                    break;
                }
        }
        // Goes through the whole tree below root, whether or not the component itself is a label.
        for (auto* child : root.getChildren())
            retint (*child, from, to, count);
    }

    // The colour is compared with the current palette, so pass one of the col values as it is now.
    // A colour that matches none of the roles becomes 0, the accent.
    void styleButton (juce::TextButton& b, juce::Colour c)
    {
        int role = 0;
        if (c == col::red)
            role = 1;
        else if (c == col::green && c != col::acc)
            role = 2;
        else if (c == col::blue)
            role = 3;
        b.getProperties().set ("role", role);
        b.setClickingTogglesState (false);
    }

    // A button that never went through styleButton has no such property and counts as accent.
    int roleOf (const juce::Button& b) { return (int) b.getProperties().getWithDefault ("role", 0); }

    juce::Colour roleColour (int role)
    {
        switch (role)
        {
            case 1: return col::red;
            case 2: return col::green;
            case 3: return col::blue;
            default: return col::acc;
        }
    }

    // With panelAlpha at 0.35 this gives 0.70; the limits keep fields readable however transparent
    // the panels are. Theme 2 uses a fixed value.
    float fieldAlpha() { return theme == 2 ? 0.45f : juce::jlimit (0.55f, 1.0f, panelAlpha + 0.35f); }
    // The same rule with a higher base: panelAlpha 0.35 gives 0.80.
    float unlitButtonAlpha() { return theme == 2 ? 0.55f : juce::jlimit (0.6f, 1.0f, panelAlpha + 0.45f); }
    // Theme 2 never fills panels above 0.15, but a lower panelAlpha still counts.
    float panelFillAlpha() { return theme == 2 ? juce::jmin (0.15f, panelAlpha) : panelAlpha; }
    // With panelAlpha at 0.35 the result is 0.55, or 0.35 in theme 2. In theme 2 a panelAlpha of
    // 0.10 falls under the general rule and gives 0.30.
    float headerAlpha() { return clamp01 (theme == 2 && panelAlpha > 0.15f ? 0.35f : panelAlpha + 0.2f); }

    juce::Colour litTextColour (juce::Colour face)
    {
        return face.getPerceivedBrightness() > 0.55f ? juce::Colours::black : juce::Colours::white;
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title)
    {
        const auto rf = r.toFloat();
        g.setColour (col::panel.withAlpha (clamp01 (panelFillAlpha())));
        g.fillRoundedRectangle (rf, 10.0f);
        g.setColour (col::line);
        // Half a pixel inwards puts the one pixel line on whole pixels instead of smearing it over
        // two.
        g.drawRoundedRectangle (rf.getX() + 0.5f, rf.getY() + 0.5f, juce::jmax (0.0f, rf.getWidth() - 1.0f),
                                juce::jmax (0.0f, rf.getHeight() - 1.0f), 10.0f, 1.0f);
        if (title.isNotEmpty())
        {
            g.setColour (col::acc);
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            // The title gets at most 16 pixels of height and less in a low panel: a height of 20
            // leaves 8, and 12 or less leaves 0.
            zfit::drawText (g, title, r.getX() + 12, r.getY() + 6, juce::jmax (0, r.getWidth() - 24),
                            juce::jmax (0, juce::jmin (16, r.getHeight() - 12)), juce::Justification::topLeft,
                            true);
        }
    }

    juce::Image fitPhotoWidth (const juce::Image& image)
    {
        if (! image.isValid() || image.getWidth() <= maxPhotoWidth)
            return image;
        // Keeps the proportions: 4000 x 3000 becomes 2720 x 2040. The cast to double avoids
        // integer division and overflow.
        const int h = juce::roundToInt ((double) image.getHeight() * maxPhotoWidth / image.getWidth());
        // A very wide, flat image could round to a height of 0, so at least one row is kept.
        return image.rescaled (maxPhotoWidth, juce::jmax (1, h), juce::Graphics::highResamplingQuality);
    }

    juce::Image defaultPhoto()
    {
        // The resource is read with the size the table gives it, not a size written down here.
        static const juce::Image photo =
            fitPhotoWidth (zplat::decodeImage (QRTData::default_bg_jpg, (size_t) QRTData::default_bg_jpgSize));
        return photo;
    }

    juce::Image loadPhoto (const juce::File& file)
    {
        if (! zplat::isRegularFile (file))
            return {};
        juce::MemoryBlock data;
        // The size is tested before loading, so a file above 256 MiB is never read into memory.
        if (file.getSize() > 256 * 1024 * 1024 || ! file.loadFileAsData (data))
            return {};
        return fitPhotoWidth (zplat::decodeImage (data.getData(), data.getSize()));
    }

    // The colour table is filled at once, so a new Look already matches the palette of that
    // moment.
    Look::Look() { refresh(); }
    Look::~Look() = default;

    void Look::refresh()
    {
        const auto fa = fieldAlpha();
        const auto black = juce::Colours::black;
        // The table is rebuilt from the palette on each call and must not become static, or it
        // would keep the colours of the first theme.
        const std::pair<int, juce::Colour> table[] = {
            { juce::ResizableWindow::backgroundColourId, col::bg },
            { juce::TextButton::buttonColourId, col::btn },
            { juce::TextButton::buttonOnColourId, col::acc },
            { juce::TextButton::textColourOffId, col::text },
            { juce::TextButton::textColourOnId, black },
            { juce::Label::textColourId, col::text },
            { juce::TextEditor::backgroundColourId, black.withAlpha (fa) },
            { juce::TextEditor::textColourId, col::text },
            { juce::TextEditor::outlineColourId, col::line },
            { juce::TextEditor::focusedOutlineColourId, col::acc },
            { juce::ComboBox::backgroundColourId, black.withAlpha (fa) },
            { juce::ComboBox::textColourId, col::text },
            { juce::ComboBox::outlineColourId, col::line },
            { juce::ComboBox::arrowColourId, col::acc },
            { juce::PopupMenu::backgroundColourId, col::panel },
            { juce::PopupMenu::textColourId, col::text },
            { juce::PopupMenu::highlightedBackgroundColourId, col::acc },
            { juce::PopupMenu::highlightedTextColourId, black },
            { juce::Slider::thumbColourId, col::acc },
            { juce::Slider::trackColourId, col::acc.withAlpha (0.6f) },
            { juce::Slider::backgroundColourId, black.withAlpha (fa) },
            { juce::Slider::textBoxTextColourId, col::text },
            { juce::Slider::textBoxOutlineColourId, col::line },
            { juce::Slider::textBoxBackgroundColourId, black.withAlpha (fa) },
            { juce::ToggleButton::textColourId, col::text },
            { juce::ToggleButton::tickColourId, col::acc },
            { juce::ToggleButton::tickDisabledColourId, col::dim },
            { juce::AlertWindow::backgroundColourId, col::panel },
            { juce::AlertWindow::textColourId, col::text },
            { juce::AlertWindow::outlineColourId, col::acc },
            { juce::DocumentWindow::textColourId, col::text },
        };
        for (const auto& [id, colour] : table)
            setColour (id, colour);
    }

    void Look::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool down)
    {
        const bool on = b.getToggleState();
        // A lit button shows the full colour of its role; an unlit one is see-through and gives no
        // hint of its role.
        auto base = on ? roleColour (roleOf (b)) : col::btn.withAlpha (unlitButtonAlpha());
        if (! b.isEnabled())
            base = base.withMultipliedAlpha (0.4f);
        // Pressed goes before hover, since a button under the mouse is usually both.
        if (down)
            base = base.darker (0.3f);
        else if (highlighted)
            base = base.brighter (0.15f);

        const auto bounds = b.getLocalBounds().toFloat();
        const juce::Rectangle<float> r (bounds.getX() + 1.5f, bounds.getY() + 1.5f, juce::jmax (0.0f, bounds.getWidth() - 3.0f),
                                        juce::jmax (0.0f, bounds.getHeight() - 3.0f));
        if (on)
        {
            // The face was inset by 1.5 pixels on each side, so this glow reaches exactly to the
            // component's edge without being cut off.
            g.setColour (base.withAlpha (0.35f));
            g.fillRoundedRectangle (r.expanded (1.5f), 7.0f);
        }
        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.12f), r.getY(), base.darker (0.18f), r.getBottom()));
        g.fillRoundedRectangle (r, 6.0f);
        if (on)
        {
            g.setColour (base.brighter (0.5f));
            // The framework paints the background before the text, so the colour set here, chosen
            // for the face just computed, is in place when the text is drawn.
            b.setColour (juce::TextButton::textColourOnId, litTextColour (base));
        }
        else
            g.setColour (col::line);
        g.drawRoundedRectangle (r, 6.0f, 1.2f);
    }

    juce::Font Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
    {
        // The font grows with the button up to 16: a height of 30 gives 12.6, and the cap is
        // reached from about 38 pixels.
        return juce::Font (juce::jmin (0.42f * (float) buttonHeight, 16.0f), juce::Font::bold);
    }

    void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        const auto font = getTextButtonFont (button, button.getHeight());
        g.setFont (font);
        g.setColour (zfit::buttonTextColour (button));
        // The lines the text asks for (at least two), in a smaller font where the button is small.
        const auto text = button.getButtonText();
        const int lines = juce::jmax (2, juce::StringArray::fromLines (text).size());
        const auto box = zfit::buttonTextBox (button, font);
        // A button too narrow to leave a text box is drawn without text.
        if (box.getWidth() > 0)
            zfit::drawFitting (g, text, box.toFloat(), juce::Justification::centred, lines);
    }
}
