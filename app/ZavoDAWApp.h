#pragma once

#include "platform/Files.h"

#include "app/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's application object: names the program, refuses a second instance, installs the
// translating look-and-feel and opens the one main window.
class ZavoDAWApp : public juce::JUCEApplication
{
public:
    // The look-and-feel of every window: the program's colours, and every button text, menu
    // item, menu section header and tooltip translated at the moment it is drawn or measured.
    class Laf : public juce::LookAndFeel_V4
    {
    public:
        Laf();
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
        // A message box's title and message through the text record, wrapped and shrunk where
        // the window leaves them too little room.
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                           juce::TextLayout&) override;
        void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex,
                              const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                              bool isMouseOverBar, juce::MenuBarComponent&) override;
    };

    // The main window; its content is the main component.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow();
        void closeButtonPressed() override;

        // The window's size on a monitor whose user area is this big.
        static juce::Point<int> sizeFor (juce::Rectangle<int> userArea);
        static constexpr int minWidth = 960, minHeight = 600, maxWidth = 6000, maxHeight = 4000;
    };

    ZavoDAWApp();
    ~ZavoDAWApp() override;

    const juce::String getApplicationName() override { return "ZavoStudio"; }
    const juce::String getApplicationVersion() override { return "0.99.9"; }
    // One instance per user, not per machine: the framework's own lock lives in a folder every
    // user of the machine shares, so the program takes a lock of its own in the home folder.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    MainWindow* window() const { return mainWindow.get(); }

    // The instance lock's file in the current home folder ($HOME): two starts with one home
    // folder share it, starts with different ones never meet, and no other user can hold it.
    static juce::File instanceLockFile();
    zdaw::MainComponent* mainComponent() const;

    // SIGINT and SIGTERM quit through the close button's path: the handler only raises a flag
    // that a timer on the message thread looks at.
    static void installQuitSignals();

private:
    Laf laf;
    std::unique_ptr<zplat::ProcessLock> instanceLock;
    std::unique_ptr<MainWindow> mainWindow;

    struct SignalWatch;
    std::unique_ptr<SignalWatch> signalWatch;
};
