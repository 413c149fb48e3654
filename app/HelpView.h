#pragma once

#include "app/core/Advice.h"
#include "app/core/HelpChapters.h"
#include "app/ui/PadButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zdaw
{
    // The rectangles of the help page for a size, a number of chapters and of advice cards.
    struct HelpLayout
    {
        std::vector<juce::Rectangle<int>> chapterButtons;
        juce::Rectangle<int> advicePanel, refreshButton, chapterText;
        std::vector<juce::Rectangle<int>> cards;         // one per card row that was asked for
        std::vector<juce::Rectangle<int>> cardButtons;   // the button inside each card

        static constexpr int rowHeight = 32, cardHeight = 74, columnWidth = 230, headingHeight = 30;
    };

    // Page 7 of the main window: the built-in manual (one pad per chapter down the left, the
    // chapter's text on the right) under a panel of advice for the open project. The advice comes
    // from a provider the main component sets; it is fetched when the page comes into view, every
    // 3000 ms while it stays in view, on "VERNIEUW" and 300 ms after a card's button was used.
    class HelpView : public juce::Component, private juce::Timer
    {
    public:
        HelpView();
        ~HelpView() override;

        // The advice of the moment, in build order (may be empty).
        std::function<std::vector<Advice>()> adviceProvider;

        // Shows the chapter (the index clamped to the chapters) and lights its pad alone.
        void showChapter (int index);
        // Fetches, orders and shows the advice; the card buttons are made again only when the
        // titles or their number changed.
        void refreshAdvice();

        int currentChapter() const { return chapter; }
        const std::vector<Advice>& shownAdvice() const { return advice; }
        bool refreshing() const { return isTimerRunning(); }

        static HelpLayout computeLayout (juce::Rectangle<int> bounds, int chapters, int cards);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void visibilityChanged() override;
        void parentHierarchyChanged() override;

        static constexpr int refreshMs = 3000, afterClickMs = 300;

        // Runs a function after a delay (the message thread's timer); tests put their own.
        std::function<void (int, std::function<void()>)> later { [] (int ms, std::function<void()> f) {
            juce::Timer::callAfterDelay (ms, std::move (f));
        } };

        std::vector<std::unique_ptr<PadButton>> chapterButtons;
        std::vector<std::unique_ptr<PadButton>> actionButtons;
        juce::TextEditor chapterText;
        PadButton refreshButton { "VERNIEUW" };

    private:
        // Listens to every ancestor, since the page is shown and hidden through its wrapper.
        class Ancestors : public juce::ComponentListener
        {
        public:
            explicit Ancestors (HelpView& owner) : view (owner) {}
            ~Ancestors() override { clear(); }
            void watch();
            void clear();
            void componentVisibilityChanged (juce::Component&) override { view.updateShown(); }
            void componentBeingDeleted (juce::Component& c) override;

        private:
            HelpView& view;
            std::vector<juce::Component::SafePointer<juce::Component>> watched;
        };

        void timerCallback() override;
        // True when the page and every ancestor are visible.
        bool inView() const;
        void updateShown();
        void paintAdvice (juce::Graphics& g);

        std::vector<Advice> advice;
        juce::Rectangle<int> panelArea;
        std::vector<juce::Rectangle<int>> cardAreas;
        int chapter = 0;
        bool shown = false;
        Ancestors ancestors { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
    };
}
