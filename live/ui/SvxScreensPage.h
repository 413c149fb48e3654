#pragma once

#include "live/ui/SvxLayoutSetup.h"
#include "live/ui/SvxPage.h"
#include "live/ui/SvxVideoView.h"

#include <optional>

namespace svx
{
    // The "SCHERMEN" tab: the switcher's multiview from this PC's USB preview or from another
    // PC's shared picture, cut into clickable tiles by the view, the layout and camera editor
    // over it, and the sharing of this PC's USB picture behind an access code. Its choices are
    // kept in screens.xml; both access codes live only in the protected store.
    class ScreensPage : public Page
    {
    public:
        explicit ScreensPage (Ctx& c);
        ~ScreensPage() override;

        void refresh() override;
        void resized() override;
        int minimumHeight (int width) const override;
        // Where the source and sharing panels sit one above the other rather than side by side.
        static bool stacksHeader (int width);
        static constexpr int shareHeight = 96, minViewHeight = 240;
        void paint (juce::Graphics& g) override;
        void visibilityChanged() override;
        juce::RectangleList<int> opaqueArea (juce::Rectangle<int> within) override;

        // screens.xml: load draws a fresh own code first and writes the file at once when it is
        // missing or does not parse; save writes the five attributes and both codes to the store.
        void load();
        void save() const;
        static juce::File file();

        // A new own code: "100000" to "999999", from the system's secure random source; empty
        // only when that source cannot be read (sharing then stays off until a code is typed).
        static juce::String drawCode();

        // The buttons' actions.
        void setMode (int newMode);
        void togglePreview();
        void toggleConnect();
        void toggleShare();
        void openLayoutEditor();

        // Bit (index mod 32) for every network camera tile on screen; 0 while the page is not
        // showing or the layout editor is open.
        int wantedCameras() const;

        VideoView view;
        LayoutSetup setup;
        juce::TextButton usbButton { "USB (DEZE PC)" };
        juce::TextButton vpnButton { "ANDERE PC (VPN)" };
        juce::TextButton previewButton { "START BEELD" };
        juce::TextButton multiviewButton { "USB-UIT OP MULTIVIEW" };
        juce::TextButton connectButton { "VERBIND" };
        juce::TextButton shareButton { "BEELD DELEN  UIT" };
        juce::TextButton layoutButton { "INDELING" };
        juce::ComboBox deviceBox;
        juce::ComboBox layoutBox;
        juce::TextEditor hostEditor;
        juce::TextEditor rcodeEditor;
        juce::TextEditor codeEditor;
        juce::Label codeLabel;
        juce::Label layoutLabel;
        juce::Label statusLabel;
        juce::Label shareStatusLabel;

        juce::String device;
        juce::String host;
        juce::String rcode;
        juce::String code;
        int mode = 0;
        int lastFrames = -1;
        int lastMode = -1;
        bool share = false;

        // The port both sharing ends use (tests put a free loopback port here before building).
        static int sharePort;

        static constexpr int autoId = 1;
        static constexpr int multiviewSource = 9001;
        static const char* const automaticItem;
        static const char* const layoutNames[4];
        static const char* const sourceTitle;
        static const char* const shareTitle;
        static const char* const shareHint;
        static const char* const rcodeEntry;   // the two entries in the protected store
        static const char* const codeEntry;

    private:
        // What the store holds for each code as far as the page knows (none: unknown, written at
        // the next save; an entry that could not be read counts as holding what the page
        // loaded, so that it is not overwritten unless the code changes).
        mutable std::optional<juce::String> rcodeStored, codeStored;

        void showModeControls();
        static void setToggle (juce::Button& b, bool on);
        static void setText (juce::Button& b, const juce::String& text);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreensPage)
    };
}
