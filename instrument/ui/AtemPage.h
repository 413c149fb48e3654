#pragma once

#include "instrument/ui/LiveLink.h"
#include "instrument/ui/PageBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace zui
{
    // One program input of the switcher: its number and name, red while on program, green while
    // on preview; a click cuts to it.
    class InputButton : public juce::Component
    {
    public:
        InputButton (LiveLink& link, int input);

        // The key colour: red on program, else green on preview, else none (transparent).
        static juce::Colour keyColour (int input, int program, int preview);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        // The page's tick: repaints when the key colour or the name differs from the last asked for.
        void follow();

        LiveLink& link;
        const int input;
        juce::Colour shownKey;
        juce::String shownName;
        bool shownOnce = false;
    };

    // The connection dot and the client's status line.
    class AtemStatus : public juce::Component
    {
    public:
        explicit AtemStatus (LiveLink& link);
        void paint (juce::Graphics&) override;

        // The page's tick: repaints when the connection or the status line changes.
        void follow();

        LiveLink& link;
        bool shownConnected = false, shownOnce = false;
        juce::String shownText;
    };

    // Four beat dots and the count to the next automatic cut.
    class BeatView : public juce::Component
    {
    public:
        explicit BeatView (LiveLink& link);

        // The lit dot 0..3 for a beat position; -1 for a negative beat.
        static int dotFor (double beat);

        // "AUTO SWITCH OFF", or "NEXT CUT IN n BEAT(S)   -   t BPM  (own clock)" / "(DAW clock)".
        juce::String text() const;

        void paint (juce::Graphics&) override;

        // The page's tick: repaints when the lit dot or the text changes.
        void follow();

        LiveLink& link;
        int shownDot = -2;
        juce::String shownText;
    };

    // Page 7 (tab ATEM): the switcher's address and status, the program inputs, record, stream
    // and logo, the beat-synced automatic switching with its settings, and recording the
    // switcher's USB output on this PC. Every setting change copies the client's settings,
    // changes one field and hands the copy back.
    class AtemPage : public PageBase
    {
    public:
        AtemPage (ZavoVSTProcessor& processor, std::shared_ptr<LiveLink> link);

        void resized() override;
        void tick() override;

        juce::Label& label (const juce::String& text);
        void refreshDevices();

        // "STOP PC REC  HH:MM:SS" while recording, else "PC REC".
        static juce::String pcRecText (bool active, double elapsedSeconds);

        // The PC REC press: stops a running recording, else starts one with the boxes' devices.
        void pressPcRec();

        std::shared_ptr<LiveLink> link;

        const juce::String autoDeviceText { "Auto (Blackmagic / ATEM)" };
        const juce::String noAudioText { "No audio" };
        juce::TextEditor ipEditor;
        juce::TextButton connectButton { "CONNECT" };
        juce::TextButton disconnectButton { "DISCONNECT" };
        juce::TextButton refreshButton { "REFRESH DEVICES" };
        juce::TextButton openFolderButton { "OPEN FOLDER" };
        juce::ComboBox videoBox, audioBox;
        std::vector<InputButton*> inputButtons;
        std::vector<juce::ToggleButton*> camToggles;
        juce::Component* camRow = nullptr;
        HoldButton *recButton = nullptr, *streamButton = nullptr, *logoButton = nullptr, *autoOnButton = nullptr,
                   *autoOffButton = nullptr, *pcRecButton = nullptr;
        SimpleSeg *beatsSeg = nullptr, *minSeg = nullptr, *maxSeg = nullptr, *orderSeg = nullptr,
                  *transSeg = nullptr, *clockSeg = nullptr;
        juce::ToggleButton* randomToggle = nullptr;
        juce::Slider* bpmSlider = nullptr;
        AtemStatus* status = nullptr;
        BeatView* beatView = nullptr;
        juce::Label* pcStatusLabel = nullptr;

        // Opens a folder with the desktop's handler; tests replace it.
        std::function<void (const juce::File&)> openFolder;

    private:
        void change (const std::function<void (zatem::AtemSettings&)>& edit);
        static void setLit (HoldButton& button, bool lit);
    };
} // namespace zui
