#pragma once

#include "live/ui/SvxPage.h"

namespace svx
{
    // One to five stars; a click picks the star under the mouse and reports it through onChange.
    class StarRating : public juce::Component
    {
    public:
        // The star a click at x picks in a widget of this width (1..5).
        static int starsAt (float x, int width);

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        int stars = 3;
        std::function<void (int)> onChange;
    };

    // Direct switching from the AUTO BEAT page: a program, a preview and a USB / AUX row, with
    // CUT and AUTO at the side. The input rows are rebuilt when the switcher's inputs change.
    class QuickSwitch : public juce::Component
    {
    public:
        explicit QuickSwitch (Ctx& c);
        ~QuickSwitch() override;

        void refresh();
        void resized() override;

        Ctx& ctx;
        juce::OwnedArray<juce::TextButton> programButtons, previewButtons, auxButtons;
        juce::Array<int> inputs;
        juce::Array<int> auxSources;
        juce::String signature;
        juce::TextButton cutButton { "CUT" };
        juce::TextButton autoButton { "AUTO" };
        juce::Label programLabel, previewLabel, auxLabel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickSwitch)
    };

    // The AUTO BEAT page: switches automatic cutting on the beat on and off, edits its settings
    // (clock, target, interval, order, transition, tempo, TAP), switches directly through the quick
    // switch, and lists the eight cameras with their take-part button, stars and screen time.
    // Every control edits a copy of the switcher settings and hands it back at once.
    class AutoPage : public Page
    {
    public:
        explicit AutoPage (Ctx& c);
        ~AutoPage() override;

        void load();
        void store();
        void refresh() override;
        void resized() override;
        int minimumHeight (int width) const override;
        static bool settingsInOneColumn (int width);
        static int settingsHeight (bool oneColumn);
        void paint (juce::Graphics& g) override;

        // The texts refresh writes.
        static juce::String statusText (int nextCutIn);
        static juce::String shareText (bool takesPart, double target, double actual);
        static juce::String infoText (int mode, double measuredBeats);
        // The beat in the bar the dots show for a beat position (-3..3; only 0..3 light a dot).
        static int beatInBar (double beat);

        static constexpr int cameraCount = 8;

        QuickSwitch quickSwitch;
        juce::ComboBox clockChooser;
        juce::Label clockLabel;
        juce::TextButton liveAutoButton { "LIVE AUTO" };
        juce::TextButton tapButton { "TAP" };
        juce::OwnedArray<juce::TextButton> cameraButtons;
        juce::TextButton resetButton { "METING OPNIEUW" };
        juce::OwnedArray<StarRating> starWidgets;
        juce::OwnedArray<juce::Label> shareLines;
        juce::Label infoLine;
        juce::ComboBox targetChooser;
        juce::ComboBox intervalChooser;
        juce::ComboBox orderChooser;
        juce::ComboBox transitionChooser;
        juce::ComboBox lowerChooser, upperChooser;
        juce::ToggleButton randomToggle { "Willekeurige lengte tussen" };
        juce::Slider tempoSlider;
        juce::Label targetLabel, intervalLabel, orderLabel, transitionLabel, andLabel, tempoLine, statusLine;
        juce::Rectangle<int> beatDots;
        int shownBeat = -1;
        bool loading = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoPage)
    };
}
