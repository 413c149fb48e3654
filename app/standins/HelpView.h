#pragma once

#include "app/ui/PadButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zdaw
{
    struct HelpChapter
    {
        juce::String title;
        juce::String body;
    };

    // The sixteen help chapters in their fixed order (titles; the bodies come with the page).
    const std::vector<HelpChapter>& helpChapters();

    // One advice card of the help page.
    struct Advice
    {
        juce::String title;
        juce::String text;
        juce::String action;
        std::function<void()> run;
    };

    // The help page in its first form: one button per chapter and the chosen chapter's title.
    class HelpView : public juce::Component
    {
    public:
        HelpView();
        ~HelpView() override;

        std::function<std::vector<Advice>()> adviceProvider;

        // Clamps the index to the chapters, lights its button and shows it.
        void showChapter (int index);
        void refreshAdvice();
        int currentChapter() const { return chapter; }

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        std::vector<std::unique_ptr<PadButton>> chapterButtons;
        std::vector<Advice> advice;
        int chapter = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpView)
    };
}
