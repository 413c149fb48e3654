#pragma once

#include "live/ui/SvxPage.h"

namespace svx
{
    // Camera buttons 1..count and five transport buttons that send their keys to Resolve; on the
    // RESOLVE page and in the mini panel. None of them takes the keyboard focus.
    class ResolveButtons : public juce::Component
    {
    public:
        ResolveButtons (Ctx& c, int count);
        void resized() override;

        // Camera button i lit exactly when it is the camera last sent (changed only when different).
        void lightCamera (int currentCam);

        // The link slot each transport button sends, in button order.
        static constexpr int transportSlots[5] = { 10, 9, 12, 13, 14 };
        static const char* const transportTexts[5];

        Ctx& ctx;
        const int count;
        juce::OwnedArray<juce::TextButton> camButtons;
        juce::OwnedArray<juce::TextButton> transportButtons;
    };

    // "Sorvantix mini": the camera buttons in a small window that stays above Resolve and is
    // clicked without ever taking the keyboard focus, so Resolve keeps playing and listening.
    class MiniPanel : public juce::DocumentWindow, private juce::Timer
    {
    public:
        // Centred on the screen that holds moduleScreenBounds (the main screen when empty).
        MiniPanel (Ctx& c, juce::Rectangle<int> moduleScreenBounds);
        ~MiniPanel() override;
        void closeButtonPressed() override;

        // Shows it at its place: where it was when it was closed, the first time the middle of
        // the module's screen.
        void open();

        ResolveButtons buttons;

    private:
        void timerCallback() override;

        juce::Rectangle<int> place;      // the window's own area, on the screen
        int settleChecks = 0;
        juce::BorderSize<int> frame;     // the window manager's frame around it when last shown
    };

    // The RESOLVE tab page: whether Resolve runs, the camera and transport buttons, CUT or SWITCH
    // keys, following the switcher's program, the 19 key slots, the mini panel and the installer
    // of the beat-cut script with its grid choice.
    class ResolvePage : public Page
    {
    public:
        explicit ResolvePage (Ctx& c);
        ~ResolvePage() override;

        void resized() override;
        int minimumHeight (int width) const override;
        static constexpr int minCameraHeight = 220, scriptRow = 26;
        static bool scriptOnItsOwnRow (int leftWidth);
        void refresh() override;

        // Every slot editor shows its slot's key again.
        void showKeys();
        void slotEdited (int index);
        void install();

        static const char* const helpText;
        static const char* const belangText;
        // The status line when Resolve is there but its window would not take the keys.
        static const char* const keysRefusedText;

        ResolveButtons buttons;
        juce::Label statusLabel, helpLabel;
        juce::TextButton installButton { "BELANG-CUT IN RESOLVE ZETTEN" };
        juce::ComboBox gridBox;
        juce::Label scriptLabel, belangLabel;
        juce::TextButton cutButton { "CUT (Ctrl+cijfer)" };
        juce::TextButton switchButton { "SWITCH (Alt+cijfer)" };
        juce::TextButton followButton { "ATEM-PROGRAM VOLGEN" };
        juce::TextButton miniButton { "MINI-PANEEL" };
        juce::TextButton defaultsButton { "STANDAARD TERUGZETTEN" };
        juce::OwnedArray<juce::Label> slotLabels;
        juce::OwnedArray<juce::TextEditor> slotEditors;
    };

    // The handler of the switcher client's onAutoCamera (called on the switcher thread): sends
    // AUTO BEAT's camera to Resolve on the message thread when Resolve is one of its targets and
    // the program follower does not send it already. The posted work holds only a weak reference:
    // once the module is gone it does nothing.
    std::function<void (int)> makeAutoCameraForwarder (const std::shared_ptr<std::atomic<bool>>& alive, Ctx& ctx);
}
