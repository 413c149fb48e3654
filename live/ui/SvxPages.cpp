/*
 * Shows a fixed Dutch summary of the program's tabs, with two buttons above it that open the data
 * folder and the web tool. The constructor sets the text and fonts once; after that only the
 * layout changes. The minimum height and the layout use the same margins, so a change to one set
 * of numbers must be made in the other as well.
 */
#include "live/ui/SvxPages.h"

#include "live/ui/SvxLinks.h"
#include "live/ui/SvxLook.h"

namespace svx
{
    InfoPage::InfoPage (Ctx& c) : Page (c)
    {
        addLabel (overview, overviewText(), 14.0f, zui::col::dim);
        overview.setJustificationType (juce::Justification::topLeft);
        // Replaces the font addLabel() set: the text lines up its columns with spaces, which needs
        // characters of equal width.
        overview.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));

        for (auto* b : { &folderButton, &webButton })
        {
            zui::styleButton (*b, zui::col::acc);
            addAndMakeVisible (b);
        }
        folderButton.onClick = [] { openDataFolder(); };
        webButton.onClick = [] { openWebTool(); };
    }

    InfoPage::~InfoPage() = default;

    juce::String InfoPage::versionText() { return "1.0"; }

    juce::String InfoPage::overviewText()
    {
        // One string per line, an empty one for a blank line. Entry names are padded to ten
        // characters so that the dashes stand under each other.
        const juce::StringArray lines {
            "Sorvantix " + versionText(),
            "",
            "SWITCHER  - program / preview, CUT, AUTO, T-bar, transities, keyers, FTB, USB-uitgang, macro's, ATEM REC en STREAM.",
            "AUDIO     - Fairlight-mixer: gain, balans, make-up, EQ, compressor en limiter per ingang en op de master (program out),",
            "           fader, ON / AFV / OFF, plus een meter (peak + LUFS) van de ATEM-audio op deze pc.",
            "MIDI      - je controller op alle knoppen en faders (MIDI leren), lampjes terug, MIDI clock voor AUTO BEAT.",
            "AUTO BEAT - camera's automatisch wisselen op de beat, naar de ATEM, naar Resolve of allebei.",
            "           Belang per camera met 1-5 sterren: bij \"Op belang\" volgt de schermtijd (%) de sterren.",
            "STREAM    - restream naar max 6 platforms (eerste optie: Blackmagic stream server) en PC REC.",
            "SCHERMEN  - live beeld van de ATEM (USB op Multiview) in vakjes; klik = preview, dubbelklik = program. Optioneel delen via VPN.",
            "           Eigen indeling: kies per vak ATEM preview/program/CAM of een netwerkcamera (bijv. Ring via Scrypted).",
            "RESOLVE   - belang-cut: maakt van een sync-tijdlijn een nieuwe ZavoCut-tijdlijn volgens de sterren (Workspace > Scripts).",
            "RESOLVE   - live multicam schakelen tijdens afspelen in DaVinci Resolve, ook via het mini-paneel dat altijd bovenop blijft.",
            "",
            "Instellingen staan in Documenten\\Sorvantix.",
        };
        return lines.joinIntoString ("\n");
    }

    void InfoPage::paint (juce::Graphics& g) { Page::paint (g); }

    int InfoPage::minimumHeight (int width) const
    {
        // Margin, upper panel, gap, room for the lower title, the text, room below it and margin:
        // 178 plus the text. With a text of 300 that is 478, and resized() then leaves the label
        // 478 - 8 - 110 - 10 - 50 = 300.
        return 4 + 110 + 10 + 36 + heightFor (overview, juce::jmax (0, width - 36)) + 14 + 4;
    }

    void InfoPage::resized()
    {
        const auto b = getLocalBounds();
        const int x = b.getX(), y = b.getY(), w = b.getWidth();
        // Every resize adds both panels again, so the old ones must go first or paint() would draw
        // them too.
        panels.clear();
        auto inner = b.reduced (4);
        const auto upper = inner.removeFromTop (110);
        panels.emplace_back (upper, "BESTANDEN: atem.xml, session.xml, style.xml, sorvantix-log.txt");
        // 30 at the full panel height of 110; on a page too low for that the panel comes out
        // shorter and the buttons shrink, down to nothing.
        const int buttonH = juce::jmax (0, upper.getHeight() - 80);
        folderButton.setBounds (x + 18, y + 70, 214, buttonH);
        webButton.setBounds (x + 240, y + 70, 214, buttonH);
        inner.removeFromTop (10);
        const auto lower = inner;
        panels.emplace_back (lower, "WAT ZIT ERIN");
        // The 50 is the 36 above the text plus the 14 below it.
        overview.setBounds (x + 18, lower.getY() + 36, juce::jmax (0, w - 36), juce::jmax (0, lower.getHeight() - 50));
    }
}
