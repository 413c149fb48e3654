/*
 * Builds one button per entry of helpChapters() and shows the title of the chosen chapter. The
 * button order equals the chapter order, so a single index serves the list, the buttons and
 * `chapter`. Both the constructor and the buttons go through showChapter(), which keeps that index
 * in range for paint().
 */
#include "app/standins/HelpView.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    const std::vector<HelpChapter>& helpChapters()
    {
        // Built once, on the first call, and kept until the program ends, so the returned
        // reference stays valid.
        static const std::vector<HelpChapter> chapters = [] {
            const char* titles[] = { "SNEL STARTEN", "ARRANGE EN CLIPS", "PIANO ROLL EN PATRONEN",
                                     "OPNEMEN EN METRONOOM", "RENDEREN EN EXPORTEREN", "KANAAL: EQ, COMP, EFFECTEN",
                                     "TEMPO EN TEMPOWISSELINGEN", "SAMENWERKEN (MIDI, ANDERE DAW)",
                                     "MIXER, FX EN SIDECHAIN", "ZAVOKICK", "ZAVO AI", "ZAVO AI LEERT", "ZAVO MASTER",
                                     "VIDEO, RESOLVE EN RESOLUME", "LIVE, SESSION EN CONTROLLERS", "SNELTOETSEN" };
            std::vector<HelpChapter> list;
            for (auto* t : titles)
                list.push_back ({ t, {} });
            return list;
        }();
        return chapters;
    }

    HelpView::HelpView()
    {
        const auto& chapters = helpChapters();
        for (size_t i = 0; i < chapters.size(); ++i)
        {
            auto b = std::make_unique<PadButton> (chapters[i].title);
            b->fontSize = 10.5f;
            // The index is captured by value, because the loop variable is gone by the time of a
            // click.
            b->onClick = [this, i] { showChapter ((int) i); };
            addAndMakeVisible (*b);
            chapterButtons.push_back (std::move (b));
        }
        // Comes after the loop, since it can only light a button that already exists.
        showChapter (0);
    }

    HelpView::~HelpView() = default;

    void HelpView::showChapter (int index)
    {
        // With sixteen chapters, 99 becomes 15 and -3 becomes 0.
        chapter = juce::jlimit (0, (int) helpChapters().size() - 1, index);
        for (size_t i = 0; i < chapterButtons.size(); ++i)
        {
            const bool lit = (int) i == chapter;
            // Only buttons whose state changes are repainted, at most the old and the new one.
            if (chapterButtons[i]->lit != lit)
            {
                chapterButtons[i]->lit = lit;
                chapterButtons[i]->repaint();
            }
        }
        repaint();
    }

    void HelpView::refreshAdvice()
    {
        // The old list is always replaced, so without a provider it ends up empty; of a longer
        // answer the first four stay.
        advice = adviceProvider ? adviceProvider() : std::vector<Advice> {};
        if (advice.size() > 4)
            advice.resize (4);
    }

    void HelpView::resized()
    {
        auto r = getLocalBounds().reduced (12);
        auto column = r.removeFromLeft (260);
        for (auto& b : chapterButtons)
        {
            // Each button takes 32 pixels with its gap, 512 for all sixteen; in a lower window the
            // last ones get whatever height is left, down to none.
            b->setBounds (column.removeFromTop (28));
            column.removeFromTop (4);
        }
    }

    void HelpView::paint (juce::Graphics& g)
    {
        // 280 is the 12 margin, the 260 button column and a gap of 8, matching resized().
        standin::paintPage (g, getLocalBounds().withTrimmedLeft (280), helpChapters()[(size_t) chapter].title);
    }
}
