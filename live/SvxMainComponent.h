#pragma once

#include "live/ui/SvxLook.h"
#include "live/ui/SvxPages.h"

namespace svx
{
    // Where the shell puts its controls: a pure function of the bounds and the number of tabs.
    struct ShellLayout
    {
        juce::Rectangle<int> header, logoArea, status, ip, connect, logo, mini, vizora, style, pages;
        std::vector<juce::Rectangle<int>> tabs;
    };
    ShellLayout computeShellLayout (juce::Rectangle<int> bounds, int tabCount);

    // The live module's root: look, services, the eight tab pages and the header. A 20 Hz tick
    // keeps the header, the Resolve follower, the visible page and the mini panel up to date.
    class MainComponent : public juce::Component, private juce::Timer
    {
    public:
        explicit MainComponent (const zatem::AtemClient::Options& switcherOptions = {});
        ~MainComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        void showPage (int n);
        // The least height at which the shell and the page on view hold at the given width.
        int minimumHeight (int width) const;
        void saveAll();
        static juce::XmlElement session();
        // The switcher options of modules made through zdaw::createSorvantix (tests point them
        // at a simulator's port).
        static zatem::AtemClient::Options& entryOptions();
        static juce::File sessionFile();
        static juce::File styleFile();

        // One 20 Hz tick (the timer calls it; tests drive it directly).
        void tick();

        // Style (theme, photo, panel and photo settings).
        void setTheme (int n);
        void loadStyle();
        void saveStyle() const;
        // A value as style.xml writes it: the shortest text that reads back as the same float.
        static juce::String shortestText (float value);
        void setBackground (int mode, const juce::File& file);
        juce::PopupMenu buildStyleMenu() const;
        void handleStyleMenu (int id);
        void showStyleMenu();
        void choosePhoto();

        // The header buttons' actions.
        void connectClicked();
        void ipReturn();
        void logoClicked();

        struct Migrate
        {
            Migrate();
            static void copyOldFolder (const juce::File& oldDir, const juce::File& newDir);
        };

    private:
        void timerCallback() override { tick(); }

    public:
        std::function<void()> onDestroying;   // tests: called as the destructor starts
        std::function<void()> onMinimumHeightChanged;   // the holder: a page shown or rebuilt
        Migrate migrate;
        zui::Look look;
        Ctx ctx;
        juce::OwnedArray<Page> pages;
        juce::OwnedArray<juce::TextButton> tabs;
        juce::TextEditor ipField;
        juce::TextButton connectButton { "VERBIND" };
        juce::TextButton vizoraButton { "VIZORA" };
        juce::TextButton miniButton { "MINI-PANEEL" };
        juce::TextButton styleMenuButton { "STIJL" };
        juce::TextButton logoButton { "LOGO" };
        juce::Image background;
        juce::File bgPath;
        int bgMode = 1;
        std::unique_ptr<juce::FileChooser> chooser;
        juce::Label statusLabel;
        std::unique_ptr<MiniPanel> miniPanel;
        int currentPage = 0;
        int lastProgram = -2;
        bool connecting = false;

        static constexpr int pageCount = 8;
        static const char* const tabTexts[pageCount];

        // The MIDI controller: its callbacks (clock and start into AUTO BEAT's clock, actions to
        // the switcher, Resolve and the tap tempo) and its lamps, which follow the switcher.
        void setupMidi();
        void midiAction (int action, float value);
        void updateMidiLeds();
        // A fader's 0..1 as a level in hundredths of a dB (+10 dB at the top, off at the bottom).
        static int faderLevel (float v);

    private:

        // The photo stretched to the component's size with the darkening laid over it, made once
        // per size, photo and darkening, so a repaint only copies it.
        juce::Image scaledBackground;
        const juce::ImagePixelData* scaledFrom = nullptr;
        float scaledDim = -1.0f;

        // Cleared first thing in the destructor: work the switcher thread posted is dropped.
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

        JUCE_DECLARE_NON_COPYABLE (MainComponent)
    };
}
