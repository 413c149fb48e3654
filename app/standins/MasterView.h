#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // The mastering page in its first form: refresh and the automatic choice after a generated
    // song exist; analysis comes with the page.
    class MasterView : public juce::Component
    {
    public:
        explicit MasterView (DawEngine& engine);
        ~MasterView() override;

        std::function<void (const juce::String&)> onStatus;
        std::function<void()> onChange;   // the settings changed: save master.xml

        void refresh();
        void analyse();
        void autoForGenre (const juce::String& style);

        int refreshes = 0;
        juce::StringArray genresAsked;

        void paint (juce::Graphics& g) override;

    private:
        DawEngine& engine;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterView)
    };
}
