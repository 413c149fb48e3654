#pragma once

#include "live/ui/SvxPage.h"
#include "live/ui/SvxSetupPanel.h"

namespace svx
{
    // Where the SWITCHER page puts its panels and controls: a pure function of the page's bounds,
    // the number of buttons in the keyer row (LOGO, the upstream keyers, three per downstream
    // keyer) and the number of macro buttons.
    struct SwitcherLayout
    {
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> panels;
        juce::Rectangle<int> program, preview, aux;   // the rows layoutButtons fills
        std::vector<juce::Rectangle<int>> keyRow;     // LOGO, keyers, then TIE / ON AIR / AUTO per DSK
        std::vector<juce::Rectangle<int>> autoRow;    // AUTO BEAT, REC, STREAM, FTB
        std::vector<juce::Rectangle<int>> macros;
        juce::Rectangle<int> stop, setup;
        std::vector<juce::Rectangle<int>> styles;     // MIX, DIP, WIPE, DVE, STING
        juce::Rectangle<int> rateLabel, rateSlider, tbar, cut, autoTransition;
    };

    // The operator's switcher surface: program and preview rows, transitions, keyers, the AUTO
    // BEAT, REC, STREAM and FTB buttons, the USB / AUX output, macros and the setup panel. It
    // keeps no switcher state: every control calls one client operation, and refresh() lights
    // the buttons from the client's mirror. The source, keyer and macro buttons are rebuilt
    // whenever the switcher announces other ones.
    class SwitcherPage : public Page
    {
    public:
        using Clock = std::function<juce::uint32()>;

        explicit SwitcherPage (Ctx& c);
        ~SwitcherPage() override;

        void refresh() override;
        void flush() override;
        void resized() override;

        void rebuild (const juce::Array<int>& inputs, const juce::Array<zatem::Macro>& macros);
        static void layoutButtons (juce::OwnedArray<juce::TextButton>& buttons, juce::Rectangle<int> area);

        // The rules behind resized() and layoutButtons().
        static SwitcherLayout computeLayout (juce::Rectangle<int> bounds, int keyRowCount, int macroCount);
        static std::vector<juce::Rectangle<int>> buttonRow (int count, juce::Rectangle<int> area);
        // Whether the keyer panel takes a row of its own above AUTO BEAT: where beside it, with
        // AUTO BEAT at its least, its buttons would be narrower than minKeyerWidth.
        static bool stacksKeyers (int width, int keyRowCount);
        // The keyer panel's width in a row of the given width shared with AUTO BEAT.
        static int keyerPanelWidth (int middleWidth, int keyRowCount);
        // The macro panel's height for the given number of rows of buttons, and the rows the
        // macros take in a page of the given bounds (or beside STOP in the given width).
        static int macroHeight (int rows);
        static int macroRows (juce::Rectangle<int> bounds, int macroCount);
        static int macroRows (int available, int macroCount);
        static int minimumHeight (int width, int keyRowCount, int macroCount);
        // The set-up panel's full height in a page of the given bounds (150, more on three rows).
        static int setupHeight (juce::Rectangle<int> bounds);
        int minimumHeight (int width) const override;
        int keyRowCount() const;
        static constexpr int minKeyerWidth = 64, minAutoPanelWidth = 398, minMacroWidth = 100;

        // The program and preview sources: the external inputs, black, bars, and colour 1 and
        // media player 1 when the switcher announced them.
        juce::Array<int> sourceList() const;

        // The FTB blink's milliseconds (the system's counter when empty).
        Clock clock;

        static constexpr int maxMacroButtons = 16;
        static constexpr int blinkMs = 400;

        juce::TextButton logoButton { "LOGO" };
        juce::TextButton autoBeatButton { "AUTO BEAT" };
        juce::TextButton cutButton { "CUT" };
        juce::TextButton autoButton { "AUTO" };
        juce::TextButton ftbButton { "FTB" };
        juce::TextButton styleButtons[5] { juce::TextButton ("MIX"), juce::TextButton ("DIP"), juce::TextButton ("WIPE"),
                                           juce::TextButton ("DVE"), juce::TextButton ("STING") };
        juce::TextButton recButton { "REC" };
        juce::TextButton streamButton { "STREAM" };
        juce::TextButton stopButton { "STOP" };
        juce::Slider tbar;
        juce::Slider rateSlider;
        juce::Label rateLabel;
        juce::OwnedArray<juce::TextButton> programButtons;
        juce::OwnedArray<juce::TextButton> previewButtons;
        juce::OwnedArray<juce::TextButton> auxButtons;
        juce::OwnedArray<juce::TextButton> keyButtons;
        juce::OwnedArray<juce::TextButton> dskOnAirButtons;
        juce::OwnedArray<juce::TextButton> dskTieButtons;
        juce::OwnedArray<juce::TextButton> dskAutoButtons;
        juce::OwnedArray<juce::TextButton> macroButtons;
        juce::Array<int> inputIds;
        juce::Array<int> auxIds;
        juce::Array<int> macroIndices;
        juce::String signature;
        AtemSetupPanel setupPanel;

    private:
        juce::TextButton* addButton (juce::OwnedArray<juce::TextButton>& group, const juce::String& text,
                                     juce::Colour colour, std::function<void()> onClick);
        juce::uint32 now() const;
        bool tbarHeld = false;
        bool rateHeld = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitcherPage)
    };
}
