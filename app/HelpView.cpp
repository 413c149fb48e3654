/*
 * Shows the manual's chapters beside a list of advice cards for the open project. The constructor
 * makes one button per chapter and showChapter fills the text box. refreshAdvice fetches the cards
 * from adviceProvider, rebuilds their buttons when needed and repaints; resized stores the areas
 * that paintAdvice draws into. A timer repeats the refresh only while the view and all its parents
 * are visible, which updateShown decides from the view's own callbacks and the Ancestors listener.
 */
#include "app/HelpView.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "app/ui/StudioLogo.h"

namespace zdaw
{
    HelpView::HelpView()
    {
        const auto& chapters = helpChapters();
        for (size_t i = 0; i < chapters.size(); ++i)
        {
            auto b = std::make_unique<PadButton> (chapters[i].title);
            b->fontSize = 10.5f;
            b->onClick = [this, i] { showChapter ((int) i); };
            addAndMakeVisible (*b);
            chapterButtons.push_back (std::move (b));
        }
        chapterText.setMultiLine (true, true);
        chapterText.setReadOnly (true);
        chapterText.setCaretVisible (false);
        chapterText.setScrollbarsShown (true);
        chapterText.setFont (juce::Font (14.0f));
        addAndMakeVisible (chapterText);
        refreshButton.fontSize = 10.5f;
        refreshButton.onClick = [this] { refreshAdvice(); };
        addAndMakeVisible (refreshButton);
        // Comes last, since it lights a chapter button and fills the text box, which both have to
        // be set up by then.
        showChapter (0);
    }

    HelpView::~HelpView()
    {
        stopTimer();
        // The parents can outlive this view, so the listener has to leave them before it is
        // destroyed.
        ancestors.clear();
    }

    // An index out of range is clamped to the nearest chapter. Colours and translation are read
    // anew on each call, so showing the current chapter again also takes over a changed theme or
    // language.
    void HelpView::showChapter (int index)
    {
        const auto& chapters = helpChapters();
        chapter = juce::jlimit (0, (int) chapters.size() - 1, index);
        for (size_t i = 0; i < chapterButtons.size(); ++i)
        {
            const bool lit = (int) i == chapter;
            if (chapterButtons[i]->lit != lit)
            {
                chapterButtons[i]->lit = lit;
                chapterButtons[i]->repaint();
            }
        }

        const auto& l = look();
        const auto outline = l.theme == 2 ? juce::Colours::white.withAlpha (0.16f) : l.pal.line.withAlpha (0.45f);
        chapterText.setColour (juce::TextEditor::backgroundColourId, cardFill());
        chapterText.setColour (juce::TextEditor::textColourId, l.pal.text);
        chapterText.setColour (juce::TextEditor::outlineColourId, outline);
        // The focused outline gets the same colour, so a click in the read-only text does not
        // change its border.
        chapterText.setColour (juce::TextEditor::focusedOutlineColourId, outline);
        // Text already in the box keeps the colour it was given: apply the new one to all of it.
        chapterText.applyColourToAllText (l.pal.text, true);
        chapterText.setText (TR (chapters[(size_t) chapter].body), juce::dontSendNotification);
        // A long chapter opens at its beginning, whatever position the previous one was scrolled
        // to.
        chapterText.setCaretPosition (0);
        chapterText.moveCaretToTop (false);
    }

    void HelpView::refreshAdvice()
    {
        // Without a provider the list is empty, and paintAdvice shows its "nothing to report"
        // line.
        auto fresh = orderedAdvice (adviceProvider ? adviceProvider() : std::vector<Advice> {});
        const bool changed = ! sameAdviceTitles (fresh, advice);
        // The shown list is replaced in any case, so changed texts show at the next paint.
        advice = std::move (fresh);

        // This runs on every timer tick, so buttons are kept while the titles and their number
        // stay the same. Rebuilding each time would destroy a button under the mouse, between its
        // press and its release.
        if (changed || actionButtons.size() != advice.size())
        {
            actionButtons.clear();
            for (size_t i = 0; i < advice.size(); ++i)
            {
                const auto& card = advice[i];
                auto b = std::make_unique<PadButton> (card.actionLabel.isNotEmpty() ? card.actionLabel : "DOE HET");
                b->fontSize = 10.5f;
                b->lit = true;
                // The button keeps its own copy of the action: a later refresh may replace the list.
                b->onClick = [this, action = card.action] {
                    // The action may close or delete this view, so the view is checked after the
                    // action and again when the delay is over. The refresh waits until the click
                    // has returned, because it can destroy the very button whose callback is
                    // running.
                    juce::Component::SafePointer<HelpView> safe (this);
                    if (action)
                        action();
                    if (safe != nullptr)
                        later (afterClickMs, [safe] {
                            if (safe != nullptr)
                                safe->refreshAdvice();
                        });
                };
                addChildComponent (*b);
                // A card without an action still gets a button, only a hidden one. That keeps
                // actionButtons, advice and the card areas on the same index.
                b->setVisible ((bool) card.action);
                actionButtons.push_back (std::move (b));
            }
            // The number of cards sets the height of the panel, so the whole view is laid out
            // again; this also gives the new buttons their bounds.
            resized();
        }
        repaint();
    }

    // Works from its arguments alone and cuts the area in a fixed order: heading, chapter column,
    // then advice above chapter text. Each cut takes from what the previous one left, so changing
    // the order moves everything after it.
    HelpLayout HelpView::computeLayout (juce::Rectangle<int> bounds, int chapters, int cards)
    {
        HelpLayout out;
        auto area = bounds.reduced (18, 14);
        const int contentRight = area.getRight();
        area.removeFromTop (34);
        const int remaining = area.getHeight();

        auto column = area.removeFromLeft (HelpLayout::columnWidth);
        for (int i = 0; i < chapters; ++i)
            out.chapterButtons.push_back (column.removeFromTop (HelpLayout::rowHeight).reduced (0, 2));

        area.removeFromLeft (20);
        auto right = area;
        // Room for at least one card is kept, so the line shown without advice has its place. The
        // panel never grows past the height that is left; with many cards it can take all of it
        // and leave the chapter text none.
        const int panelHeight = juce::jmin (remaining, HelpLayout::cardHeight * juce::jmax (1, cards) + 34);
        out.advicePanel = right.removeFromTop (panelHeight);
        out.refreshButton = { contentRight - 110, out.advicePanel.getY(), 110, 24 };
        right.removeFromTop (12);
        out.chapterText = right;

        auto rows = out.advicePanel.withTrimmedTop (HelpLayout::headingHeight);
        for (int i = 0; i < cards; ++i)
        {
            // Once the rows run out, the remaining cards get a height of zero but are still added,
            // so the lists keep one entry per card.
            const auto card = rows.removeFromTop (HelpLayout::cardHeight).reduced (0, 3);
            out.cards.push_back (card);
            // The button takes the right 150 px of the card. paintAdvice leaves the same 150 px
            // out of its text width, so the two numbers have to change together.
            auto button = card.withLeft (juce::jmax (card.getX(), card.getRight() - 150));
            out.cardButtons.push_back (button.reduced (10, 18));
        }
        return out;
    }

    void HelpView::resized()
    {
        const auto l = computeLayout (getLocalBounds(), (int) chapterButtons.size(), (int) advice.size());
        for (size_t i = 0; i < chapterButtons.size(); ++i)
            chapterButtons[i]->setBounds (l.chapterButtons[i]);
        panelArea = l.advicePanel;
        cardAreas = l.cards;
        refreshButton.setBounds (l.refreshButton);
        chapterText.setBounds (l.chapterText);
        for (size_t i = 0; i < actionButtons.size() && i < l.cardButtons.size(); ++i)
            actionButtons[i]->setBounds (l.cardButtons[i]);
    }

    void HelpView::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        g.fillAll (pal.panel2.withAlpha (0.95f));

        const auto logo = studioLogo();
        if (logo.isValid())
            g.drawImageWithin (logo, 18, 12, 30, 30, juce::RectanglePlacement::centred);

        auto text = [&g] (const juce::String& s, juce::Colour c, juce::Font f, juce::Rectangle<int> r) {
            g.setColour (c);
            g.setFont (f);
            zfit::drawText (g, TR (s), r, juce::Justification::centredLeft, false);
        };
        text ("ZAVO", pal.text, juce::Font (18.0f, juce::Font::bold), { 56, 12, 60, 30 });
        text ("HULP", pal.lime, juce::Font (18.0f, juce::Font::bold), { 106, 12, 90, 30 });
        text ("de handleiding, met advies voor het project dat nu open staat (F1 = open / dicht)", pal.dim,
              juce::Font (11.0f), { 180, 12, 800, 30 });

        paintAdvice (g);
    }

    void HelpView::paintAdvice (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        const auto panel = panelArea;
        g.setColour (pal.lime);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        zfit::drawText (g, TR ("ACTIEF ADVIES VOOR DIT PROJECT"),
                        juce::Rectangle<int> (panel.getX(), panel.getY(), 400, 24),
                        juce::Justification::centredLeft, false);

        if (advice.empty())
        {
            g.setColour (pal.dim);
            g.setFont (juce::Font (12.0f));
            zfit::drawText (g, TR ("Niets te melden: alles ziet er goed uit."),
                            juce::Rectangle<int> (panel.getX(), panel.getY() + 30, panel.getWidth(), 40),
                            juce::Justification::centredLeft, false);
            return;
        }

        // The areas come from the last layout, so both lengths bound the loop.
        for (size_t i = 0; i < advice.size() && i < cardAreas.size(); ++i)
        {
            const auto& card = advice[i];
            const auto r = cardAreas[i];
            if (r.getHeight() <= 0)
                continue;
            const auto accent = card.urgent() ? pal.red : pal.lime;
            const auto rf = r.toFloat();
            g.setColour (cardFill());
            g.fillRoundedRectangle (rf, 8.0f);
            g.setColour (accent.withAlpha (0.6f));
            g.drawRoundedRectangle (rf, 8.0f, 1.2f);
            g.setColour (accent);
            g.fillRoundedRectangle ((float) r.getX(), (float) r.getY() + 8.0f, 4.0f,
                                    (float) juce::jmax (0, r.getHeight() - 16), 2.0f);

            const int x = r.getX() + 14;
            // 14 px on either side and the 150 px button column come off the width.
            const int w = juce::jmax (0, r.getWidth() - 28 - 150);
            int y = r.getY() + 6;
            // left is the height still free inside the card, and each line takes its part of it.
            // An area 58 px high starts with 46: the title takes 20, the text 18, and 8 remain for
            // the alternatives. In a lower card the later lines shrink first, and the alternatives
            // drop out at zero.
            int left = r.getHeight() - 12;
            const int titleH = juce::jmin (20, left);
            g.setColour (pal.text);
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            zfit::drawText (g, TR (card.title), x, y, w, titleH, juce::Justification::centredLeft, true);
            y += titleH;
            left -= titleH;

            const int textH = juce::jmax (0, juce::jmin (18, left));
            g.setColour (pal.text.withAlpha (0.8f));
            g.setFont (juce::Font (11.0f));
            zfit::drawFittedText (g, TR (card.text), x, y, w, textH, juce::Justification::centredLeft, 1);
            y += textH;
            left -= textH;

            if (! card.alternatives.isEmpty() && left > 0)
            {
                juce::StringArray pieces;
                for (const auto& a : card.alternatives)
                    pieces.add (TR (a));
                g.setColour (pal.dim);
                g.setFont (juce::Font (10.5f));
                zfit::drawFittedText (g, TR ("Alternatief: ") + pieces.joinIntoString (TR ("   of   ")), x, y,
                                      w, left, juce::Justification::centredLeft, 1);
            }
        }
    }

    //==============================================================================
    void HelpView::visibilityChanged() { updateShown(); }

    // The view now has other parents, so the listeners move to the new chain before visibility is
    // judged again.
    void HelpView::parentHierarchyChanged()
    {
        ancestors.watch();
        updateShown();
    }

    // Walks up through the parents because a component's own flag stays true when one of them is
    // hidden. Only the flags are read, so being on a desktop window plays no part.
    bool HelpView::inView() const
    {
        for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return true;
    }

    void HelpView::updateShown()
    {
        const bool now = inView();
        // Several callbacks can report the same change. Acting only when the state flips avoids an
        // extra refresh and a restart of the timer's interval.
        if (now == shown)
            return;
        shown = now;
        if (shown)
        {
            refreshAdvice();
            startTimer (refreshMs);
        }
        else
        {
            stopTimer();
        }
    }

    void HelpView::timerCallback() { refreshAdvice(); }

    void HelpView::Ancestors::watch()
    {
        // Leaves the old chain first, so a former parent no longer reports to this view. The view
        // itself is not watched, since visibilityChanged covers it.
        clear();
        for (auto* p = view.getParentComponent(); p != nullptr; p = p->getParentComponent())
        {
            p->addComponentListener (this);
            watched.emplace_back (p);
        }
    }

    void HelpView::Ancestors::clear()
    {
        for (auto& p : watched)
            if (p != nullptr)
                p->removeComponentListener (this);
        watched.clear();
    }

    void HelpView::Ancestors::componentBeingDeleted (juce::Component& c)
    {
        c.removeComponentListener (this);
        // The entry is emptied and not erased, so the list keeps its shape during the loop; clear
        // passes over empty entries.
        for (auto& p : watched)
            if (p.getComponent() == &c)
                p = nullptr;
    }
}
