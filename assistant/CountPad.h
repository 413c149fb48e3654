#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zdaw
{
    // How many tracks of one kind the assistant makes: a pad with a minus at the left, a plus
    // at the right and the count between them. A click on the outer quarters steps the count, a
    // click in the middle (or a right click) offers every count in a menu, the wheel steps it
    // too; onChange follows every change the user makes. The owner sets `value` directly.
    class CountPad : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        CountPad (const juce::String& kind, int maximum);
        ~CountPad() override;

        int value = 1;
        int maximum = 0;
        std::function<void (int)> onChange;
        juce::String kind;   // upper case, translated when drawn

        // The menu the middle offers: a header, then 0 .. maximum (ids from menuBase), the
        // current count ticked.
        juce::PopupMenu buildMenu() const;
        // A result of that menu; 0 (dismissed) changes nothing.
        void handleMenuResult (int result);

        static constexpr int menuBase = 100;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;

    private:
        void setValueFromUser (int newValue);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CountPad)
    };
}
