/*
 * Lays out and draws a panel with a video screen, a block of buttons and a help text. The
 * constructor makes the buttons from a label list, and a separate table of rows decides where each
 * one sits; the button index ties the two together. On each resize, computeLayout turns the bounds
 * into rectangles, which go to the child components, while the help rectangle is kept for paint.
 * Clicks are not handled here.
 */
#include "video/VideoPanel.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"

namespace zdaw
{
    namespace
    {
        // The buttons' labels in member order.
        const char* const labels[] = { "VIDEO TOEVOEGEN...", "MONTAGE OP DE BEAT...", "KNIP ELKE MAAT", "ELKE 2 MATEN",
                                       "ELKE 4 MATEN",       "GELUID UIT VIDEO",      "< 1 TEL",        "1 TEL >",
                                       "GROOT SCHERM",       "LENGTE = VIDEO" };

        // The four rows of buttons, with their widths; none wider than the first two of them, so
        // the panel beside a screen in the dock has every button whole.
        struct Cell
        {
            int button;
            int width;
        };
        // Built on the first call and shared after that. A button left out of this table keeps an
        // empty rectangle and so never shows.
        const std::vector<std::vector<Cell>>& rows()
        {
            using B = VideoPanel::ButtonIndex;
            static const std::vector<std::vector<Cell>> table {
                { { B::add, 180 }, { B::montage, 200 } },
                { { B::cut1, 130 }, { B::cut2, 120 }, { B::cut4, 120 } },
                { { B::back, 90 }, { B::forward, 90 }, { B::fit, 140 } },
                { { B::sound, 180 }, { B::bigScreen, 140 } },
            };
            return table;
        }

        // Four rows take 4 x 40 + 3 x 8 = 184 pixels; with the 8 pixel margins above and below and
        // helpGap, the help gets room only in a panel taller than 208.
        constexpr int rowHeight = 40;
        constexpr int rowGap = 8;
        constexpr int buttonGap = 6;
        constexpr int screenGap = 14;
        constexpr int helpGap = 8;
    }

    const char* const VideoPanel::helpText =
        "Sleep MP4 / MOV naar de tijdlijn. KNIP = de geselecteerde clip in stukken op de maat. MONTAGE = kies een paar "
        "video's: elke paar maten een ander shot (willekeurig). < 1 TEL > = beeld een tel verschuiven tegen de muziek. "
        "NAAR RESOLVE zet de video ook op V1/V2.";

    VideoPanel::VideoPanel (DawEngine& e, VideoPlayer& player) : engine (e), screen (&player, false)
    {
        // The index picks both label and button, so a new ButtonIndex value needs its label at the
        // same position.
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            buttons[i] = std::make_unique<PadButton> (labels[i]);
            buttons[i]->fontSize = 10.5f;
            addAndMakeVisible (*buttons[i]);
        }
        addAndMakeVisible (screen);
    }

    VideoPanel::~VideoPanel() = default;

    VideoPanel::Layout VideoPanel::computeLayout (juce::Rectangle<int> bounds)
    {
        Layout l;
        // Each trim is capped by what the one before left: a width of 15 loses 10, then 5, and
        // ends at 0, not below.
        auto area = bounds.withTrimmedLeft (juce::jmin (10, bounds.getWidth()));
        area = area.withTrimmedRight (juce::jmin (10, area.getWidth()));
        area = area.withTrimmedTop (juce::jmin (8, area.getHeight()));
        area = area.withTrimmedBottom (juce::jmin (8, area.getHeight()));
        const int w = area.getWidth();
        const int h = area.getHeight();

        // The screen gives way to the buttons' widest row, down to a third of the width.
        int widest = 0;
        for (const auto& row : rows())
        {
            int sum = buttonGap * juce::jmax (0, (int) row.size() - 1);
            for (const auto& cell : row)
                sum += cell.width;
            widest = juce::jmax (widest, sum);
        }
        // With the widest row at 180 + 6 + 200 = 386, a w of 600 and h of 234 give min (416, 300,
        // 200) = 200, which leaves exactly 386 beside the gap. Below that width the screen holds
        // its third and the buttons at the row's end shrink.
        l.screen =
            area.removeFromLeft (juce::jmin (h * 16 / 9, w / 2, juce::jmax (w / 3, w - screenGap - widest)));
        area.removeFromLeft (juce::jmin (screenGap, area.getWidth()));

        bool firstRow = true;
        for (const auto& row : rows())
        {
            if (! firstRow)
                area.removeFromTop (juce::jmin (rowGap, area.getHeight()));
            firstRow = false;
            auto line = area.removeFromTop (juce::jmin (rowHeight, area.getHeight()));
            bool firstCell = true;
            for (const auto& cell : row)
            {
                if (! firstCell)
                    line.removeFromLeft (juce::jmin (buttonGap, line.getWidth()));
                firstCell = false;
                // Stored by button index, not by place in the table, so resized can match
                // rectangles to buttons. Once the line is used up, the remaining cells get no
                // width.
                l.buttons[(size_t) cell.button] = line.removeFromLeft (juce::jmin (cell.width, line.getWidth()));
            }
        }
        area.removeFromTop (juce::jmin (helpGap, area.getHeight()));
        l.help = area;
        return l;
    }

    void VideoPanel::resized()
    {
        const auto l = computeLayout (getLocalBounds());
        screen.setBounds (l.screen);
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (l.buttons[i]);
        helpArea = l.help;
    }

    void VideoPanel::paint (juce::Graphics& g)
    {
        juce::ignoreUnused (engine);
        g.setColour (look().pal.dim);
        g.setFont (11.0f);
        zfit::drawFittedText (g, TR (helpText), helpArea, juce::Justification::topLeft, 4);
    }
}
